#pragma once
#include "common/session_state.h"

namespace quill {

int daysInMonth(SessionState& s);
int DaysInMonthOf(int year, int month);
[[noreturn]] void ShowEndOfDayNotice(SessionState& s);
void ShowCalendar(SessionState& s, bool playAhead);

}  // namespace quill
