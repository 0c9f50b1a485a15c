/*
 * Tests the two status rows at the foot of the local screen and the time keeping behind them. Each
 * test builds a TestSession whose fake clock, console, line and game directory record every
 * effect, then sets the door phase and time fields directly. startWith ties startTime, secondsLeft
 * and endTime to the fake clock, so later clock advances are what UpdateTimeLeft measures. Checks
 * read row 24 and 25 text and attributes, what was sent to the caller, and the exit reason and log
 * when time runs out.
 */
#include "terminal/status.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/errors.h"
#include "common/exit_reason.h"
#include "platform/keyboard.h"
#include "terminal/input.h"
#include "terminal/output.h"
#include "testing/fakes.h"

namespace quill {
namespace {

using quill::testing::TestSession;

// Every cell of rows 24 and 25 must carry this attribute, whatever colour was current before
// drawing.
constexpr uint8_t kGrey = 0x70;

class StatusTest : public ::testing::Test {
protected:
    // Every test starts with the shipped library file installed in the fake game directory.
    void SetUp() override { t.installGameFile(QUILL_GAME_DIR, "QUILL-DR.SLB"); }
    // The time limit is set now, with this many seconds.
    void startWith(int32_t secondsLeft) {
        // The three fields must agree, endTime = startTime + secondsLeft; for example,
        // startWith(1795) at 85800 s gives endTime 87595, as the midnight test checks.
        s.time.startTime = NowSeconds(s);
        s.time.secondsLeft = secondsLeft;
        s.time.endTime = s.time.startTime + secondsLeft;
    }
    // Columns 77 to 80 of row 24, after "Time:", where the minutes left stand; 98 minutes read "
    // 98 ".
    std::string minutesShown() const { return t.row(24).substr(76, 4); }
    TestSession t;
    SessionState& s = t.s;
};

// --- the status area --------------------------------------------------------------------------

TEST_F(StatusTest, StatusLinesLayout) {
    t.makeRemote();
    s.door.baudText = "38400";
    s.door.useFossil = 0x1954;
    s.door.nodeText = "3";
    // Only the first 19 characters reach row 25, followed by a space and no asterisk.
    s.door.callerName = "ABCDEFGHIJKLMNOPQRSTUVWXY";  // 25 characters
    s.time.secondsLeft = 1800;
    // Text written in another colour at the top must be gone after drawing: row 1 ends blank in
    // attribute 7 and the status rows still come out in kGrey.
    s.platform.console.setAttribute(0x1E);
    s.platform.console.write("old text");
    DrawStatusLines(s);

    // " Baud: 38400 F / Node 3" is 23 characters, so seven spaces fill up to the title at column
    // 31.
    EXPECT_EQ(t.row(24), " Baud: 38400 F / Node 3       Quillon Draw 1.1                         Time:    ");
    EXPECT_EQ(t.row(25), " User: [ABCDEFGHIJKLMNOPQRS ] [F1]=TimeUp   [F2]=TimeDn   [F7]=Chat   [F10]=BBS ");
    for (int r = 24; r <= 25; ++r)
        for (int c = 1; c <= 80; ++c) ASSERT_EQ(t.console.cell(r, c).attr, kGrey) << r << "," << c;
    EXPECT_EQ(t.row(1), std::string(80, ' '));
    EXPECT_EQ(t.console.cell(1, 1).attr, 7);
    // 1800 seconds left give 30 whole minutes.
    EXPECT_EQ(s.time.minutesLeft, 30);
    // Drawing the status rows narrows the scrolling window to rows 1 to 23 and leaves a visible
    // cursor on row 1.
    EXPECT_EQ(t.console.windowTop(), 1);
    EXPECT_EQ(t.console.windowBottom(), 23);
    EXPECT_EQ(t.console.cursorRow(), 1);
    EXPECT_TRUE(t.console.cursorVisible());
    EXPECT_EQ(t.line.sent, "");  // the status area never reaches the caller
}

TEST_F(StatusTest, CallerNameIsPaddedWithAsterisks) {
    struct Case {
        const char* name;
        const char* shown;
    };
    // The name is cut to 19 characters and followed by a space and by 18 minus its length
    // asterisks: 10 characters give 8, 17 give one, 18 and 19 give none, and an empty name gives
    // 18.
    const std::vector<Case> cases = {
        {"JOHN SMITH", "User: [JOHN SMITH ********]"},
        {"ABCDEFGHIJKLMNOPQ", "User: [ABCDEFGHIJKLMNOPQ *]"},   // 17
        {"ABCDEFGHIJKLMNOPQR", "User: [ABCDEFGHIJKLMNOPQR ]"},  // 18: no asterisk
        {"ABCDEFGHIJKLMNOPQRS", "User: [ABCDEFGHIJKLMNOPQRS ]"},
        {"", "User: [ ******************]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s.door.callerName = c.name;
        s.door.baudText = "Local";
        // With an empty node text, " / Node" is left out entirely and "Local" is followed by
        // spaces only.
        s.door.nodeText.clear();
        DrawStatusLines(s);
        EXPECT_EQ(t.row(25).substr(1, std::string(c.shown).size()), c.shown);
        EXPECT_EQ(t.row(24).substr(0, 14), " Baud: Local  ");
    }
}

TEST_F(StatusTest, TitleAfterALongSpeedTextMovesDownARow) {
    s.door.gameName = "Quillon Draw";
    s.door.version = "1.1";
    s.door.baudText = "115200 (locked at 38400)";
    s.door.nodeText = "12";
    DrawStatusLines(s);
    // "Baud: ..." runs past column 31, so the title stands at column 31 of the row below, where
    // the row's own entries are then written over it.
    EXPECT_EQ(t.row(24).substr(1, 40), "Baud: 115200 (locked at 38400) / Node 12");
    // Only "w 1" of the title survives, at columns 42 to 44, between the F1 and F2 entries.
    EXPECT_EQ(t.row(25).substr(41, 3), "w 1");  // between [F1]=TimeUp and [F2]=TimeDn
}

// --- the time left ------------------------------------------------------------------------------

TEST_F(StatusTest, MinutesOnTheStatusLine) {
    s.door.doorPhase = 2;
    // 5935 seconds truncate to 98 whole minutes; they are not rounded up to 99.
    startWith(99 * 60 - 5);  // what a limit of 120 minutes becomes
    UpdateTimeLeft(s, false, false);
    EXPECT_EQ(s.time.secondsLeft, 5935);
    EXPECT_EQ(s.time.minutesLeft, 98);
    EXPECT_EQ(minutesShown(), " 98 ");
    for (int c = 77; c <= 80; ++c) EXPECT_EQ(t.console.cell(24, c).attr, kGrey);

    // Unchanged minute: nothing is written.
    t.console.setCell(24, 78, Console::Cell{'x', kGrey});
    // 30 s later, 5905 s remain: still 98 minutes, so an unforced update leaves the planted 'x'
    // alone.
    t.clock.advance(30);
    UpdateTimeLeft(s, false, false);
    EXPECT_EQ(t.console.cell(24, 78).ch, 'x');
    // A forced update writes the unchanged minutes anyway and overwrites the 'x'.
    UpdateTimeLeft(s, true, false);  // forced
    EXPECT_EQ(minutesShown(), " 98 ");

    // This brings the time used to 5635 s, leaving exactly 300 s, which shows as 5 with two
    // trailing spaces.
    t.clock.advance(5935 - 30 - 5 * 60);  // 5 minutes left
    UpdateTimeLeft(s, false, false);
    EXPECT_EQ(minutesShown(), " 5  ");
    EXPECT_EQ(t.line.sent, "");
}

TEST_F(StatusTest, SingleNodeSessionRunsPastMidnight) {
    // 23:50:00 is 85800 seconds into the day.
    t.clock.set(2026, 3, 5, 23 * 3600 + 50 * 60);
    s.door.doorPhase = 2;
    startWith(30 * 60 - 5);
    // 85800 + 1795 places the end 1195 s past midnight.
    EXPECT_EQ(s.time.endTime, 87595);
    // Five minutes past midnight: 895 s left follows when now counts as 86400 + 300 = 86700
    // against the end 87595, which gives 14 whole minutes.
    t.clock.set(2026, 3, 6, 5 * 60);
    UpdateTimeLeft(s, false, false);
    EXPECT_EQ(s.time.secondsLeft, 895);
    EXPECT_EQ(s.time.minutesLeft, 14);
    EXPECT_EQ(minutesShown(), " 14 ");
}

// With several nodes the time is cut at 23:59:55 and never carried past midnight. A session that
// meets no time check between the cut and midnight still has its time used up after midnight: it
// ends at once in play, and at the next change of minute when the cut fell during start-up.
TEST_F(StatusTest, MultiNodeTimeEndsAtTheMidnightCutAlsoWhenFirstCheckedAfterMidnight) {
    // Each case runs in its own session, so a session ended by one case leaves nothing behind for
    // the next.
    struct Case {
        const char* name;
        int16_t phaseAtCut;   // door phase while the clock passes 23:59:55 and midnight
        double checkedAfter;  // seconds after midnight of the first check
        double endsAt;        // seconds after midnight at which the session ends
    };
    const Case cases[] = {
        {"in play", 2, 10, 10},
        {"in play, an hour later", 2, 3600, 3600},
        {"start-up", 1, 10, 56},  // minutes left turn from -1 to -2 at 00:00:56
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSession u;
        u.installGameFile(QUILL_GAME_DIR, "QUILL-DR.SLB");
        u.makeRemote();
        SessionState& n = u.s;
        n.door.multiNode = true;
        n.door.config.keepLog = "LOG";
        n.door.doorPhase = c.phaseAtCut;
        // 23:59:40 is 86380 s; with 15 s left the end falls at 86395, the 23:59:55 cut itself.
        u.clock.set(2026, 3, 5, 23 * 3600 + 59 * 60 + 40);
        n.time.startTime = 86380;
        n.time.secondsLeft = 15;
        n.time.endTime = 86395;
        n.screen.lastActivity = n.time.startTime;
        // A forced check 15 s before the cut must not end anything yet.
        UpdateTimeLeft(n, true, false);
        EXPECT_EQ(n.ending.exitReason, 0);

        // The absolute clock value of midnight, 20 s after the current time.
        const double midnight = u.clock.absolute() + 20;
        u.clock.advance(20 + c.checkedAfter);
        n.screen.lastActivity = NowSeconds(n);
        // In start-up (phase 1) the update only records kExitTimeLimit; the session ends only once
        // phase 2 is set and ReadKey runs.
        if (c.phaseAtCut == 1) {
            UpdateTimeLeft(n, false, false);
            EXPECT_EQ(n.ending.exitReason, kExitTimeLimit);  // start-up only takes note of it
        }
        n.door.doorPhase = 2;
        // No key is queued on the line, so only the time limit can end ReadKey; runToExit returns
        // the exit code 0.
        EXPECT_EQ(u.runToExit([&] { ReadKey(n, kFilterAny); }), 0);
        EXPECT_EQ(n.ending.exitReason, kExitTimeLimit);
        EXPECT_LT(n.time.secondsLeft, 0);
        // The end must come within a second of midnight plus endsAt: 10 s and 3600 s in play, 56 s
        // in start-up.
        EXPECT_NEAR(u.clock.absolute(), midnight + c.endsAt, 1.0);
        EXPECT_NE(u.line.sent.find("Time Limit Exceeded"), std::string::npos);
        EXPECT_NE(u.dir.read("QUILL-DR.LOG").find(" Time Limit Exceeded\r\n"), std::string::npos);
        // Never the day's worth of minutes that the clock past midnight would otherwise give.
        EXPECT_LE(std::stoi(u.row(24).substr(76, 4)), 0);
    }
}

TEST_F(StatusTest, TableClockShowsMinutesUsedAndLeft) {
    t.makeRemote();
    s.door.doorPhase = 2;
    s.table.atTable = true;
    // The cursor sequences checked below place minutes used at row 11, column 15 and minutes left
    // at row 12, column 15.
    s.time.tableClock = {11, 15, 12, 15, 15, 0};
    startWith(20 * 60);
    // 751 s of 1200 are used, which shows as 13; the 449 s left show as 7.
    t.clock.advance(12 * 60 + 31);  // 12.5 minutes used, 7 left
    SetColour(s, 6, 1);
    s.platform.console.gotoRC(20, 5);
    t.line.sent.clear();
    UpdateTimeLeft(s, false, false);
    EXPECT_EQ(t.row(11).substr(14, 3), "13 ");
    EXPECT_EQ(t.row(12).substr(14, 2), "7 ");
    // Each table number also goes to the caller, preceded by a cursor move to its place.
    EXPECT_NE(t.line.sent.find(CursorSequence(11, 15) + "13 "), std::string::npos) << t.line.sent;
    EXPECT_NE(t.line.sent.find(CursorSequence(12, 15) + "7 "), std::string::npos);
    // Cursor and colours as they were, on both sides.
    EXPECT_EQ(s.screen.currentForeground, 6);
    EXPECT_EQ(s.screen.currentBackground, 1);
    EXPECT_EQ(t.console.cursorRow(), 20);
    EXPECT_EQ(t.console.cursorCol(), 5);
    // The update ends by sending the colours from SetColour(s, 6, 1) and the cursor position 20,5
    // again, so the caller's state is as before.
    std::string restore = std::string("\x1b[0;33m\x1b[44m") + CursorSequence(20, 5);
    EXPECT_EQ(t.line.sent.substr(t.line.sent.size() - restore.size()), restore);
    EXPECT_FALSE(s.time.warningPending);  // 7 minutes left
}

TEST_F(StatusTest, AwayFromTheTableNothingReachesTheCallerAndTheCursorShows) {
    t.makeRemote();
    s.door.doorPhase = 2;
    s.time.tableClock = {11, 15, 12, 15, 15, 0};
    startWith(3 * 60);
    // "Your choice: " is 13 characters from column 29, so the cursor waits at column 42.
    PrintAt(s, "Your choice: ", 21, 29, 3, 0, 0);  // a prompt: the cursor is hidden after it
    ASSERT_FALSE(t.console.cursorVisible());
    t.line.sent.clear();
    // Even forced and with only 3 minutes left, nothing reaches the caller and no warning is
    // raised while away from the table.
    UpdateTimeLeft(s, true, false);
    EXPECT_EQ(t.line.sent, "");
    EXPECT_FALSE(s.time.warningPending);
    EXPECT_TRUE(t.console.cursorVisible());
    EXPECT_EQ(t.console.cursorRow(), 21);
    EXPECT_EQ(t.console.cursorCol(), 42);
}

TEST_F(StatusTest, TimeUsedUpEndsTheSession) {
    t.makeRemote();
    s.door.doorPhase = 2;
    startWith(90);
    // The key is due 200 s on, long after the 90 s run out, so the time limit ends ReadKey first.
    t.line.receiveAt(t.clock.absolute() + 200, "x");
    EXPECT_EQ(t.runToExit([&] { ReadKey(s, kFilterAny); }), 0);
    EXPECT_EQ(s.ending.exitReason, kExitTimeLimit);
    // The fake clock stands at 43200 s (noon), so the end falls at 43290 s, which the log records
    // as 12:01.
    EXPECT_NEAR(t.clock.absolute(), 43200 + 90, 1.0);
    const size_t message = t.line.sent.find("Time Limit Exceeded");
    ASSERT_NE(message, std::string::npos);
    // Searching back from the message finds a clear-screen sequence sent before it.
    EXPECT_NE(t.line.sent.rfind("\x1b[2J", message), std::string::npos);  // shown on a cleared screen
    EXPECT_NE(t.dir.read("QUILL-DR.LOG").find("OUT: 12:01 Time Limit Exceeded"), std::string::npos);
}

TEST_F(StatusTest, TimeUsedUpDuringStartUpOnlyRecordsTheReason) {
    s.door.doorPhase = 1;
    // With zero seconds left during start-up, the forced update records the reason and the test
    // returns normally.
    startWith(0);
    UpdateTimeLeft(s, true, false);
    EXPECT_EQ(s.ending.exitReason, kExitTimeLimit);
}

// --- the sysop's time keys ----------------------------------------------------------------------

TEST_F(StatusTest, AddMinuteLimits) {
    struct Case {
        const char* name;
        double timeOfDay;
        bool multiNode;
        int32_t secondsLeft;
        int32_t after;
    };
    // A minute is given only within the limits: 97:50 becomes 98:50 while 98:10 stays. At 23:50
    // (85800 s) a single node's 590 s become 650 but 600 s stay. With several nodes, 535 + 60 =
    // 595 ends at 86395 (23:59:55) and is given, while 536 would end a second later and is
    // refused.
    const std::vector<Case> cases = {
        {"97:50 left gets a minute", 43200, false, 97 * 60 + 50, 98 * 60 + 50},
        {"98:10 left gets none", 43200, false, 98 * 60 + 10, 98 * 60 + 10},
        {"single node, 10 minutes before midnight", 85800, false, 590, 650},
        {"single node, not past midnight", 85800, false, 600, 600},
        {"multi-node, a minute that ends at 23:59:55", 85800, true, 535, 595},
        {"multi-node, no minute that would end after 23:59:55", 85800, true, 536, 536},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        t.clock.set(2026, 3, 5, c.timeOfDay);
        s.door.multiNode = c.multiNode;
        s.door.doorPhase = 2;
        startWith(c.secondsLeft);
        // Zeroed so the check below shows that AddMinute stamps the activity time only when it
        // gives a minute.
        s.screen.lastActivity = 0;
        AddMinute(s);
        EXPECT_EQ(s.time.secondsLeft, c.after);
        EXPECT_EQ(s.time.endTime, s.time.startTime + c.after);
        EXPECT_EQ(s.time.minutesLeft, c.after / 60);
        EXPECT_EQ(s.screen.lastActivity, c.after != c.secondsLeft ? NowSeconds(s) : 0);
        // The minutes are padded with spaces on the right, and substr keeps the four status
        // columns.
        std::string shown = " " + std::to_string(c.after / 60) + "   ";
        EXPECT_EQ(minutesShown(), shown.substr(0, 4));
    }
}

TEST_F(StatusTest, RemoveMinuteKeepsAtLeastASecond) {
    struct Case {
        int32_t secondsLeft;
        int32_t after;
    };
    // Only more than 60 s can lose a minute: 50 and 60 stay as they are, 61 drops to 1 and 300
    // drops to 240.
    for (const Case& c : std::vector<Case>{{50, 50}, {60, 60}, {61, 1}, {300, 240}}) {
        SCOPED_TRACE(c.secondsLeft);
        s.door.doorPhase = 2;
        startWith(c.secondsLeft);
        RemoveMinute(s);
        EXPECT_EQ(s.time.secondsLeft, c.after);
        EXPECT_EQ(s.time.endTime, s.time.startTime + c.after);
    }
}

TEST_F(StatusTest, WarningAfterEveryRemovedMinuteAtTheTable) {
    s.door.doorPhase = 2;
    s.table.atTable = true;
    startWith(5 * 60);
    // The update records 5 minutes, which is not below four, so no warning is pending.
    UpdateTimeLeft(s, false, false);
    EXPECT_FALSE(s.time.warningPending);
    RemoveMinute(s);  // 4 minutes
    EXPECT_FALSE(s.time.warningPending);
    // Now 3 minutes remain, below four, at the table, so the removal leaves a warning pending.
    RemoveMinute(s);  // 3 minutes
    EXPECT_TRUE(s.time.warningPending);
    s.time.warningPending = false;
    AddMinute(s);  // F1 never warns
    EXPECT_FALSE(s.time.warningPending);
}

// --- the warning --------------------------------------------------------------------------------

size_t Count(const std::string& hay, const std::string& needle) {
    // Each search resumes one byte after the last match, so overlapping occurrences count too.
    size_t n = 0;
    for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) ++n;
    return n;
}

TEST_F(StatusTest, WarningOncePerMinuteBelowFourAtTheTable) {
    t.makeRemote();
    s.door.doorPhase = 2;
    s.table.atTable = true;
    // With 250 s, 3 minutes are reached after 11 s (239 s) and 2 minutes after 71 s (179 s), both
    // before the key arrives at 100 s.
    startWith(4 * 60 + 10);
    t.line.receiveAt(t.clock.absolute() + 100, "x");
    ReadKey(s, kFilterAny);
    EXPECT_EQ(s.screen.lastInput, "x");
    // At 3 minutes (after 11 s) and at 2 minutes (after 71 s).
    EXPECT_EQ(Count(t.line.sent, "Warning ! "), 2u);
    // The warning is drawn at row 23, column 43, with the minute count sent in its own colour.
    EXPECT_NE(t.line.sent.find(CursorSequence(23, 43) + "Warning ! \x1b[1;37m3\x1b[0;36m Minutes Remaining"),
              std::string::npos)
        << t.line.sent;
    // After the pause the 29 columns from column 43 are blanked again.
    EXPECT_EQ(t.row(23).substr(42, 29), std::string(29, ' '));
    EXPECT_EQ(t.console.cell(23, 43).attr, 0x60);
}

TEST_F(StatusTest, AKeyCutsTheWarningShort) {
    t.makeRemote();
    s.door.doorPhase = 2;
    s.table.atTable = true;
    // 239 s is 3 whole minutes, below four, so the first check warns.
    startWith(3 * 60 + 59);  // warning at once
    double start = t.clock.absolute();
    t.line.receiveAt(start + 1, "a");  // ends the warning's pause and is used up by it
    t.line.receiveAt(start + 2, "b");
    ReadKey(s, kFilterAny);
    EXPECT_EQ(s.screen.lastInput, "b");
    EXPECT_EQ(Count(t.line.sent, "Warning ! "), 1u);
    // Reading ends when "b" arrives two seconds on, so the warning's pause was cut short by "a".
    EXPECT_DOUBLE_EQ(t.clock.absolute(), start + 2);
}

TEST_F(StatusTest, NoWarningAwayFromTheTable) {
    t.makeRemote();
    s.door.doorPhase = 2;
    startWith(3 * 60 + 59);
    t.line.receiveAt(t.clock.absolute() + 100, "x");
    ReadKey(s, kFilterAny);
    EXPECT_EQ(Count(t.line.sent, "Warning"), 0u);
    // Even with the flag set by hand, ShowTimeWarning away from the table only clears it.
    s.time.warningPending = true;
    ShowTimeWarning(s);
    EXPECT_FALSE(s.time.warningPending);
    EXPECT_EQ(t.line.sent.find("Warning"), std::string::npos);
}

TEST_F(StatusTest, WarningBellsSoundOnlyLocally) {
    s.door.doorPhase = 2;
    s.table.atTable = true;
    // 150 s is 2 whole minutes, below four, so the update leaves a warning for ShowTimeWarning.
    startWith(2 * 60 + 30);
    UpdateTimeLeft(s, false, false);
    ShowTimeWarning(s);
    EXPECT_EQ(t.console.takeBells(), 3);

    TestSession remote;
    remote.makeRemote();
    remote.s.table.atTable = true;
    // A remote session: the warning may be shown there, but no bell rings on the console and no
    // BEL byte is sent to the caller.
    remote.s.time.minutesLeft = 2;
    ShowTimeWarning(remote.s);
    EXPECT_EQ(remote.console.takeBells(), 0);
    EXPECT_EQ(remote.line.sent.find('\a'), std::string::npos);
}

// --- keyboard indicator and F10 -----------------------------------------------------------------

TEST_F(StatusTest, KeyboardIndicatorToggles) {
    t.makeRemote();
    DrawStatusLines(s);
    ToggleKeyboardIndicator(s);
    EXPECT_TRUE(s.time.keyboardIndicator);
    // The indicator occupies columns 64 to 69 of row 24; switching it off writes spaces back in
    // kGrey.
    EXPECT_EQ(t.row(24).substr(63, 6), "KeyBrd");
    ToggleKeyboardIndicator(s);
    EXPECT_FALSE(s.time.keyboardIndicator);
    EXPECT_EQ(t.row(24).substr(63, 6), "      ");
    EXPECT_EQ(t.console.cell(24, 64).attr, kGrey);
    EXPECT_EQ(t.line.sent, "");
}

TEST_F(StatusTest, ForceBackToBBSTellsTheCaller) {
    t.makeRemote();
    s.ending.exitReason = kExitForcedOff;
    // ForceBackToBBS ends through ProgramExit, which runToExit reports as 0; the log gets the
    // reason, and the data file is never created.
    EXPECT_EQ(t.runToExit([&] { ForceBackToBBS(s); }), 0);
    EXPECT_NE(t.dir.read("QUILL-DR.LOG").find("Forced Off By Sysop"), std::string::npos);
    EXPECT_FALSE(t.dir.exists("QUILL-DR.DAT"));  // the record is not written back on this path
    // The 33-character notice stands on row 12 from column 24, yellow on black with its text in
    // white.
    EXPECT_EQ(t.row(12).substr(23, 33), "* Sysop Forcing You Back To BBS *");
    EXPECT_NE(t.line.sent.find("\x1b[1;33m\x1b[40m" + CursorSequence(12, 24) +
                               "* \x1b[1;37mSysop Forcing You Back To BBS\x1b[1;33m *"),
              std::string::npos)
        << t.line.sent;
}

}  // namespace
}  // namespace quill
