#include "door/startup.h"

#include "common/colours.h"
#include "common/day_time.h"
#include "message_numbers.h"
#include "common/errors.h"
#include "common/exit_reason.h"
#include "common/number.h"
#include "door/caller_line.h"
#include "door/config.h"
#include "door/drop_file.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/console_view.h"
#include "platform/files.h"
#include "platform/socket_line.h"
#include "terminal/error_trap.h"
#include "terminal/input.h"
#include "terminal/output.h"
#include "terminal/session_end.h"
#include "terminal/status.h"
#include "terminal/text_library.h"

namespace quill {
namespace {

constexpr int kLocalMinutes = 99;
constexpr ScreenPos kPressAnyKeyAt{23, 26};  // under the opening screen

// Reads keys (letters and blank) until one of `keys` comes; returns it upper-cased.
char AskKey(SessionState& s, const std::string& keys) {
    for (;;) {
        ReadKey(s, kFilterAlpha);
        std::string key = UpperCase(s.screen.lastInput);
        if (key.size() == 1 && keys.find(key[0]) != std::string::npos) return key[0];
    }
}

}  // namespace

std::string BuildLogInText(SessionState& s) {
    Date d = s.platform.clock.date();
    double now = s.platform.clock.timeOfDay();
    return "IN: " + s.door.callerName + " " + ClockText(now, false) + " " + d.text() + " " + s.door.baudText + " " +
           (s.screen.displayMode == 1 ? "Color" : "Mono");
}

void SetTimeLimit(SessionState& s, int minutes) {
    s.door.startupStage = 8;
    if (minutes > 99) minutes = 99;
    s.time.secondsLeft = minutes * 60 - 5;
    double now = s.platform.clock.timeOfDay();
    double toMidnight = RoundHalfEven(kDaySeconds - now - 5.0);
    if (toMidnight < s.time.secondsLeft && s.door.multiNode) {
        s.time.adjMinutes =
            static_cast<int32_t>(RoundHalfEven((kDaySeconds - s.platform.clock.timeOfDay() - 5.0) / 60.0));
        s.time.secondsLeft = static_cast<int32_t>(RoundHalfEven(kDaySeconds - s.platform.clock.timeOfDay() - 5.0));
        s.time.endTime = 86395;
    } else {
        s.time.adjMinutes = 0;
        s.time.endTime = static_cast<int32_t>(RoundHalfEven(now + s.time.secondsLeft));
    }
    s.time.startTime = static_cast<int32_t>(RoundHalfEven(now));
}

void LoadDoorSetup(SessionState& s) {
    // 1. No configuration file: the setup program makes one. SETUP runs it before the file is
    // read, so that the sysop can mend a file the door cannot read.
    const CommandLine& c = s.door.commandLine;
    if (!s.platform.files.exists(s.GameFile(".CFG")) || c.setup) {
        s.door.startupStage = 1;
        if (s.hooks.runSetup) s.hooks.runSetup(s);
        throw ProgramExit{1};  // no setup program was handed in
    }
    // 2. Lines 1 to 11 (stage 2 once the file is open).
    ReadDoorConfig(s);

    // 3. to 6. The command line, read once by main.
    if (c.edit) {
        s.door.localMode = true;
        if (s.hooks.runEditor) s.hooks.runEditor(s);
        throw ProgramExit{1};  // no editor was handed in
    }
    if (c.local) {
        s.door.localMode = true;
    } else if (c.usage) {
        s.door.startupStage = 1;
        StartupFailure(s);
    }
    s.door.useFossil = c.fossil ? -1 : 0;
    s.door.splitOpening = c.split;
    s.door.useAlias = c.alias;

    // 7. A local session: the sysop plays at the console.
    if (s.door.localMode) {
        s.door.callerName = s.door.useAlias ? "SYSOP" : UpperCase(s.door.config.sysopName);
        s.door.baudText = "Local";
        SetTimeLimit(s, kLocalMinutes);
        return;
    }

    // 8. The caller comes from the BBS: port and drop file. A drop file named on the command line
    // wins over the configured one, and its name then chooses the format.
    SplitCommPort(s.door);
    if (!c.dropFile.empty() && c.dropFile.back() != '/' && !IsFolder(c.dropFile)) {
        const auto slash = c.dropFile.rfind('/');
        s.door.config.dropFileName = UpperCase(c.dropFile.substr(slash + 1));
    }
    s.door.dropFilePath = ResolveDropFilePath(s.door);
    if (!s.platform.files.exists(s.door.dropFilePath)) {
        s.door.startupStage = 3;
        StartupFailure(s);
    }
    // 9. and 10.
    ReadDropFile(s);
    s.door.callerName = UpperCase(TrimBlanks(s.door.callerName));
    if (!c.node.empty()) s.door.nodeText = c.node;

    // 11. The line, unless the drop file says the caller sits at the console. The command line's
    // FOSSIL, SOCKET= and CONNECT= name the caller's line whatever the drop file says, and a
    // DOOR32.SYS console whose handle is an open socket means that socket.
    const bool lineNamed = c.fossil || c.socketGiven || c.connectGiven ||
                           (s.door.door32CommType == 0 && IsSocketDescriptor(s.door.door32Handle));
    if (s.door.localMode && lineNamed) {
        s.door.localMode = false;
        s.door.baudText = s.door.dropFileSpeed;
    }
    // The caller is known from here on: a hang-up while the line opens or the status lines are
    // drawn is logged with this entry line (DoorStartup builds it again once the screen is ready).
    s.door.logInText = BuildLogInText(s);
    if (!s.door.localMode) OpenCallerLine(s);
}

void DoorStartup(SessionState& s) {
    // 1. to 3.
    s.platform.console.setAttribute(7);
    s.platform.console.clearScreen();
    s.door.doorPhase = 1;
    s.door.portOpen = false;
    s.screen.localErase = "\b \b";
    s.screen.remoteErase = "\x08\x20\x08";
    s.screen.localMonitor = static_cast<int16_t>(DetectLocalMonitor());
    s.door.desqviewPresent = false;  // no DESQview on this platform

    // 4. to 7.
    LoadDoorSetup(s);
    if (s.door.localMode) s.screen.displayMode = s.screen.localMonitor;
    if (!s.door.multiNode) s.time.adjMinutes = 0;
    if (s.door.ripCaller) PrintHere(s, "!|w0000270N02|1K|#|#|#\r", kKeepColour, kKeepColour);

    // 8. to 11.
    DrawStatusLines(s);
    if (s.door.localMode) {
        s.time.keyboardIndicator = false;
        ToggleKeyboardIndicator(s);
    }
    SetColour(s, kLightGrey, kBlack);
    s.door.logInText = BuildLogInText(s);
    ShowMessage(s, kMsgTitle, true);

    // 12. The limit was cut before midnight: go on or leave.
    if (s.time.adjMinutes > 0) {
        ShowMessage(s, kMsgTimeCut, false);
        if (AskKey(s, "YN") == 'N') {
            s.ending.exitReason = kExitRefusedTimeAdjustment;
            EndSession(s);
        }
    }
    // 13. and 14. Colour, monochrome or abort; a colour caller just presses a key.
    if (s.screen.displayMode != 1) {
        ShowMessage(s, kMsgDisplayMode, false);
        char key = AskKey(s, "CMA");
        if (key == 'A') {
            s.ending.exitReason = kExitNoAnsi;
            EndSession(s);
        }
        s.screen.displayMode = key == 'C' ? 1 : 2;
    } else if (s.time.adjMinutes == 0) {
        PrintAt(s, "* ", kPressAnyKeyAt, kYellow, kKeepColour, 0);
        PrintHere(s, "Press ", kWhite, kKeepColour);
        PrintHere(s, "Any Key ", kYellow, kKeepColour);
        PrintHere(s, "to continue", kWhite, kKeepColour);
        PrintHere(s, " *", kYellow, kKeepColour);
        ReadKey(s, kFilterAny);
    }

    // 15.
    s.door.startupStage = 0;
    if (s.door.splitOpening) SplitOpening(s);
}

void SplitOpening(SessionState& s) {
    for (int step = 0; step < 40; ++step) {
        for (int row = 3; row <= 16; ++row) {
            s.platform.console.shiftRow(row, 1, 40, -1, 7);
            s.platform.console.shiftRow(row, 41, 80, +1, 7);
        }
        Present(s.platform);
    }
}

}  // namespace quill
