#include "terminal/output.h"

#include "common/colours.h"
#include "message_numbers.h"
#include "common/exit_reason.h"
#include "common/number.h"
#include "platform/console.h"
#include "platform/console_view.h"
#include "platform/keyboard.h"
#include "platform/line.h"
#include "platform/monitor_server.h"
#include "terminal/line_io.h"
#include "platform/signals.h"
#include "terminal/input.h"
#include "terminal/session_end.h"
#include "terminal/text_library.h"

namespace quill {
namespace {

const char* const kForegroundSeq[16] = {
    "\x1b[0;30m", "\x1b[0;34m", "\x1b[0;32m", "\x1b[0;36m", "\x1b[0;31m", "\x1b[0;35m", "\x1b[0;33m", "\x1b[0;37m",
    "\x1b[1;30m", "\x1b[1;34m", "\x1b[1;32m", "\x1b[1;36m", "\x1b[1;31m", "\x1b[1;35m", "\x1b[1;33m", "\x1b[1;37m"};
const char* const kBackgroundSeq[8] = {"\x1b[40m", "\x1b[44m", "\x1b[42m", "\x1b[46m",
                                       "\x1b[41m", "\x1b[45m", "\x1b[43m", "\x1b[47m"};

}  // namespace

std::string CursorSequence(int row, int col) {
    return "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H";
}

void SendToCaller(SessionState& s, std::string_view bytes) {
    if (!s.door.localMode && !bytes.empty()) SendText(s, bytes);
}

void Present(PlatformPart& platform) {
    if (platform.view) platform.view->refresh();
    if (platform.monitor) platform.monitor->refresh();
}

void ClearScreen(SessionState& s) { PrintAt(s, "", 1, 1, kClearScreen, kBlack, 0); }

void SetColour(SessionState& s, int fg, int bg) {
    // A monochrome caller sees grey, bright white and black only. A dark colour on the grey
    // background (given, or still in force) becomes black: grey on grey would not be seen at all;
    // for the same reason a background set alone takes along a foreground that would vanish in it.
    if (s.screen.displayMode == 2) {
        const bool onGrey = (bg >= 0 ? bg : s.screen.currentBackground) == 7;
        if (fg >= 0 && fg <= 7) {
            fg = onGrey ? 0 : 7;
        } else if (fg >= 9 && fg <= 15) {
            fg = 15;
        } else if (fg < 0 && bg >= 0 && bg <= 7) {
            if (onGrey && s.screen.currentForeground == 7) fg = 0;
            else if (!onGrey && s.screen.currentForeground == 0) fg = 7;
        }
        if (bg >= 0 && bg <= 6) bg = 0;
    }
    std::string fgSeq, bgSeq;
    if (fg >= 0) {
        if (fg <= 15) {
            s.platform.console.setForeground(fg);
            s.screen.currentForeground = static_cast<int16_t>(fg);
            fgSeq = kForegroundSeq[fg];
        } else if (fg == 16) {
            fgSeq = "\x1b[2J";
        }
    }
    // The normal-intensity sequences reset the caller's background: put it back.
    if (fg >= 0 && !(fg >= 8 && fg <= 15) && bg < 0 && s.screen.currentBackground != 0) bg = s.screen.currentBackground;
    if (bg >= 0 && bg <= 7) {
        s.platform.console.setBackground(bg);
        s.screen.currentBackground = static_cast<int16_t>(bg);
        bgSeq = kBackgroundSeq[bg];
    }
    if (s.screen.localMonitor != 1) {
        int lfg = fg, lbg = bg;
        if (lfg >= 0 && lfg <= 15) {
            if (lbg > 0) {
                lfg = 0;
                lbg = 7;
            }
            s.platform.console.setForeground(lfg == 0 ? 0 : lfg <= 7 ? 7 : lfg == 8 ? 8 : 15);
        }
        if (lbg >= 0 && lbg <= 7) {
            const int localBg = lbg == 7 ? 7 : 0;
            s.platform.console.setBackground(localBg);
            // A background set alone takes along a foreground that would vanish in it.
            if (lfg < 0 && (s.platform.console.attribute() & 0x0F) == localBg)
                s.platform.console.setForeground(localBg == 7 ? 0 : 7);
        }
    }
    std::string out;
    if (fg == 16) {
        out = bgSeq + fgSeq;
        s.platform.console.clearWindow();
    } else {
        out = fgSeq + bgSeq;
    }
    if (!s.door.localMode) {
        CheckCarrier(s);
        SendToCaller(s, out);
    }
}

void PrintAt(SessionState& s, std::string_view text, int row, int col, int fg, int bg, int lineEnd) {
    SetColour(s, fg, bg);
    CheckCarrier(s);
    if (text == "\x07" && !s.door.localMode) text = {};
    std::string remote = row > 0 ? CursorSequence(row, col) : std::string();
    std::string local;
    if (text.size() >= 2 && text[0] == '\x1b' && text[1] == 'J') {
        int n = ReadNumber(text.substr(2));
        remote = "\x1b[" + std::to_string(n) + "C";
        local.assign(static_cast<size_t>(n > 0 ? n : 0), ' ');
    } else {
        remote.append(text);
        local.assign(text);
    }
    if (lineEnd == 1) remote += "\r\n";
    if (row > 0) {
        s.platform.console.gotoRC(row, col);
        s.platform.console.showCursor(false);
    }
    s.platform.console.write(local);
    if (lineEnd == 1) s.platform.console.write("\r\n");
    SendToCaller(s, remote);
    if (s.screen.pollAfterOutput) s.screen.lastInput = s.door.localMode ? ReadLocalKey(s) : ReadRemoteByte(s);
}

void ClearToLineEnd(SessionState& s, int fromRow, int col, int toRow) {
    // Past the last column there is nothing to blank; a terminal would clamp the position to
    // column 80 and blank that cell, which the local screen would not.
    if (col > 80) return;
    for (int r = fromRow; r <= toRow; ++r) {
        if (!s.door.localMode) {
            CheckCarrier(s);
            SendToCaller(s, CursorSequence(r, col) + "\x1b[K");
        }
        // A column below 1 means column 1 on both sides: never more than the row's 80 blanks,
        // which would spill into the next row.
        const int from = col < 1 ? 1 : col;
        s.platform.console.gotoRC(r, from);
        s.platform.console.showCursor(false);
        if (from <= 80) s.platform.console.write(std::string(static_cast<size_t>(81 - from), ' '));
    }
}

ScreenCell ReadScreenCell(Console& console, int row, int col) {
    Console::Cell c = console.cell(row, col);
    ScreenCell r;
    r.ch = c.ch;
    r.attr = c.attr;
    r.fg = c.attr % 16;
    r.bg = (c.attr - r.fg) / 16;
    return r;
}

void CheckCarrier(SessionState& s) {
    // A hang-up signal from the BBS ends even a local session, as a dropped carrier does; so does the
    // sysop's terminal going away, which sends no signal when it was not the door's controlling one.
    bool hangup = (HangupRequested() || s.platform.keyboard.hungUp()) && s.ending.exitReason != kExitCarrierDropped;
    if (!hangup) {
        if (!s.door.portOpen || s.door.localMode) return;
        if (!CarrierLost(s.platform)) return;
    }
    s.door.localMode = true;  // nothing more is sent, so nothing below can come back here
    // Once the session is already ending (or an error is being reported), the caller's departure
    // only stops the sending: the ending under way keeps its own reason and what it saves.
    if (s.ending.sessionEnding || s.ending.errorReported) return;
    s.ending.exitReason = kExitCarrierDropped;
    s.platform.console.setWindow(1, 25);
    ShowMessage(s, kMsgCarrierLost, true);
    EndSession(s);
}

}  // namespace quill
