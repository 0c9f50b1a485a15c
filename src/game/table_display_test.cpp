/*
 * Tests for the table's field painters: each test fills the fake console with dots, calls the
 * display functions, then reads rows and cell attributes back to check text, position and colour,
 * and some also search the escape sequences sent on the caller's line. Cases are tables traced
 * through the centring and padding arithmetic, with an earlier longer value drawn first so that
 * any leftover from it would show.
 */
#include "game/table_display.h"

#include <gtest/gtest.h>

#include <string>

#include "terminal/output.h"
#include "testing/fakes.h"

namespace quill {
namespace {

using testing::TestSession;

struct Table : ::testing::Test {
    TestSession t;
    void SetUp() override {
        t.makeRemote();
        // Start from a screen of dots so that every blank written is visible.
        for (int r = 1; r <= 23; ++r)
            for (int c = 1; c <= 80; ++c) t.console.setCell(r, c, Console::Cell{'.', 0x17});
    }
    // Columns here are 1-based like the screen, so text(21, 50, 9) reads string indices 49 to 57.
    std::string text(int row, int col, int length) const {
        return t.row(row).substr(static_cast<size_t>(col - 1), static_cast<size_t>(length));
    }
    int attr(int row, int col) const { return t.console.cell(row, col).attr; }
};

// Foreground in the low four bits, background in the high ones: Attr(0, 7) is 0x70, the reverse
// video cell.
int Attr(int fg, int bg) { return fg + 16 * bg; }

// Columns follow 60 - (length + 10) / 2 with halves to even: "Three Of A Kind" (15) gives 47.5,
// hence 48; the 25-letter pair gives 42.5, hence 42; "BANKRUPT!" (9) gives 50.5, hence 50.
TEST_F(Table, HandNameIsCentredWithHalvesToEven) {
    struct Case {
        std::string name;
        int column;
    };
    const Case cases[] = {
        {"Full House", 50}, {"Three Of A Kind", 48}, {"A Pair Of Eights & Sevens", 42}, {"BANKRUPT!", 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A longer name first, so the check below proves the 30-column field is blanked before the
        // new name is drawn.
        ShowHandName(t.s, "Ace High Straight Flush");
        ShowHandName(t.s, c.name);
        const std::string row = t.row(1);
        // Columns 1 to 39 and column 70 keep their dots: only the field from column 40 to 69 is
        // written.
        EXPECT_EQ(row.substr(0, 39), std::string(39, '.'));
        EXPECT_EQ(row.substr(39, 30),
                  std::string(static_cast<size_t>(c.column - 40), ' ') + c.name +
                      std::string(static_cast<size_t>(70 - c.column - static_cast<int>(c.name.size())), ' '));
        EXPECT_EQ(row[69], '.');
        EXPECT_EQ(attr(1, c.column), Attr(14, 0));
        // The blanking writes black on black, so the field's cells left of the name stay attribute
        // 0.
        EXPECT_EQ(attr(1, 40), Attr(0, 0));
    }
    // The caller's terminal is told the same position.
    EXPECT_NE(t.line.sent.find("\x1b[1;42HA Pair Of Eights & Sevens"), std::string::npos);
}

// The shown text carries a leading space, so width bias 12 gives: " 1000" (5) to 60 - 8.5 = 51.5,
// hence 52; " 100000" (7) to 50.5, hence 50; " 0" to 53.
TEST_F(Table, WinIsCentredAndZeroIsShown) {
    struct Case {
        int64_t amount;
        int column;
    };
    const Case cases[] = {{0, 53}, {1000, 52}, {100000, 50}, {2, 53}, {80, 52}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        ShowWin(t.s, Currency::fromWhole(123456));
        ShowWin(t.s, Currency::fromWhole(c.amount));
        const std::string shown = " " + std::to_string(c.amount);
        std::string want(9, ' ');
        // The expected field is nine blanks with the text placed at its offset from column 50.
        want.replace(static_cast<size_t>(c.column - 50), shown.size(), shown);
        EXPECT_EQ(text(21, 50, 9), want);
        EXPECT_EQ(text(21, 49, 1), ".");
        EXPECT_EQ(text(21, 59, 1), ".");
        // The column after the leading space holds the first digit.
        EXPECT_EQ(attr(21, c.column + 1), Attr(14, 0));
    }
}

// Values below 10 get a leading zero; the per-day part of the want string starts at index 6.
TEST_F(Table, HandCounterShowsTwoDigitsEach) {
    struct Case {
        int16_t played, perDay;
        const char* want;
    };
    const Case cases[] = {{7, 10, "07 OF 10"}, {12, 99, "12 OF 99"}, {1, 5, "01 OF 05"}};
    for (const Case& c : cases) {
        t.s.player.record.handsPlayed = c.played;
        t.s.door.handsPerDay = c.perDay;
        ShowHandCounter(t.s);
        const std::string want = c.want;
        EXPECT_EQ(text(6, 17, 2), want.substr(0, 2));
        EXPECT_EQ(text(6, 20, 2), "OF");
        EXPECT_EQ(text(6, 23, 2), want.substr(6, 2));
    }
    EXPECT_EQ(attr(6, 17), Attr(15, 0));
    EXPECT_EQ(attr(6, 20), Attr(14, 0));
    EXPECT_EQ(attr(6, 23), Attr(15, 0));
    // Column 19 lies between "07" and "OF", which are printed separately.
    EXPECT_EQ(text(6, 19, 1), ".");  // the template's cells between the pieces are left alone
}

// Grouped text is left-padded to 15 characters so it always ends at column 25; "1,234,567" takes
// six spaces, 500 takes twelve.
TEST_F(Table, BankrollIsRightAlignedToColumn25WithCommas) {
    t.s.player.record.monthlyScore = Currency::fromWhole(1234567);
    ShowBankroll(t.s);
    EXPECT_EQ(text(8, 11, 15), "      1,234,567");
    t.s.player.record.monthlyScore = Currency::fromWhole(500);
    ShowBankroll(t.s);
    EXPECT_EQ(text(8, 10, 17), ".            500.");
    for (int c = 11; c <= 25; ++c) EXPECT_EQ(attr(8, c), Attr(0, 7)) << c;
}

TEST_F(Table, DateLineAndDaysPlayed) {
    // A play day of 0 is replaced from the clock, as the check on playDay shows; the text ends in
    // one space, so column 25 keeps its dot for "March 5th ".
    t.clock.set(2026, 3, 5, 12 * 3600.0);
    t.s.player.playDay = 0;
    ShowDateLine(t.s);
    EXPECT_EQ(text(4, 15, 11), "March 5th .");
    EXPECT_EQ(t.s.player.playDay, 5);
    EXPECT_EQ(attr(4, 15) % 16, 15);
    t.s.player.playDay = 22;
    ShowDateLine(t.s);
    EXPECT_EQ(text(4, 15, 11), "March 22nd ");

    // ShowDaysPlayed keeps both colours, so it draws in whatever SetColour left in force.
    SetColour(t.s, 11, 1);
    t.s.player.record.daysPlayed = 17;
    ShowDaysPlayed(t.s);
    EXPECT_EQ(text(5, 17, 3), "17.");
    EXPECT_EQ(attr(5, 17), Attr(11, 1));  // drawn in the colours in force
}

// betColumn is the first digit's column and the space goes one to its left, so 100 at column 25 is
// sent to row 9, column 24.
TEST_F(Table, BetAmountsSitAtTheirColumns) {
    struct Level {
        int16_t size, column;
    };
    for (Level l : {Level{1, 11}, Level{5, 14}, Level{10, 17}, Level{50, 21}, Level{100, 25}}) {
        t.s.table.betSize = l.size;
        t.s.table.betColumn = l.column;
        ShowBet(t.s, true);
        const std::string shown = std::to_string(l.size);
        EXPECT_EQ(text(9, l.column - 1, static_cast<int>(shown.size()) + 1), " " + shown);
        EXPECT_EQ(attr(9, l.column), Attr(12, 0));
        ShowBet(t.s, false);
        EXPECT_EQ(attr(9, l.column), Attr(10, 0));
    }
    EXPECT_NE(t.line.sent.find("\x1b[9;24H 100"), std::string::npos);
}

// Monochrome makes bright red and bright green one white: the selected bet is shown in reverse
// video instead, to a monochrome caller and on a sysop's console without colour.
TEST_F(Table, SelectedBetInMonochromeIsReversed) {
    // displayMode 2 is a monochrome caller; a localMonitor other than 1 makes the console reverse
    // the selected amount itself; the unselected amount comes out bright white whenever either
    // side is monochrome.
    struct Case {
        const char* name;
        int16_t displayMode, localMonitor;
        int selectedAttr, otherAttr;  // on the local console
        const char* selectedSent;     // what the caller receives for the selected bet 5
    };
    const Case cases[] = {
        {"colour", 1, 1, Attr(12, 0), Attr(10, 0), "\x1b[1;31m\x1b[40m\x1b[9;13H 5"},
        {"monochrome caller", 2, 1, Attr(0, 7), Attr(15, 0), "\x1b[1;37m\x1b[40m\x1b[9;13H \x1b[0;30m\x1b[47m5"},
        {"monochrome caller and console", 2, 2, Attr(0, 7), Attr(15, 0),
         "\x1b[1;37m\x1b[40m\x1b[9;13H \x1b[0;30m\x1b[47m5"},
        {"colour caller, monochrome console", 1, 2, Attr(0, 7), Attr(15, 0), "\x1b[1;31m\x1b[40m\x1b[9;13H 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        t.s.screen.displayMode = c.displayMode;
        t.s.screen.localMonitor = c.localMonitor;
        t.line.sent.clear();
        t.s.table.betSize = 5;
        t.s.table.betColumn = 14;
        ShowBet(t.s, true);
        EXPECT_EQ(t.line.sent, c.selectedSent);
        EXPECT_EQ(text(9, 13, 2), " 5");
        EXPECT_EQ(attr(9, 14), c.selectedAttr);
        // Only the background bits are tested: a zero there means the leading space was not
        // reversed.
        EXPECT_EQ(attr(9, 13) & 0x70, 0);  // the space before the amount is not reversed
        ShowBet(t.s, false);
        EXPECT_EQ(attr(9, 14), c.otherAttr);

        // The first bet of a new table, written over the template's amounts.
        ShowFirstBet(t.s);
        EXPECT_EQ(text(9, 11, 1), "1");
        EXPECT_EQ(attr(9, 11), c.selectedAttr);
    }
}

// Card fields read here as suit character, rank, colour: rank 14 is drawn as A, 10 as T, 0 as the
// joker.
TEST_F(Table, CardFacesAndJokers) {
    t.s.table.deck[1] = Card{3, 14, 4};   // ace of hearts
    t.s.table.deck[2] = Card{6, 10, 0};   // ten of spades
    t.s.table.deck[3] = Card{0, 0, 4};    // joker
    t.s.table.deck[4] = Card{4, 7, 0};    // seven of diamonds drawn in monochrome
    // Cards sit at columns 41, 47, 53 and 59: five wide with one untouched column between, checked
    // at column 46.
    for (int p = 1; p <= 4; ++p) DrawCard(t.s, p, 4, 35 + 6 * p);

    EXPECT_EQ(text(4, 41, 5), "A\x03   ");
    EXPECT_EQ(text(5, 41, 5), "  \x03  ");
    // The literal is split because a hex escape would otherwise swallow the following 'A'.
    EXPECT_EQ(text(6, 41, 5), "   \x03" "A");
    EXPECT_EQ(text(4, 47, 5), "T\x06   ");
    EXPECT_EQ(text(6, 47, 5), "   \x06T");
    EXPECT_EQ(text(4, 53, 5), "=====");
    EXPECT_EQ(text(5, 53, 5), "JOKER");
    EXPECT_EQ(text(6, 53, 5), "=====");
    EXPECT_EQ(text(5, 59, 5), "  \x04  ");
    EXPECT_EQ(text(4, 46, 1), ".");

    EXPECT_EQ(attr(4, 41), Attr(4, 7));
    EXPECT_EQ(attr(6, 45), Attr(4, 7));
    EXPECT_EQ(attr(5, 47), Attr(0, 7));
    EXPECT_EQ(attr(4, 53), Attr(4, 7));
    EXPECT_EQ(attr(5, 53), Attr(0, 7));
    EXPECT_EQ(attr(6, 57), Attr(4, 7));
    EXPECT_EQ(attr(5, 61), Attr(0, 7));
}

// A card coloured 0 and a joker's red bars both come out black on grey for a monochrome caller.
TEST_F(Table, MonochromeCallerSeesRedSuitsInBlack) {
    t.s.screen.displayMode = 2;
    t.s.table.deck[1] = Card{3, 12, 0};  // queen of hearts, coloured 0 when the deck was built
    t.s.table.deck[2] = Card{0, 0, 4};
    t.line.sent.clear();
    DrawCard(t.s, 1, 4, 41);
    EXPECT_EQ(attr(4, 41), Attr(0, 7));
    EXPECT_EQ(attr(6, 45), Attr(0, 7));
    DrawCard(t.s, 2, 4, 47);
    EXPECT_EQ(text(5, 47, 5), "JOKER");
    EXPECT_EQ(attr(5, 47), Attr(0, 7));
    EXPECT_EQ(attr(4, 47), Attr(0, 7));  // the bars in black: grey on grey would not be seen
    // No red reaches a monochrome caller.
    EXPECT_EQ(t.line.sent.find("\x1b[0;31m"), std::string::npos);
    EXPECT_NE(t.line.sent.find("\x1b[0;30m\x1b[47m\x1b[4;41HQ\x03"), std::string::npos);
}

// ClearMessageArea keeps the foreground in force but sets a black background; ClearRightEdge
// blanks columns 77 to 79 only on the rows asked, leaving columns 76 and 80 and other rows alone.
TEST_F(Table, ClearingLeavesEverythingElseAlone) {
    SetColour(t.s, 14, 3);
    ClearMessageArea(t.s);
    for (int r = 18; r <= 23; ++r) {
        EXPECT_EQ(text(r, 1, 33), std::string(32, ' ') + ".") << r;
        EXPECT_EQ(attr(r, 1), Attr(14, 0)) << r;
    }
    EXPECT_EQ(text(17, 1, 1), ".");
    ClearRightEdge(t.s, 5, 14);
    for (int r = 1; r <= 23; ++r) {
        const bool cleared = r >= 5 && r <= 14;
        EXPECT_EQ(text(r, 76, 5), cleared ? ".   ." : ".....") << r;
        if (cleared) {
            EXPECT_EQ(attr(r, 77), Attr(0, 0));
        }
    }
}

}  // namespace
}  // namespace quill
