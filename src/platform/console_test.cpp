#include "platform/console.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace quill {
namespace {

std::string RowText(const Console& c, int row, int from = 1, int to = Console::kCols) {
    std::string s;
    for (int col = from; col <= to; ++col) s += static_cast<char>(c.cell(row, col).ch);
    return s;
}

// Every cell of a row holds `ch` in `attr`.
void FillRow(Console& c, int row, char ch, uint8_t attr = 7) {
    for (int col = 1; col <= Console::kCols; ++col) c.setCell(row, col, {static_cast<uint8_t>(ch), attr});
}

TEST(ConsoleWrite, ControlBytesActAsOnThePc) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string row1, row2;  // first columns of rows 1 and 2
        int row, col, bells;
    };
    const Case cases[] = {
        {"CR returns to column 1", "AB\rC", "CB", "  ", 1, 2, 0},
        {"LF goes down, keeps the column", "AB\nC", "AB ", "  C", 2, 4, 0},
        {"BS moves left without erasing", "ABC\b\bX", "AXC", "   ", 1, 3, 0},
        {"BS stops at column 1", "\b\bA", "A ", "  ", 1, 2, 0},
        {"BEL rings and shows nothing", "A\aB\a", "AB ", "   ", 1, 3, 2},
        {"other controls are glyphs", std::string("\x01\x1b\0", 3), std::string("\x01\x1b\0", 3), "   ", 1, 4, 0},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        Console c;
        c.write(t.bytes);
        EXPECT_EQ(RowText(c, 1, 1, static_cast<int>(t.row1.size())), t.row1);
        EXPECT_EQ(RowText(c, 2, 1, static_cast<int>(t.row2.size())), t.row2);
        EXPECT_EQ(c.cursorRow(), t.row);
        EXPECT_EQ(c.cursorCol(), t.col);
        EXPECT_EQ(c.takeBells(), t.bells);
        EXPECT_EQ(c.takeBells(), 0);
    }
}

TEST(ConsoleWrite, GlyphsTakeTheCurrentAttribute) {
    Console c;
    c.setForeground(14);
    c.setBackground(1);
    c.write("Q");
    EXPECT_EQ(c.cell(1, 1), (Console::Cell{'Q', 0x1E}));
    c.setBackground(12);  // 8 and above set the blink bit
    c.write("R");
    EXPECT_EQ(c.cell(1, 2).attr, 0xCE);
}

TEST(ConsoleWrite, Column80WaitsForTheNextGlyphBeforeWrapping) {
    const std::string line(80, 'x');
    struct Case {
        const char* name;
        std::string after;
        int row, col;                 // cursor afterwards
        int markRow, markCol;         // where 'M' landed
    };
    const Case cases[] = {
        {"next glyph wraps", "M", 2, 2, 2, 1},
        {"CR cancels the wrap", "\rM", 1, 2, 1, 1},
        {"LF keeps column 80", "\nM", 2, 80, 2, 80},
        {"BS goes back from column 80", "\bM", 1, 80, 1, 79},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        Console c;
        c.write(line);
        EXPECT_EQ(c.cursorRow(), 1);
        EXPECT_EQ(c.cursorCol(), 80);
        EXPECT_EQ(c.cell(2, 1).ch, ' ');
        c.write(t.after);
        EXPECT_EQ(c.cell(t.markRow, t.markCol).ch, 'M');
        EXPECT_EQ(c.cursorRow(), t.row);
        EXPECT_EQ(c.cursorCol(), t.col);
    }
}

TEST(ConsoleWrite, ScrollsOnlyTheTextWindow) {
    Console c;
    FillRow(c, 24, 'S');
    FillRow(c, 25, 'T');
    c.setWindow(1, 23);
    for (int r = 1; r <= 23; ++r) FillRow(c, r, static_cast<char>('a' + r - 1));
    c.gotoRC(23, 1);
    c.write(std::string(80, 'z'));  // the last cell of the window: no scroll yet
    EXPECT_EQ(c.cell(1, 1).ch, 'a');
    c.setBackground(4);
    c.write("\n");  // now the window scrolls, the new row blank in the current colours
    EXPECT_EQ(c.cell(1, 1).ch, 'b');
    EXPECT_EQ(RowText(c, 22), std::string(80, 'z'));
    EXPECT_EQ(RowText(c, 23), std::string(80, ' '));
    EXPECT_EQ(c.cell(23, 5).attr, 0x47);
    EXPECT_EQ(RowText(c, 24), std::string(80, 'S'));
    EXPECT_EQ(RowText(c, 25), std::string(80, 'T'));
    EXPECT_EQ(c.cursorRow(), 23);

    // Text below the window (the status lines) never scrolls the window.
    c.gotoRC(25, 1);
    c.write("\n\nU");
    EXPECT_EQ(c.cell(25, 1).ch, 'U');
    EXPECT_EQ(c.cell(1, 1).ch, 'b');
}

TEST(ConsoleClear, WindowAndScreen) {
    Console c;
    for (int r = 1; r <= 25; ++r) FillRow(c, r, '#');
    c.setWindow(3, 23);
    c.setAttribute(0x1F);
    c.gotoRC(10, 10);
    c.clearWindow();
    EXPECT_EQ(RowText(c, 2), std::string(80, '#'));
    EXPECT_EQ(RowText(c, 3), std::string(80, ' '));
    EXPECT_EQ(RowText(c, 23), std::string(80, ' '));
    EXPECT_EQ(c.cell(23, 80).attr, 0x1F);
    EXPECT_EQ(RowText(c, 24), std::string(80, '#'));
    EXPECT_EQ(c.cursorRow(), 3);
    EXPECT_EQ(c.cursorCol(), 1);

    c.clearScreen();
    for (int r : {1, 24, 25}) EXPECT_EQ(RowText(c, r), std::string(80, ' '));
    EXPECT_EQ(c.cursorRow(), 1);
}

// Rows 1-5 hold "0123456789" in columns 1-10 ("A" row letter in column 11 marks each row).
Console NumberedRows() {
    Console c;
    for (int r = 1; r <= 5; ++r) {
        c.gotoRC(r, 1);
        c.write("0123456789");
        c.write(std::string(1, static_cast<char>('A' + r - 1)));
    }
    return c;
}

TEST(ConsoleScrollBlock, ScrollsARectangle) {
    struct Case {
        const char* name;
        int lines;
        const char* col11;  // column 11 of rows 1-5 afterwards (inside the block)
    };
    // The block is rows 2-4, columns 5-11; column 11 carries the row letters.
    const Case cases[] = {
        {"up one", 1, "ACD E"},
        {"up two", 2, "AD  E"},
        {"down one", -1, "A BCE"},
        {"down two", -2, "A  BE"},
        {"zero blanks it", 0, "A   E"},
        {"up past the height blanks it", 3, "A   E"},
        {"down past the height blanks it", -7, "A   E"},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        Console c = NumberedRows();
        c.scrollBlock(2, 5, 4, 11, t.lines, 0x30);
        std::string got;
        for (int r = 1; r <= 5; ++r) got += static_cast<char>(c.cell(r, 11).ch);
        EXPECT_EQ(got, t.col11);
        for (int r = 1; r <= 5; ++r) {
            EXPECT_EQ(RowText(c, r, 1, 4), "0123") << "left of the block, row " << r;
            EXPECT_EQ(c.cell(r, 12).ch, ' ');
        }
        // Vacated cells are blanks in the given attribute; moved cells keep theirs.
        for (int r = 2; r <= 4; ++r) {
            Console::Cell cell = c.cell(r, 11);
            EXPECT_EQ(cell.attr, cell.ch == ' ' ? 0x30 : 7) << "row " << r;
        }
    }
}

TEST(ConsoleScrollBlock, ClipsToTheScreen) {
    Console c;
    for (int r = 1; r <= 25; ++r) FillRow(c, r, static_cast<char>('a' + r - 1));
    c.scrollBlock(20, 70, 40, 120, 1, 7);  // reaches past the bottom and the right edge
    EXPECT_EQ(c.cell(20, 70).ch, 'u');  // row 21's letter moved up
    EXPECT_EQ(c.cell(20, 69).ch, 't');
    EXPECT_EQ(c.cell(25, 80).ch, ' ');
    c.scrollBlock(0, 0, 0, 0, 1, 7);  // nothing on the screen: nothing happens
    c.scrollBlock(5, 10, 4, 20, 1, 7);
    EXPECT_EQ(c.cell(5, 10).ch, 'e');
}

TEST(ConsoleShiftRow, MovesColumnsSideways) {
    struct Case {
        const char* name;
        int dir;
        const char* expect;  // columns 1-12
    };
    const Case cases[] = {
        {"left", -1, "abdefghijk l"},   // columns 3..11: 'c' lost, 11 blank
        {"right", 1, "ab cdefghijl"},   // 'k' lost, 3 blank
        {"no direction", 0, "abcdefghijkl"},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        Console c;
        c.write("abcdefghijkl");
        c.shiftRow(1, 3, 11, t.dir, 0x17);
        EXPECT_EQ(RowText(c, 1, 1, 12), t.expect);
        if (t.dir < 0) {
            EXPECT_EQ(c.cell(1, 11).attr, 0x17);
        } else if (t.dir > 0) {
            EXPECT_EQ(c.cell(1, 3).attr, 0x17);
        }
    }
    Console c;
    c.write("abc");
    c.shiftRow(26, 1, 80, 1, 7);  // off the screen: nothing
    c.shiftRow(1, 0, 200, 1, 7);  // clipped to the row
    EXPECT_EQ(RowText(c, 1, 1, 4), " abc");
}

// ------------------------------------------------------------------------------------------
// The ANSI driver

TEST(ConsoleAnsi, ColoursBecomePcAttributes) {
    struct Case {
        std::string seq;
        uint8_t attr;
    };
    const Case cases[] = {
        {"\x1b[0;31m", 0x04},          // red is PC 4
        {"\x1b[1;33;44m", 0x1E},       // bold brown is yellow, blue is PC 1
        {"\x1b[36;41m", 0x43},         // cyan 3 on red 4
        {"\x1b[5;37;40m", 0x87},       // blink is the top bit
        {"\x1b[7m", 0x70},             // reverse
        {"\x1b[1;7m", 0x78},
        {"\x1b[1m\x1b[22m", 0x07},     // bold off
        {"\x1b[5;7m\x1b[25;27m", 0x07},
        {"\x1b[32;45m\x1b[39;49m", 0x07},
        {"\x1b[1;32m\x1b[m", 0x07},    // empty means reset
        {"\x1b[1;32m\x1b[;34m", 0x01}, // an empty field is a reset too
        {"\x1b[38;5;1m", 0x07},        // extended colours: no blink or bold read from their numbers
        {"\x1b[48;2;5;1;7m", 0x07},
        {"\x1b[4;2;8;95m", 0x07},      // no PC meaning: ignored
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(testing::PrintToString(t.seq));
        Console c;
        c.writeAnsi(t.seq + "X");
        EXPECT_EQ(c.cell(1, 1).ch, 'X');
        EXPECT_EQ(c.cell(1, 1).attr, t.attr);
    }
}

TEST(ConsoleAnsi, ContinuesFromColoursSetDirectly) {
    // Yellow on blue as the door sets it, then only the foreground changes: the caller's terminal
    // keeps bold (bright) and the background, so the console does too.
    Console c;
    c.setForeground(14);
    c.setBackground(1);
    c.writeAnsi("\x1b[32mX");
    EXPECT_EQ(c.cell(1, 1).attr, 0x1A);
    c.setAttribute(0x07);
    c.writeAnsi("\x1b[44mY");
    EXPECT_EQ(c.cell(1, 2).attr, 0x17);
}

TEST(ConsoleAnsi, CursorMovesStayOnTheScreen) {
    struct Case {
        std::string seq;
        int row, col;  // where the following 'X' lands
    };
    const Case cases[] = {
        {"\x1b[5;10H", 5, 10},      {"\x1b[5;10f", 5, 10},      {"\x1b[H", 1, 1},
        {"\x1b[7H", 7, 1},          {"\x1b[;9H", 1, 9},         {"\x1b[0;0H", 1, 1},
        {"\x1b[99;99H", 25, 80},    {"\x1b[10;10H\x1b[2A", 8, 10}, {"\x1b[10;10H\x1b[A", 9, 10},
        {"\x1b[10;10H\x1b[3B", 13, 10}, {"\x1b[10;10H\x1b[4C", 10, 14}, {"\x1b[10;10H\x1b[4D", 10, 6},
        {"\x1b[10;10H\x1b[0D", 10, 9}, {"\x1b[3;3H\x1b[99D", 3, 1}, {"\x1b[3;3H\x1b[99C", 3, 80},
        {"\x1b[3;3H\x1b[99A", 1, 3}, {"\x1b[3;3H\x1b[99999999999B", 25, 3},
        {"\x1b[4;4H\x1b[s\x1b[20;20H\x1b[u", 4, 4}, {"\x1b[4;5H\x1b" "7\x1b[20;20H\x1b" "8", 4, 5},
        {"\t", 1, 9},               {"\x1b[1;9H\t", 1, 17},      {"\x1b[1;78H\t", 1, 80},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(testing::PrintToString(t.seq));
        Console c;
        c.writeAnsi(t.seq + "X");
        EXPECT_EQ(c.cell(t.row, t.col).ch, 'X');
    }
}

TEST(ConsoleAnsi, VerticalMovesStopAtTheWindowEdges) {
    Console c;
    c.setWindow(3, 23);
    c.writeAnsi("\x1b[5;1H\x1b[10AU\x1b[20;1H\x1b[10BD");
    EXPECT_EQ(c.cell(3, 1).ch, 'U');
    EXPECT_EQ(c.cell(23, 1).ch, 'D');
    // a cursor outside the window (on the status lines) moves over the screen
    c.writeAnsi("\x1b[24;1H\x1b[5BS");
    EXPECT_EQ(c.cell(25, 1).ch, 'S');
}

TEST(ConsoleAnsi, EraseDisplayKeepsTheStatusLines) {
    struct Case {
        const char* name;
        std::string seq;
        int firstBlank, lastBlank;  // cells (row * 100 + col) from .. to that become blank
        int row, col;               // cursor afterwards
    };
    const Case cases[] = {
        {"2J clears the window and homes", "\x1b[2J", 101, 2380, 1, 1},
        {"J clears to the window's end", "\x1b[J", 1010, 2380, 10, 10},
        {"0J clears to the window's end", "\x1b[0J", 1010, 2380, 10, 10},
        {"1J clears from the window's top", "\x1b[1J", 101, 1010, 10, 10},
        {"3J is not ours", "\x1b[3J", 0, -1, 10, 10},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        Console c;
        for (int r = 1; r <= 25; ++r) FillRow(c, r, '#');
        c.setWindow(1, 23);
        c.setAttribute(0x1F);
        c.gotoRC(10, 10);
        c.writeAnsi(t.seq);
        for (int r = 1; r <= 25; ++r) {
            for (int col = 1; col <= 80; ++col) {
                int at = r * 100 + col;
                bool blank = at >= t.firstBlank && at <= t.lastBlank;
                Console::Cell cell = c.cell(r, col);
                ASSERT_EQ(cell, blank ? (Console::Cell{' ', 0x1F}) : (Console::Cell{'#', 7})) << r << "," << col;
            }
        }
        EXPECT_EQ(c.cursorRow(), t.row);
        EXPECT_EQ(c.cursorCol(), t.col);
    }
}

TEST(ConsoleAnsi, EraseLine) {
    struct Case {
        std::string seq;
        std::string row;  // columns 1..10 afterwards
    };
    const Case cases[] = {{"\x1b[K", "abcd      "}, {"\x1b[0K", "abcd      "}, {"\x1b[1K", "     fghij"},
                          {"\x1b[2K", "          "}, {"\x1b[7K", "abcdefghij"}};
    for (const Case& t : cases) {
        SCOPED_TRACE(testing::PrintToString(t.seq));
        Console c;
        c.writeAnsi("abcdefghij\x1b[1;5H" + t.seq);
        EXPECT_EQ(RowText(c, 1, 1, 10), t.row);
        EXPECT_EQ(c.cursorCol(), 5);  // erasing never moves the cursor
    }
    Console c;
    c.writeAnsi(std::string(80, 'x') + "\x1b[K");  // at the pending wrap column 80 is erased
    EXPECT_EQ(c.cell(1, 80).ch, ' ');
    EXPECT_EQ(c.cell(1, 79).ch, 'x');
}

TEST(ConsoleAnsi, SequencesMaySplitAnywhere) {
    const std::string art =
        "\x1b[2J\x1b[1;33;44mTitle\x1b[0m\r\n\x1b[3;5H\x1b[31mred\x1b[s\x1b[10;1H\x1b[5;37;41mX\x1b[u\x1b[1Dz\xB0\xDB";
    Console whole;
    whole.writeAnsi(art);
    for (size_t cut = 1; cut < 8; ++cut) {
        SCOPED_TRACE(cut);
        Console pieces;
        for (size_t i = 0; i < art.size(); i += cut) pieces.writeAnsi(std::string_view(art).substr(i, cut));
        for (int r = 1; r <= 25; ++r)
            for (int col = 1; col <= 80; ++col) ASSERT_EQ(pieces.cell(r, col), whole.cell(r, col)) << r << "," << col;
        EXPECT_EQ(pieces.cursorRow(), whole.cursorRow());
        EXPECT_EQ(pieces.cursorCol(), whole.cursorCol());
        EXPECT_EQ(pieces.attribute(), whole.attribute());
    }
    EXPECT_EQ(RowText(whole, 1, 1, 5), "Title");
    EXPECT_EQ(whole.cell(1, 1).attr, 0x1E);
    EXPECT_EQ(RowText(whole, 3, 5, 9), "rez\xB0\xDB");
    EXPECT_EQ(whole.cell(3, 5).attr, 0x04);
    EXPECT_EQ(whole.cell(10, 1), (Console::Cell{'X', 0xC7}));
}

TEST(ConsoleAnsi, UnknownAndBrokenSequencesAreDropped) {
    struct Case {
        std::string bytes;
        std::string row;  // columns 1..6
    };
    const Case cases[] = {
        {"A\x1b[5zB", "AB    "},                 // unknown final
        {"A\x1b[?25lB", "AB    "},               // private mode
        {"A\x1b[=7hB", "AB    "},
        {"A\x1b[1 qB", "AB    "},                // intermediate byte
        {"A\x1b(BB", "AB    "},                  // character set choice
        {"A\x1b" "cB", "AB    "},                // other ESC sequences
        {"A\x1b[12\x18" "B", "AB    "},          // CAN cancels
        {"A\x1b[3\x1b[mB", "AB    "},           // ESC restarts
        {"A\x1b[1\xB0" "B", "A\xB0" "B   "},     // a high byte cannot be in a sequence: it is text
        {"A\x1b[1\r2mB", "B     "},             // a control acts inside a sequence
        {"A\x1b[" + std::string(500, '1') + "mB", "AB    "},
        {"A\x1b[" + std::string(500, ';') + "HB", "AB    "},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(testing::PrintToString(t.bytes.substr(0, 20)));
        Console c;
        c.writeAnsi(t.bytes);
        EXPECT_EQ(RowText(c, 1, 1, 6), t.row);
        EXPECT_EQ(c.cell(1, 2).attr, 0x07);
        EXPECT_TRUE(c.cursorVisible());
    }
}

TEST(ConsoleAnsi, GarbageNeverLeavesTheScreen) {
    std::mt19937 gen(20260312);
    const std::string alphabet = "\x1b[;0123456789HfABCDJKmsu?\r\n\b\a\t x\xB0\xFF";
    for (int round = 0; round < 200; ++round) {
        Console c;
        c.setWindow(1, 23);
        std::string bytes;
        for (int i = 0; i < 400; ++i) bytes += alphabet[gen() % alphabet.size()];
        size_t at = 0;
        while (at < bytes.size()) {
            size_t n = 1 + gen() % 17;
            c.writeAnsi(std::string_view(bytes).substr(at, n));
            at += n;
            ASSERT_GE(c.cursorRow(), 1);
            ASSERT_LE(c.cursorRow(), 25);
            ASSERT_GE(c.cursorCol(), 1);
            ASSERT_LE(c.cursorCol(), 80);
        }
    }
}

TEST(ConsoleAnsi, TextBytesFollowTheConsoleRules) {
    Console c;
    c.setWindow(1, 2);
    c.writeAnsi("ab\bX\a\r\nline2\r\nline3");  // the last LF scrolls the two-row window
    EXPECT_EQ(RowText(c, 1, 1, 5), "line2");
    EXPECT_EQ(RowText(c, 2, 1, 5), "line3");
    EXPECT_EQ(c.takeBells(), 1);
    c.writeAnsi("\x1b[1;1H" + std::string(81, 'w'));
    EXPECT_EQ(RowText(c, 2, 1, 2), "wi");  // wrapped onto the next row
}

}  // namespace
}  // namespace quill
