#include "platform/console_view.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "common/cp437.h"

namespace quill {
namespace {

constexpr int kRows = Console::kRows;
constexpr int kCols = Console::kCols;
constexpr int kMaxBellsPerRefresh = 8;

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

}  // namespace

ConsoleView::ConsoleView(Console& console, int fd, bool colour)
    : console_(console), fd_(fd), colour_(colour), shown_(static_cast<size_t>(kRows * kCols)) {}

ConsoleView::~ConsoleView() {
    try {
        restore();
    } catch (...) {  // never from a destructor
    }
}

std::string ConsoleView::render(bool commit) {
    std::string out;
    const int bells = commit ? console_.takeBells() : console_.pendingBells();
    const bool full = !painted_;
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
        for (int r = 1; r <= kRows; ++r) {
            for (int c = 1; c <= kCols; ++c) {
                const Console::Cell cell = console_.cell(r, c);
                Console::Cell& was = shown[static_cast<size_t>((r - 1) * kCols + (c - 1))];
                if (!full && cell == was) continue;
                if (visible) {  // no cursor flying over the screen while it is painted
                    out += "\x1b[?25l";
                    visible = false;
                }
                if (pendingWrap || row != r || col != c) {
                    if (!pendingWrap && row == r && c > col) {
                        out += "\x1b[";
                        if (c - col > 1) AppendNumber(out, c - col);
                        out += 'C';
                    } else {
                        AppendCursor(out, r, c);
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
                row = r;
                // Column 80 leaves the terminal waiting to wrap; it never scrolls by itself.
                if (c < kCols) col = c + 1;
                else pendingWrap = true;
            }
        }
        const int wantRow = console_.cursorRow(), wantCol = console_.cursorCol();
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
            shown_ = std::move(shown);
            shownRow_ = row;
            shownCol_ = col;
            shownAttr_ = attr;
            shownPendingWrap_ = pendingWrap;
            shownCursorVisible_ = visible;
            shownChanges_ = console_.changes();
        }
    }
    for (int i = 0; i < bells && i < kMaxBellsPerRefresh; ++i) out += '\a';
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
        console_.takeBells();
        return;
    }
    std::string out = render(true);
    if (!out.empty()) send(out);
}

void ConsoleView::restore() {
    if (restored_) return;
    if (painted_ && !broken_) {
        std::string out = render(true);  // the last picture stays on the screen
        out += "\x1b[0m\x1b[?25h";
        AppendCursor(out, kRows, 1);
        out += "\r\n";
        send(out);
    }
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
