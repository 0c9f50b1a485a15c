// Keyboard input from both sides, pauses and the inactivity limit.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "common/session_state.h"

namespace quill {

// What a session watches while the door waits for keys: the inactivity limit, the carrier, the
// time left and its warning, and the sysop's function keys. InputField, ReadKey, FlushInput and
// Pause follow the session's `inputPolicy`; without one they only read keys (the setup program
// and the player data editor).
class InputPolicy {
public:
    virtual ~InputPolicy() = default;
    // Before each look for a key; may end the session.
    virtual void watch(SessionState& s) = 0;
    // A two-byte key from the local keyboard; true when it was the policy's own.
    virtual bool sysopKey(SessionState& s, unsigned char scan, bool withAltK) = 0;
    // How long a wait for a key may last before watch() is due again.
    virtual double untilNextCheck(SessionState& s) = 0;
    // Before echoing to the caller, and when a keyboard hangs up; may end the session.
    virtual void checkCarrier(SessionState& s) = 0;
};

// The door's policy for a caller's session: a silent remote caller is timed out after 300
// seconds, a lost carrier or hang-up ends the session, the time left is kept up to date with its
// warning, and F1, F2, F7, F10 and Alt-K act.
InputPolicy& DoorSession();

// Character filters of the key read.
enum KeyFilter { kFilterAny = 0, kFilterAlnum = 1, kFilterAlpha = 2, kFilterDigits = 3 };

void InputField(SessionState& s, std::string_view text, int row, int col, int fg, int bg, int maxLength, int filter,
                int echoMode);
inline void ReadKey(SessionState& s, int filter) { InputField(s, "", -1, -1, -1, -1, 1, filter, 0); }
std::string ReadRemoteByte(SessionState& s);
void FlushInput(SessionState& s);
void Pause(SessionState& s, double seconds, bool interruptible);

// One key from the local keyboard, or else from a monitor ("" when none).
std::string ReadLocalKey(SessionState& s);

// Blocks until a key may be waiting on either side or `seconds` pass; paints the local view first.
void WaitForInput(SessionState& s, double seconds);

// Sleeps `seconds` without looking at keys; paints the local view first.
void Sleep(SessionState& s, double seconds);

// Time of day rounded to whole seconds.
int32_t NowSeconds(SessionState& s);

// How long a wait for a key may last before something needs looking at again: the next change of
// the whole minutes left (the time display, the warning, the end of the caller's time) or the
// inactivity limit of a remote caller.
double UntilNextCheck(SessionState& s);

}  // namespace quill
