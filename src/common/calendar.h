// Calendar arithmetic of the Gregorian calendar: month lengths, weekdays and month names.
#pragma once

namespace quill {

// Days in `month` (1-12) of `year`, leap years included.
int DaysInMonthOf(int year, int month);

// 0 = Sunday ... 6 = Saturday: the weekday of the first day of the month.
int WeekdayOfFirst(int year, int month);

// "January" ... "December"; "" for a number that names no month.
const char* MonthName(int month);

}  // namespace quill
