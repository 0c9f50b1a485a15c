/*
 * Keeps a 25 by 80 grid of character and attribute cells, along with a cursor, the current
 * attribute and a text window of full-width rows. write passes each byte to textByte, which moves
 * the cursor or places a glyph through putGlyph and setCell. lineFeed scrolls the window with
 * scrollBlock. setCell, gotoRC, write, scrollBlock and shiftRow bump changes_. Each bell is
 * counted twice: once in a tally that takeBells empties, and once in a running total.
 */
#include "platform/console.h"

#include <algorithm>

namespace quill {

Console::Console() { cells_.fill(Cell{}); }

Console::Cell Console::cell(int row, int col) const {
    // A position off the screen reads as the default cell, a space in attribute 7.
    if (row < 1 || row > kRows || col < 1 || col > kCols) return Cell{};
    // Cells are stored row-major from 1-based positions: row 2, column 3 is index 82.
    return cells_[static_cast<size_t>((row - 1) * kCols + (col - 1))];
}

void Console::setCell(int row, int col, Cell c) {
    if (row < 1 || row > kRows || col < 1 || col > kCols) return;
    cells_[static_cast<size_t>((row - 1) * kCols + (col - 1))] = c;
    ++changes_;
}

// The foreground is the low nibble and the background the high nibble; foreground 14 on background
// 1 gives 0x1E.
void Console::setForeground(int fg) { attr_ = static_cast<uint8_t>((attr_ & 0xF0) | (fg & 0x0F)); }
// Background 12 puts 0xC in the high nibble, which sets the blink bit 0x80.
void Console::setBackground(int bg) { attr_ = static_cast<uint8_t>((attr_ & 0x0F) | ((bg & 0x0F) << 4)); }

void Console::gotoRC(int row, int col) {
    row_ = std::clamp(row, 1, kRows);
    col_ = std::clamp(col, 1, kCols);
    ++changes_;
}

void Console::setWindow(int top, int bottom) {
    winTop_ = std::clamp(top, 1, kRows);
    // The bottom is clamped to at least the top, so the window always has at least one row.
    winBottom_ = std::clamp(bottom, winTop_, kRows);
}

void Console::lineFeed() {
    // Only a cursor on the window's bottom row scrolls. A cursor below the window moves down to
    // row 25 and stays there.
    if (row_ == winBottom_) scrollBlock(winTop_, 1, winBottom_, kCols, 1, attr_);
    else if (row_ < kRows) ++row_;
}

void Console::putGlyph(uint8_t ch) {
    if (col_ > kCols) {  // wrap before writing the 81st column
        col_ = 1;
        lineFeed();
    }
    setCell(row_, col_, Cell{ch, attr_});
    ++col_;  // column 81 is a pending wrap, taken by the next glyph (as a terminal does)
}

// Column 81 is the pending wrap after a glyph in column 80. As on the caller's terminal, a line
// feed keeps the column (80) and drops the pending wrap, and a backspace goes back from column 80.
void Console::textByte(uint8_t b) {
    switch (b) {
        case '\r': col_ = 1; break;
        case '\n':
            // A line feed at the pending wrap keeps column 80 and drops the wrap.
            if (col_ > kCols) col_ = kCols;
            lineFeed();
            break;
        case 8:
            if (col_ > kCols) col_ = kCols;
            if (col_ > 1) --col_;
            break;
        case 7:
            ++bells_;
            // takeBells clears bells_, but bellsRung_ only grows.
            ++bellsRung_;
            break;
        default: putGlyph(b);
    }
}

void Console::write(std::string_view bytes) {
    for (unsigned char b : bytes) textByte(b);
    // This counts the whole call once, on top of the count setCell adds for each glyph.
    ++changes_;
}

void Console::clearWindow() {
    scrollBlock(winTop_, 1, winBottom_, kCols, 0, attr_);
    row_ = winTop_;
    col_ = 1;
}

void Console::clearScreen() {
    scrollBlock(1, 1, kRows, kCols, 0, attr_);
    row_ = 1;
    col_ = 1;
}

void Console::scrollBlock(int top, int left, int bottom, int right, int lines, uint8_t attr) {
    top = std::max(top, 1);
    left = std::max(left, 1);
    bottom = std::min(bottom, kRows);
    right = std::min(right, kCols);
    if (top > bottom || left > right) return;
    int height = bottom - top + 1;
    int n = lines > 0 ? lines : -lines;
    // A zero count, or one at least the height, blanks the block; for a height of 3 and lines -7,
    // n is 3.
    if (lines == 0 || n >= height) n = height;
    const Cell blank{' ', attr};
    auto at = [&](int r, int c) -> Cell& { return cells_[static_cast<size_t>((r - 1) * kCols + (c - 1))]; };
    // Scrolling up walks rows top-down, so each source row is copied before it is overwritten.
    if (lines > 0 || lines == 0) {
        for (int r = top; r <= bottom; ++r)
            for (int c = left; c <= right; ++c) at(r, c) = (r + n <= bottom) ? at(r + n, c) : blank;
    } else {
        // Scrolling down walks bottom-up for the same reason.
        for (int r = bottom; r >= top; --r)
            for (int c = left; c <= right; ++c) at(r, c) = (r - n >= top) ? at(r - n, c) : blank;
    }
    ++changes_;
}

void Console::shiftRow(int row, int left, int right, int dir, uint8_t fillAttr) {
    if (row < 1 || row > kRows) return;
    left = std::max(left, 1);
    right = std::min(right, kCols);
    if (left > right) return;
    auto at = [&](int c) -> Cell& { return cells_[static_cast<size_t>((row - 1) * kCols + (c - 1))]; };
    if (dir < 0) {
        // Shifting left over columns 3..11 moves column 4 into 3, and so on, then blanks column
        // 11.
        for (int c = left; c < right; ++c) at(c) = at(c + 1);
        at(right) = Cell{' ', fillAttr};
    } else if (dir > 0) {
        // Walking from the right edge copies each cell before it is overwritten.
        for (int c = right; c > left; --c) at(c) = at(c - 1);
        at(left) = Cell{' ', fillAttr};
    }
    ++changes_;
}

int Console::takeBells() {
    int b = bells_;
    bells_ = 0;
    return b;
}

}  // namespace quill
