#pragma once
#include "common/session_state.h"

namespace quill {

int daysInMonth(SessionState& s);
int DaysInMonthOf(int year, int month);
[[noreturn]] void ShowEndOfDayNotice(SessionState& s);
void ShowCalendar(SessionState& s, bool playAhead);
// The calendar below its heading (rows 4 to 19): frame, legend, month name and day marks.
void DrawCalendar(SessionState& s, bool playAhead);
// 0 = Sunday ... 6 = Saturday: the weekday of the first day of the month.
int WeekdayOfFirst(int year, int month);

}  // namespace quill
