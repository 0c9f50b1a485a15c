/*
 * Tests day counts, the weekday of each month's first, the calendar's drawing and the end-of-day
 * notice. They read the fake console cell by cell, or the bytes sent to a remote caller. The
 * Calendar fixture draws on a chosen date and reads back characters and colours. The later
 * fixtures install the game file and run code that ends the session through runToExit.
 */
#include "game/calendar.h"

#include <gtest/gtest.h>

#include "common/cp437.h"
#include "platform/console.h"
#include "records/month_maintenance.h"
#include "terminal/output.h"
#include "testing/fakes.h"

namespace quill {
namespace {

using testing::TestSession;

// Covers month lengths and the century leap rules, then shows that daysInMonth follows the clock
// across midnight.
TEST(DaysInMonth, LengthsAndLeapYears) {
    struct Case {
        int year, month, days;
    };
    const Case cases[] = {{2000, 2, 29}, {2024, 2, 29}, {2023, 2, 28}, {2100, 2, 28}, {1900, 2, 28},
                          {2026, 1, 31}, {2026, 3, 31}, {2026, 4, 30}, {2026, 6, 30}, {2026, 7, 31},
                          {2026, 8, 31}, {2026, 9, 30}, {2026, 10, 31}, {2026, 11, 30}, {2026, 12, 31}};
    for (const auto& c : cases) EXPECT_EQ(DaysInMonthOf(c.year, c.month), c.days) << c.year << "-" << c.month;

    TestSession t;
    // The time is in seconds past midnight: 23 * 3600 is 23:00 on 28 February 2024.
    t.clock.set(2024, 2, 28, 23 * 3600.0);
    EXPECT_EQ(daysInMonth(t.s.platform.clock), 29);
    t.clock.advance(2 * 3600.0);  // past midnight into 29 February
    EXPECT_EQ(daysInMonth(t.s.platform.clock), 29);
    t.clock.advance(86400.0);  // 1 March
    EXPECT_EQ(daysInMonth(t.s.platform.clock), 31);
}

// WeekdayOfFirst gives 0 for Sunday up to 6 for Saturday, the index DrawCalendar multiplies by its
// six-column day step. March 2026 gives 0 and August 2026 gives 6.
TEST(WeekdayOfFirst, CountsFromTheFirstSundayOf1899) {
    struct Case {
        int year, month, weekday;
    };
    const Case cases[] = {{1899, 1, 0}, {1898, 12, 4}, {1600, 3, 3}, {2000, 1, 6}, {2026, 3, 0},
                          {2026, 8, 6}, {2024, 2, 4}, {2024, 3, 5}, {2027, 1, 5}};
    for (const auto& c : cases) EXPECT_EQ(WeekdayOfFirst(c.year, c.month), c.weekday) << c.year << "-" << c.month;
}

// The calendar as drawn on the local console.
class Calendar : public ::testing::Test {
protected:
    // Sets 10:00 on the date and runs month maintenance before writing the marks, so the marks
    // drawn are the ones given here. marks must be at most 31 characters for the padding count to
    // hold.
    void draw(int year, int month, int day, const std::string& marks, bool playAhead) {
        t.clock.set(year, month, day, 10 * 3600.0);
        RunMonthMaintenance(t.s);
        t.s.player.record.dayMarks = marks + std::string(31 - marks.size(), 'O');
        DrawCalendar(t.s, playAhead);
    }
    // Reads raw console bytes and converts them from CP437, so box-drawing characters compare with
    // UTF-8 literals.
    std::string text(int row, int col, int len) const {
        std::string out;
        for (int c = col; c < col + len; ++c) out += static_cast<char>(t.console.cell(row, c).ch);
        return Cp437ToUtf8(out);
    }
    // The attribute keeps foreground in its low four bits and background above them.
    int fg(int row, int col) const { return t.console.cell(row, col).attr % 16; }
    int bg(int row, int col) const { return t.console.cell(row, col).attr / 16; }
    // Where day d stands, or {0, 0}.
    std::pair<int, int> find(int d) const {
        char want[3];
        // %2d gives the same right-aligned number DrawCalendar prints, with a blank before single
        // digits.
        std::snprintf(want, sizeof want, "%2d", d);
        // Scans each cell start of the six week rows and seven weekday columns and returns the
        // first match.
        for (int row = 6; row <= 16; row += 2)
            for (int col = 20; col <= 56; col += 6)
                if (text(row, col, 2) == want) return {row, col};
        return {0, 0};
    }
    TestSession t;
};

TEST_F(Calendar, FrameAndLegend) {
    // Three allowed days must appear as "03" over the legend's placeholder.
    t.s.door.extraDaysPerDay = 3;
    draw(2026, 3, 10, "", true);
    EXPECT_EQ(text(4, 21, 39), "Sun   Mon   Tue   Wed   Thu   Fri   Sat");
    EXPECT_EQ(fg(4, 21), 15);
    EXPECT_EQ(text(5, 19, 43), "╔═════╤═════╤═════╤═════╤═════╤═════╤═════╗");
    EXPECT_EQ(fg(5, 19), 2);
    EXPECT_EQ(text(7, 15, 51), "║   ╟─────┼─────┼─────┼─────┼─────┼─────┼─────╢   ║");
    EXPECT_EQ(text(15, 15, 51), "║   ╟─────┼─────┴─────┴─────┴─────┴─────┴─────╢   ║");
    EXPECT_EQ(text(16, 15, 51), "║   ║     │ O=Playable X=Played U=Unplayable  ║   ║");
    EXPECT_EQ(text(17, 15, 51), "║   ╟─────┘  03 Make-Up Days Allowed Per Day  ║   ║");
    EXPECT_EQ(text(18, 15, 51), "║   ║                                         ║   ║");
    EXPECT_EQ(text(19, 15, 51), "╚═══╩═════════════════════════════════════════╩═══╝");
    const char* status = "STATUS";
    for (int row = 9; row <= 14; ++row) {
        // Rows 9 to 14 spell STATUS down the right margin, with the green border two columns
        // further right.
        EXPECT_EQ(text(row, 63, 3), std::string(1, status[row - 9]) + " ║");
        EXPECT_EQ(fg(row, 63), 15);
        EXPECT_EQ(fg(row, 65), 2);
        EXPECT_EQ(fg(row, 15), 2);
    }
    // legend colours: marks red, "=" white, words cyan, border green; the allowance white
    const std::pair<int, int> legend[] = {{27, 12}, {28, 15}, {29, 3}, {38, 12}, {39, 15}, {40, 3},
                                          {47, 12}, {48, 15}, {49, 3}, {61, 2}};
    // Each legend mark starts one column after its leading blank, so the first O is at column 27.
    for (auto [col, colour] : legend) EXPECT_EQ(fg(16, col), colour) << "column " << col;
    EXPECT_EQ(fg(17, 28), 15);
    EXPECT_EQ(fg(17, 31), 3);
    EXPECT_EQ(fg(17, 61), 2);
    EXPECT_EQ(fg(17, 15), 2);
}

TEST_F(Calendar, MonthNameDownTheLeftMargin) {
    struct Case {
        int month;
        const char* name;
        int firstRow;
    };
    // The first letter's row follows the name's length: three letters start at row 11, four or
    // five at 10, six to eight at 9, and nine at 8.
    const Case cases[] = {{5, "MAY", 11}, {7, "JULY", 10}, {3, "MARCH", 10}, {8, "AUGUST", 9},
                          {12, "DECEMBER", 9}, {9, "SEPTEMBER", 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing between months keeps letters of a longer earlier name from showing under a
        // shorter one.
        t.console.clearScreen();
        draw(2026, c.month, 1, "X", true);
        std::string down;
        for (int row = 7; row <= 18; ++row) down += text(row, 17, 1);
        // The expected column is blanks down to the first row, then the name, then blanks to row
        // 18: twelve cells in all.
        std::string expected = std::string(static_cast<size_t>(c.firstRow - 7), ' ') + c.name;
        expected.resize(12, ' ');
        EXPECT_EQ(down, expected);
        EXPECT_EQ(fg(c.firstRow, 17), 15);
    }
}

TEST_F(Calendar, DaysStartUnderTheFirstsWeekday) {
    // March 2026 starts on a Sunday, August 2026 on a Saturday.
    draw(2026, 3, 10, "XXOXOOOOOX", true);
    // Day d lands at column 20 + 6 × weekday, two rows lower each week. The 31st of March 2026 is
    // a Tuesday in the fifth week, so it sits at row 14, column 32.
    EXPECT_EQ(find(1), std::make_pair(6, 20));
    EXPECT_EQ(find(7), std::make_pair(6, 56));
    EXPECT_EQ(find(8), std::make_pair(8, 20));
    EXPECT_EQ(find(31), std::make_pair(14, 32));
    EXPECT_EQ(text(6, 20, 4), " 1 X");
    EXPECT_EQ(text(6, 32, 4), " 3 O");

    t.console.clearScreen();
    draw(2026, 8, 2, "XX", true);
    EXPECT_EQ(find(1), std::make_pair(6, 56));
    EXPECT_EQ(find(2), std::make_pair(8, 20));
    // August 2026's 30th is a Sunday in the sixth week row, the only cell that row has.
    EXPECT_EQ(find(30), std::make_pair(16, 20));
    // The 31st, which would run into the legend, takes its weekday's cell (Monday) in the first
    // week row; the legend stays whole.
    EXPECT_EQ(text(6, 26, 4), "31 O");
    EXPECT_EQ(text(16, 26, 40), " O=Playable X=Played U=Unplayable  ║   ║");
    // Every other first-row cell from Sunday to Friday stays blank; Saturday's cell holds the 1st.
    for (int col = 20; col <= 50; col += 6) {
        if (col == 26) continue;
        EXPECT_EQ(text(6, col, 5), "     ") << col;
    }
}

TEST_F(Calendar, SixthRowForA31DayMonthStartingOnFriday) {
    // January 2027's 31st falls on a Sunday, so the sixth row's single cell holds it and the first
    // row's Sunday stays empty.
    draw(2027, 1, 15, "", true);  // January 2027 starts on a Friday
    EXPECT_EQ(find(1), std::make_pair(6, 50));
    EXPECT_EQ(find(31), std::make_pair(16, 20));
    EXPECT_EQ(text(6, 20, 5), "     ");
}

TEST_F(Calendar, MarksAndColours) {
    // On the 10th: days 1-9 mixed, 10 today, 11 onwards mixed as stored.
    const std::string marks = "XOXOXOXOOXXOXOXO";
    for (bool playAhead : {false, true}) {
        SCOPED_TRACE(playAhead ? "play ahead" : "make up");
        t.console.clearScreen();
        draw(2026, 3, 10, marks, playAhead);
        std::string stored = marks + std::string(31 - marks.size(), 'O');
        for (int d = 1; d <= 31; ++d) {
            auto [row, col] = find(d);
            ASSERT_NE(row, 0) << d;
            // Without play ahead, every day after today shows U whatever is stored; with play
            // ahead, the stored mark shows.
            char shown = !playAhead && d > 10 ? 'U' : stored[static_cast<size_t>(d - 1)];
            EXPECT_EQ(text(row, col + 2, 2), std::string(" ") + shown) << d;
            // Mark colours are 12 for X, 3 for U and 14 for anything else. Today's number is 7 and
            // every other number is 15.
            EXPECT_EQ(fg(row, col + 3), shown == 'X' ? 12 : shown == 'U' ? 3 : 14) << d;
            EXPECT_EQ(fg(row, col), d == 10 ? 7 : 15) << d;
            // The mark keeps the black background its day number set.
            EXPECT_EQ(bg(row, col + 3), 0) << d;
        }
    }
}

TEST_F(Calendar, OddStoredMarksAreShownSafely) {
    // Stored marks are shown as they are, even U when playing ahead or an unknown character such
    // as #; the ESC byte becomes ?.
    draw(2026, 4, 20, std::string("U#\x1b") + "X", true);
    // April 2026 starts on a Wednesday.
    EXPECT_EQ(text(6, 38, 4), " 1 U");
    EXPECT_EQ(fg(6, 41), 3);
    EXPECT_EQ(text(6, 44, 4), " 2 #");
    EXPECT_EQ(fg(6, 47), 14);
    EXPECT_EQ(text(6, 50, 4), " 3 ?");  // a control byte never reaches the caller's terminal
    EXPECT_EQ(find(31), std::make_pair(0, 0));  // April has 30 days
}

TEST_F(Calendar, AllowanceIsTwoCharacters) {
    struct Case {
        int16_t allowed;
        const char* shown;
    };
    // Values 0 to 9 get a leading zero, values above 99 show as 99, and -1 to -9 show as they are.
    const Case cases[] = {{0, "00"}, {7, "07"}, {12, "12"}, {99, "99"}, {150, "99"}, {-1, "-1"}};
    for (const auto& c : cases) {
        t.s.door.extraDaysPerDay = c.allowed;
        draw(2026, 3, 1, "", true);
        EXPECT_EQ(text(17, 26, 10), std::string("  ") + c.shown + " Make-");
    }
}

}  // namespace
}  // namespace quill

namespace quill {
namespace {

class EndOfDayNotice : public ::testing::Test {
protected:
    // Each test starts at 15:00 on 10 March 2026, with the game file installed and month
    // maintenance run.
    EndOfDayNotice() {
        t.installGameFile(QUILL_GAME_DIR, "QUILL-DR.SLB");
        t.clock.set(2026, 3, 10, 15 * 3600.0);
        RunMonthMaintenance(t.s);
        t.s.player.recordNumber = 1;  // the caller's record is known, but this ending never saves it
    }
    testing::TestSession t;
};

TEST_F(EndOfDayNotice, SaysWhyAndEndsWithoutSaving) {
    // The session end clears the screen: read what the caller was sent.
    t.makeRemote();
    struct Case {
        int16_t allowed, taken;
        const char* line;
    };
    // extraDaysToday at or above extraDaysPerDay picks the all-used line at row 10, column 30;
    // fewer picks the other line at column 23.
    const Case cases[] = {{0, 0, "\x1b[10;30HAnd Used All Extra Days"},
                          {2, 2, "\x1b[10;30HAnd Used All Extra Days"},
                          {2, 1, "\x1b[10;23HAnd Have No Extra Days To Play"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        t.line.sent.clear();
        t.s.door.extraDaysPerDay = c.allowed;
        t.s.player.record.extraDaysToday = c.taken;
        // Measures only this case's wait, since the fake clock's waited total carries over between
        // cases.
        double before = t.clock.waited;
        // The call ends the session, and runToExit is expected to report 0 for it.
        EXPECT_EQ(t.runToExit([&] { ShowEndOfDayNotice(t.s); }), 0);
        EXPECT_EQ(t.s.ending.exitReason, 2);
        const std::string& sent = t.line.sent;
        size_t notice = sent.find("You Have Played All Of Today's Hands");
        size_t reason = sent.find(std::string("\x1b[0;36m\x1b[40m") + c.line);  // cyan on black
        size_t closing = sent.find("Closing the");
        // The clear-screen sequence must come before the notice.
        EXPECT_LT(sent.find("\x1b[2J"), notice);  // on a cleared screen
        ASSERT_NE(notice, std::string::npos);
        ASSERT_NE(reason, std::string::npos);
        EXPECT_LT(notice, reason);
        EXPECT_LT(reason, closing);
        // With no key pressed, the notice holds for about five seconds.
        EXPECT_NEAR(t.clock.waited - before, 5.0, 0.5);
        EXPECT_FALSE(t.dir.exists("QUILL-DR.DAT"));
    }
}

TEST_F(EndOfDayNotice, AKeyCutsTheWaitShort) {
    // A key at 1.5 seconds ends the five-second pause early, and the session still ends with
    // reason 2.
    t.keyboard.pressAt(t.clock.absolute() + 1.5, "x");
    EXPECT_EQ(t.runToExit([&] { ShowEndOfDayNotice(t.s); }), 0);
    EXPECT_NEAR(t.clock.waited, 1.5, 0.3);
    EXPECT_EQ(t.s.ending.exitReason, 2);
}

// ShowCalendar must clear what the table left on row 21, reset atTable, print its heading on row 1
// and draw the frame and day 1 below it.
TEST(CalendarScreen, HeadingOnAClearedScreen) {
    testing::TestSession t;
    t.installGameFile(QUILL_GAME_DIR, "QUILL-DR.SLB");
    t.clock.set(2026, 3, 10, 15 * 3600.0);
    RunMonthMaintenance(t.s);
    t.s.table.atTable = true;
    t.s.player.record.dayMarks[0] = 'X';
    PrintAt(t.s, "left over from the table", 21, 1, 7, 0, 0);
    ShowCalendar(t.s, false);
    EXPECT_FALSE(t.s.table.atTable);
    EXPECT_NE(t.row(1).find("Quillon Draw Play Calendar"), std::string::npos);
    EXPECT_EQ(t.row(21), std::string(80, ' '));
    EXPECT_EQ(Cp437ToUtf8(t.row(19).substr(14, 1)), "╚");
    // Column 20 is index 19 in the row string. Day 1 on 10 March is before today, so it shows its
    // stored X even without play ahead.
    EXPECT_EQ(t.row(6).substr(19, 4), " 1 X");
}

}  // namespace
}  // namespace quill
