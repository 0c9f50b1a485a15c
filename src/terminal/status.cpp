// The sysop's status area and the caller's time.
//
// Rows 24 and 25 belong to the local console alone: they are written cell by cell, so nothing
// scrolls, the cursor does not move and not a byte of them reaches the caller.
#include "terminal/status.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "common/colours.h"
#include "common/day_time.h"
#include "message_numbers.h"
#include "common/exit_reason.h"
#include "platform/console.h"
#include "terminal/input.h"
#include "terminal/output.h"
#include "terminal/session_end.h"
#include "terminal/text_library.h"

namespace quill {
namespace {

constexpr uint8_t kStatusAttr = 0x70;  // black on grey
constexpr int kNameColumns = 19;

// Where the status lines' fields and the caller's notices sit.
constexpr int kFirstStatusRow = 24;
constexpr int kSecondStatusRow = 25;
constexpr int kLastCallerRow = 23;  // the caller's screen ends above the status lines
constexpr ScreenPos kHomeAt{1, 1};
constexpr ScreenPos kBaudAt{24, 2};
constexpr ScreenPos kKeyboardIndicatorAt{24, 64};
constexpr ScreenPos kTimeLabelAt{24, 72};
constexpr ScreenPos kMinutesLeftAt{24, 77};
constexpr ScreenPos kUserAt{25, 2};
constexpr ScreenPos kTimeUpKeyAt{25, 31};
constexpr ScreenPos kTimeDownKeyAt{25, 45};
constexpr ScreenPos kChatKeyAt{25, 59};
constexpr ScreenPos kBbsKeyAt{25, 71};
constexpr ScreenPos kTimeWarningAt{23, 43};  // on the table's bottom line, 29 columns wide
constexpr ScreenPos kForcedBackAt{12, 24};

void WriteStatus(Console& console, int row, int col, std::string_view text) {
    for (unsigned char ch : text) {
        if (col > Console::kCols) break;
        console.setCell(row, col++, Console::Cell{ch, kStatusAttr});
    }
}

void WriteStatus(Console& console, ScreenPos at, std::string_view text) { WriteStatus(console, at.row, at.col, text); }

int32_t FloorDiv(int32_t a, int32_t b) {
    int32_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// A number as the status line shows it: a leading space unless negative.
std::string SignedText(int value) { return (value < 0 ? "" : " ") + std::to_string(value); }

}  // namespace

void DrawStatusLines(SessionState& s) {
    Console& con = s.platform.console;
    con.setAttribute(7);
    con.clearScreen();
    for (int row = kFirstStatusRow; row <= kSecondStatusRow; ++row)
        WriteStatus(s.platform.console, row, 1, std::string(Console::kCols, ' '));

    s.time.minutesLeft = static_cast<int16_t>(FloorDiv(s.time.secondsLeft, 60));

    std::string baud = "Baud: " + s.door.baudText;
    if (s.door.useFossil != 0) baud += " F";
    if (!s.door.nodeText.empty()) baud += " / Node " + s.door.nodeText;
    WriteStatus(s.platform.console, kBaudAt, baud);
    std::string title = s.door.gameName + " " + s.door.version;
    int titleCol = (79 - static_cast<int>(title.size())) / 2;
    if (titleCol < 1) titleCol = 1;
    // As a tab stop: a column the text before has already passed moves the title down a row.
    int titleRow = kBaudAt.col + static_cast<int>(baud.size()) > titleCol ? kSecondStatusRow : kFirstStatusRow;
    WriteStatus(s.platform.console, titleRow, titleCol, title);
    WriteStatus(s.platform.console, kTimeLabelAt, "Time:");

    std::string name = s.door.callerName.substr(0, kNameColumns);
    name += ' ';
    if (name.size() < kNameColumns) name.append(kNameColumns - name.size(), '*');
    WriteStatus(s.platform.console, kUserAt, "User: [" + name + "]");
    WriteStatus(s.platform.console, kTimeUpKeyAt, "[F1]=TimeUp");
    WriteStatus(s.platform.console, kTimeDownKeyAt, "[F2]=TimeDn");
    WriteStatus(s.platform.console, kChatKeyAt, "[F7]=Chat");
    WriteStatus(s.platform.console, kBbsKeyAt, "[F10]=BBS");

    con.setWindow(kHomeAt.row, kLastCallerRow);
    con.gotoRC(kHomeAt.row, kHomeAt.col);
    con.showCursor(true);
}

int32_t SessionSeconds(const TimePart& time, int32_t now) {
    // A single node's session runs on past midnight. With several nodes the end was cut to fall
    // before midnight, so once past it that end lies behind the clock too and the time is up,
    // also for a session that had no look at the clock between the cut and midnight.
    return now < time.startTime ? now + kDaySeconds : now;
}

void UpdateTimeLeft(SessionState& s, bool force, bool noWarning) {
    const int32_t now = SessionSeconds(s.time, NowSeconds(s));
    s.time.secondsLeft = s.time.endTime - now;
    s.time.minutesLeft = static_cast<int16_t>(FloorDiv(s.time.secondsLeft, 60));
    if (!force && s.time.minutesLeft == s.time.lastShownMinutes) return;
    s.time.lastShownMinutes = s.time.minutesLeft;

    if (s.time.secondsLeft <= 0) {
        s.ending.exitReason = kExitTimeLimit;
        if (s.door.doorPhase == 2) {
            ShowMessage(s, kMsgTimeUp, true);
            s.ending.exitReason = kExitTimeLimit;
            EndSession(s);
        }
    }

    std::string minutes = SignedText(s.time.minutesLeft);
    if (minutes.size() < 5) minutes.append(5 - minutes.size(), ' ');
    WriteStatus(s.platform.console, kMinutesLeftAt, minutes);

    if (s.table.atTable) {
        if (s.door.doorPhase == 2 && s.time.tableClock[0] != 0) {
            int savedRow = s.platform.console.cursorRow(), savedCol = s.platform.console.cursorCol();
            int16_t savedFg = s.screen.currentForeground, savedBg = s.screen.currentBackground;
            const auto& c = s.time.tableClock;
            auto used = static_cast<long>(std::nearbyint((now - s.time.startTime) / 60.0));
            PrintAt(s, std::to_string(used) + " ", c[0], c[1], c[4], c[5], 0);
            std::string left = std::to_string(s.time.minutesLeft);
            if (s.time.minutesLeft < 10) left += ' ';
            PrintAt(s, left, c[2], c[3], c[4], c[5], 0);
            PrintAt(s, "", savedRow, savedCol, savedFg, savedBg, 0);
        }
        if (s.time.minutesLeft < 4 && !noWarning) s.time.warningPending = true;
    }
    // Away from the table the caller's screen was not touched and the local cursor did not move;
    // either way the sysop sees it again where it was.
    s.platform.console.showCursor(true);
}

void AddMinute(SessionState& s) {
    int32_t now = NowSeconds(s);
    int32_t limit = s.door.multiNode ? kDaySeconds - now - 5 : std::min(kDaySeconds - now, 5940);
    // With several nodes the clock is not carried past midnight, so the end must stay before
    // 23:59:55 even with the added minute.
    bool room = s.door.multiNode ? s.time.secondsLeft + 60 <= limit : s.time.secondsLeft < limit;
    if (room && s.time.secondsLeft < 5880) {
        ++s.time.minutesLeft;
        s.time.secondsLeft += 60;
        s.time.endTime += 60;
        s.screen.lastActivity = now;
    }
    UpdateTimeLeft(s, true, true);
}

void RemoveMinute(SessionState& s) {
    if (s.time.secondsLeft > 60) {
        --s.time.minutesLeft;
        s.time.secondsLeft -= 60;
        s.time.endTime -= 60;
        s.screen.lastActivity = NowSeconds(s);
    }
    UpdateTimeLeft(s, true, false);
}

void ShowTimeWarning(SessionState& s) {
    s.time.warningPending = false;
    if (!s.table.atTable) return;
    PrintAt(s, "Warning ! ", kTimeWarningAt, kLightRed, kBlack, 0);
    PrintHere(s, "\a", kKeepColour, kKeepColour);
    PrintHere(s, std::to_string(s.time.minutesLeft), kWhite, kKeepColour);
    PrintHere(s, "\a", kKeepColour, kKeepColour);
    PrintHere(s, " Minutes Remaining", kCyan, kKeepColour);
    PrintHere(s, "\a", kKeepColour, kKeepColour);
    Pause(s, 3, true);
    PrintAt(s, std::string(29, ' '), kTimeWarningAt, kBlack, kBrown, 0);
}

void ToggleKeyboardIndicator(SessionState& s) {
    s.time.keyboardIndicator = !s.time.keyboardIndicator;
    WriteStatus(s.platform.console, kKeyboardIndicatorAt, s.time.keyboardIndicator ? "KeyBrd" : "      ");
    s.platform.console.showCursor(true);
}

void ForceBackToBBS(SessionState& s) {
    PrintAt(s, "* ", kForcedBackAt, kYellow, kBlack, 0);
    PrintHere(s, "Sysop Forcing You Back To BBS", kWhite, kKeepColour);
    PrintHere(s, " *", kYellow, kKeepColour);
    // No file is held open between accesses, so there is nothing to close here.
    s.platform.console.setAttribute(7);
    Present(s.platform);
    WriteActivityLog(s, kExitForcedOff);
    ExitProgram(s);
}

}  // namespace quill
