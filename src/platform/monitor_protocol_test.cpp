/*
 * Checks the monitor message codecs against each other. Status messages round-trip with tabs and
 * control bytes blanked, and any other shape decodes to nothing. Key lists keep their order and
 * keep two-byte keys whole. A screen message rebuilds cells, cursor and bell count on a second
 * Console, and a malformed one is refused before any cell, change count or bell moves.
 */
#include "platform/monitor_protocol.h"

#include <gtest/gtest.h>

namespace quill {
namespace {

TEST(MonitorStatusMessage, RoundTripsAndCleansItsTexts) {
    // A status with nothing to clean must come back equal field for field.
    const MonitorStatus plain{"3", "ADA QUILL", 42, "table"};
    EXPECT_EQ(DecodeStatus(EncodeStatus(plain)), plain);

    // A tab or a control byte in a text would break the fields: it becomes a blank.
    const MonitorStatus odd{"1", "BAD\tNAME\x1b[2J", -3, "menu"};
    const std::optional<MonitorStatus> back = DecodeStatus(EncodeStatus(odd));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->caller, "BAD NAME [2J");
    // A negative minutes value survives the trip, so the number field is read as signed.
    EXPECT_EQ(back->minutesLeft, -3);
    EXPECT_EQ(back->where, "menu");

    // A code page 437 name passes unchanged.
    const MonitorStatus high{"2", "\x8e\x99STER", 5, "chat"};
    EXPECT_EQ(DecodeStatus(EncodeStatus(high)), high);
}

TEST(MonitorStatusMessage, AnythingElseIsNoStatus) {
    // Each entry fails a different way: no fields, too few fields, a non-numeric or empty minutes
    // field, digits followed by other text, an extra field, or a kind letter other than S.
    const char* const bad[] = {"", "S", "S1\tA\t5", "S1\tA\tfive\tmenu", "S1\tA\t5\tmenu\textra", "X1\tA\t5\tmenu",
                               "S1\tA\t\tmenu", "S1\tA\t5x\tmenu"};
    for (const char* m : bad) EXPECT_FALSE(DecodeStatus(m)) << m;
}

TEST(MonitorKeysMessage, CharactersAndTwoByteKeysComeBackInOrder) {
    // One-byte keys are mixed with two-byte keys that begin with 0, next to an escape and a high
    // byte, so the decoder must tell a leading 0 from an ordinary character.
    const std::vector<std::string> keys{"a", std::string("\0;", 2), "\r", std::string("\0A", 2), "\x1b", "\xe9"};
    EXPECT_EQ(DecodeKeys(EncodeKeys(keys)), keys);
    EXPECT_EQ(DecodeKeys(EncodeKeys({})), std::vector<std::string>{});
    // A 0 without its scan code is dropped; a message of another kind carries no keys.
    EXPECT_EQ(DecodeKeys(std::string("Kx\0", 3)), std::vector<std::string>{"x"});
    EXPECT_EQ(DecodeKeys("Fabc"), std::vector<std::string>{});
    EXPECT_EQ(DecodeKeys(""), std::vector<std::string>{});
}

// Every cell gets a character and attribute taken from its row and column; row 1 column 1 gets
// character 8 and attribute 4. A cell landing in the wrong place therefore shows up as a mismatch.
void Paint(Console& c) {
    for (int r = 1; r <= Console::kRows; ++r)
        for (int col = 1; col <= Console::kCols; ++col)
            c.setCell(r, col, Console::Cell{static_cast<uint8_t>(r * 7 + col), static_cast<uint8_t>(r + col * 3)});
}

void ExpectSameCells(const Console& a, const Console& b) {
    for (int r = 1; r <= Console::kRows; ++r)
        for (int col = 1; col <= Console::kCols; ++col)
            ASSERT_EQ(a.cell(r, col), b.cell(r, col)) << "row " << r << " column " << col;
}

TEST(MonitorScreenMessage, AWholeScreenThenRowsCarryCellsCursorAndBells) {
    Console node;
    Paint(node);
    node.gotoRC(24, 80);
    node.showCursor(false);
    std::vector<int> all;
    for (int r = 1; r <= Console::kRows; ++r) all.push_back(r);
    const std::string whole = EncodeScreen(node, all, 0);
    // With every row listed, the message fills kMaxMonitorMessage exactly.
    EXPECT_EQ(whole.size(), kMaxMonitorMessage);

    Console monitor;
    ASSERT_TRUE(ApplyScreen(whole, monitor));
    ExpectSameCells(node, monitor);
    EXPECT_EQ(monitor.cursorRow(), 24);
    EXPECT_EQ(monitor.cursorCol(), 80);
    EXPECT_FALSE(monitor.cursorVisible());
    EXPECT_EQ(monitor.bellsRung(), 0u);

    // Only row 7 is sent: the other rows stay as they were on the monitor.
    node.setCell(7, 1, Console::Cell{'Z', 0x1E});
    node.setCell(9, 1, Console::Cell{'Y', 0x1E});
    node.gotoRC(3, 4);
    node.showCursor(true);
    // Two bells travel with row 7 alone, and the new cursor position and visibility travel too,
    // though their row is not sent.
    ASSERT_TRUE(ApplyScreen(EncodeScreen(node, {7}, 2), monitor));
    EXPECT_EQ(monitor.cell(7, 1), (Console::Cell{'Z', 0x1E}));
    // Row 9 changed on the node but was not listed, so the monitor keeps the cell it painted
    // before.
    EXPECT_NE(monitor.cell(9, 1), (Console::Cell{'Y', 0x1E}));
    EXPECT_EQ(monitor.cursorRow(), 3);
    EXPECT_EQ(monitor.cursorCol(), 4);
    EXPECT_TRUE(monitor.cursorVisible());
    EXPECT_EQ(monitor.bellsRung(), 2u);
    // Bells beyond 255 in one screen are cut.
    EXPECT_EQ(static_cast<uint8_t>(EncodeScreen(node, {}, 1000)[4]), 255);
}

TEST(MonitorScreenMessage, AMalformedScreenChangesNothing) {
    Console node;
    Paint(node);
    const std::string good = EncodeScreen(node, {1, 2}, 1);
    struct Case {
        const char* label;
        std::string message;
    };
    std::string badRow = good;
    // The first byte after the header is the row number of the first row carried, here set to one
    // past the screen.
    badRow[kScreenHeaderSize] = 26;
    std::string badCursor = good;
    // Header byte 1 is the cursor row and byte 2 the cursor column; each is set outside the
    // screen.
    badCursor[1] = 0;
    std::string wideCursor = good;
    wideCursor[2] = 81;
    const Case cases[] = {
        {"empty", ""},
        {"header only, cut", good.substr(0, 3)},
        {"a row cut short", good.substr(0, good.size() - 1)},
        {"row 26", badRow},
        {"cursor row 0", badCursor},
        {"cursor column 81", wideCursor},
        {"another kind", "K" + good.substr(1)},
    };
    // Each case runs on a fresh Console, so an untouched cell, zero changes and zero bells show
    // that nothing was applied partly.
    for (const Case& c : cases) {
        Console monitor;
        EXPECT_FALSE(ApplyScreen(c.message, monitor)) << c.label;
        EXPECT_EQ(monitor.cell(1, 1), Console::Cell{}) << c.label;
        EXPECT_EQ(monitor.changes(), 0u) << c.label;
        EXPECT_EQ(monitor.bellsRung(), 0u) << c.label;
    }
}

}  // namespace
}  // namespace quill
