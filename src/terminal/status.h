// The sysop's status lines (rows 24 and 25, local only) and the caller's time.
#pragma once
#include "common/session_state.h"

namespace quill {

void DrawStatusLines(SessionState& s);

// `now` (whole seconds of the time of day) on the session's own count: past midnight it goes on
// from 86,400, so that the time left keeps running down for a session started the day before.
int32_t SessionSeconds(const TimePart& time, int32_t now);

void UpdateTimeLeft(SessionState& s, bool force, bool noWarning);
void AddMinute(SessionState& s);
void RemoveMinute(SessionState& s);
void ShowTimeWarning(SessionState& s);
void ToggleKeyboardIndicator(SessionState& s);
[[noreturn]] void ForceBackToBBS(SessionState& s);

}  // namespace quill
