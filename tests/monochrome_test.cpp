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

}  // namespace
}  // namespace quill::e2e
