#include "platform/console_view.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <string>
#include <vector>

#include "common/cp437.h"

namespace quill {
namespace {

// A small model of the sysop's terminal, enough to check what the view sends: cursor position,
// SGR colours, the cursor's visibility, clear screen, UTF-8 glyphs and xterm's pending wrap.
// Anything else it is sent counts as a fault.
struct MiniTerminal {
    struct Cell {
        char32_t glyph = U' ';
        int fg = 39, bg = 49;
        bool bold = false, blink = false, reverse = false;
    };
    explicit MiniTerminal(int r = 25, int c = 80) : rows(r), cols(c), cells(static_cast<size_t>(r * c)) {}
    int rows, cols;
    std::vector<Cell> cells;
    int row = 1, col = 1;
    bool pendingWrap = false, visible = true, scrolled = false;
    int bells = 0;
    Cell pen;
    std::vector<std::string> faults;
    // xterm's alternate screen (mode 1049): the main screen and its cursor are kept meanwhile.
    bool alternate = false;
    std::vector<Cell> mainCells;
    int mainRow = 1, mainCol = 1;

    bool hasAlternate = true;  // some terminals (the Linux console) ignore mode 1049

    void alternateScreen(bool on) {
        if (!hasAlternate || on == alternate) return;
        alternate = on;
        if (on) {
            mainCells = cells;
            mainRow = row;
            mainCol = col;
            for (Cell& c : cells) c = Cell{};
        } else {
            cells = mainCells;
            row = mainRow;
            col = mainCol;
        }
        pendingWrap = false;
    }

    Cell& at(int r, int c) { return cells[static_cast<size_t>((r - 1) * cols + (c - 1))]; }

    void glyph(char32_t g) {
        if (pendingWrap) {
            if (row == rows) scrolled = true;
            else ++row;
            col = 1;
            pendingWrap = false;
        }
        Cell c = pen;
        c.glyph = g;
        at(row, col) = c;
        if (col == cols) pendingWrap = true;
        else ++col;
    }

    // The text of one row, blanks kept.
    std::u32string text(int r) {
        std::u32string out;
        for (int c = 1; c <= cols; ++c) out += at(r, c).glyph;
        return out;
    }

    void sequence(const std::string& params, char final) {
        std::vector<int> p;
        std::string cur;
        for (char ch : params + ";") {
            if (ch == ';') {
                p.push_back(cur.empty() ? 0 : std::stoi(cur));
                cur.clear();
            } else {
                cur += ch;
            }
        }
        auto arg = [&](size_t i) { return i < p.size() && p[i] > 0 ? p[i] : 1; };
        if (final == 'H') {
            row = std::min(arg(0), rows);
            col = std::min(arg(1), cols);
            pendingWrap = false;
        } else if (final == 'C' && p.size() == 1) {
            col = std::min(col + arg(0), cols);
            pendingWrap = false;
        } else if (final == 'J' && params == "2") {
            for (Cell& c : cells) c = Cell{U' ', pen.fg, pen.bg, false, false, pen.reverse};
        } else if (final == 'm') {
            for (int v : p) {
                if (v == 0) pen = Cell{};
                else if (v == 1) pen.bold = true;
                else if (v == 5) pen.blink = true;
                else if (v == 7) pen.reverse = true;
                else if ((v >= 30 && v <= 37) || (v >= 90 && v <= 97)) pen.fg = v;
                else if (v >= 40 && v <= 47) pen.bg = v;
                else faults.push_back("SGR " + std::to_string(v));
            }
        } else {
            faults.push_back("CSI " + params + final);
        }
    }

    void feed(const std::string& bytes) {
        size_t i = 0;
        while (i < bytes.size()) {
            unsigned char b = static_cast<unsigned char>(bytes[i]);
            if (b == 0x1b) {
                if (bytes.compare(i, 6, "\x1b[?25l") == 0 || bytes.compare(i, 6, "\x1b[?25h") == 0) {
                    visible = bytes[i + 5] == 'h';
                    i += 6;
                    continue;
                }
                if (bytes.compare(i, 8, "\x1b[?1049h") == 0 || bytes.compare(i, 8, "\x1b[?1049l") == 0) {
                    alternateScreen(bytes[i + 7] == 'h');
                    i += 8;
                    continue;
                }
                if (i + 1 >= bytes.size() || bytes[i + 1] != '[') {
                    faults.push_back("lone ESC");
                    ++i;
                    continue;
                }
                size_t j = i + 2;
                while (j < bytes.size() && (std::isdigit(static_cast<unsigned char>(bytes[j])) || bytes[j] == ';')) ++j;
                if (j >= bytes.size()) {
                    faults.push_back("cut sequence");
                    break;
                }
                sequence(bytes.substr(i + 2, j - i - 2), bytes[j]);
                i = j + 1;
            } else if (b == '\a') {
                ++bells;
                ++i;
            } else if (b == '\r') {
                col = 1;
                pendingWrap = false;
                ++i;
            } else if (b == '\n') {
                if (row == rows) scrolled = true;
                else ++row;
                pendingWrap = false;
                ++i;
            } else if (b < 0x20 || b == 0x7f) {
                faults.push_back("control " + std::to_string(b));
                ++i;
            } else {
                char32_t cp = b;
                size_t len = 1;
                if (b >= 0xF0) cp = b & 0x07, len = 4;
                else if (b >= 0xE0) cp = b & 0x0F, len = 3;
                else if (b >= 0xC0) cp = b & 0x1F, len = 2;
                for (size_t k = 1; k < len && i + k < bytes.size(); ++k) cp = (cp << 6) | (bytes[i + k] & 0x3F);
                glyph(cp);
                i += len;
            }
        }
    }
};

// The terminal colours the PC's colours must come out as.
constexpr int kFg[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};
constexpr int kBg[8] = {40, 44, 42, 46, 41, 45, 43, 47};

// Every cell of the terminal shows the console's cell, in colour.
void ExpectSameScreen(const Console& con, MiniTerminal& term) {
    EXPECT_TRUE(term.faults.empty()) << term.faults.front();
    EXPECT_FALSE(term.scrolled);
    for (int r = 1; r <= 25; ++r) {
        for (int c = 1; c <= 80; ++c) {
            const Console::Cell want = con.cell(r, c);
            const MiniTerminal::Cell& got = term.at(r, c);
            ASSERT_EQ(got.glyph, Cp437ToUnicode(want.ch)) << r << "," << c;
            ASSERT_EQ(got.fg, kFg[want.attr & 15]) << r << "," << c;
            ASSERT_EQ(got.bg, kBg[(want.attr >> 4) & 7]) << r << "," << c;
            ASSERT_EQ(got.blink, (want.attr & 0x80) != 0) << r << "," << c;
            ASSERT_FALSE(got.bold || got.reverse);
        }
    }
    EXPECT_EQ(term.row, con.cursorRow());
    EXPECT_EQ(term.col, con.cursorCol());
    EXPECT_EQ(term.visible, con.cursorVisible());
}

std::u32string Utf32(const std::string& ascii) { return std::u32string(ascii.begin(), ascii.end()); }

// A pipe standing in for the sysop's terminal.
struct Pipe {
    int fds[2] = {-1, -1};
    Pipe() {
        EXPECT_EQ(::pipe(fds), 0);
        ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
    }
    ~Pipe() {
        closeRead();
        if (fds[1] >= 0) ::close(fds[1]);
    }
    void closeRead() {
        if (fds[0] >= 0) ::close(fds[0]);
        fds[0] = -1;
    }
    std::string drain() {
        std::string out;
        char buf[4096];
        ssize_t n;
        while ((n = ::read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
        return out;
    }
};

// A busy screen: every glyph, many attributes, the last cell of the screen in use.
void Decorate(Console& con) {
    for (int i = 0; i < 256; ++i) {
        int r = 1 + i / 80, c = 1 + i % 80;
        con.setCell(r, c, {static_cast<uint8_t>(i), static_cast<uint8_t>((i * 37) & 0xFF)});
    }
    con.gotoRC(12, 30);
    con.setAttribute(0x1E);
    con.write("Quillon Draw \x03\x04\x05\x06");
    con.setCell(25, 80, {0xDB, 0x4F});
    con.setCell(24, 80, {'x', 0x8C});
    con.gotoRC(7, 9);
}

TEST(ConsoleView, FirstRefreshPaintsEveryCell) {
    Console con;
    Decorate(con);
    ConsoleView view(con, -1);
    MiniTerminal term;
    // the terminal shows leftovers of the shell before
    for (auto& cell : term.cells) cell.glyph = U'?';
    const std::string out = view.pendingOutput();
    term.feed(out);
    ExpectSameScreen(con, term);
    EXPECT_NE(out.find("\xE2\x96\x91"), std::string::npos);  // 0xB0, light shade
    EXPECT_NE(out.find("Quillon Draw \xE2\x99\xA5\xE2\x99\xA6\xE2\x99\xA3\xE2\x99\xA0"), std::string::npos);
    EXPECT_EQ(view.pendingOutput(), out);  // looking does not change anything

    // A blank screen costs little more than its 2000 cells.
    Console blank;
    ConsoleView blankView(blank, -1);
    EXPECT_LT(blankView.pendingOutput().size(), 2160u);
}

TEST(ConsoleView, LaterRefreshesSendOnlyWhatChanged) {
    Pipe pipe;
    Console con;
    Decorate(con);
    ConsoleView view(con, pipe.fds[1]);
    MiniTerminal term;
    view.refresh();
    term.feed(pipe.drain());
    ExpectSameScreen(con, term);

    view.refresh();
    EXPECT_EQ(pipe.drain(), "");  // nothing changed, nothing sent

    con.gotoRC(3, 3);
    view.refresh();
    std::string moved = pipe.drain();
    EXPECT_EQ(moved, "\x1b[3;3H");
    term.feed(moved);

    // One row rewritten in one colour: the colour is sent once.
    con.setAttribute(0x1F);
    con.gotoRC(20, 1);
    con.write(std::string(80, '='));
    con.setCell(25, 80, {'Z', 0x4F});
    con.setCell(1, 1, {'A', 0x07});
    con.gotoRC(5, 6);
    view.refresh();
    std::string diff = pipe.drain();
    term.feed(diff);
    ExpectSameScreen(con, term);
    EXPECT_LT(diff.size(), 160u);
    size_t rowStart = diff.find("\x1b[20H");
    ASSERT_NE(rowStart, std::string::npos);
    EXPECT_NE(diff.find(std::string(80, '='), rowStart), std::string::npos);

    // Cells changed back to what the terminal shows are not sent again.
    con.setCell(1, 1, {'A', 0x07});
    view.refresh();
    EXPECT_EQ(pipe.drain(), "");
}

TEST(ConsoleView, CursorVisibilityFollowsTheConsole) {
    Pipe pipe;
    Console con;
    ConsoleView view(con, pipe.fds[1]);
    MiniTerminal term;
    view.refresh();
    term.feed(pipe.drain());
    EXPECT_TRUE(term.visible);
    con.showCursor(false);
    view.refresh();
    std::string out = pipe.drain();
    EXPECT_EQ(out, "\x1b[?25l");
    con.write("abc");
    view.refresh();
    term.feed(out + pipe.drain());
    EXPECT_FALSE(term.visible);
    con.showCursor(true);
    view.refresh();
    term.feed(pipe.drain());
    ExpectSameScreen(con, term);
}

TEST(ConsoleView, RingsTheConsolesBells) {
    Pipe pipe;
    Console con;
    ConsoleView view(con, pipe.fds[1]);
    view.refresh();
    pipe.drain();
    con.write("\a\a");
    EXPECT_EQ(view.pendingOutput(), "\a\a");
    EXPECT_EQ(view.pendingOutput(), "\a\a");  // still to be rung
    view.refresh();
    EXPECT_EQ(pipe.drain(), "\a\a");
    view.refresh();
    EXPECT_EQ(pipe.drain(), "");
    // A second view of the same console (a monitor) rings each bell too, from its own start on.
    Pipe other;
    ConsoleView second(con, other.fds[1]);
    second.refresh();
    EXPECT_EQ(other.drain().find('\a'), std::string::npos) << "bells rung before it was made";
    con.write("\a");
    view.refresh();
    second.refresh();
    EXPECT_EQ(pipe.drain(), "\a");
    EXPECT_EQ(other.drain(), "\a");
}

TEST(ConsoleView, WithoutColourUsesBoldAndReverseOnly) {
    Console con;
    con.setCell(1, 1, {'N', 0x07});
    con.setCell(1, 2, {'B', 0x0F});
    con.setCell(1, 3, {'R', 0x70});
    con.setCell(1, 4, {'H', 0x00});  // black on black stays invisible
    con.setCell(1, 5, {'D', 0x08});
    ConsoleView view(con, -1, false);
    std::string out = view.pendingOutput();
    MiniTerminal term;
    term.feed(out);
    EXPECT_TRUE(term.faults.empty());
    for (const auto& cell : term.cells) {
        EXPECT_EQ(cell.fg, 39);
        EXPECT_EQ(cell.bg, 49);
    }
    struct Want {
        char32_t glyph;
        bool bold, reverse;
    };
    const Want want[] = {{U'N', false, false}, {U'B', true, false}, {U'R', false, true}, {U' ', false, false}, {U'D', false, false}};
    for (int c = 1; c <= 5; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(term.at(1, c).glyph, want[c - 1].glyph);
        EXPECT_EQ(term.at(1, c).bold, want[c - 1].bold);
        EXPECT_EQ(term.at(1, c).reverse, want[c - 1].reverse);
    }
}

// Without colour a coloured background is shown in reverse video, which would show the lit half
// of a half block dark: block characters are shown by which of their halves are lit instead.
TEST(ConsoleView, WithoutColourBlocksShowTheirLitHalves) {
    struct Case {
        const char* name;
        uint8_t ch, attr;
        char32_t glyph;
        bool bold;
    };
    const Case cases[] = {
        {"upper half, bright red over red", 0xDF, 0x4C, U'\u2588', true},
        {"upper half, white over grey", 0xDF, 0x7F, U'\u2588', true},
        {"upper half, black over grey", 0xDF, 0x70, U'\u2584', false},
        {"lower half, black under grey", 0xDC, 0x70, U'\u2580', false},
        {"lower half, yellow under blue", 0xDC, 0x1E, U'\u2588', true},
        {"left half, black beside cyan", 0xDD, 0x30, U'\u2590', false},
        {"right half, black beside cyan", 0xDE, 0x30, U'\u258C', false},
        {"full block, black on grey", 0xDB, 0x70, U' ', false},
        {"full block, grey on blue", 0xDB, 0x17, U'\u2588', false},
        {"upper half on black stays", 0xDF, 0x0F, U'\u2580', true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Console con;
        con.setCell(3, 3, {c.ch, c.attr});
        ConsoleView view(con, -1, false);
        MiniTerminal term;
        term.feed(view.pendingOutput());
        EXPECT_TRUE(term.faults.empty());
        EXPECT_EQ(term.at(3, 3).glyph, c.glyph);
        EXPECT_EQ(term.at(3, 3).bold, c.bold);
        EXPECT_FALSE(term.at(3, 3).reverse);
    }
    // Other characters on a coloured background keep reverse video.
    Console con;
    con.setCell(1, 1, {'A', 0x1F});
    con.setCell(1, 2, {0xB1, 0x71});  // a card back
    ConsoleView view(con, -1, false);
    MiniTerminal term;
    term.feed(view.pendingOutput());
    EXPECT_TRUE(term.at(1, 1).reverse);
    EXPECT_TRUE(term.at(1, 2).reverse);
    EXPECT_EQ(term.at(1, 2).glyph, U'\u2592');
}

// Every game row but `leftOut` (0: none) in order, then the status lines, as the terminal shows them.
void ExpectShownRows(const Console& con, MiniTerminal& term, int leftOut) {
    EXPECT_TRUE(term.faults.empty()) << term.faults.front();
    EXPECT_FALSE(term.scrolled);
    int t = 0;
    for (int r = 1; r <= 25; ++r) {
        if (r == leftOut) continue;
        ++t;
        for (int c = 1; c <= 80; ++c) {
            ASSERT_EQ(term.at(t, c).glyph, Cp437ToUnicode(con.cell(r, c).ch)) << "row " << r << " col " << c;
            ASSERT_EQ(term.at(t, c).bg, kBg[(con.cell(r, c).attr >> 4) & 7]) << "row " << r << " col " << c;
        }
        for (int c = 81; c <= term.cols; ++c) ASSERT_EQ(term.at(t, c).glyph, U' ');
    }
    for (++t; t <= term.rows; ++t) EXPECT_EQ(term.text(t), std::u32string(static_cast<size_t>(term.cols), U' '));
}

// Every game row and both status lines hold something, except the rows given.
void FillExcept(Console& con, std::vector<int> blank) {
    for (int r = 1; r <= 25; ++r) {
        if (std::find(blank.begin(), blank.end(), r) != blank.end()) continue;
        con.setCell(r, 1, {static_cast<uint8_t>('A' + r - 1), 0x07});
        con.setCell(r, 80, {static_cast<uint8_t>('a' + r - 1), 0x1E});
    }
}

TEST(ConsoleView, TwentyFourRowsLeaveOutABlankGameRowAndShowTheStatusLines) {
    Pipe pipe;
    Console con;
    FillExcept(con, {2, 19});
    con.gotoRC(20, 5);
    ConsoleView view(con, pipe.fds[1]);
    view.setTerminalSize(24, 80);
    MiniTerminal term(24, 80);
    view.refresh();
    term.feed(pipe.drain());
    ExpectShownRows(con, term, 2);  // the first blank row
    EXPECT_EQ(view.leftOutRow(), 2);
    EXPECT_EQ(term.row, 19);  // the cursor moves up with its row
    EXPECT_EQ(term.col, 5);

    // While row 2 stays blank it stays left out, whatever else changes.
    con.setCell(19, 40, {'x', 0x07});
    con.setCell(24, 70, {'K', 0x70});
    view.refresh();
    term.feed(pipe.drain());
    ExpectShownRows(con, term, 2);

    // Row 2 fills: another blank row is left out, and the rows between move.
    con.setCell(19, 40, {' ', 0x07});
    con.setCell(2, 40, {'y', 0x07});
    view.refresh();
    term.feed(pipe.drain());
    EXPECT_EQ(view.leftOutRow(), 19);
    ExpectShownRows(con, term, 19);

    // No blank row: the one with the least on it, never the row of a visible cursor.
    con.setCell(19, 40, {'z', 0x07});
    for (int c = 2; c <= 10; ++c)
        for (int r = 1; r <= 23; ++r)
            if (r != 7 && r != 12) con.setCell(r, c, {'#', 0x07});
    con.gotoRC(7, 30);
    view.refresh();
    term.feed(pipe.drain());
    EXPECT_EQ(view.leftOutRow(), 12);
    ExpectShownRows(con, term, 12);
    EXPECT_EQ(term.row, 7);
}

TEST(ConsoleView, LargerTerminalsShowTheScreenAtTheTopLeft) {
    Console con;
    Decorate(con);
    ConsoleView view(con, -1);
    view.setTerminalSize(30, 100);
    MiniTerminal term(30, 100);
    for (auto& cell : term.cells) cell.glyph = U'?';
    term.feed(view.pendingOutput());
    ExpectShownRows(con, term, 0);
}

TEST(ConsoleView, TooSmallATerminalGetsANoticeUntilItGrows) {
    struct Case {
        int rows, cols;
    };
    for (Case size : {Case{12, 40}, Case{23, 80}, Case{25, 79}, Case{2, 10}}) {
        SCOPED_TRACE(std::to_string(size.rows) + "x" + std::to_string(size.cols));
        Pipe pipe;
        Console con;
        Decorate(con);
        ConsoleView view(con, pipe.fds[1]);
        view.setTerminalSize(size.rows, size.cols);
        MiniTerminal term(size.rows, size.cols);
        view.refresh();
        term.feed(pipe.drain());
        EXPECT_TRUE(term.faults.empty());
        EXPECT_FALSE(term.scrolled);
        std::u32string all;  // the words of the screen, one blank between lines
        for (int r = 1; r <= size.rows; ++r) {
            std::u32string line = term.text(r);
            line.erase(line.find_last_not_of(U' ') + 1);
            if (!line.empty()) all += (all.empty() ? U"" : U" ") + line;
        }
        if (size.rows >= 4) {
            EXPECT_NE(all.find(U"at least 80 columns and 24 rows"), std::u32string::npos);
            EXPECT_NE(all.find(U"this one has " + Utf32(std::to_string(size.cols)) + U" columns and " +
                               Utf32(std::to_string(size.rows)) + U" rows"),
                      std::u32string::npos);
        }
        EXPECT_EQ(all.find(U"Quillon"), std::u32string::npos);  // nothing of the picture

        // Unchanged, the notice is not sent again; the console's changes wait.
        con.write("more");
        view.refresh();
        EXPECT_EQ(pipe.drain(), "");

        // Large enough again: the whole picture.
        view.setTerminalSize(25, 80);
        MiniTerminal big;
        view.refresh();
        big.feed(pipe.drain());
        ExpectSameScreen(con, big);
    }
}

TEST(ConsoleView, RestoreGivesTheTerminalBackAsItWas) {
    Pipe pipe;
    Console con;
    {
        ConsoleView view(con, pipe.fds[1]);
        view.restore();  // never painted: the terminal was not touched
        EXPECT_EQ(pipe.drain(), "");
    }
    MiniTerminal term;
    term.feed("$ quill-dr LOCAL\r\n");  // the shell's screen
    ConsoleView view(con, pipe.fds[1]);
    con.write("the game");
    con.showCursor(false);
    view.refresh();
    term.feed(pipe.drain());
    EXPECT_TRUE(term.alternate);
    EXPECT_EQ(term.text(1).substr(0, 8), U"the game");
    con.setCell(2, 2, {'L', 0x0C});
    view.restore();
    term.feed(pipe.drain());
    EXPECT_TRUE(term.faults.empty());
    EXPECT_FALSE(term.alternate);
    EXPECT_EQ(term.text(1).substr(0, 17), U"$ quill-dr LOCAL ");
    EXPECT_EQ(term.text(2), std::u32string(80, U' '));
    EXPECT_EQ(term.row, 2);
    EXPECT_EQ(term.col, 1);
    EXPECT_TRUE(term.visible);
    EXPECT_EQ(term.pen.fg, 39);
    EXPECT_EQ(term.pen.bg, 49);
    // A terminal without an alternate screen is left blank, the cursor at its top.
    MiniTerminal plain;
    plain.hasAlternate = false;
    plain.feed("$ quill-dr LOCAL\r\n");
    ConsoleView again(con, pipe.fds[1]);
    again.refresh();
    plain.feed(pipe.drain());
    EXPECT_EQ(plain.text(1).substr(0, 8), U"the game");
    again.restore();
    plain.feed(pipe.drain());
    EXPECT_TRUE(plain.faults.empty());
    for (int r = 1; r <= 25; ++r) EXPECT_EQ(plain.text(r), std::u32string(80, U' '));
    EXPECT_EQ(plain.row, 1);
    EXPECT_TRUE(plain.visible);
    // Nothing more is sent after it.
    view.restore();
    view.refresh();
    EXPECT_EQ(pipe.drain(), "");
}

TEST(ConsoleView, WriteFailuresAreIgnored) {
    std::signal(SIGPIPE, SIG_IGN);  // as the door has it
    Console con;
    Decorate(con);
    {
        Pipe pipe;
        pipe.closeRead();  // the sysop's terminal went away: EPIPE
        ConsoleView view(con, pipe.fds[1]);
        EXPECT_NO_THROW(view.refresh());
        con.write("more\a");
        EXPECT_NO_THROW(view.refresh());
        EXPECT_EQ(view.pendingOutput(), "");  // neither the text nor the bell is kept for later
        EXPECT_NO_THROW(view.restore());
    }
    ConsoleView closed(con, -1);  // EBADF
    EXPECT_NO_THROW(closed.refresh());
    EXPECT_EQ(closed.pendingOutput(), "");  // it has given up
}

}  // namespace
}  // namespace quill
