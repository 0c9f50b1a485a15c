#include "platform/console_view.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <sstream>
#include <string_view>

#include "common/cp437.h"
#include "platform/signals.h"

namespace quill {
namespace {

constexpr int kRows = Console::kRows;
constexpr int kCols = Console::kCols;
constexpr int kGameRows = 23;       // the rows above the two status lines
constexpr int kShortRows = 24;      // a terminal this tall leaves out one game row
constexpr int kMaxBellsPerRefresh = 8;

// The door paints on the terminal's alternate screen, so that the shell's screen is there again
// afterwards. Leaving it clears it first: a terminal without an alternate screen is left blank
// with the cursor at the top, not with the game's picture and the shell's prompt under it.
constexpr std::string_view kEnterScreen = "\x1b[?1049h";
constexpr std::string_view kLeaveScreen = "\x1b[0m\x1b[?25h\x1b[H\x1b[2J\x1b[?1049l";

// PC colour (BGR bit order) to the terminal's colour number (RGB order).
constexpr int kPcAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void AppendNumber(std::string& out, int n) { out += std::to_string(n); }

void AppendCursor(std::string& out, int row, int col) {
    out += "\x1b[";
    AppendNumber(out, row);
    if (col != 1) {
        out += ';';
        AppendNumber(out, col);
    }
    out += 'H';
}

// The terminal's rendition for a PC attribute. Every sequence starts from a reset, so no state of
// an earlier one (blink, bold) lingers.
void AppendRendition(std::string& out, uint8_t attr, bool colour) {
    const int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
    const bool blink = (attr & 0x80) != 0;
    out += "\x1b[0";
    if (colour) {
        out += ';';
        AppendNumber(out, fg < 8 ? 30 + kPcAnsi[fg] : 90 + kPcAnsi[fg - 8]);
        out += ';';
        AppendNumber(out, 40 + kPcAnsi[bg]);
    } else {
        if (fg > 8) out += ";1";  // bright colours are bold; dark grey stays plain
        if (bg != 0) out += ";7";  // a light background is shown as reverse video
    }
    if (blink) out += ";5";
    out += 'm';
}

// Without colours, text in the colour of its background stays invisible, as on the PC.
uint8_t ShownGlyph(Console::Cell c, bool colour) {
    if (!colour && (c.attr & 0x0F) == ((c.attr >> 4) & 0x07)) return ' ';
    return c.ch;
}

constexpr uint8_t kFullBlock = 0xDB, kLowerHalf = 0xDC, kLeftHalf = 0xDD, kRightHalf = 0xDE, kUpperHalf = 0xDF;

// Without colours a coloured background is shown in reverse video, which would turn a block
// character's lit half dark and its dark half lit. A block on a coloured background is shown
// instead by which of its halves are lit (not black), on black: both lit make a full block.
Console::Cell MonochromeBlock(Console::Cell c) {
    const int fg = c.attr & 0x0F, bg = (c.attr >> 4) & 0x07;
    if (bg == 0) return c;
    uint8_t bgHalf = 0;  // the half that shows the background
    switch (c.ch) {
        case kUpperHalf: bgHalf = kLowerHalf; break;
        case kLowerHalf: bgHalf = kUpperHalf; break;
        case kLeftHalf: bgHalf = kRightHalf; break;
        case kRightHalf: bgHalf = kLeftHalf; break;
        case kFullBlock: break;
        default: return c;
    }
    const uint8_t keep = c.attr & 0x80;  // blinking stays
    if (fg == 0) return Console::Cell{bgHalf ? bgHalf : static_cast<uint8_t>(' '), static_cast<uint8_t>(keep | 7)};
    const uint8_t lit = static_cast<uint8_t>(keep | (fg > 8 ? 15 : 7));
    return Console::Cell{kFullBlock, lit};
}

// A cell that shows nothing: a blank (or a glyph in black) on black.
bool ShowsNothing(Console::Cell c) {
    if (((c.attr >> 4) & 0x07) != 0) return false;
    return c.ch == ' ' || c.ch == 0 || c.ch == 0xFF || (c.attr & 0x0F) == 0;
}

// The notice for a terminal too small for the screen, its words wrapped to the terminal's width.
std::vector<std::string> NoticeLines(int rows, int cols) {
    std::ostringstream text;
    text << "The door's screen needs a terminal of at least " << kCols << " columns and " << kShortRows
         << " rows; this one has " << cols << " columns and " << rows << " rows. Make it larger to see the game.";
    std::vector<std::string> lines;
    std::istringstream words(text.str());
    std::string word, line;
    const size_t width = static_cast<size_t>(cols > 0 ? cols : 1);
    while (words >> word) {
        if (word.size() > width) word.resize(width);
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            lines.push_back(line);
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    if (!line.empty()) lines.push_back(line);
    if (static_cast<int>(lines.size()) > rows) lines.resize(static_cast<size_t>(rows > 0 ? rows : 0));
    return lines;
}

}  // namespace

ConsoleView::ConsoleView(Console& console, int fd, bool colour)
    : console_(console),
      fd_(fd),
      colour_(colour),
      shown_(static_cast<size_t>(kRows * kCols)),
      shownBells_(console.bellsRung()) {
    askTerminalSize();
}

void ConsoleView::setTerminalSize(int rows, int cols) {
    if (rows > 0 && cols > 0) {
        termRows_ = rows;
        termCols_ = cols;
    }
}

void ConsoleView::askTerminalSize() {
    winsize ws{};
    // A size of 0 is a terminal that was never told its size: it is taken as 80 x 25.
    if (fd_ >= 0 && ::ioctl(fd_, TIOCGWINSZ, &ws) == 0) setTerminalSize(ws.ws_row, ws.ws_col);
}

int ConsoleView::chooseLeftOutRow() const {
    int score[kGameRows + 1] = {};
    for (int r = 1; r <= kGameRows; ++r) {
        for (int c = 1; c <= kCols; ++c)
            if (!ShowsNothing(console_.cell(r, c))) ++score[r];
    }
    if (console_.cursorVisible() && console_.cursorRow() <= kGameRows) score[console_.cursorRow()] = INT_MAX;
    int best = 1;
    for (int r = 2; r <= kGameRows; ++r)
        if (score[r] < score[best]) best = r;
    // The row left out so far stays out while nothing shows more than it: the picture keeps still.
    if (shownLeftOut_ != 0 && score[shownLeftOut_] <= score[best]) return shownLeftOut_;
    return best;
}

std::string ConsoleView::renderNotice(bool commit) {
    std::string out;
    const bool stale = !noticeShown_ || termRows_ != paintedRows_ || termCols_ != paintedCols_;
    if (stale) {
        out += "\x1b[0m\x1b[?25l\x1b[H\x1b[2J";
        const std::vector<std::string> lines = NoticeLines(termRows_, termCols_);
        for (size_t i = 0; i < lines.size(); ++i) {
            AppendCursor(out, static_cast<int>(i) + 1, 1);
            out += lines[i];
        }
    }
    if (commit) {
        painted_ = true;
        noticeShown_ = true;
        paintedRows_ = termRows_;
        paintedCols_ = termCols_;
    }
    return out;
}

ConsoleView::~ConsoleView() {
    try {
        restore();
    } catch (...) {  // never from a destructor
    }
}

std::string ConsoleView::render(bool commit) {
    std::string out;
    const uint64_t rung = console_.bellsRung();
    const int bells = static_cast<int>(std::min<uint64_t>(rung - shownBells_, kMaxBellsPerRefresh));
    if (commit) shownBells_ = rung;
    if (!painted_) out += kEnterScreen;
    if (termRows_ < kShortRows || termCols_ < kCols) {
        out += renderNotice(commit);
        out.append(static_cast<size_t>(bells), '\a');
        return out;
    }
    const bool full = !painted_ || noticeShown_ || termRows_ != paintedRows_ || termCols_ != paintedCols_;
    if (full || console_.changes() != shownChanges_) {
        int row = shownRow_, col = shownCol_, attr = shownAttr_;
        bool pendingWrap = shownPendingWrap_, visible = shownCursorVisible_;
        std::vector<Console::Cell> shown = shown_;
        if (full) {
            out += "\x1b[0m\x1b[?25l\x1b[H\x1b[2J";
            row = col = 1;
            attr = -1;
            pendingWrap = visible = false;
        }
        // Terminal row t shows console row t, or on a 24-row terminal the row below from the row
        // left out on.
        const int leftOut = termRows_ >= kRows ? 0 : chooseLeftOutRow();
        const int termRows = leftOut ? kRows - 1 : kRows;
        auto sourceRow = [&](int t) { return (leftOut && t >= leftOut) ? t + 1 : t; };
        for (int t = 1; t <= termRows; ++t) {
            const int r = sourceRow(t);
            for (int c = 1; c <= kCols; ++c) {
                const Console::Cell cell = console_.cell(r, c);
                Console::Cell& was = shown[static_cast<size_t>((t - 1) * kCols + (c - 1))];
                if (!full && cell == was) continue;
                if (visible) {  // no cursor flying over the screen while it is painted
                    out += "\x1b[?25l";
                    visible = false;
                }
                if (pendingWrap || row != t || col != c) {
                    if (!pendingWrap && row == t && c > col) {
                        out += "\x1b[";
                        if (c - col > 1) AppendNumber(out, c - col);
                        out += 'C';
                    } else {
                        AppendCursor(out, t, c);
                    }
                    pendingWrap = false;
                }
                const Console::Cell look = colour_ ? cell : MonochromeBlock(cell);
                if (look.attr != attr) {
                    AppendRendition(out, look.attr, colour_);
                    attr = look.attr;
                }
                AppendUtf8(out, Cp437ToUnicode(ShownGlyph(look, colour_)));
                was = cell;
                row = t;
                // Column 80 leaves the terminal waiting to wrap (it never scrolls by itself), or on a
                // wider terminal in column 81: either way the next position is sent in full.
                if (c < kCols) col = c + 1;
                else pendingWrap = true;
            }
        }
        // The cursor is never on the row left out while it is visible.
        const int wantRow = (leftOut && console_.cursorRow() > leftOut) ? console_.cursorRow() - 1 : console_.cursorRow();
        const int wantCol = console_.cursorCol();
        if (pendingWrap || row != wantRow || col != wantCol) {
            AppendCursor(out, wantRow, wantCol);
            row = wantRow;
            col = wantCol;
            pendingWrap = false;
        }
        if (console_.cursorVisible() != visible) {
            visible = console_.cursorVisible();
            out += visible ? "\x1b[?25h" : "\x1b[?25l";
        }
        if (commit) {
            painted_ = true;
            noticeShown_ = false;
            paintedRows_ = termRows_;
            paintedCols_ = termCols_;
            shownLeftOut_ = leftOut;
            shown_ = std::move(shown);
            shownRow_ = row;
            shownCol_ = col;
            shownAttr_ = attr;
            shownPendingWrap_ = pendingWrap;
            shownCursorVisible_ = visible;
            shownChanges_ = console_.changes();
        }
    }
    out.append(static_cast<size_t>(bells), '\a');
    return out;
}

void ConsoleView::send(const std::string& bytes) {
    size_t done = 0;
    int stalls = 0;
    while (done < bytes.size() && !broken_) {
        ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            stalls = 0;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && stalls < 20) {
            pollfd p{fd_, POLLOUT, 0};
            ::poll(&p, 1, 100);
            ++stalls;
        } else {
            broken_ = true;  // hung up, closed or stuck: the sysop's screen is gone, the door goes on
        }
    }
}

void ConsoleView::refresh() {
    if (broken_ || restored_) {
        shownBells_ = console_.bellsRung();
        return;
    }
    askTerminalSize();
    const bool first = !painted_;
    std::string out = render(true);
    if (first) KeepScreenRestoreForFatalSignal(fd_, kLeaveScreen);
    if (!out.empty()) send(out);
}

void ConsoleView::restore() {
    if (restored_) return;
    if (painted_ && !broken_) send(std::string(kLeaveScreen));
    KeepScreenRestoreForFatalSignal(-1, {});
    restored_ = true;
}

std::string ConsoleView::pendingOutput() {
    if (broken_ || restored_) return {};
    return render(false);
}

int DetectLocalMonitor() {
    const char* v = std::getenv("NO_COLOR");
    return (v && *v) ? 2 : 1;
}

}  // namespace quill
