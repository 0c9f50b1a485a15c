// Keyboard input from both sides, pauses and the inactivity limit.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "common/session_state.h"

namespace quill {

// Character filters of the key read.
enum KeyFilter { kFilterAny = 0, kFilterAlnum = 1, kFilterAlpha = 2, kFilterDigits = 3 };

void InputField(SessionState& s, std::string_view text, int row, int col, int fg, int bg, int maxLength, int filter,
                int echoMode);
inline void ReadKey(SessionState& s, int filter) { InputField(s, "", -1, -1, -1, -1, 1, filter, 0); }
std::string ReadRemoteByte(SessionState& s);
void FlushInput(SessionState& s);
void Pause(SessionState& s, double seconds, bool interruptible);

// One key from the local keyboard ("" when none).
std::string ReadLocalKey(SessionState& s);

// Blocks until a key may be waiting on either side or `seconds` pass; paints the local view first.
void WaitForInput(SessionState& s, double seconds);

// Time of day rounded to whole seconds.
int32_t NowSeconds(SessionState& s);

// How long a wait for a key may last before something needs looking at again: the next change of
// the whole minutes left (the time display, the warning, the end of the caller's time) or the
// inactivity limit of a remote caller.
double UntilNextCheck(SessionState& s);

}  // namespace quill
