/*
 * Turns Gregorian dates into month lengths, weekday numbers and month names. The weekday comes
 * from a day count since 1 January 1899, taken as a Sunday, reduced modulo 7.
 */
#include "common/calendar.h"

#include <cstdint>

namespace quill {
namespace {

// Days from 1 January 1899 (a Sunday) to the given date.
int64_t DaysSince1899(int year, int month, int day) {
    auto civil = [](int64_t y, int64_t m, int64_t d) {  // days since 1 March of year 0
        // January and February count as months 13 and 14 of the year before, so a leap day falls
        // at the end of a counted year. The era is floored for negative years.
        if (m <= 2) --y;
        int64_t era = (y >= 0 ? y : y - 399) / 400;
        int64_t yoe = y - era * 400;
        // March becomes month 0. For 1 May the month is 2 and (306+2)/5 gives 61, which is 31 + 30
        // days.
        int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
        int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
        return era * 146097 + doe;
    };
    return civil(year, month, day) - civil(1899, 1, 1);
}

}  // namespace

int DaysInMonthOf(int year, int month) {
    switch (month) {
        case 4:
        case 6:
        case 9:
        case 11: return 30;
        case 2: return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0 ? 29 : 28;
        default: return 31;
    }
}

int WeekdayOfFirst(int year, int month) {
    // Adding 7 before the second modulo keeps dates before 1899 in the range 0..6.
    return static_cast<int>(((DaysSince1899(year, month, 1) % 7) + 7) % 7);
}

const char* MonthName(int month) {
    static const char* const kNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                           "July",    "August",   "September", "October", "November", "December"};
    return month >= 1 && month <= 12 ? kNames[month - 1] : "";
}

}  // namespace quill
