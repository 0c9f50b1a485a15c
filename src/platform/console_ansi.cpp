// The console's ANSI driver: the subset of ANSI X3.64 that BBS art uses, interpreted the way the
// caller's terminal does, so the sysop sees the same picture. The text window plays the part of a
// terminal's scrolling region: it scrolls, clears with ESC [2J, and bounds the vertical moves of a
// cursor that is inside it. Positions are clamped to the screen; nothing is ever written outside it.
#include <algorithm>
#include <vector>

#include "platform/console.h"

namespace quill {
namespace {

enum AnsiState { kText = 0, kEscape = 1, kCsi = 2, kEscIntermediate = 3 };

constexpr uint8_t kEsc = 27, kCan = 24, kSub = 26;
constexpr size_t kMaxParamText = 64;  // longer parameter lists are not ours: the sequence is ignored
constexpr int kMaxParam = 9999;

// ANSI colour numbers run in RGB bit order, the PC's in BGR: the table maps either way.
constexpr uint8_t kAnsiPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// "1;;3" -> {1, 0, 3}; "" -> {}. Values are capped so that no arithmetic on them overflows.
std::vector<int> ParseParams(std::string_view text) {
    std::vector<int> out;
    if (text.empty()) return out;
    int value = 0;
    for (char c : text) {
        if (c == ';') {
            out.push_back(value);
            value = 0;
        } else {
            value = std::min(value * 10 + (c - '0'), kMaxParam);
        }
    }
    out.push_back(value);
    return out;
}

// The parameter at `i`; missing or 0 gives `def` (counts and positions start at 1).
int CountParam(const std::vector<int>& p, size_t i, int def = 1) { return i < p.size() && p[i] > 0 ? p[i] : def; }

}  // namespace

void Console::writeAnsi(std::string_view bytes) {
    for (unsigned char b : bytes) {
        switch (ansiState_) {
            case kText:
                if (b == kEsc) ansiState_ = kEscape;
                else ansiText(b);
                break;

            case kEscape:
                if (b == '[') {
                    ansiState_ = kCsi;
                    ansiParams_.clear();
                    ansiIgnore_ = false;
                } else if (b == kEsc) {
                    // a new sequence starts
                } else if (b == kCan || b == kSub) {
                    ansiState_ = kText;
                } else if (b < 0x20) {
                    textByte(b);  // controls act even inside a sequence, as on a terminal
                } else if (b <= 0x2F) {
                    ansiState_ = kEscIntermediate;  // ESC ( B and the like: skipped
                } else {
                    if (b == '7') {  // save and restore the cursor, DEC style
                        savedRow_ = row_;
                        savedCol_ = std::min(col_, kCols);
                    } else if (b == '8') {
                        row_ = savedRow_;
                        col_ = savedCol_;
                    }
                    ansiState_ = kText;
                }
                break;

            case kEscIntermediate:
                if (b == kEsc) ansiState_ = kEscape;
                else if (b == kCan || b == kSub) ansiState_ = kText;
                else if (b < 0x20) textByte(b);
                else if (b >= 0x30) ansiState_ = kText;  // the final byte (or garbage) ends it
                break;

            case kCsi:
                if (b >= '0' && b <= ';' && b != ':') {
                    if (ansiParams_.size() < kMaxParamText) ansiParams_ += static_cast<char>(b);
                    else ansiIgnore_ = true;
                } else if (b >= 0x20 && b <= 0x3F) {
                    ansiIgnore_ = true;  // private markers, sub-parameters, intermediates
                } else if (b >= 0x40 && b <= 0x7E) {
                    ansiState_ = kText;
                    if (!ansiIgnore_) ansiSequence(static_cast<char>(b));
                } else if (b == kEsc) {
                    ansiState_ = kEscape;
                } else if (b == kCan || b == kSub) {
                    ansiState_ = kText;
                } else if (b < 0x20) {
                    textByte(b);
                } else if (b >= 0x80) {
                    ansiState_ = kText;  // not part of any sequence: the sequence is dropped, the byte shown
                    ansiText(b);
                }
                break;  // DEL inside a sequence is ignored

            default:
                ansiState_ = kText;
        }
    }
    ++changes_;
}

void Console::ansiText(uint8_t b) {
    if (b == '\t') {  // next tab stop (every 8 columns), never past column 80, nothing erased
        int c = std::min(col_, kCols);
        col_ = std::min(((c - 1) / 8 + 1) * 8 + 1, kCols);
        return;
    }
    textByte(b);
}

void Console::eraseCells(int row, int fromCol, int toCol) {
    fromCol = std::max(fromCol, 1);
    toCol = std::min(toCol, kCols);
    if (row < 1 || row > kRows) return;
    for (int c = fromCol; c <= toCol; ++c) cells_[static_cast<size_t>((row - 1) * kCols + (c - 1))] = Cell{' ', attr_};
}

void Console::ansiSequence(char final) {
    const std::vector<int> p = ParseParams(ansiParams_);
    const bool inWindow = row_ >= winTop_ && row_ <= winBottom_;
    const int col = std::min(col_, kCols);  // a pending wrap counts as column 80
    switch (final) {
        case 'm': ansiColours(ansiParams_); break;
        case 'H':
        case 'f':
            row_ = std::min(CountParam(p, 0), kRows);
            col_ = std::min(CountParam(p, 1), kCols);
            break;
        case 'A': row_ = std::max(row_ - CountParam(p, 0), inWindow ? winTop_ : 1), col_ = col; break;
        case 'B': row_ = std::min(row_ + CountParam(p, 0), inWindow ? winBottom_ : kRows), col_ = col; break;
        case 'C': col_ = std::min(col + CountParam(p, 0), kCols); break;
        case 'D': col_ = std::max(col - CountParam(p, 0), 1); break;
        case 'J': {
            int mode = p.empty() ? 0 : p[0];
            if (mode == 2) {
                clearWindow();  // the door's screen: the text window, cursor to its top left
            } else if (mode == 0) {
                eraseCells(row_, col, kCols);
                for (int r = row_ + 1; r <= winBottom_; ++r) eraseCells(r, 1, kCols);
            } else if (mode == 1) {
                for (int r = inWindow ? winTop_ : row_; r < row_; ++r) eraseCells(r, 1, kCols);
                eraseCells(row_, 1, col);
            }
            break;
        }
        case 'K': {
            int mode = p.empty() ? 0 : p[0];
            if (mode == 0) eraseCells(row_, col, kCols);
            else if (mode == 1) eraseCells(row_, 1, col);
            else if (mode == 2) eraseCells(row_, 1, kCols);
            break;
        }
        case 's':
            savedRow_ = row_;
            savedCol_ = col;
            break;
        case 'u':
            row_ = savedRow_;
            col_ = savedCol_;
            break;
        default: break;  // anything else is not ours to act on
    }
}

// Select Graphic Rendition. Bold is the bright foreground and blink the attribute's top bit, as
// the PC shows them; reverse swaps the two colours.
void Console::ansiColours(std::string_view params) {
    if (attr_ != sgrAttr_) {  // colours were set directly since our last sequence
        sgrFg_ = kAnsiPc[attr_ & 7];
        sgrBold_ = (attr_ & 8) != 0;
        sgrBg_ = kAnsiPc[(attr_ >> 4) & 7];
        sgrBlink_ = (attr_ & 0x80) != 0;
        sgrReverse_ = false;
    }
    std::vector<int> p = ParseParams(params);
    if (p.empty()) p.push_back(0);
    for (size_t i = 0; i < p.size(); ++i) {
        const int v = p[i];
        if (v == 0) {
            sgrFg_ = 7;
            sgrBg_ = 0;
            sgrBold_ = sgrBlink_ = sgrReverse_ = false;
        } else if (v == 1) {
            sgrBold_ = true;
        } else if (v == 5 || v == 6) {
            sgrBlink_ = true;
        } else if (v == 7) {
            sgrReverse_ = true;
        } else if (v == 22) {
            sgrBold_ = false;
        } else if (v == 25) {
            sgrBlink_ = false;
        } else if (v == 27) {
            sgrReverse_ = false;
        } else if (v >= 30 && v <= 37) {
            sgrFg_ = static_cast<uint8_t>(v - 30);
        } else if (v == 39) {
            sgrFg_ = 7;
        } else if (v >= 40 && v <= 47) {
            sgrBg_ = static_cast<uint8_t>(v - 40);
        } else if (v == 49) {
            sgrBg_ = 0;
        } else if (v == 38 || v == 48) {
            // Extended colours carry their own numbers: skip them, so that none is read as a mode.
            if (i + 1 < p.size() && p[i + 1] == 5) i += 2;
            else if (i + 1 < p.size() && p[i + 1] == 2) i += 4;
            else break;
        }
        // others (underline, faint, bright 90-107, ...) have no PC attribute and are ignored
    }
    uint8_t fg = kAnsiPc[sgrFg_], bg = kAnsiPc[sgrBg_];
    if (sgrReverse_) std::swap(fg, bg);
    uint8_t a = static_cast<uint8_t>(fg | (bg << 4));
    if (sgrBold_) a |= 0x08;
    if (sgrBlink_) a |= 0x80;
    attr_ = a;
    sgrAttr_ = a;
}

}  // namespace quill
