#include "terminal/console_keys.h"

#include <vector>

#include "common/day_time.h"
#include "common/errors.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/signals.h"
#include "terminal/output.h"

namespace quill {
namespace {

// Longest single sleep while waiting for the sysop: a signal ends a sleep at once, but a terminal
// that closes without one is noticed only when the wait wakes up.
constexpr double kLongestWait = 5.0;

void EndIfSysopGone(SessionState& s) {
    if (HangupRequested()) EndConsoleTool(s, 1, "stopped by a signal; nothing more was written");
    // A keyboard on a real terminal has a descriptor until the terminal goes away.
    if (s.platform.view && s.platform.keyboard.pollFd() < 0)
        EndConsoleTool(s, 1, "the sysop's terminal is gone; nothing more was written");
}

}  // namespace

int ConsoleKeyCode(const std::string& key) {
    if (key.empty()) return -1;
    if (key.size() == 2 && key[0] == '\0') return kExtendedKey + static_cast<unsigned char>(key[1]);
    return static_cast<unsigned char>(key[0]);
}

int WaitConsoleKey(SessionState& s) {
    for (;;) {
        EndIfSysopGone(s);
        const int code = ConsoleKeyCode(s.platform.keyboard.readKey());
        if (code >= 0) return code;
        Present(s.platform);
        s.platform.clock.waitForInput(kLongestWait, {s.platform.keyboard.pollFd()});
    }
}

void FlushConsoleKeys(Keyboard& keyboard) {
    while (!keyboard.readKey().empty()) {
    }
}

void ConsolePause(SessionState& s, double seconds, bool interruptible) {
    if (interruptible) FlushConsoleKeys(s.platform.keyboard);
    double left = seconds;
    double before = s.platform.clock.timeOfDay();
    while (left > 0) {
        EndIfSysopGone(s);
        if (interruptible && !s.platform.keyboard.readKey().empty()) return;
        Present(s.platform);
        const double wait = left < kLongestWait ? left : kLongestWait;
        s.platform.clock.waitForInput(
            wait, interruptible ? std::vector<int>{s.platform.keyboard.pollFd()} : std::vector<int>{});
        const double now = s.platform.clock.timeOfDay();
        double passed = SecondsSince(before, now);
        // A clock set back or far ahead must not make the pause endless or skip it: count at most
        // the time asked for.
        if (passed > wait + 1.0) passed = wait;
        left -= passed;
        before = now;
    }
}

void PutConsoleText(Console& console, int row, int col, std::string_view text, uint8_t attribute) {
    if (row < 1 || row > Console::kRows) return;
    for (size_t i = 0; i < text.size(); ++i) {
        const int c = col + static_cast<int>(i);
        if (c > Console::kCols) break;
        if (c < 1) continue;
        console.setCell(row, c, Console::Cell{static_cast<uint8_t>(text[i]), attribute});
    }
}

void BlankConsoleArea(SessionState& s, int top, int bottom, int col, int width, uint8_t attribute) {
    if (width <= 0) return;
    const std::string blanks(static_cast<size_t>(width), ' ');
    for (int r = top; r <= bottom; ++r) PutConsoleText(s.platform.console, r, col, blanks, attribute);
}

void EndConsoleTool(SessionState& s, int code, const std::string& note) {
    s.ending.exitStatus = code;
    if (code != 0) s.ending.failureNote = note;
    Present(s.platform);
    throw ProgramExit{code};
}

}  // namespace quill
