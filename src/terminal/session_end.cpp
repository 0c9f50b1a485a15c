#include "terminal/session_end.h"

#include <cmath>
#include <cstdio>

#include "common/colours.h"
#include "common/day_time.h"
#include "common/errors.h"
#include "common/exit_reason.h"
#include "common/text.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/signals.h"
#include "terminal/error_trap.h"
#include "terminal/line_io.h"
#include "terminal/output.h"

namespace quill {
namespace {

// Where the lines shown while a session ends sit.
constexpr ScreenPos kUpdatingAt{1, 1};
constexpr ScreenPos kClosingAt{3, 1};
constexpr ScreenPos kPleaseWaitAt{5, 1};

}  // namespace

std::string ClockText(double secondsOfDay, bool withSeconds) {
    long t = static_cast<long>(std::floor(secondsOfDay));
    t %= 86400;
    if (t < 0) t += 86400;
    char buf[16];
    if (withSeconds) std::snprintf(buf, sizeof buf, "%02ld:%02ld:%02ld", t / 3600, t / 60 % 60, t % 60);
    else std::snprintf(buf, sizeof buf, "%02ld:%02ld", t / 3600, t / 60 % 60);
    return buf;
}

void EndSession(SessionState& s) {
    s.ending.sessionEnding = true;
    int reason = s.ending.exitReason;
    bool saves = !(reason == kExitAlreadyPlayed || reason == kExitQuitBeforePlaying || reason == kExitNoAnsi ||
                   reason == kExitRefusedTimeAdjustment || reason == kExitPlayingElsewhere);
    if (saves) {
        // A dropped carrier has just cleared the screen for its own message.
        if (reason != kExitCarrierDropped) ClearScreen(s);
        PrintAt(s, "Updating ", kUpdatingAt, kYellow, kBlack, 0);
        PrintHere(s, "Records", kWhite, kKeepColour);
        PrintHere(s, " & ", kYellow, kKeepColour);
        PrintHere(s, "Bulletins", kWhite, kKeepColour);
        PrintHere(s, ".....", kLightRed, kKeepColour);
        if (s.hooks.saveRecords) s.hooks.saveRecords(s);
    } else {
        ClearScreen(s);
    }
    PrintAt(s, "Closing the ", kClosingAt, kYellow, kBlack, 0);
    PrintHere(s, s.door.config.bbsSoftware, kLightRed, kKeepColour);
    PrintHere(s, " Door and Returning to ", kYellow, kKeepColour);
    PrintHere(s, s.door.config.bbsName, kWhite, kKeepColour);
    PrintHere(s, "...", kYellow, kKeepColour);
    PrintAt(s, "Please Wait...", kPleaseWaitAt, kLightGrey, kKeepColour, 0);
    WriteActivityLog(s, s.ending.exitReason);
    ExitProgram(s);
}

void WriteActivityLog(SessionState& s, int reason) {
    if (UpperCase(s.door.config.keepLog) != "LOG") return;
    std::string entry = std::string(58, '=') + "\r\n" + s.door.logInText + "\r\n" + "OUT: " +
                        ClockText(s.platform.clock.timeOfDay(), false) + " " + ExitReasonText(reason) + "\r\n";
    ShareMode share = NodeShare(s.door.multiNode, ShareMode::DenyWrite);
    WithShareRetry(s, [&] {
        auto log = s.platform.files.open(s.GameFile(".LOG"), OpenMode::Append, share);
        log->append(entry.data(), entry.size());
    });
}

namespace {

// A sysop watching the console gets time to read why the door stops before the terminal is
// given back: up to ten seconds, or until a key. A BBS that ends the door meanwhile (SIGHUP,
// SIGTERM) waits for nobody.
void HoldFailureOnScreen(PlatformPart& platform) {
    constexpr double kHoldSeconds = 10;
    double waited = 0;
    while (waited < kHoldSeconds && platform.keyboard.pollFd() >= 0 && !HangupRequested()) {
        if (!platform.keyboard.readKey().empty()) return;
        const double before = platform.clock.timeOfDay();
        platform.clock.waitForInput(kHoldSeconds - waited, {platform.keyboard.pollFd()});
        const double step = SecondsSince(before, platform.clock.timeOfDay());
        waited += step > 0 ? step : 0.05;
    }
}

}  // namespace

void ExitProgram(SessionState& s) {
    if (s.door.portOpen) {
        s.door.portOpen = false;
        try {
            ClosePort(s);
        } catch (...) {
            // The program ends either way; a line that will not close has nothing more to say.
        }
    }
    try {
        Present(s.platform);
        if (s.ending.exitStatus != 0 && s.platform.view) HoldFailureOnScreen(s.platform);
    } catch (...) {
    }
    throw ProgramExit{s.ending.exitStatus};
}

}  // namespace quill
