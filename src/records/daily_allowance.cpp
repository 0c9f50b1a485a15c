// Not built yet: placeholder so that the door links.
#include "records/daily_allowance.h"

#include <stdexcept>

namespace quill {

// Every call throws std::logic_error before reading s, so callers get no day count and must let
// the exception pass.
int daysInMonth(SessionState& s) {
    (void)s;
    throw std::logic_error("daysInMonth is not built yet");
}

int DaysInMonthOf(int year, int month) {
    (void)year;
    (void)month;
    throw std::logic_error("DaysInMonthOf is not built yet");
}

// Leaves only by throwing, which keeps the [[noreturn]] promise in its declaration.
void ShowEndOfDayNotice(SessionState& s) {
    (void)s;
    throw std::logic_error("ShowEndOfDayNotice is not built yet");
}

void ShowCalendar(SessionState& s, bool playAhead) {
    (void)s;
    (void)playAhead;
    throw std::logic_error("ShowCalendar is not built yet");
}

}  // namespace quill
