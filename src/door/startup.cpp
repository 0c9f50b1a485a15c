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
        std::string key = UpperCase(s.lastInput);
        if (key.size() == 1 && keys.find(key[0]) != std::string::npos) return key[0];
    }
}

}  // namespace

std::string BuildLogInText(SessionState& s) {
    Date d = s.clock.date();
    double now = s.clock.timeOfDay();
    return "IN: " + s.callerName + " " + ClockText(now, false) + " " + d.text() + " " + s.baudText + " " +
           (s.displayMode == 1 ? "Color" : "Mono");
}

void SetTimeLimit(SessionState& s, int minutes) {
    s.startupStage = 8;
    if (minutes > 99) minutes = 99;
    s.secondsLeft = minutes * 60 - 5;
    double now = s.clock.timeOfDay();
    double toMidnight = RoundHalfEven(kDaySeconds - now - 5.0);
    if (toMidnight < s.secondsLeft && s.multiNode) {
        s.adjMinutes = static_cast<int32_t>(RoundHalfEven((kDaySeconds - s.clock.timeOfDay() - 5.0) / 60.0));
        s.secondsLeft = static_cast<int32_t>(RoundHalfEven(kDaySeconds - s.clock.timeOfDay() - 5.0));
        s.endTime = 86395;
    } else {
        s.adjMinutes = 0;
        s.endTime = static_cast<int32_t>(RoundHalfEven(now + s.secondsLeft));
    }
    s.startTime = static_cast<int32_t>(RoundHalfEven(now));
}

void LoadDoorSetup(SessionState& s) {
    // 1. No configuration file: the setup program makes one. SETUP runs it before the file is
    // read, so that the sysop can mend a file the door cannot read.
    const CommandLine& c = s.commandLine;
    if (!s.files.exists(s.GameFile(".CFG")) || c.setup) {
        s.startupStage = 1;
        if (s.runSetup) s.runSetup(s);
        throw ProgramExit{1};  // no setup program was handed in
    }
    // 2. Lines 1 to 11 (stage 2 once the file is open).
    ReadDoorConfig(s);

    // 3. to 6. The command line, read once by main.
    if (c.edit) {
        s.localMode = true;
        if (s.runEditor) s.runEditor(s);
        throw ProgramExit{1};  // no editor was handed in
    }
    if (c.local) {
        s.localMode = true;
    } else if (c.usage) {
        s.startupStage = 1;
        StartupFailure(s);
    }
    s.useFossil = c.fossil ? -1 : 0;
    s.splitOpening = c.split;
    s.useAlias = c.alias;

    // 7. A local session: the sysop plays at the console.
    if (s.localMode) {
        s.callerName = s.useAlias ? "SYSOP" : UpperCase(s.config.sysopName);
        s.baudText = "Local";
        SetTimeLimit(s, kLocalMinutes);
        return;
    }

    // 8. The caller comes from the BBS: port and drop file. A drop file named on the command line
    // wins over the configured one, and its name then chooses the format.
    SplitCommPort(s);
    if (!c.dropFile.empty() && c.dropFile.back() != '/' && !IsFolder(c.dropFile)) {
        const auto slash = c.dropFile.rfind('/');
        s.config.dropFileName = UpperCase(c.dropFile.substr(slash + 1));
    }
    s.dropFilePath = ResolveDropFilePath(s);
    if (!s.files.exists(s.dropFilePath)) {
        s.startupStage = 3;
        StartupFailure(s);
    }
    // 9. and 10.
    ReadDropFile(s);
    s.callerName = UpperCase(TrimBlanks(s.callerName));
    if (!c.node.empty()) s.nodeText = c.node;

    // 11. The line, unless the drop file says the caller sits at the console. The command line's
    // FOSSIL, SOCKET= and CONNECT= name the caller's line whatever the drop file says, and a
    // DOOR32.SYS console whose handle is an open socket means that socket.
    const bool lineNamed = c.fossil || c.socketGiven || c.connectGiven ||
                           (s.door32CommType == 0 && IsSocketDescriptor(s.door32Handle));
    if (s.localMode && lineNamed) {
        s.localMode = false;
        s.baudText = s.dropFileSpeed;
    }
    // The caller is known from here on: a hang-up while the line opens or the status lines are
    // drawn is logged with this entry line (DoorStartup builds it again once the screen is ready).
    s.logInText = BuildLogInText(s);
    if (!s.localMode) OpenCallerLine(s);
}

void DoorStartup(SessionState& s) {
    // 1. to 3.
    s.console.setAttribute(7);
    s.console.clearScreen();
    s.doorPhase = 1;
    s.portOpen = false;
    s.localErase = "\b \b";
    s.remoteErase = "\x08\x20\x08";
    s.localMonitor = static_cast<int16_t>(DetectLocalMonitor());
    s.desqviewPresent = false;  // no DESQview on this platform

    // 4. to 7.
    LoadDoorSetup(s);
    if (s.localMode) s.displayMode = s.localMonitor;
    if (!s.multiNode) s.adjMinutes = 0;
    if (s.ripCaller) PrintHere(s, "!|w0000270N02|1K|#|#|#\r", kKeepColour, kKeepColour);

    // 8. to 11.
    DrawStatusLines(s);
    if (s.localMode) {
        s.keyboardIndicator = false;
        ToggleKeyboardIndicator(s);
    }
    SetColour(s, kLightGrey, kBlack);
    s.logInText = BuildLogInText(s);
    ShowMessage(s, kMsgTitle, true);

    // 12. The limit was cut before midnight: go on or leave.
    if (s.adjMinutes > 0) {
        ShowMessage(s, kMsgTimeCut, false);
        if (AskKey(s, "YN") == 'N') {
            s.exitReason = kExitRefusedTimeAdjustment;
            EndSession(s);
        }
    }
    // 13. and 14. Colour, monochrome or abort; a colour caller just presses a key.
    if (s.displayMode != 1) {
        ShowMessage(s, kMsgDisplayMode, false);
        char key = AskKey(s, "CMA");
        if (key == 'A') {
            s.exitReason = kExitNoAnsi;
            EndSession(s);
        }
        s.displayMode = key == 'C' ? 1 : 2;
    } else if (s.adjMinutes == 0) {
        PrintAt(s, "* ", kPressAnyKeyAt, kYellow, kKeepColour, 0);
        PrintHere(s, "Press ", kWhite, kKeepColour);
        PrintHere(s, "Any Key ", kYellow, kKeepColour);
        PrintHere(s, "to continue", kWhite, kKeepColour);
        PrintHere(s, " *", kYellow, kKeepColour);
        ReadKey(s, kFilterAny);
    }

    // 15.
    s.startupStage = 0;
    if (s.splitOpening) SplitOpening(s);
}

void SplitOpening(SessionState& s) {
    for (int step = 0; step < 40; ++step) {
        for (int row = 3; row <= 16; ++row) {
            s.console.shiftRow(row, 1, 40, -1, 7);
            s.console.shiftRow(row, 41, 80, +1, 7);
        }
        Present(s);
    }
}

}  // namespace quill
