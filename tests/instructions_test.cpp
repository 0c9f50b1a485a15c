// The instructions as the sysop sees them page by page.
#include <gtest/gtest.h>

#include <string>

#include "door_flow.h"
#include "harness.h"

namespace quill::e2e {
namespace {

bool HelpFrameShown(const Door& d) { return d.contains("How to Play"); }

// A help file written the DOS way, with Ctrl-Z after its last line, ends there: 17 lines and the
// Ctrl-Z make one page and the end prompt, not a "more" prompt and a page with a blank line.
TEST(ProgramInstructions, CtrlZEndsTheHelpFile) {
    GameDir dir;
    std::string help;
    for (int i = 1; i <= 17; ++i) help += "Help line " + std::to_string(i) + "\r\n";
    dir.write("QUILL-DR.HPS", help + "\x1a");
    Door d(dir);
    ASSERT_TRUE(PassAnyKey(d)) << d.dump();
    ASSERT_TRUE(d.cycleUntil({"S", "3"}, [&] { return HelpFrameShown(d); }, 60)) << d.dump();
    ASSERT_TRUE(d.waitForTextAt(20, 1, "Help line 17", 15)) << d.dump();
    ASSERT_TRUE(d.waitFor([&] { return d.row(23).find_first_not_of(' ') != std::string::npos; }, 15)) << d.dump();
    EXPECT_EQ(d.text(23, 29, 23), "End of the instructions") << d.dump();
    EXPECT_EQ(d.row(23).find("More"), std::string::npos) << d.dump();
    EXPECT_EQ(d.text(4, 1, 11), "Help line 1");
    EXPECT_EQ(d.row(21), std::string(80, ' '));
}

}  // namespace
}  // namespace quill::e2e
