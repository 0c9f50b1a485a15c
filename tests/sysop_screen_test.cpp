// The sysop's terminal itself: its cursor, its size, and what it is left as when the door ends.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "door_flow.h"
#include "harness.h"

namespace quill::e2e {
namespace {

DoorOptions AtNoon() {
    DoorOptions o;
    o.startTime = "2026-03-05 12:00:00";
    return o;
}

bool MenuShown(const Door& d) { return d.contains("Your choice [1 2 3 4 A]:"); }

// Away from the table the minute's update of the status line puts the sysop's cursor back, visible,
// where it was: at the menu's prompt.
TEST(ProgramSysopScreen, CursorIsVisibleAtThePromptAfterAMinuteUpdate) {
    GameDir dir;
    Door d(dir, AtNoon());
    ASSERT_TRUE(PassAnyKey(d)) << d.dump();
    ASSERT_TRUE(d.cycleUntil({"S"}, [&] { return MenuShown(d); }, 60)) << d.dump();
    const auto prompt = d.cursor();
    d.SetClock("2026-03-05 12:01:30");
    ASSERT_TRUE(d.waitForTextAt(24, 77, " 97", 20)) << d.dump();
    EXPECT_TRUE(d.cursorVisible());
    EXPECT_EQ(d.cursor(), prompt);
    EXPECT_EQ(prompt.first, 21) << d.dump();
}

}  // namespace
}  // namespace quill::e2e
