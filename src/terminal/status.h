// The sysop's status lines (rows 24 and 25, local only) and the caller's time.
#pragma once
#include "common/session_state.h"

namespace quill {

void DrawStatusLines(SessionState& s);
void UpdateTimeLeft(SessionState& s, bool force, bool noWarning);
void AddMinute(SessionState& s);
void RemoveMinute(SessionState& s);
void ShowTimeWarning(SessionState& s);
void ToggleKeyboardIndicator(SessionState& s);
[[noreturn]] void ForceBackToBBS(SessionState& s);

}  // namespace quill
