// The caller's days of the month: the calendar screen and the notice when nothing is left to play.
#pragma once
#include "common/calendar.h"
#include "common/session_state.h"

namespace quill {

// Days in the current month.
int daysInMonth(Clock& clock);
[[noreturn]] void ShowEndOfDayNotice(SessionState& s);
void ShowCalendar(SessionState& s, bool playAhead);
// The calendar below its heading (rows 4 to 19): frame, legend, month name and day marks.
void DrawCalendar(SessionState& s, bool playAhead);

}  // namespace quill
