/*
 * Formats terminal text: a month's name, a day of the month with its English ordinal suffix, and a
 * digit string with commas between thousands. The month and day functions take their number by
 * reference and, when it is 0, first replace it with the clock's current month or day, so the
 * caller sees the value used.
 */
#include "terminal/formatting.h"

#include <array>

#include "common/calendar.h"
#include "platform/clock.h"

namespace quill {

std::string MonthName(Clock& clock, int16_t& month) {
    // Any non-zero value, valid or not, is passed on unchanged and not written back.
    if (month == 0) month = static_cast<int16_t>(clock.date().month);
    return quill::MonthName(month);
}

std::string OrdinalText(Clock& clock, int16_t& day) {
    if (day == 0) day = static_cast<int16_t>(clock.date().day);
    if (day < 1 || day > 31) return {};
    const char* suffix = "th";
    // 11, 12 and 13 keep "th". Otherwise the last digit decides, e.g. 22 % 10 = 2 gives "22nd".
    if (day < 11 || day > 13) {
        switch (day % 10) {
            case 1: suffix = "st"; break;
            case 2: suffix = "nd"; break;
            case 3: suffix = "rd"; break;
            default: break;
        }
    }
    return std::to_string(day) + suffix;
}

std::string GroupThousands(std::string_view text) {
    size_t first = text.find_first_not_of(' ');
    std::string_view digits = first == std::string_view::npos ? std::string_view{} : text.substr(first);
    // A minus sign stands before the groups and is no digit of them.
    std::string out;
    if (!digits.empty() && digits.front() == '-') {
        out = "-";
        digits.remove_prefix(1);
    }
    // Three digits or fewer need no comma. Empty or all-blank input gives "", or "-" after a lone
    // minus.
    if (digits.size() <= 3) return out.append(digits);
    out.reserve(out.size() + digits.size() + digits.size() / 3);
    // The first group takes the leftover digits. For "1234567", 7 % 3 = 1 gives "1" then
    // ",234,567". For six digits the remainder is 0, so the first group is a full 3.
    size_t lead = digits.size() % 3;
    if (lead == 0) lead = 3;
    out.append(digits.substr(0, lead));
    for (size_t i = lead; i < digits.size(); i += 3) {
        out += ',';
        out.append(digits.substr(i, 3));
    }
    return out;
}

}  // namespace quill
