// The PC's text screen: 80 x 25 cells of (CP437 byte, attribute byte), a cursor and a text window.
// Rows and columns count from 1. The attribute is foreground + 16 x background.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace quill {

class Console {
public:
    static constexpr int kRows = 25;
    static constexpr int kCols = 80;

    struct Cell {
        uint8_t ch = ' ';
        uint8_t attr = 7;
        bool operator==(const Cell&) const = default;
    };

    Console();

    Cell cell(int row, int col) const;
    void setCell(int row, int col, Cell c);

    // Colours of the following writes.
    void setForeground(int fg);  // 0..15
    void setBackground(int bg);  // 0..15 (8..15 set the blink bit)
    uint8_t attribute() const { return attr_; }
    void setAttribute(uint8_t a) { attr_ = a; }

    void gotoRC(int row, int col);  // clamped to the screen
    int cursorRow() const { return row_; }
    int cursorCol() const { return col_ > kCols ? kCols : col_; }
    void showCursor(bool visible) { cursorVisible_ = visible; ++changes_; }
    bool cursorVisible() const { return cursorVisible_; }

    // Text window: rows top..bottom, full width. Writing and clearing stay inside it.
    void setWindow(int top, int bottom);
    int windowTop() const { return winTop_; }
    int windowBottom() const { return winBottom_; }

    // Writes bytes as the PC's console output does: CR to column 1, LF one row down (scrolling the
    // window at its bottom), BS one column left without erasing, BEL rings the bell, every other
    // byte is a glyph written in the current attribute; a glyph after column 80 wraps to the next line.
    void write(std::string_view bytes);

    void clearWindow();  // the text window in the current attribute; cursor to its top left
    void clearScreen();  // all 25 rows in the current attribute; cursor to 1,1

    // The BIOS scroll service: a rectangle scrolled up (lines > 0) or down (lines < 1, by the
    // absolute value), vacated rows filled with blanks in `attr`. Lines 0 or beyond the height blank it.
    void scrollBlock(int top, int left, int bottom, int right, int lines, uint8_t attr);

    // Shifts columns left..right of one row one column sideways: dir < 0 to the left (the cell at
    // `left` is lost, `right` becomes a blank in `fillAttr`), dir > 0 to the right.
    void shiftRow(int row, int left, int right, int dir, uint8_t fillAttr);

    // Interprets ANSI (the console device's ANSI driver): ESC [ ... m colours, H/f position, A-D
    // moves, J clear, K erase line, s/u save/restore. State survives between calls, so a sequence
    // may be split across writes.
    void writeAnsi(std::string_view bytes);

    int takeBells();  // bells rung since the last call
    int pendingBells() const { return bells_; }  // the same, without taking them
    // Every bell rung so far: each view of the console (the sysop's terminal, a monitor) rings
    // the ones it has not rung yet.
    uint64_t bellsRung() const { return bellsRung_; }
    uint64_t changes() const { return changes_; }

private:
    void putGlyph(uint8_t ch);
    void lineFeed();
    void textByte(uint8_t b);  // one byte of write(): a control or a glyph
    void ansiText(uint8_t b);  // one text byte met by writeAnsi()
    void ansiSequence(char final);
    void ansiColours(std::string_view params);
    void eraseCells(int row, int fromCol, int toCol);

    std::array<Cell, kRows * kCols> cells_{};
    uint8_t attr_ = 7;
    int row_ = 1, col_ = 1;
    bool cursorVisible_ = true;
    int winTop_ = 1, winBottom_ = kRows;
    int bells_ = 0;
    uint64_t bellsRung_ = 0;
    uint64_t changes_ = 0;
    // ANSI parser
    int ansiState_ = 0;  // 0 text, 1 after ESC, 2 in CSI, 3 in an ESC sequence with intermediates
    std::string ansiParams_;
    bool ansiIgnore_ = false;  // the sequence being read is one we do not act on
    int savedRow_ = 1, savedCol_ = 1;
    // Colour state of the ANSI driver; taken afresh from attr_ when someone else changed it.
    uint8_t sgrAttr_ = 7;
    uint8_t sgrFg_ = 7, sgrBg_ = 0;
    bool sgrBold_ = false, sgrBlink_ = false, sgrReverse_ = false;
};

}  // namespace quill
