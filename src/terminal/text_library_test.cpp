/*
 * Tests how the text library reads and draws numbered messages. Libraries are written into the
 * fake game directory from raw texts with BuildLibrary, from brace-notation sources through
 * CompileMessageSource, or assembled from Entry records to make damaged files. ShowMessage is
 * checked for what it sends and draws for each code, for macro field widths, for stopping on a
 * polled abort key, and for ending the program after a fatal message. Damaged libraries must raise
 * their RunTimeError number before anything is written. Shipped messages are checked for
 * placement, and ShowConsoleMessage is compared with ShowMessage's local drawing.
 */
#include "terminal/text_library.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "common/errors.h"
#include "platform/files.h"
#include "terminal/output.h"
#include "testing/fakes.h"
#include "tools/slb_source.h"

namespace quill {
namespace {

using testing::TestSession;

const std::string E = "\x1b";

// Little-endian index entry: position, length, 20-byte label.
std::string Entry(int32_t position, uint32_t length) {
    // The 28 bytes start as spaces, so the 20-byte label stays blank; position and then length
    // follow, each low byte first, so Entry(57, 2) begins 57,0,0,0,2,0,0,0.
    std::string e(28, ' ');
    for (int k = 0; k < 4; ++k) {
        e[static_cast<size_t>(k)] = static_cast<char>((static_cast<uint32_t>(position) >> (8 * k)) & 0xFF);
        e[static_cast<size_t>(4 + k)] = static_cast<char>((length >> (8 * k)) & 0xFF);
    }
    return e;
}

// Every test runs as a remote session, so output goes both to the line and to the console; the
// comment line and adjMinutes of 45 feed the COMMENT and ADJ macro fields.
class TextLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        t.makeRemote();
        t.s.door.config.commentLine = "This door dedicated by Rolan Vess";
        t.s.time.adjMinutes = 45;
    }
    // A library holding the given raw message texts.
    void install(const std::map<int, std::string>& texts) {
        std::map<int, SourceMessage> lib;
        // Labels are "m" plus the number; the tests only look at the texts.
        for (const auto& [n, text] : texts) lib[n] = {"m" + std::to_string(n), text};
        t.dir.write("QUILL-DR.SLB", BuildLibrary(lib));
    }
    // The source is compiled from brace notation such as {F 14} or {P 3,1} into the raw escape
    // codes the reader parses.
    void installSource(int number, const std::string& source) { install({{number, CompileMessageSource(source)}}); }
    TestSession t;
};

// --- Plain text and codes ----------------------------------------------------------------------

TEST_F(TextLibraryTest, PlainTextIsWrittenAtTheCursorInTheCurrentColours) {
    installSource(4, "Deal or leave?\nChoose.");
    // Colour 10 on 1 and a position of row 6, column 5 set where the message starts; clearing sent
    // drops their sequences from the check.
    SetColour(t.s, 10, 1);
    PrintAt(t.s, "", 6, 5, -1, -1, 0);
    t.line.sent.clear();
    ShowMessage(t.s, 4, false);
    // A newline in the source reaches the caller as CR LF and moves the local cursor to the start
    // of row 7.
    EXPECT_EQ(t.line.sent, "Deal or leave?\r\nChoose.");
    EXPECT_EQ(t.row(6).substr(4, 15), "Deal or leave? ");
    EXPECT_EQ(t.row(7).substr(0, 8), "Choose. ");
    // Background 1 times 16 plus foreground 10 gives 0x1A.
    EXPECT_EQ(t.console.cell(6, 5).attr, 0x1A);
}

TEST_F(TextLibraryTest, EachCodeSendsItsSequenceAndActsLocally) {
    struct Case {
        const char* what;
        std::string text;
        std::string sent;
        uint8_t attrOfX;  // attribute the following "X" is written in
    } cases[] = {
        {"foreground 14", E + "F\x0eX", E + "[1;33mX", 0x0E},
        {"foreground '0' is black", E + "F0X", E + "[0;30mX", 0x00},
        {"background 4", E + "B\x04X", E + "[41mX", 0x47},
        {"background '0' is black", E + "B0X", E + "[40mX", 0x07},
        {"jump", E + "J\x03X", E + "[3CX", 0x07},
        {"other code: ESC dropped", E + "QX", "QX", 0x07},
        {"literal at sign", E + "@X", "@X", 0x07},
        {"runs around a code", "ab" + E + "F\x0c" + "cdX", "ab" + E + "[1;31mcdX", 0x0C},
    };
    // Each case gets a fresh session, so colours set by one case never carry into the next.
    for (const Case& c : cases) {
        TestSession u;
        u.makeRemote();
        std::map<int, SourceMessage> lib;
        lib[2] = SourceMessage{"x", c.text};
        u.dir.write("QUILL-DR.SLB", BuildLibrary(lib));
        u.console.gotoRC(3, 1);
        ShowMessage(u.s, 2, false);
        EXPECT_EQ(u.line.sent, c.sent) << c.what;
        const std::string row = u.row(3);
        size_t x = row.find('X');
        ASSERT_NE(x, std::string::npos) << c.what;
        EXPECT_EQ(u.console.cell(3, static_cast<int>(x) + 1).attr, c.attrOfX) << c.what;
        if (c.what == std::string("jump")) {
            // A jump of 3 sends ESC[3C and leaves X at index 3, column 4.
            EXPECT_EQ(x, 3u);
        }
    }
}

TEST_F(TextLibraryTest, PositionCodeMovesBothCursors) {
    // ESC P followed by the bytes 12 and 30 moves to row 12, column 30, both on the line
    // (ESC[12;30H) and on the console.
    install({{1, "a" + E + "P\x0c\x1e" + "b"}});
    ShowMessage(t.s, 1, false);
    EXPECT_EQ(t.line.sent, "a" + E + "[12;30Hb");
    EXPECT_EQ(t.console.cell(12, 30).ch, 'b');
    EXPECT_EQ(t.console.cursorRow(), 12);
    EXPECT_EQ(t.console.cursorCol(), 31);
}

TEST_F(TextLibraryTest, ForegroundSixteenClearsTheScreen) {
    for (int c = 1; c <= 80; ++c) {
        t.console.setCell(5, c, {'x', 7});
        t.console.setCell(24, c, {'s', 7});
    }
    // Foreground code 16 is no colour: it clears the window and sends ESC[2J, leaving row 24 and
    // its 's' characters untouched.
    install({{1, E + "F\x10" + "top"}});
    ShowMessage(t.s, 1, false);
    EXPECT_EQ(t.line.sent, E + "[2Jtop");
    EXPECT_EQ(t.row(5), std::string(80, ' '));
    EXPECT_EQ(t.row(1).substr(0, 4), "top ");
    EXPECT_EQ(t.row(24), std::string(80, 's'));
}

TEST_F(TextLibraryTest, ClearFirstClearsToBlackBeforeTheText) {
    SetColour(t.s, 14, 4);
    t.console.setCell(9, 9, {'x', 0x4E});
    t.line.sent.clear();
    install({{1, "Hi"}});
    // clearFirst sends a black background, a clear and a move home before the text; foreground 14
    // stays current, so the cleared cell becomes 0x0E.
    ShowMessage(t.s, 1, true);
    EXPECT_EQ(t.line.sent, E + "[40m" + E + "[2J" + E + "[1;1HHi");
    EXPECT_EQ(t.console.cell(9, 9).ch, ' ');
    EXPECT_EQ(t.console.cell(9, 9).attr, 0x0E);
    EXPECT_EQ(t.row(1).substr(0, 3), "Hi ");
}

TEST_F(TextLibraryTest, MissingNumbersAreEmptyMessages) {
    install({{1, "one"}, {3, "three"}});
    // Message 2 is absent from the map, and reading it shows nothing and raises no error.
    ShowMessage(t.s, 2, false);
    EXPECT_EQ(t.line.sent, "");
    ShowMessage(t.s, 3, false);
    EXPECT_EQ(t.line.sent, "three");
}

// --- Macro fields ------------------------------------------------------------------------------

TEST_F(TextLibraryTest, MacroFieldsTakeTheirWidthAndPlacement) {
    // Sixty characters, so the COMMENT case below shows the cut to 50.
    t.s.door.config.commentLine = std::string(60, 'c');
    // Width is the whole "@...@" length; with a "~" the value starts at max(1, (width - length +
    // 1) / 2) - 1, so a 20-wide field and a 12-character value start at index 3. The first keyword
    // in list order wins, so BBSTYPE is tried before BBS and CONFIGSYSOP before SYSOP.
    struct Case {
        std::string field, text;
    } cases[] = {
        {"@GAMENAME@", "Quillon Dr"},                      // 10 wide: the name is cut
        {"@~~~~~GAMENAME~~~~~@", "   Quillon Draw     "},  // centred from position 4
        {"@~GAMENAME~@", "Quillon Draw"},                  // as long as the field: from its start
        {"@~FN@", "QUILL"},                                // longer than the field: cut
        {"@~~~~~~~FN~~~~~~~@", "    QUILL-DR      "},  // (18 - 8 + 1) / 2 = 5: four spaces first
        {"@ADJ@", "45"},                   // the number's own width
        {"@~~~~~ADJ~~~~~@", "45"},         // never padded or centred
        {"@FN@", "QUIL"},                  // the first four characters of the base name
        {"@FN____@", "QUILL-DR"},
        {"@SYSOP@", "Rolan V"},            // 7 columns
        {"@CONFIGSYSOP@", "Rolan Vess   "},  // 13 columns
        {"@CONFIGBBS@", "Veldmark BB"},
        {"@BBS__________@", "Veldmark BBS   "},
        {"@BBSTYPE@", "PCBoard  "},  // BBSTYPE is searched before BBS
        {"@VERSION______@", "Version 1.1    "},
        {"@COPYRIGHT@", t.s.door.copyright.substr(0, 11)},
        {"@COMMENT" + std::string(52, '_') + "@", std::string(50, 'c') + std::string(11, ' ')},
        {"@SYSOP GAMENAME@", "Quillon Draw    "},  // keywords are found in their order, not the field's
        {"@FN BBS@", "Veldmark"},
        {"@nothing@", "         "},  // no keyword: the field's spaces
        {"@@", "  "},
    };
    for (const Case& c : cases) EXPECT_EQ(MacroFieldText(t.s, c.field), c.text) << c.field;
}

TEST_F(TextLibraryTest, MacroFieldIsWrittenInOnePieceBetweenRuns) {
    install({{1, "[@GAMENAME@]" + E + "F\x0e@~~~~~GAMENAME~~~~~@"}});
    ShowMessage(t.s, 1, false);
    EXPECT_EQ(t.line.sent, "[Quillon Dr]" + E + "[1;33m   Quillon Draw     ");
    EXPECT_EQ(t.row(1).substr(0, 33), "[Quillon Dr]   Quillon Draw      ");
    // Column 16 holds the first letter of the centred name, after the 12 bracketed columns and
    // three centring spaces, drawn in 0x0E.
    EXPECT_EQ(t.console.cell(1, 16).attr, 0x0E);
}

// --- Interruptible output ----------------------------------------------------------------------

class InterruptTest : public TextLibraryTest {
protected:
    void SetUp() override {
        TextLibraryTest::SetUp();
        // Polling after every output and the abort keys "1234A" make this menu interruptible at
        // each check step.
        installSource(25, "{F 15}MAIN MENU{P 3,1}{F 14}1{F 7} Play{P 4,1}{F 14}2{F 7} Scores{P 5,1}@GAMENAME@");
        t.s.screen.pollAfterOutput = true;
        t.s.screen.abortKeys = "1234A";
    }
};

TEST_F(InterruptTest, AnAbortKeyStopsTheMenuAtTheNextRunBoundary) {
    t.line.receive("x2Q");
    ShowMessage(t.s, 25, false);
    // "MAIN MENU" polled "x"; the position code polled "2": the drawing stops right there.
    EXPECT_EQ(t.s.screen.lastInput, "2");
    // The stop came right after the position code, so row 3 stays blank and the cursor waits
    // there.
    EXPECT_EQ(t.line.sent, E + "[1;37mMAIN MENU" + E + "[3;1H");
    EXPECT_EQ(t.row(3), std::string(80, ' '));
    EXPECT_EQ(t.console.cursorRow(), 3);
}

TEST_F(InterruptTest, OtherKeysDoNotStopItAndEarlierKeysAreLost) {
    t.line.receive("aQ");  // lower-case "a" is not "A"
    ShowMessage(t.s, 25, false);
    EXPECT_EQ(t.row(5).substr(0, 10), "Quillon Dr");
    // Each poll replaces lastInput, and later polls found the line empty, so the earlier non-abort
    // keys are not kept.
    EXPECT_EQ(t.s.screen.lastInput, "");  // later polls found nothing
}

TEST_F(InterruptTest, KeyPolledByTheClearStopsBeforeAnythingIsDrawn) {
    t.line.receive("A");
    ShowMessage(t.s, 25, true);
    EXPECT_EQ(t.s.screen.lastInput, "A");
    // The clear's own output polled "A", and the message's first step is a check, so only the
    // background, clear and home sequences were sent.
    EXPECT_EQ(t.line.sent, E + "[40m" + E + "[2J" + E + "[1;1H");
}

TEST_F(InterruptTest, NothingIsPolledWithoutInterruptibleOutput) {
    t.s.screen.pollAfterOutput = false;
    t.s.screen.lastInput = "2";
    t.line.receive("1");
    // With pollAfterOutput false, the stale "2" does not abort and the waiting "1" is not read.
    ShowMessage(t.s, 25, false);
    EXPECT_EQ(t.s.screen.lastInput, "2");
    EXPECT_EQ(t.row(5).substr(0, 10), "Quillon Dr");
}

TEST_F(InterruptTest, AnAbortedFatalMessageDoesNotEndTheProgram) {
    t.s.screen.endAfterMessage = true;
    t.line.receive("1");
    // An abort returns before the fatal ending, so no ProgramExit is thrown and the port stays
    // open.
    EXPECT_NO_THROW(ShowMessage(t.s, 25, false));
    EXPECT_EQ(t.s.screen.lastInput, "1");
    EXPECT_TRUE(t.s.door.portOpen);
}

// --- Fatal messages ----------------------------------------------------------------------------

TEST_F(TextLibraryTest, FatalMessageEndsTheProgramAfterItIsShown) {
    installSource(17, "{F 12}Cannot start{F 14}");
    t.s.screen.endAfterMessage = true;
    // runToExit catches the ProgramExit(0) thrown once the whole message is drawn.
    EXPECT_EQ(t.runToExit([&] { ShowMessage(t.s, 17, false); }), 0);
    EXPECT_EQ(t.line.sent, E + "[1;31mCannot start" + E + "[1;33m");
    EXPECT_TRUE(t.line.closed_);
    EXPECT_FALSE(t.s.door.portOpen);
    EXPECT_EQ(t.console.attribute(), 0x07);  // grey on black for whatever follows
    EXPECT_EQ(t.s.ending.exitReason, 0);            // no session end
}

TEST_F(TextLibraryTest, FatalMessageBeforeThePortIsOpenClosesNothing) {
    installSource(10, "usage");
    t.s.door.localMode = true;
    t.s.door.portOpen = false;
    t.s.screen.endAfterMessage = true;
    // With portOpen false, ClosePort is skipped, so the line stays unclosed while the text is
    // still shown locally.
    EXPECT_EQ(t.runToExit([&] { ShowMessage(t.s, 10, false); }), 0);
    EXPECT_FALSE(t.line.closed_);
    EXPECT_EQ(t.row(1).substr(0, 6), "usage ");
}

// --- Damaged libraries -------------------------------------------------------------------------

TEST_F(TextLibraryTest, DamagedLibrariesRaiseAnErrorBeforeAnythingIsWritten) {
    // The two 28-byte entries fill bytes 1 to 56, so "hi" sits at position 57 with length 2 and
    // "you" at 59 with length 3.
    const std::string two = Entry(57, 2) + Entry(59, 3) + "hiyou";  // two good messages
    // Message 4's entry would span bytes 85 to 112 of a 61-byte file. Entry(29, 50) asks for 50
    // bytes where only 5 follow. Entry(40, 1) starts past a 29-byte file. A length of 0x8001 is
    // negative as a signed 16-bit number. The cut codes lack their colour or column byte.
    struct Case {
        const char* what;
        std::string image;  // "" = no library file at all
        int number;
        int error;
    } cases[] = {
        {"missing file", "", 1, 53},
        {"number 0", two, 0, 63},
        {"negative number", two, -3, 63},
        {"beyond the index", two, 4, 62},
        {"entry cut by the end of the file", two.substr(0, 40), 2, 62},
        {"text past the end", Entry(29, 50) + "short", 1, 62},
        {"text starts past the end", Entry(40, 1) + "x", 1, 62},
        {"position 0", Entry(0, 2) + "ab", 1, 63},
        {"negative length", Entry(29, 0x8001) + "ab", 1, 5},
        {"unclosed macro field", Entry(29, 12) + "ok @GAMENAME", 1, 5},
        {"colour code cut short", Entry(29, 4) + "ab" + E + "F", 1, 5},
        {"position code cut short", Entry(29, 5) + "ab" + E + "P\x05", 1, 5},
    };
    for (const Case& c : cases) {
        TestSession u;
        u.makeRemote();
        // An empty image means no file is written, so the file system raises 53.
        if (!c.image.empty()) u.dir.write("QUILL-DR.SLB", c.image);
        // Row 1 is filled with x, so a clear run before the error would show.
        for (int col = 1; col <= 80; ++col) u.console.setCell(1, col, {'x', 7});
        try {
            ShowMessage(u.s, c.number, true);
            ADD_FAILURE() << c.what << ": no error";
        } catch (const RunTimeError& e) {
            EXPECT_EQ(e.number, c.error) << c.what;
        }
        EXPECT_EQ(u.line.sent, "") << c.what;
        EXPECT_EQ(u.row(1), std::string(80, 'x')) << c.what;  // not even the clear happened
    }
}

TEST_F(TextLibraryTest, OnlyTheLowSixteenBitsOfTheLengthCount) {
    // The length word 0x00050003 keeps only 3, so only "abc" of the six bytes is shown.
    t.dir.write("QUILL-DR.SLB", Entry(29, 0x00050003) + "abcdef");
    ShowMessage(t.s, 1, false);
    EXPECT_EQ(t.line.sent, "abc");
}

TEST_F(TextLibraryTest, MultiNodeReadersShareTheLibrary) {
    install({{1, "shared"}});
    t.s.door.multiNode = true;
    // Another handle opened for reading stays open while ShowMessage reads the same file in
    // multi-node mode.
    auto other = t.files.open(t.s.GameFile(".SLB"), OpenMode::Read, ShareMode::DenyNone);  // another node reading
    ShowMessage(t.s, 1, false);
    EXPECT_EQ(t.line.sent, "shared");
}

// --- The shipped messages ----------------------------------------------------------------------

TEST_F(TextLibraryTest, ShippedTitleAndQuestionsShareTheScreenWithoutScrolling) {
    // adjMinutes of 12 must appear as "12 minutes" in what is drawn.
    t.s.time.adjMinutes = 12;
    t.installGameFile(QUILL_GAME_DIR, "QUILL-DR.SLB");
    // Row 24 is filled, so any scrolling or clearing into it would show.
    for (int col = 1; col <= 80; ++col) t.console.setCell(24, col, {'s', 7});
    ShowMessage(t.s, 1, true);
    EXPECT_EQ(t.row(23), std::string(80, ' ')) << "row 23 is kept for the key prompt";
    const std::string title = t.row(2);
    EXPECT_NE(title, std::string(80, ' '));
    // The time question and the display question follow at the cursor, one after the other.
    ShowMessage(t.s, 3, false);
    ShowMessage(t.s, 9, false);
    EXPECT_EQ(t.row(2), title) << "the title scrolled away";
    EXPECT_EQ(t.row(24), std::string(80, 's'));
    std::string all;
    for (int r = 1; r <= 23; ++r) all += t.row(r);
    EXPECT_NE(all.find("12 minutes"), std::string::npos);
    EXPECT_NE(all.find("[C]olour"), std::string::npos);
    // They reach callers whose terminal may not know ANSI: no escape sequences at all.
    const size_t titleBytes = t.line.sent.rfind("\x1b");
    EXPECT_EQ(t.line.sent.find('\x1b', titleBytes + 1), std::string::npos);
}

TEST_F(TextLibraryTest, ShippedFatalMessagesEndTheProgramOnAScreenOfTheirOwn) {
    // Each of these shipped messages is drawn over a screen filled with 0xB2 cells. Each must
    // first clear the caller's screen, leave nothing old on rows 1 to 23, show "QUILL-DR" and
    // leave row 24 alone.
    for (int number : {10, 11, 13, 15, 16, 17}) {
        TestSession u;
        u.makeRemote();
        u.installGameFile(QUILL_GAME_DIR, "QUILL-DR.SLB");
        for (int r = 1; r <= 25; ++r)
            for (int col = 1; col <= 80; ++col) u.console.setCell(r, col, {0xB2, 7});
        u.s.screen.endAfterMessage = true;
        EXPECT_EQ(u.runToExit([&] { ShowMessage(u.s, number, false); }), 0) << number;
        EXPECT_EQ(u.line.sent.substr(0, 4), "\x1b[2J") << number << " does not clear the caller's screen";
        std::string all;
        for (int r = 1; r <= 23; ++r) all += u.row(r);
        EXPECT_EQ(all.find('\xb2'), std::string::npos) << number << " left old text on the screen";
        EXPECT_NE(all.find("QUILL-DR"), std::string::npos) << number;
        EXPECT_EQ(u.row(24), std::string(80, '\xb2')) << number;
    }
}

TEST_F(TextLibraryTest, ShippedCarrierMessageIsShown) {
    t.installGameFile(QUILL_GAME_DIR, "QUILL-DR.SLB");
    ShowMessage(t.s, 21, true);
    std::string all;
    for (int r = 1; r <= 23; ++r) all += t.row(r);
    EXPECT_NE(all.find("carrier"), std::string::npos);
    // The session end that follows writes its notices on rows 1, 3 and 5.
    for (int r = 1; r <= 5; ++r) EXPECT_EQ(t.row(r), std::string(80, ' ')) << "row " << r;
}

}  // namespace
}  // namespace quill

namespace quill {
namespace {

// --- The sysop's tools: the local screen only ----------------------------------------------------

TEST(ShowConsoleMessage, DrawsLikeShowMessageWithoutTouchingTheLine) {
    // F 16 clears, P 3,5 positions, F 14 and B 1 set yellow on blue, J 2 jumps two columns, and
    // @GAMENAME___@ is a 13-wide field.
    const std::string source = "{F 16}{P 3,5}{F 14}{B 1}Form {J 2}@GAMENAME___@|{P 4,5}{F 7}{B 0}next";
    // The same message through ShowMessage, for a session where everything goes to the console too.
    TestSession ref;
    ref.dir.write("QUILL-DR.SLB", BuildLibrary({{56, {"form", CompileMessageSource(source)}}}));
    ShowMessage(ref.s, 56, true);

    TestSession t;
    t.makeRemote();
    t.s.screen.pollAfterOutput = true;  // nothing is polled even so
    t.s.screen.abortKeys = "F";
    // An abort key is waiting on the line before drawing starts.
    t.line.receive("F");
    t.dir.write("QUILL-DR.SLB", BuildLibrary({{56, {"form", CompileMessageSource(source)}}}));
    ShowConsoleMessage(t.s, 56, true);
    EXPECT_TRUE(t.line.sent.empty());
    // The "F" is still unread: ShowConsoleMessage never polls, so nothing can stop it.
    EXPECT_TRUE(t.line.byteReady());
    // "Form " is followed by two jumped columns, the game name padded to the field's 13 columns,
    // and then "|".
    EXPECT_EQ(t.row(3).substr(4, 21), "Form   Quillon Draw |");
    // Background 1 times 16 plus foreground 14 gives 0x1E.
    EXPECT_EQ(t.console.cell(3, 5).attr, 0x1E);
    EXPECT_EQ(t.row(4).substr(4, 4), "next");
    // The whole local screen must match the reference drawn by ShowMessage.
    EXPECT_EQ(t.screen(), ref.screen());
}

}  // namespace
}  // namespace quill
