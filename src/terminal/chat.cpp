// The sysop's split-screen chat: the sysop types in the upper half of a window, the caller in the
// lower half, both halves on both screens. The rectangle under the window is put back afterwards.
#include "terminal/chat.h"

#include <array>
#include <string>

#include "common/colours.h"
#include "message_numbers.h"
#include "platform/console.h"
#include "terminal/input.h"
#include "terminal/output.h"
#include "terminal/status.h"
#include "terminal/text_library.h"

namespace quill {
namespace {

constexpr int kTop = 6, kBottom = 16, kLeft = 17, kRight = 64;
constexpr int kWidth = kRight - kLeft + 1;            // 48
constexpr int kFirstCol = 20, kEndCol = 62;           // typing columns 20..61
constexpr int kBlankWidth = 43;                       // columns 20..62 when an area is wiped
constexpr int kSysopFirstRow = 7, kSysopLastRow = 10;  // where the sysop types
constexpr int kCallerFirstRow = 12, kCallerLastRow = 15;  // where the caller types

struct Area {
    int first, last;  // rows
    int fg;
    const char* colourSeq;
    int row, col;
};

void PutKey(SessionState& s, Area& a, char key) {
    if (key == '\r') {
        ++a.row;
        a.col = kFirstCol - 1;
        key = ' ';
    }
    if (a.col >= kEndCol) {
        a.col = kFirstCol;
        ++a.row;
    }
    if (a.row > a.last) {
        for (int r = a.first; r <= a.last; ++r)
            PrintAt(s, std::string(kBlankWidth, ' '), r, kFirstCol, kKeepColour, kBlack, 0);
        a.row = a.first;
        a.col = kFirstCol;
    }
    SendToCaller(s, CursorSequence(a.row, a.col) + a.colourSeq + key);
    // A monochrome sysop display shows both areas' colours as bright white.
    s.platform.console.setForeground(s.screen.localMonitor != 1 ? 15 : a.fg);
    s.platform.console.setBackground(0);
    s.platform.console.gotoRC(a.row, a.col);
    s.platform.console.write(std::string(1, key));
    s.platform.console.showCursor(true);
    ++a.col;
}

void Erase(SessionState& s, Area& a) {
    if (a.row == a.first && a.col == kFirstCol) return;
    s.platform.console.gotoRC(a.row, a.col);
    s.platform.console.write("\b \b");
    s.platform.console.showCursor(true);
    SendToCaller(s, CursorSequence(a.row, a.col) + "\b \b");
    if (a.col == kFirstCol) {
        --a.row;
        a.col = kEndCol;
    } else {
        --a.col;
    }
}

bool Printable(const std::string& key) {
    return key.size() == 1 && ((key[0] >= ' ' && key[0] <= '~') || key[0] == '\r');
}

// Bytes that a terminal would take as a command are sent to the caller as blanks.
char WireSafe(uint8_t ch) {
    switch (ch) {
        case 0: case 7: case 8: case 9: case 10: case 12: case 13: case 27: return ' ';
        default: return static_cast<char>(ch);
    }
}

}  // namespace

void SysopChat(SessionState& s) {
    const bool wasAtTable = s.table.atTable;
    s.table.atTable = false;
    s.screen.inChat = true;
    const int16_t savedFg = s.screen.currentForeground, savedBg = s.screen.currentBackground;
    const int savedRow = s.platform.console.cursorRow(), savedCol = s.platform.console.cursorCol();
    const bool savedVisible = s.platform.console.cursorVisible();

    std::array<ScreenCell, static_cast<size_t>((kBottom - kTop + 1) * kWidth)> saved;
    for (int r = kTop; r <= kBottom; ++r)
        for (int c = kLeft; c <= kRight; ++c)
            saved[static_cast<size_t>((r - kTop) * kWidth + (c - kLeft))] = ReadScreenCell(s.platform.console, r, c);

    ShowMessage(s, kMsgChat, false);
    PrintAt(s, "", kCallerFirstRow, kFirstCol, kLightCyan, kBlack, 0);
    s.platform.console.gotoRC(kSysopFirstRow, kFirstCol);
    s.platform.console.showCursor(true);

    Area sysop{kSysopFirstRow, kSysopLastRow, 14, "\x1b[1;33m", kSysopFirstRow, kFirstCol};
    Area caller{kCallerFirstRow, kCallerLastRow, 11, "\x1b[1;36m", kCallerFirstRow, kFirstCol};
    for (;;) {
        UpdateTimeLeft(s, false, false);
        CheckCarrier(s);
        std::string sysopKey = ReadLocalKey(s);
        std::string callerKey = s.door.localMode ? std::string() : ReadRemoteByte(s);
        if (sysopKey.empty() && callerKey.empty()) {
            WaitForInput(s, UntilNextCheck(s));
            continue;
        }
        if (sysopKey == "\x1b") break;
        if (sysopKey == "\b") {
            Erase(s, sysop);
            continue;
        }
        if (callerKey == "\a" || callerKey == "\b") {
            Erase(s, caller);
            continue;
        }
        if (Printable(callerKey)) PutKey(s, caller, callerKey[0]);
        if (Printable(sysopKey)) PutKey(s, sysop, sysopKey[0]);
    }

    // Put the covered rectangle back, row by row; each row starts with a cursor position. Colours
    // go to the caller only where they differ from the cell written before.
    auto at = [&](int r, int c) -> const ScreenCell& {
        return saved[static_cast<size_t>((r - kTop) * kWidth + (c - kLeft))];
    };
    int lastAttr = -1;
    for (int r = kTop; r <= kBottom; ++r) {
        for (int c = kLeft; c <= kRight;) {
            const ScreenCell& first = at(r, c);
            std::string run;
            int end = c;
            for (; end <= kRight && at(r, end).attr == first.attr; ++end)
                run += WireSafe(static_cast<uint8_t>(at(r, end).ch));
            bool same = first.attr == lastAttr;
            lastAttr = first.attr;
            if (c == kLeft) PrintAt(s, run, r, c, same ? -1 : first.fg, same ? -1 : first.bg, 0);
            else PrintHere(s, run, same ? -1 : first.fg, same ? -1 : first.bg);
            for (; c < end; ++c)
                s.platform.console.setCell(
                    r, c, Console::Cell{static_cast<uint8_t>(at(r, c).ch), static_cast<uint8_t>(at(r, c).attr)});
        }
    }

    s.screen.lastActivity = NowSeconds(s);
    s.table.atTable = wasAtTable;
    s.screen.inChat = false;
    // Leave the cursor and the colours as the interrupted screen had them.
    PrintAt(s, "", savedRow, savedCol, savedFg, savedBg, 0);
    s.platform.console.showCursor(savedVisible);
}

}  // namespace quill
