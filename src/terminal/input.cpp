// Keyboard input from both sides: the line field, the key read, the flush and the pause, with the
// carrier, the time left, the sysop's function keys and the inactivity limit watched while waiting.
//
// Nothing here spins: a pass that finds no key blocks in WaitForInput (one poll on the keyboard and
// the line) until a key may be waiting or the next check is due.
#include "terminal/input.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/colours.h"
#include "common/day_time.h"
#include "common/exit_reason.h"
#include "common/number.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/line.h"
#include "platform/monitor_server.h"
#include "terminal/line_io.h"
#include "terminal/chat.h"
#include "terminal/output.h"
#include "terminal/session_end.h"
#include "terminal/status.h"

namespace quill {
namespace {

constexpr int32_t kInactivityLimit = 300;  // seconds without a key from the caller

bool IsTwoByteKey(const std::string& key) { return key.size() == 2 && key[0] == '\0'; }

unsigned char UpperScan(const std::string& key) {
    auto scan = static_cast<unsigned char>(key[1]);
    if (scan >= 'a' && scan <= 'z') scan = static_cast<unsigned char>(scan - 32);
    return scan;
}

// The door's own policy: the caller's session with its limits and the sysop's keys.
class DoorSessionPolicy : public InputPolicy {
public:
    void watch(SessionState& s) override;
    bool sysopKey(SessionState& s, unsigned char scan, bool withAltK) override;
    double untilNextCheck(SessionState& s) override { return UntilNextCheck(s); }
    void checkCarrier(SessionState& s) override { CheckCarrier(s); }
};

// Without a policy nothing is watched: a wait lasts until a key, looked at again every few seconds.
constexpr double kPlainWait = 5;

void Watch(SessionState& s) {
    if (s.hooks.inputPolicy) s.hooks.inputPolicy->watch(s);
}
bool PolicyKey(SessionState& s, unsigned char scan, bool withAltK) {
    return s.hooks.inputPolicy && s.hooks.inputPolicy->sysopKey(s, scan, withAltK);
}
void PolicyCarrier(SessionState& s) {
    if (s.hooks.inputPolicy) s.hooks.inputPolicy->checkCarrier(s);
}
double PolicyWait(SessionState& s) { return s.hooks.inputPolicy ? s.hooks.inputPolicy->untilNextCheck(s) : kPlainWait; }

// F1, F2, F7 and F10 act in every session; Alt-K too, except during the initial flush.
// Returns true when the key was one of them.
bool DoorSessionPolicy::sysopKey(SessionState& s, unsigned char scan, bool withAltK) {
    switch (scan) {
        case scan::F1: AddMinute(s); return true;
        case scan::F2: RemoveMinute(s); return true;
        case scan::F7: SysopChat(s); return true;
        case scan::F10:
            s.ending.exitReason = kExitForcedOff;
            ForceBackToBBS(s);
        case scan::AltK:
            if (!withAltK) return false;
            ToggleKeyboardIndicator(s);
            return true;
        default: return false;
    }
}

// Name of a local cursor key, or nullptr.
const char* CursorKeyName(unsigned char scan) {
    switch (scan) {
        case scan::Up: return "ARROW_UP";
        case scan::Down: return "ARROW_DN";
        case scan::Left: return "ARROW_LF";
        case scan::Right: return "ARROW_RT";
        case scan::Home: return "HOME";
        case scan::End: return "END";
        case scan::PageUp: return "PAGE_UP";
        case scan::PageDown: return "PAGE_DN";
        case scan::Insert: return "INSERT";
        case scan::Delete: return "DELETE";
        default: return nullptr;
    }
}

bool PassesFilter(char key, int filter) {
    char up = (key >= 'a' && key <= 'z') ? static_cast<char>(key - 32) : key;
    bool digit = up >= '0' && up <= '9';
    bool letter = (up >= 'A' && up <= 'Z') || up == ' ';
    switch (filter) {
        case kFilterAlnum: return digit || letter;
        case kFilterAlpha: return letter;
        case kFilterDigits: return digit;
        default: return true;
    }
}

[[noreturn]] void InactivityTimeOut(SessionState& s) {
    ClearScreen(s);
    PrintAt(s, "No input in ", 1, 1, kWhite, kKeepColour, 0);
    PrintHere(s, "5", kRed, kKeepColour);
    PrintHere(s, " minutes! ", kWhite, kKeepColour);
    s.ending.exitReason = kExitNoInput;
    EndSession(s);
}

void DoorSessionPolicy::watch(SessionState& s) {
    if (!s.door.localMode) {
        const int32_t idle = SecondsSince(s.screen.lastActivity, NowSeconds(s));
        if (idle >= kInactivityLimit) InactivityTimeOut(s);
    }
    CheckCarrier(s);
    UpdateTimeLeft(s, false, false);
    if (s.time.warningPending) {
        int16_t savedFg = s.screen.currentForeground, savedBg = s.screen.currentBackground;
        int savedRow = s.platform.console.cursorRow(), savedCol = s.platform.console.cursorCol();
        bool visible = s.platform.console.cursorVisible();
        bool shown = s.table.atTable;  // away from the table the warning is dropped unseen
        ShowTimeWarning(s);
        if (shown) {
            PrintAt(s, "", savedRow, savedCol, savedFg, savedBg, 0);
            s.platform.console.showCursor(visible);
        }
    }
}

}  // namespace

InputPolicy& DoorSession() {
    static DoorSessionPolicy policy;  // no state of its own: everything it watches is the session's
    return policy;
}

int32_t NowSeconds(SessionState& s) { return static_cast<int32_t>(RoundHalfEven(s.platform.clock.timeOfDay())); }

constexpr int32_t kLongestSleep = 5;  // seconds

double UntilNextCheck(SessionState& s) {
    const double t = s.platform.clock.timeOfDay();
    const int32_t now = static_cast<int32_t>(RoundHalfEven(t));
    // The time display (and the end of the caller's time) changes only when the whole minutes
    // left change: when the seconds left drop below the next multiple of 60.
    const int32_t left = s.time.endTime - SessionSeconds(s.time, now);
    int32_t wait = ((left % 60) + 60) % 60 + 1;
    // The wall clock may be set while the door sleeps: never sleep more than a few seconds.
    wait = std::min(wait, kLongestSleep);
    // A silent caller is timed out after 300 seconds.
    if (!s.door.localMode) {
        const int32_t idle = SecondsSince(s.screen.lastActivity, now);
        wait = std::min(wait, std::max<int32_t>(1, 300 - idle));
        // A line without a descriptor to watch cannot wake the wait when its carrier drops:
        // look at it every second instead.
        if (s.door.portOpen && s.platform.line->pollFd() < 0) wait = 1;
    }
    // The rounded clock reaches now + wait half a second before that whole second.
    const double until = static_cast<double>(now + wait) - 0.5 - t + 0.001;
    return until > 0.001 ? until : 0.001;
}

std::string ReadLocalKey(SessionState& s) {
    std::string key = s.platform.keyboard.readKey();
    if (key.empty() && s.platform.monitor) key = s.platform.monitor->readKey();
    return key;
}

std::string ReadRemoteByte(SessionState& s) {
    if (!ByteReady(s)) return {};
    return std::string(1, static_cast<char>(ReadByte(s)));
}

void WaitForInput(SessionState& s, double seconds) {
    // A keyboard that has just hung up no longer wakes the wait: the session ends now, not at
    // the next check of the clock.
    if (s.platform.keyboard.hungUp()) PolicyCarrier(s);
    Present(s.platform);
    std::vector<int> fds{s.platform.keyboard.pollFd()};
    if (!s.door.localMode) fds.push_back(s.platform.line->pollFd());
    if (s.platform.monitor) fds.push_back(s.platform.monitor->pollFd());
    s.platform.clock.waitForInput(seconds, fds);
}

void Sleep(SessionState& s, double seconds) {
    Present(s.platform);
    if (!s.platform.monitor) {
        s.platform.clock.waitForInput(seconds, {});
        return;
    }
    // Monitors that connect or take their pictures meanwhile are seen to; their keys wait.
    s.platform.clock.waitForInput(seconds, {s.platform.monitor->pollFd()});
    s.platform.monitor->service();
}

void InputField(SessionState& s, std::string_view text, int row, int col, int fg, int bg, int maxLength, int filter,
                int echoMode) {
    SetColour(s, fg, bg);
    const bool lineField = maxLength > 1;
    const size_t maxLen = maxLength > 0 ? static_cast<size_t>(maxLength) : 0;
    std::string typed;
    bool defaultShown = false;
    int fieldRow = row, fieldCol = col;
    if (row < 1) {  // no position given: the field starts at the cursor
        fieldRow = s.platform.console.cursorRow();
        fieldCol = s.platform.console.cursorCol();
    }

    if (!text.empty() && row > 0) {
        std::string shown(text);
        if (shown.size() < maxLen) shown.append(maxLen - shown.size(), ' ');
        PrintAt(s, shown, row, col, kKeepColour, kKeepColour, 0);
        typed.assign(text);
        defaultShown = true;
        int after = col + static_cast<int>(typed.size());
        s.platform.console.gotoRC(row, after);
        s.platform.console.showCursor(true);
        SendToCaller(s, CursorSequence(row, after));
    } else if (!text.empty()) {
        PrintHere(s, text, kKeepColour, kKeepColour);
        fieldRow = s.platform.console.cursorRow();
        fieldCol = s.platform.console.cursorCol();
    } else if (lineField) {
        PrintAt(s, std::string(maxLen, ' '), fieldRow, fieldCol, kKeepColour, kKeepColour, 0);
        s.platform.console.gotoRC(fieldRow, fieldCol);
        s.platform.console.showCursor(true);
        SendToCaller(s, CursorSequence(fieldRow, fieldCol));
    }
    int cursorCol = fieldCol + static_cast<int>(typed.size());
    // The caller's cursor may have been moved by a chat or a warning: the next echo positions it.
    bool callerCursorMoved = false;

    s.screen.lastActivity = NowSeconds(s);

    // Keys typed locally before the field opened are dropped; the sysop's keys still act.
    for (std::string key = ReadLocalKey(s); !key.empty(); key = ReadLocalKey(s)) {
        if (IsTwoByteKey(key) && PolicyKey(s, UpperScan(key), false)) callerCursorMoved = true;
    }

    for (;;) {
        Watch(s);

        std::string local = ReadLocalKey(s);
        std::string key;
        if (IsTwoByteKey(local)) {
            unsigned char scan = UpperScan(local);
            if (PolicyKey(s, scan, true)) {
                callerCursorMoved = true;
            } else if (s.door.localMode) {
                if (const char* name = CursorKeyName(scan)) {
                    s.screen.lastInput = name;
                    return;
                }
            }
        } else if (!local.empty()) {
            key = local;
        }
        if (key.empty() && !s.door.localMode) key = ReadRemoteByte(s);
        if (key.empty()) {
            // Something was handled this pass: look again at once. Otherwise wait for a key or the
            // next second, when the clock, the time left and the inactivity limit are checked again.
            if (local.empty()) WaitForInput(s, PolicyWait(s));
            continue;
        }

        s.screen.lastActivity = NowSeconds(s);
        const char k = key[0];

        if (lineField && (k == 8 || k == 7)) {
            defaultShown = false;
            if (!typed.empty()) {
                typed.pop_back();
                --cursorCol;
                s.platform.console.gotoRC(fieldRow, cursorCol);
                s.platform.console.write(" ");
                s.platform.console.gotoRC(fieldRow, cursorCol);
                s.platform.console.showCursor(true);
                if (!s.door.localMode) {
                    PolicyCarrier(s);
                    std::string out = callerCursorMoved ? CursorSequence(fieldRow, cursorCol + 1) : std::string();
                    SendToCaller(s, out + "\b \b");
                    callerCursorMoved = false;
                }
            }
            continue;
        }
        if (k == '\r') {
            s.screen.lastInput = lineField ? typed : key;
            return;
        }
        if (!PassesFilter(k, filter)) continue;
        if (!lineField) {
            s.screen.lastInput = key;
            return;
        }
        if (defaultShown) {
            defaultShown = false;
            PrintAt(s, std::string(typed.size(), ' '), fieldRow, fieldCol, fg, bg, 0);
            typed.clear();
            cursorCol = fieldCol;
            s.platform.console.gotoRC(fieldRow, fieldCol);
            callerCursorMoved = true;  // the wipe left it after the blanks
        }
        if (typed.size() >= maxLen) continue;
        typed += k;
        s.platform.console.gotoRC(fieldRow, cursorCol);
        s.platform.console.write(key);
        s.platform.console.showCursor(true);
        if (!s.door.localMode) {
            PolicyCarrier(s);
            bool position = echoMode == 1 || callerCursorMoved;
            SendToCaller(s, (position ? CursorSequence(fieldRow, cursorCol) : std::string()) + key);
            callerCursorMoved = false;
        }
        ++cursorCol;
    }
}

void FlushInput(SessionState& s) {
    do {
        s.screen.lastInput.clear();
        PolicyCarrier(s);
        s.screen.lastInput = ReadLocalKey(s);
        if (!s.door.localMode) s.screen.lastInput = ReadRemoteByte(s);
    } while (!s.screen.lastInput.empty());
}

void Pause(SessionState& s, double seconds, bool interruptible) {
    if (interruptible) FlushInput(s);
    double target = s.platform.clock.timeOfDay() + seconds;
    if (target > kDaySeconds) {
        target -= kDaySeconds;
        // Sleep until the clock has gone past midnight; keys are not looked at meanwhile.
        for (double t = s.platform.clock.timeOfDay(); t > target; t = s.platform.clock.timeOfDay())
            Sleep(s, kDaySeconds - t + 0.001);
    }
    for (double t = s.platform.clock.timeOfDay(), before = t; t < target;
         before = t, t = s.platform.clock.timeOfDay()) {
        // A target just short of midnight may be overtaken by the clock wrapping to 0: that is the end
        // of the pause, not the start of a day-long one.
        if (t < before - kDaySeconds / 2) break;
        if (interruptible) {
            s.screen.lastInput = ReadLocalKey(s);
            if (!s.door.localMode) s.screen.lastInput = ReadRemoteByte(s);
            if (!s.screen.lastInput.empty()) return;
            // A line that cannot wake the wait is looked at every second.
            double wait = target - t;
            if (!s.door.localMode && s.door.portOpen && s.platform.line->pollFd() < 0) wait = std::min(wait, 1.0);
            WaitForInput(s, wait);
        } else {
            Sleep(s, target - t);
        }
    }
}

}  // namespace quill
