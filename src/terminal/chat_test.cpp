/*
 * Tests SysopChat, alone and started from InputField, with the sysop's keys coming from a keyboard
 * that photographs both screens when ESC is read and the caller's keys arriving on the fake line
 * at scheduled times. CallerScreen replays every byte sent to the caller into an 80×25 grid, so a
 * test can compare what the caller sees with the local console, during the chat and after the
 * covered block is restored. ChatTest::SetUp sets up a remote session with an hour left. The cases
 * check that only the sysop's ESC ends the chat, wrapping, Enter and backspace in each area, the
 * block and cursor restored on both sides, chat during a field, and the ends by time limit and by
 * carrier loss.
 */
#include "terminal/chat.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "common/errors.h"
#include "common/exit_reason.h"
#include "platform/keyboard.h"
#include "terminal/input.h"
#include "terminal/output.h"
#include "terminal/text_library.h"
#include "testing/fakes.h"

namespace quill {
namespace {

using quill::testing::FakeKeyboard;
using quill::testing::TestSession;

// The caller's terminal, enough of it to follow what the door sends: cursor positions, colours,
// clear screen, erase to the end of the line, cursor forward, CR, LF and BS.
class CallerScreen {
public:
    // A cell never written is a blank in attribute 7, the colours a reset ("\x1b[0m") also gives.
    struct Cell {
        char ch = ' ';
        int attr = 7;
        bool operator==(const Cell&) const = default;
    };
    // Handles "ESC [" sequences; CR, LF and BS only move the cursor, a bell is ignored, and every
    // other byte is drawn at the cursor in the current colours.
    explicit CallerScreen(std::string_view bytes) {
        for (size_t i = 0; i < bytes.size(); ++i) {
            char b = bytes[i];
            if (b == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
                size_t j = i + 2;
                while (j < bytes.size() && !(bytes[j] >= '@' && bytes[j] <= '~')) ++j;
                sequence(std::string(bytes.substr(i + 2, j - i - 2)), j < bytes.size() ? bytes[j] : 0);
                i = j;
            } else if (b == '\r') {
                col = 1;
            } else if (b == '\n') {
                // No scrolling: a line feed on row 25 leaves the cursor there.
                if (row < 25) ++row;
            } else if (b == '\b') {
                if (col > 1) --col;
            } else if (b != '\a') {
                // Past column 80 the byte is dropped but the column still grows, until a CR or a
                // cursor position brings it back.
                if (col <= 80) at(row, col) = Cell{b, attr()};
                ++col;
            }
        }
    }
    Cell& at(int r, int c) { return cells[static_cast<size_t>((r - 1) * 80 + (c - 1))]; }
    int row = 1, col = 1;
    int fg = 7, bg = 0;
    bool bold = false;
    // Bold adds 8 to the foreground and the background goes in the high nibble; "\x1b[1;36m" gives
    // fg pc[6] = 3, plus 8 = 11, attribute 0x0B.
    int attr() const { return (fg + (bold ? 8 : 0)) | (bg << 4); }

private:
    // The parameters are split at ';' with an empty part read as 0, so there is always at least
    // one and n[0] may be read at once.
    void sequence(const std::string& params, char final) {
        std::vector<int> n;
        size_t start = 0;
        for (;;) {
            size_t semi = params.find(';', start);
            std::string part = params.substr(start, semi == std::string::npos ? std::string::npos : semi - start);
            n.push_back(part.empty() ? 0 : std::stoi(part));
            if (semi == std::string::npos) break;
            start = semi + 1;
        }
        // Converts ANSI colour numbers into the attribute's colour numbers, as used by the 30-37
        // and 40-47 codes below.
        static const int pc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
        switch (final) {
            // A missing or zero row or column means 1.
            case 'H': row = n.size() > 0 && n[0] ? n[0] : 1; col = n.size() > 1 && n[1] ? n[1] : 1; break;
            case 'C': col += n[0] ? n[0] : 1; break;
            // Fills the whole grid whatever the parameter, and leaves the cursor where it was.
            case 'J': cells.fill(Cell{' ', attr()}); break;
            case 'K': for (int c = col; c <= 80; ++c) at(row, c) = Cell{' ', attr()}; break;
            case 'm':
                for (int v : n) {
                    if (v == 0) { fg = 7; bg = 0; bold = false; }
                    else if (v == 1) bold = true;
                    else if (v >= 30 && v <= 37) fg = pc[v - 30];
                    else if (v >= 40 && v <= 47) bg = pc[v - 40];
                }
                break;
            default: break;
        }
    }
    std::array<Cell, 25 * 80> cells{};
};

// The local keyboard, which also photographs the screen when the sysop's ESC is taken.
class SnapshotKeyboard : public FakeKeyboard {
public:
    using FakeKeyboard::FakeKeyboard;
    // The photograph is taken as ESC is read, before SysopChat puts the covered block back, so
    // local and caller hold the chat window as both sides saw it.
    std::string readKey() override {
        std::string k = FakeKeyboard::readKey();
        if (k == "\x1b" && onEscape) onEscape();
        return k;
    }
    std::function<void()> onEscape;
};

class ChatTest : public ::testing::Test {
protected:
    // Remote mode with the port and line open, so SysopChat reads the caller's bytes; the end time
    // lies an hour after the start unless a test moves it.
    void SetUp() override {
        t.installGameFile(QUILL_GAME_DIR, "QUILL-DR.SLB");
        t.clock.keyboard = &kb;
        s.hooks.inputPolicy = &DoorSession();
        s.door.gameDir = t.dir.path();
        s.screen.displayMode = 1;
        s.door.callerName = "JOHN SMITH";
        s.door.localMode = false;
        s.door.portOpen = true;
        t.line.opened = true;
        s.door.doorPhase = 2;
        s.time.startTime = NowSeconds(s);
        s.time.endTime = s.time.startTime + 3600;
        t.console.setWindow(1, 23);
        // Keeps the local console, the caller's screen replayed from all bytes sent so far, and
        // whether the session was at a table.
        kb.onEscape = [this] {
            local = t.console;
            caller.emplace(t.line.sent);
            atTableDuringChat = s.table.atTable;
        };
    }
    double now() const { return t.clock.absolute(); }
    // Keys go 0.01 s apart, each pressed on its own, so every one is read in a separate pass.
    void sysopAt(double after, const std::string& keys) {
        for (size_t i = 0; i < keys.size(); ++i)
            kb.pressAt(now() + after + 0.01 * static_cast<double>(i), keys.substr(i, 1));
    }
    void callerAt(double after, const std::string& keys) {
        for (size_t i = 0; i < keys.size(); ++i)
            t.line.receiveAt(now() + after + 0.01 * static_cast<double>(i), keys.substr(i, 1));
    }
    std::string localText(int r, int c, int n) const {
        std::string out;
        for (int k = 0; k < n; ++k) out += static_cast<char>(local.cell(r, c + k).ch);
        return out;
    }
    // Valid only once the sysop's ESC has been read and caller is set.
    std::string callerText(int r, int c, int n) {
        std::string out;
        for (int k = 0; k < n; ++k) out += caller->at(r, c + k).ch;
        return out;
    }

    TestSession t;
    SnapshotKeyboard kb{t.clock};
    SessionState s{t.console, kb, t.line, t.clock, t.files, t.random};
    Console local;  // the screen as it was when the sysop pressed ESC
    std::optional<CallerScreen> caller;
    // Starts true, so reading false proves the chat cleared the flag.
    bool atTableDuringChat = true;
};

TEST_F(ChatTest, OnlyTheSysopsEscapeEndsTheChat) {
    // The caller's ESC is not printable and does not end the chat; the 'a' goes to the caller's
    // area.
    callerAt(1, "\x1b" "a");
    sysopAt(5, "\x1b");
    double start = now();
    s.screen.lastActivity = 0;
    SysopChat(s);
    // The chat ends exactly when the sysop's ESC comes, four seconds after the caller's keys.
    EXPECT_DOUBLE_EQ(now(), start + 5);
    EXPECT_EQ(s.screen.lastActivity, NowSeconds(s));
    EXPECT_EQ(local.cell(12, 20).ch, 'a');
    // 0x0B is the caller's foreground 11 on background 0.
    EXPECT_EQ(local.cell(12, 20).attr, 0x0B);
    EXPECT_EQ(caller->at(12, 20), (CallerScreen::Cell{'a', 0x0B}));
}

// 42 characters fill columns 20 to 61; at column 62 the next key wraps to column 20 of the next
// row.
TEST_F(ChatTest, SysopLineWrapsAfterColumn61) {
    std::string line = "The quick brown fox jumps over a lazy dog!";  // 42
    ASSERT_EQ(line.size(), 42u);
    sysopAt(1, line + "Z\x1b");
    SysopChat(s);
    EXPECT_EQ(localText(7, 20, 42), line);
    EXPECT_EQ(local.cell(7, 62).ch, ' ');
    EXPECT_EQ(local.cell(8, 20).ch, 'Z');
    // 0x0E is the sysop's foreground 14 on background 0.
    EXPECT_EQ(local.cell(8, 20).attr, 0x0E);
    EXPECT_EQ(callerText(7, 20, 42), line);
    EXPECT_EQ(caller->at(8, 20), (CallerScreen::Cell{'Z', 0x0E}));
    // Every character goes out with its own position and colour.
    EXPECT_NE(t.line.sent.find(CursorSequence(8, 20) + "\x1b[1;33mZ"), std::string::npos);
}

TEST_F(ChatTest, EnterMovesDownAndTheLastLineStartsTheAreaAgain) {
    // a and b go to 12,20 and 12,21; Enter draws its blank at 13,19 and c goes to 13,20; the next
    // two Enters reach rows 14 and 15.
    callerAt(1, "ab\rc");
    callerAt(2, "\r\r");
    callerAt(3, "\rd");
    sysopAt(4, "\x1b");
    SysopChat(s);
    // The fourth Enter (from row 15) wiped the area and left its blank at row 12, column 20.
    EXPECT_EQ(localText(12, 19, 4), "  d ");
    // Row 13 was wiped, so c is gone.
    EXPECT_EQ(localText(13, 19, 3), "   ");
    EXPECT_EQ(callerText(12, 19, 4), "  d ");
    EXPECT_EQ(callerText(13, 19, 3), "   ");
    EXPECT_NE(t.line.sent.find(CursorSequence(13, 19) + "\x1b[1;36m "), std::string::npos);  // first Enter
    EXPECT_NE(t.line.sent.find(CursorSequence(13, 20) + "\x1b[1;36mc"), std::string::npos);
    // Each of the four rows is wiped with 43 blanks from column 20.
    for (int r = 12; r <= 15; ++r)
        EXPECT_NE(t.line.sent.find(CursorSequence(r, 20) + std::string(43, ' ')), std::string::npos) << r;
    // The frame beside the area is untouched.
    EXPECT_NE(local.cell(12, 17).ch, ' ');
    EXPECT_NE(local.cell(12, 64).ch, ' ');
}

TEST_F(ChatTest, BackspaceInTheCallersArea) {
    callerAt(1, "\b");     // at the area's start: nothing
    callerAt(2, "x\r");    // x at 12,20; Enter's blank at 13,19
    callerAt(3, "\b");     // from 13,20 back to the end of row 12
    callerAt(4, "\a");     // the bell code erases too: 12,61
    callerAt(5, "y");
    sysopAt(6, "\x1b");
    SysopChat(s);
    EXPECT_NE(t.line.sent.find(CursorSequence(13, 20) + "\b \b"), std::string::npos);
    EXPECT_NE(t.line.sent.find(CursorSequence(12, 62) + "\b \b"), std::string::npos);
    // The backspace at the area's start sends nothing, so exactly two erases go out.
    size_t erases = 0;
    for (size_t at = t.line.sent.find("\b \b"); at != std::string::npos; at = t.line.sent.find("\b \b", at + 1))
        ++erases;
    EXPECT_EQ(erases, 2u);
    EXPECT_EQ(local.cell(12, 20).ch, 'x');
    // y was written at 12,61, the cell the bell's erase cleared.
    EXPECT_EQ(local.cell(12, 61).ch, 'y');
    EXPECT_EQ(caller->at(12, 61).ch, 'y');
}

TEST_F(ChatTest, BackspaceEndsThePassForBothSides) {
    callerAt(1, "q");
    sysopAt(2, "s");
    callerAt(2, "\b");  // read in the same pass as the sysop's "s", which is lost
    sysopAt(3, "ab\bc\x1b");
    SysopChat(s);
    EXPECT_EQ(localText(7, 20, 3), "ac ");
    // The caller's backspace, read after q, erased it.
    EXPECT_EQ(local.cell(12, 20).ch, ' ');
    EXPECT_EQ(callerText(7, 20, 3), "ac ");
}

TEST_F(ChatTest, RestoresTheCoveredBlockOnBothSides) {
    // A busy screen under the window, drawn the ordinary way so both sides have it.
    for (int r = 3; r <= 20; ++r)
        for (int seg = 0; seg < 9; ++seg) {
            std::string text;
            // Letters depend on row and segment, so neighbouring cells differ.
            for (int k = 0; k < 7; ++k) text += static_cast<char>('A' + (r * 7 + seg * 3 + k) % 26);
            // Colours change every seven columns, so each row is restored as several runs.
            PrintAt(s, text, r, 8 + seg * 7, (r + seg) % 16, seg % 8, 0);
        }
    // Leaves the cursor at 21,9 in colours 6 on 1, attribute 0x16.
    PrintAt(s, "", 21, 9, 6, 1, 0);
    const Console before = t.console;
    CallerScreen callerBefore(t.line.sent);

    callerAt(1, "Hello there\r");
    sysopAt(2, "Hi!\r");
    sysopAt(3, "\x1b");
    SysopChat(s);

    // At the photograph the window covered the block.
    EXPECT_NE(local.cell(6, 17), before.cell(6, 17));  // the window was up
    for (int r = 1; r <= 23; ++r)
        for (int c = 1; c <= 80; ++c) ASSERT_EQ(t.console.cell(r, c), before.cell(r, c)) << r << "," << c;
    CallerScreen after(t.line.sent);
    for (int r = 1; r <= 23; ++r)
        for (int c = 1; c <= 80; ++c) ASSERT_EQ(after.at(r, c), callerBefore.at(r, c)) << r << "," << c;
    // Cursor and colours as before the chat, on both sides.
    EXPECT_EQ(after.row, 21);
    EXPECT_EQ(after.col, 9);
    EXPECT_EQ(after.attr(), 0x16);
    EXPECT_EQ(t.console.cursorRow(), 21);
    EXPECT_EQ(t.console.cursorCol(), 9);
    EXPECT_EQ(s.screen.currentForeground, 6);
    EXPECT_EQ(s.screen.currentBackground, 1);
}

// In local mode nothing goes to the caller; the block's cells, odd attributes included, must come
// back exactly.
TEST_F(ChatTest, LocalBlockIsRestoredExactly) {
    s.door.localMode = true;
    t.console.setCell(6, 17, Console::Cell{3, 0xCF});  // blinking background
    t.console.setCell(16, 64, Console::Cell{'z', 0x00});
    const Console before = t.console;
    sysopAt(1, "x\x1b");
    SysopChat(s);
    EXPECT_EQ(local.cell(7, 20).ch, 'x');
    for (int r = 6; r <= 16; ++r)
        for (int c = 17; c <= 64; ++c) ASSERT_EQ(t.console.cell(r, c), before.cell(r, c)) << r << "," << c;
    EXPECT_EQ(t.line.sent, "");
}

TEST_F(ChatTest, ChatDuringALineFieldAndTheFieldGoesOn) {
    s.table.atTable = true;
    s.time.endTime = s.time.startTime + 4 * 60 + 30;  // 3 minutes left from 31 s on, during the chat
    t.line.receiveAt(now() + 1, "1");
    kb.pressAt(now() + 2, std::string{'\0', 'a'});  // Ctrl-F4 works as F7
    callerAt(10, "hey");
    sysopAt(70, "\x1b");
    t.line.receiveAt(now() + 80, "2\r");
    InputField(s, "", 18, 58, 15, 0, 2, kFilterDigits, 1);
    EXPECT_EQ(s.screen.lastInput, "12");
    // The chat cleared atTable while it ran and set it back afterwards.
    EXPECT_FALSE(atTableDuringChat);
    EXPECT_TRUE(s.table.atTable);
    EXPECT_EQ(localText(12, 20, 3), "hey");
    EXPECT_EQ(t.line.sent.find("Warning"), std::string::npos);
    // The field's text on both sides, where it was.
    EXPECT_EQ(t.row(18).substr(57, 2), "12");
    // The replay includes the chat and its restore, so the field's two digits must still sit at
    // 18,58 and 18,59.
    CallerScreen after(t.line.sent);
    EXPECT_EQ(after.at(18, 58).ch, '1');
    EXPECT_EQ(after.at(18, 59).ch, '2');
}

TEST_F(ChatTest, TimeRunsOutDuringTheChat) {
    // No ESC is ever pressed: the chat ends only when the 40 seconds run out.
    s.time.endTime = s.time.startTime + 40;
    callerAt(1, "still here");
    EXPECT_EQ(t.runToExit([&] { SysopChat(s); }), 0);
    EXPECT_EQ(s.ending.exitReason, kExitTimeLimit);
    // About 41 s after the session's start, one second past the end time.
    EXPECT_NEAR(now(), 43200 + 41, 1.0);
}

TEST_F(ChatTest, CarrierDropsDuringTheChat) {
    // The carrier drops 20 s in, with no ESC pressed, and the chat ends with the program.
    t.line.dropCarrierAt(now() + 20);
    EXPECT_EQ(t.runToExit([&] { SysopChat(s); }), 0);
    EXPECT_EQ(s.ending.exitReason, kExitCarrierDropped);
    EXPECT_NEAR(now(), 43200 + 20, 1.0);
}

}  // namespace
}  // namespace quill
