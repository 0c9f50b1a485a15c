// Monochrome as the sysop sees it: a terminal without colour (NO_COLOR), or a colour terminal
// showing a caller who picked monochrome.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door_flow.h"
#include "harness.h"

namespace quill::e2e {
namespace {

// The columns of the bet amounts 1, 5, 10, 50 and 100 on row 9.
constexpr int kBetColumns[5] = {11, 14, 17, 21, 25};

bool SameLook(const Cell& a, const Cell& b) { return a.fg == b.fg && a.bg == b.bg; }

// The bet at `selected` (0 to 4) looks unlike the other four, which all look alike.
::testing::AssertionResult OnlyBetStandsOut(const Door& d, int selected) {
    const Cell chosen = d.cell(9, kBetColumns[selected]);
    const Cell other = d.cell(9, kBetColumns[selected == 0 ? 1 : 0]);
    for (int i = 0; i < 5; ++i) {
        if (i == selected) continue;
        const Cell c = d.cell(9, kBetColumns[i]);
        if (SameLook(c, chosen))
            return ::testing::AssertionFailure() << "bet " << i << " looks like the selected bet " << selected;
        if (!SameLook(c, other)) return ::testing::AssertionFailure() << "the unselected bets differ at " << i;
    }
    return ::testing::AssertionSuccess();
}

constexpr const char* kDisplayQuestion = "[C]olour, [M]onochrome or [A]bort:";

// Through the start-up to the table. A terminal without colour is asked how the game should look:
// `answer` ("C" or "M") replies; a colour terminal passes the any-key line.
bool StartAndEnterTable(Door& d, bool noColor, const std::string& answer) {
    if (!noColor) return PassAnyKey(d) && EnterTable(d);
    if (!d.waitForText(kDisplayQuestion, 30)) return false;
    if (!d.pressUntil(answer, [&] { return !d.contains(kDisplayQuestion); }, 30, 3)) return false;
    return EnterTable(d);
}

TEST(ProgramMonochrome, TheSelectedBetStandsOut) {
    struct Case {
        const char* name;
        bool noColor;        // the sysop's terminal has no colour
        const char* answer;  // its answer to the display question
        bool pickMono;       // the caller turns to monochrome with "A" at the table
    };
    const Case cases[] = {
        {"terminal without colour, monochrome game", true, "M", false},
        {"terminal without colour, colour game", true, "C", false},
        {"colour terminal, caller picked monochrome", false, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameDir dir;
        DoorOptions o;
        o.noColor = c.noColor;
        Door d(dir, o);
        ASSERT_TRUE(StartAndEnterTable(d, c.noColor, c.answer)) << d.dump();
        if (c.pickMono) {
            ASSERT_TRUE(d.pressUntil("A", [&] { return d.cell(9, 14).fg == 15; }, 20, 3)) << d.dump();
        }
        EXPECT_TRUE(OnlyBetStandsOut(d, 0)) << d.dump();
        d.send("8");
        ASSERT_TRUE(d.waitFor([&] { return OnlyBetStandsOut(d, 1); }, 15)) << d.dump();
        d.send("8");
        ASSERT_TRUE(d.waitFor([&] { return OnlyBetStandsOut(d, 2); }, 15)) << d.dump();
        d.send("2");
        ASSERT_TRUE(d.waitFor([&] { return OnlyBetStandsOut(d, 1); }, 15)) << d.dump();
        // A redraw shows the bet still selected.
        d.send("R");
        ASSERT_TRUE(d.waitFor([&] { return OnlyBetStandsOut(d, 1) && TableShown(d); }, 15)) << d.dump();
    }
}

// Waits through the start-up until the title picture is whole on the screen (its frame's corners).
bool TitlePictureShown(Door& d, bool noColor, const std::string& answer) {
    if (noColor) {
        if (!d.waitForText(kDisplayQuestion, 30)) return false;
        d.send(answer);
    } else if (!d.waitForTextAt(23, 26, kAnyKeyLine, 30)) {
        return false;
    } else {
        d.send(" ");
    }
    return d.waitFor([&] { return d.cell(1, 1).ch == 0xC9 && d.cell(23, 80).ch == 0xBC; }, 30);
}

bool IsBlock(uint8_t ch) { return ch == 0xDB || ch == 0xDC || ch == 0xDD || ch == 0xDE || ch == 0xDF; }

// The monochrome picture needs no background colour, which a terminal without colour could only
// show in reverse video: every cell stands on black, and the cards are there.
TEST(ProgramMonochrome, TitlePictureOnATerminalWithoutColour) {
    GameDir dir;
    DoorOptions o;
    o.noColor = true;
    Door d(dir, o);
    ASSERT_TRUE(TitlePictureShown(d, true, "M")) << d.dump();
    for (int r = 1; r <= 23; ++r)
        for (int c = 1; c <= 80; ++c) ASSERT_EQ(d.cell(r, c).bg, 0) << "row " << r << " col " << c << d.dump();
    EXPECT_TRUE(d.contains("\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF")) << d.dump();  // a card's top edge
    EXPECT_TRUE(d.contains("PAYS  x BET"));
}

// The colour picture on a terminal without colour: no half block is shown inside out.
TEST(ProgramMonochrome, ColourPictureOnATerminalWithoutColourHasNoHoles) {
    GameDir dir;
    DoorOptions o;
    o.noColor = true;
    Door d(dir, o);
    ASSERT_TRUE(TitlePictureShown(d, true, "C")) << d.dump();
    int blocks = 0;
    for (int r = 1; r <= 23; ++r) {
        for (int c = 1; c <= 80; ++c) {
            const Cell cell = d.cell(r, c);
            if (!IsBlock(cell.ch)) continue;
            ++blocks;
            ASSERT_EQ(cell.bg, 0) << "a block in reverse video at row " << r << " col " << c << d.dump();
        }
    }
    EXPECT_GT(blocks, 100);  // the lettering and the quill
}

// Before the first deal the table shows the backs of five cards; a monochrome game shows them too.
TEST(ProgramMonochrome, CardBacksAreSeen) {
    struct Case {
        const char* name;
        bool noColor;
        const char* answer;
        bool pickMono;
    };
    const Case cases[] = {
        {"terminal without colour, monochrome game", true, "M", false},
        {"colour terminal, caller picked monochrome", false, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameDir dir;
        DoorOptions o;
        o.noColor = c.noColor;
        Door d(dir, o);
        ASSERT_TRUE(StartAndEnterTable(d, c.noColor, c.answer)) << d.dump();
        if (c.pickMono) {
            ASSERT_TRUE(d.pressUntil("A", [&] { return d.cell(9, 14).fg == 15; }, 20, 3)) << d.dump();
        }
        for (int r = 4; r <= 6; ++r) {
            for (int col : {41, 45, 47, 65, 69}) {
                const Cell back = d.cell(r, col);
                EXPECT_EQ(back.ch, 0xB1) << r << "," << col << d.dump();
                EXPECT_NE(back.fg, back.bg) << r << "," << col << d.dump();
            }
        }
    }
}

}  // namespace
}  // namespace quill::e2e
