#include "terminal/output.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "common/exit_reason.h"
#include "platform/signals.h"
#include "terminal/text_library.h"
#include "testing/fakes.h"
#include "tools/slb_source.h"

namespace quill {
namespace {

using testing::TestSession;

const std::string E = "\x1b";

uint8_t Attr(const TestSession& t) { return t.console.attribute(); }

class OutputTest : public ::testing::Test {
protected:
    void SetUp() override { t.makeRemote(); }
    // Fills a whole row with one character so that blanking and overwriting show.
    void fillRow(int row, char ch, uint8_t attr = 0x1E) {
        for (int c = 1; c <= 80; ++c) t.console.setCell(row, c, {static_cast<uint8_t>(ch), attr});
    }
    TestSession t;
};

// --- SetColour ---------------------------------------------------------------------------------

TEST_F(OutputTest, EveryColourSendsItsSequenceAndSetsBothSides) {
    const char* fgSeq[16] = {"[0;30m", "[0;34m", "[0;32m", "[0;36m", "[0;31m", "[0;35m", "[0;33m", "[0;37m",
                             "[1;30m", "[1;34m", "[1;32m", "[1;36m", "[1;31m", "[1;35m", "[1;33m", "[1;37m"};
    for (int fg = 0; fg < 16; ++fg) {
        t.line.sent.clear();
        SetColour(t.s, fg, -1);
        EXPECT_EQ(t.line.sent, E + fgSeq[fg]) << "foreground " << fg;
        EXPECT_EQ(t.s.screen.currentForeground, fg);
        EXPECT_EQ(Attr(t) & 0x0F, fg);
    }
    const char* bgSeq[8] = {"[40m", "[44m", "[42m", "[46m", "[41m", "[45m", "[43m", "[47m"};
    for (int bg = 0; bg < 8; ++bg) {
        t.line.sent.clear();
        SetColour(t.s, -1, bg);
        EXPECT_EQ(t.line.sent, E + bgSeq[bg]) << "background " << bg;
        EXPECT_EQ(t.s.screen.currentBackground, bg);
        EXPECT_EQ(Attr(t) >> 4, bg);
    }
}

TEST_F(OutputTest, ForegroundThenBackgroundInOneString) {
    SetColour(t.s, 14, 1);
    EXPECT_EQ(t.line.sent, E + "[1;33m" + E + "[44m");
    EXPECT_EQ(Attr(t), 0x1E);
}

TEST_F(OutputTest, NormalIntensityForegroundRepairsTheCallersBackground) {
    struct Case {
        int fg, bg, current;
        std::string sent;
        int background;
    } cases[] = {
        {3, -1, 4, E + "[0;36m" + E + "[41m", 4},  // "0" reset the background: sent again
        {11, -1, 4, E + "[1;36m", 4},             // bright colours keep the background
        {3, -1, 0, E + "[0;36m", 0},              // black needs no repair
        {3, 2, 4, E + "[0;36m" + E + "[42m", 2},  // an explicit background wins
        {8, -1, 5, E + "[1;30m", 5},
    };
    for (const Case& c : cases) {
        t.line.sent.clear();
        t.s.screen.currentBackground = static_cast<int16_t>(c.current);
        SetColour(t.s, c.fg, c.bg);
        EXPECT_EQ(t.line.sent, c.sent) << c.fg << "," << c.bg << " on " << c.current;
        EXPECT_EQ(t.s.screen.currentBackground, c.background);
    }
}

TEST_F(OutputTest, OutOfRangeColoursSendNothingAndChangeNothing) {
    SetColour(t.s, 10, 0);
    t.line.sent.clear();
    const uint8_t before = Attr(t);
    SetColour(t.s, 17, -1);
    SetColour(t.s, -1, 8);
    SetColour(t.s, -5, 12);
    EXPECT_EQ(t.line.sent, "");
    EXPECT_EQ(Attr(t), before);
    EXPECT_EQ(t.s.screen.currentForeground, 10);
    EXPECT_EQ(t.s.screen.currentBackground, 0);
    // On a coloured background an unknown foreground still repairs the background, and only that.
    SetColour(t.s, -1, 2);
    t.line.sent.clear();
    SetColour(t.s, 17, -1);
    EXPECT_EQ(t.line.sent, E + "[42m");
    EXPECT_EQ(t.s.screen.currentForeground, 10);
}

TEST_F(OutputTest, ClearScreenSendsBackgroundFirstAndKeepsTheStatusRows) {
    for (int r = 1; r <= 25; ++r) fillRow(r, 'x');
    t.console.gotoRC(10, 10);
    SetColour(t.s, 16, 0);
    EXPECT_EQ(t.line.sent, E + "[40m" + E + "[2J");
    for (int r = 1; r <= 23; ++r) EXPECT_EQ(t.row(r), std::string(80, ' ')) << "row " << r;
    EXPECT_EQ(t.row(24), std::string(80, 'x'));
    EXPECT_EQ(t.row(25), std::string(80, 'x'));
    EXPECT_EQ(t.console.cell(1, 1).attr & 0xF0, 0);  // cleared in the background just set
    EXPECT_EQ(t.console.cursorRow(), 1);
    EXPECT_EQ(t.console.cursorCol(), 1);
    EXPECT_EQ(t.s.screen.currentForeground, 7);  // a clear is no colour
}

TEST_F(OutputTest, ClearScreenOnAColouredBackgroundRepairsItFirst) {
    SetColour(t.s, -1, 1);
    t.line.sent.clear();
    SetColour(t.s, 16, -1);
    EXPECT_EQ(t.line.sent, E + "[44m" + E + "[2J");
    EXPECT_EQ(t.console.cell(5, 5).attr >> 4, 1);
}

TEST_F(OutputTest, MonochromeCallerSeesGreyWhiteAndBlackOnly) {
    t.s.screen.displayMode = 2;
    struct Case {
        int fg, bg;
        std::string sent;
        int current;
    } cases[] = {
        {4, 0, E + "[0;37m" + E + "[40m", 7},
        {0, 7, E + "[0;30m" + E + "[47m", 0},  // black on grey stays
        // Any dark colour on grey is black on grey: grey on grey would be invisible (card backs).
        {1, 7, E + "[0;30m" + E + "[47m", 0},
        {4, 7, E + "[0;30m" + E + "[47m", 0},
        {7, 7, E + "[0;30m" + E + "[47m", 0},
        {6, -1, E + "[0;30m" + E + "[47m", 0},  // on the grey background still in force
        {0, 0, E + "[0;37m" + E + "[40m", 7},  // black on black would be invisible
        // A background set alone takes along a foreground that would vanish in it.
        {-1, 7, E + "[0;30m" + E + "[47m", 0},
        {-1, 0, E + "[0;37m" + E + "[40m", 7},
        {15, -1, E + "[1;37m", 15},
        {-1, 7, E + "[47m", 15},
        {-1, 0, E + "[40m", 15},
        {12, 3, E + "[1;37m" + E + "[40m", 15},
        {8, -1, E + "[1;30m", 8},
        {1, 6, E + "[0;37m" + E + "[40m", 7},
    };
    for (const Case& c : cases) {
        t.line.sent.clear();
        SetColour(t.s, c.fg, c.bg);
        EXPECT_EQ(t.line.sent, c.sent) << c.fg << "," << c.bg;
        EXPECT_EQ(t.s.screen.currentForeground, c.current);
    }
}

TEST_F(OutputTest, MonochromeLocalDisplayShowsReverseVideoForColouredBackgrounds) {
    t.s.screen.localMonitor = 2;
    struct Case {
        int fg, bg;
        uint8_t attr;
        int currentFg, currentBg;
        std::string sent;
    } cases[] = {
        {12, 0, 0x0F, 12, 0, E + "[1;31m" + E + "[40m"},
        {4, 0, 0x07, 4, 0, E + "[0;31m" + E + "[40m"},
        {8, 0, 0x08, 8, 0, E + "[1;30m" + E + "[40m"},
        {14, 1, 0x70, 14, 1, E + "[1;33m" + E + "[44m"},  // the caller still gets colour
        {0, 7, 0x70, 0, 7, E + "[0;30m" + E + "[47m"},
    };
    for (const Case& c : cases) {
        t.line.sent.clear();
        SetColour(t.s, c.fg, c.bg);
        EXPECT_EQ(Attr(t), c.attr) << c.fg << "," << c.bg;
        EXPECT_EQ(t.s.screen.currentForeground, c.currentFg);
        EXPECT_EQ(t.s.screen.currentBackground, c.currentBg);
        EXPECT_EQ(t.line.sent, c.sent);
    }
    // The repaired background counts too: cyan on red shows reversed.
    t.s.screen.currentBackground = 4;
    SetColour(t.s, 3, -1);
    EXPECT_EQ(Attr(t), 0x70);
    // A background alone becomes black or grey.
    SetColour(t.s, 15, 0);
    SetColour(t.s, -1, 5);
    EXPECT_EQ(Attr(t), 0x0F);
    SetColour(t.s, -1, 7);
    EXPECT_EQ(Attr(t), 0x7F);
    // A foreground that would vanish in the background set alone is reversed with it (card backs
    // are drawn blue, then put on grey); back on black it shows again.
    SetColour(t.s, 1, -1);
    SetColour(t.s, 1, 0);
    EXPECT_EQ(Attr(t), 0x07);
    SetColour(t.s, -1, 7);
    EXPECT_EQ(Attr(t), 0x70);
    SetColour(t.s, -1, 0);
    EXPECT_EQ(Attr(t), 0x07);
}

TEST_F(OutputTest, LocalSessionSendsNothing) {
    t.s.door.localMode = true;
    SetColour(t.s, 12, 1);
    PrintAt(t.s, "Hello", 2, 3, 14, -1, 1);
    ClearToLineEnd(t.s, 4, 1, 5);
    EXPECT_EQ(t.line.sent, "");
    EXPECT_EQ(t.row(2).substr(2, 5), "Hello");
}

// --- PrintAt -----------------------------------------------------------------------------------

TEST_F(OutputTest, EmptyTextWithAPositionOnlyMovesTheCursor) {
    PrintAt(t.s, "", 5, 10, -1, -1, 0);
    EXPECT_EQ(t.line.sent, E + "[5;10H");
    EXPECT_EQ(t.console.cursorRow(), 5);
    EXPECT_EQ(t.console.cursorCol(), 10);
    EXPECT_FALSE(t.console.cursorVisible());
}

TEST_F(OutputTest, TextIsWrittenOnBothSidesWithColoursPositionAndLineEnd) {
    PrintAt(t.s, "Hand 12", 3, 4, 14, 1, 1);
    EXPECT_EQ(t.line.sent, E + "[1;33m" + E + "[44m" + E + "[3;4HHand 12\r\n");
    EXPECT_EQ(t.row(3).substr(0, 12), "   Hand 12  ");
    EXPECT_EQ(t.console.cell(3, 4).attr, 0x1E);
    EXPECT_EQ(t.console.cursorRow(), 4);
    EXPECT_EQ(t.console.cursorCol(), 1);
    // Without line end the cursor stays after the text; a negative line end is the same.
    t.line.sent.clear();
    PrintHere(t.s, "ab", -1, -1);
    PrintAt(t.s, "cd", -1, -1, -1, -1, -1);
    EXPECT_EQ(t.line.sent, "abcd");
    EXPECT_EQ(t.row(4).substr(0, 5), "abcd ");
    EXPECT_EQ(t.console.cursorCol(), 5);
}

TEST_F(OutputTest, JumpCodeMovesRightOnBothSides) {
    fillRow(7, 'x', 0x07);
    t.console.gotoRC(7, 3);
    PrintHere(t.s, E + "J12", -1, -1);
    EXPECT_EQ(t.line.sent, E + "[12C");
    EXPECT_EQ(t.row(7), "xx" + std::string(12, ' ') + std::string(66, 'x'));
    EXPECT_EQ(t.console.cursorCol(), 15);
    // A position given with a jump moves the local cursor only; the caller gets the jump alone.
    t.line.sent.clear();
    PrintAt(t.s, E + "J5", 9, 20, -1, -1, 0);
    EXPECT_EQ(t.line.sent, E + "[5C");
    EXPECT_EQ(t.console.cursorRow(), 9);
    EXPECT_EQ(t.console.cursorCol(), 25);
}

TEST_F(OutputTest, BellIsSilentInRemoteSessionsAndRingsInLocalOnes) {
    PrintAt(t.s, "\x07", -1, -1, 14, -1, 0);
    EXPECT_EQ(t.line.sent, E + "[1;33m");  // the colour still goes out
    EXPECT_EQ(t.console.takeBells(), 0);
    PrintHere(t.s, "a\x07", -1, -1);  // only a bell on its own is held back
    EXPECT_EQ(t.line.sent, E + "[1;33ma\x07");
    t.console.takeBells();

    t.s.door.localMode = true;
    PrintHere(t.s, "\x07", -1, -1);
    EXPECT_EQ(t.console.takeBells(), 1);
}

TEST_F(OutputTest, PollingAfterOutputOverwritesTheLastInput) {
    t.s.screen.pollAfterOutput = true;
    t.s.screen.lastInput = "2";
    PrintAt(t.s, "menu", 1, 1, -1, -1, 0);
    EXPECT_EQ(t.s.screen.lastInput, "");  // nothing typed: an earlier key is gone
    t.line.receive("Qz");
    PrintHere(t.s, "x", -1, -1);
    EXPECT_EQ(t.s.screen.lastInput, "Q");  // one byte per output
    PrintHere(t.s, "y", -1, -1);
    EXPECT_EQ(t.s.screen.lastInput, "z");
    t.s.screen.pollAfterOutput = false;
    t.line.receive("k");
    PrintHere(t.s, "z", -1, -1);
    EXPECT_EQ(t.s.screen.lastInput, "z");  // not polled: left alone
}

TEST_F(OutputTest, LocalSessionPollsTheLocalKeyboardOnly) {
    t.s.door.localMode = true;
    t.s.screen.pollAfterOutput = true;
    t.line.receive("r");
    t.keyboard.type("L");
    PrintHere(t.s, "x", -1, -1);
    EXPECT_EQ(t.s.screen.lastInput, "L");
    PrintHere(t.s, "x", -1, -1);
    EXPECT_EQ(t.s.screen.lastInput, "");
}

// --- ClearToLineEnd ----------------------------------------------------------------------------

TEST_F(OutputTest, ClearToLineEndBlanksEachRowFromTheColumn) {
    for (int r = 1; r <= 23; ++r) fillRow(r, 'x');
    SetColour(t.s, 14, 1);
    t.line.sent.clear();
    ClearToLineEnd(t.s, 3, 10, 5);
    EXPECT_EQ(t.line.sent, E + "[3;10H" + E + "[K" + E + "[4;10H" + E + "[K" + E + "[5;10H" + E + "[K");
    for (int r = 3; r <= 5; ++r) EXPECT_EQ(t.row(r), std::string(9, 'x') + std::string(71, ' ')) << r;
    EXPECT_EQ(t.row(2), std::string(80, 'x'));
    EXPECT_EQ(t.row(6), std::string(80, 'x'));
    EXPECT_EQ(t.console.cell(4, 80).attr, 0x1E);  // in the current colours, which stay
    EXPECT_FALSE(t.console.cursorVisible());

    t.line.sent.clear();
    ClearToLineEnd(t.s, 8, 1, 7);  // nothing when the rows are the wrong way round
    EXPECT_EQ(t.line.sent, "");
    EXPECT_EQ(t.row(7), std::string(80, 'x'));
}

TEST_F(OutputTest, ColumnBelowOneBlanksOneRowOnly) {
    fillRow(5, 'x');
    fillRow(6, 'y');
    ClearToLineEnd(t.s, 5, 0, 5);
    EXPECT_EQ(t.row(5), std::string(80, ' '));
    EXPECT_EQ(t.row(6), std::string(80, 'y'));
    // Beyond column 80 there is nothing to blank, on either side.
    t.line.sent.clear();
    ClearToLineEnd(t.s, 6, 81, 6);
    EXPECT_EQ(t.row(6), std::string(80, 'y'));
    EXPECT_EQ(t.line.sent, "");
}

TEST_F(OutputTest, ClearingTheWholeLastRowDoesNotScroll) {
    for (int r = 1; r <= 23; ++r) fillRow(r, static_cast<char>('A' + r - 1));
    ClearToLineEnd(t.s, 23, 1, 23);
    EXPECT_EQ(t.row(1), std::string(80, 'A'));
    EXPECT_EQ(t.row(22), std::string(80, 'V'));
    EXPECT_EQ(t.row(23), std::string(80, ' '));
}

// --- ReadScreenCell ----------------------------------------------------------------------------

TEST_F(OutputTest, ReadScreenCellSplitsTheAttribute) {
    t.console.setCell(4, 6, {'Q', 0x9E});  // yellow on blue with the blink bit
    ScreenCell c = ReadScreenCell(t.s.platform.console, 4, 6);
    EXPECT_EQ(c.ch, 'Q');
    EXPECT_EQ(c.attr, 0x9E);
    EXPECT_EQ(c.fg, 14);
    EXPECT_EQ(c.bg, 9);
    t.console.setCell(4, 7, {0xDB, 0x70});
    c = ReadScreenCell(t.s.platform.console, 4, 7);
    EXPECT_EQ(c.ch, 0xDB);
    EXPECT_EQ(c.fg, 0);
    EXPECT_EQ(c.bg, 7);
}

// --- CheckCarrier ------------------------------------------------------------------------------

// A text library with only the carrier message, short and easy to find.
void InstallCarrierMessage(TestSession& session) {
    std::map<int, SourceMessage> lib;
    lib[21] = {"carrier", CompileMessageSource("{P 12,5}{F 12}Caller hung up")};
    session.dir.write("QUILL-DR.SLB", BuildLibrary(lib));
}

class CarrierTest : public OutputTest {
protected:
    void SetUp() override {
        OutputTest::SetUp();
        InstallCarrierMessage(t);
    }
    // The session end that follows never returns: it ends the program.
    void runUntilSessionEnds(const std::function<void()>& body) { EXPECT_EQ(t.runToExit(body), 0); }
};

TEST_F(CarrierTest, LostCarrierEndsTheSessionWithMessage21OnTheConsoleOnly) {
    PrintHere(t.s, "before", -1, -1);
    t.line.dropCarrier();
    runUntilSessionEnds([&] { PrintAt(t.s, "after", 2, 2, 14, -1, 0); });
    EXPECT_TRUE(t.s.door.localMode);
    EXPECT_EQ(t.s.ending.exitReason, kExitCarrierDropped);
    EXPECT_EQ(t.console.windowTop(), 1);
    EXPECT_EQ(t.console.windowBottom(), 25);
    EXPECT_EQ(t.row(12).substr(4, 15), "Caller hung up ");
    EXPECT_EQ(t.console.cell(12, 5).attr, 0x0C);
    for (int r = 1; r <= 25; ++r) EXPECT_EQ(t.row(r).find("after"), std::string::npos);
}

TEST_F(CarrierTest, CarrierIsNotWatchedBeforeThePortIsOpenOrInLocalSessions) {
    t.line.dropCarrier();
    t.s.door.portOpen = false;
    CheckCarrier(t.s);
    t.s.door.portOpen = true;
    t.s.door.localMode = true;
    CheckCarrier(t.s);
    EXPECT_EQ(t.s.ending.exitReason, 0);
    EXPECT_EQ(t.row(1), std::string(80, ' '));
}

TEST(Carrier, HangupSignalOrTheSysopsTerminalGoingAwayEndsEvenALocalSession) {
    for (bool bySignal : {true, false}) {
        SCOPED_TRACE(bySignal ? "hang-up signal" : "the sysop's terminal hung up");
        TestSession local;
        InstallCarrierMessage(local);
        local.s.door.localMode = true;
        if (bySignal) RequestHangupForTest(true);
        else local.keyboard.hangUp();
        EXPECT_EQ(local.runToExit([&] { CheckCarrier(local.s); }), 0);
        RequestHangupForTest(false);
        EXPECT_EQ(local.s.ending.exitReason, kExitCarrierDropped);
        EXPECT_EQ(local.row(12).substr(4, 14), "Caller hung up");
    }
}

}  // namespace
}  // namespace quill
