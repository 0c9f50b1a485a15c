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

// Seconds until NowSeconds next changes: how long a wait may last before the clock, the time left
// and the inactivity limit need looking at again.
double UntilNextSecond(SessionState& s);

}  // namespace quill
