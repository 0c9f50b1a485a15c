/*
 * Checks the on-disk player and champion records. Money out of range is read back clamped to
 * kMost, every field sits at its fixed offset with its little-endian bytes, and text is cut or
 * space-padded to its width. Each field check compares raw encoded bytes, so a shifted field fails
 * under its own name.
 */
#include "common/records.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace quill {
namespace {

// Money outside the range the game keeps (a damaged file, a careless edit) is read as the nearer
// end of that range; what lies within it is read as stored.
TEST(RecordsTest, MoneyIsReadIntoTheRangeTheGameKeeps) {
    const int64_t most = Currency::kMost.raw;
    struct Case {
        int64_t stored, read;
    };
    // The stored amounts lie at, just past and far beyond plus or minus kMost; only the ones past
    // it change when read.
    const Case cases[] = {{INT64_MAX, most}, {INT64_MAX - 1, most}, {most + 1, most}, {most, most},
                          {12'345'678, 12'345'678}, {-1, -1}, {-most, -most}, {-most - 1, -most},
                          {INT64_MIN, -most}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        PlayerRecord p;
        p.monthlyScore = Currency::fromRaw(c.stored);
        // A neighbouring field set to a known value shows that clamping the money did not disturb
        // the bytes after it.
        p.daysPlayed = 7;
        auto pb = p.encode();
        PlayerRecord pr = PlayerRecord::decode(pb.data());
        EXPECT_EQ(pr.monthlyScore.raw, c.read);
        EXPECT_EQ(pr.daysPlayed, 7);

        ChampionRecord ch;
        ch.lastMonthScore = Currency::fromRaw(c.stored);
        ch.allTimeScore = Currency::fromRaw(c.stored);
        ch.maintenanceDay = 9;
        // Both champion scores go through the same clamping as the player's score.
        auto cb = ch.encode();
        ChampionRecord cr = ChampionRecord::decode(cb.data());
        EXPECT_EQ(cr.lastMonthScore.raw, c.read);
        EXPECT_EQ(cr.allTimeScore.raw, c.read);
        EXPECT_EQ(cr.maintenanceDay, 9);
    }
}

// Every field at the place the game directories of every board hold it, written and read back.
TEST(RecordsTest, EveryFieldLiesAtItsPlaceInTheRecord) {
    PlayerRecord p;
    p.name = "BARTHOLOMEW MONTGOMERY-SMYTHE ";
    p.monthlyScore = Currency::fromRaw(0x000A0B0C0D0E0F10);  // within the range a record keeps
    // Each integer's two bytes differ, so a swapped byte order shows in the expected bytes: 0x1112
    // is stored as 12 11.
    p.daysPlayed = 0x1112;
    p.wins = 0x1314;
    p.handsLost = 0x1516;
    p.handsFolded = 0x1718;
    p.handsLeft = 0x191A;
    p.handsPlayed = 0x1B1C;
    // -2 checks two's complement on disk, which is FE FF.
    p.extraDaysToday = -2;
    p.lastPlayed = "03-05-1994";
    p.dayMarks = "XOXOXOXOXOXOXOXOXOXOXOXOXOXOXOX";
    ChampionRecord c;
    c.lastMonthName = "LAST MONTH'S CHAMPION         ";
    c.lastMonthScore = Currency::fromRaw(0x0021222324252627);
    c.monthDate = "12-31-1999";
    c.reserved = 0x3132;
    c.allTimeName = "ALL-TIME CHAMPION             ";
    // Raw -1 stays -1 after clamping and encodes as eight 0xFF bytes.
    c.allTimeScore = Currency::fromRaw(-1);
    c.maintenanceDay = 31;
    struct Case {
        const char* field;
        size_t offset;
        std::string bytes;
    };
    const Case players[] = {
        {"name", 0, "BARTHOLOMEW MONTGOMERY-SMYTHE "},
        {"monthlyScore", 30, std::string("\x10\x0F\x0E\x0D\x0C\x0B\x0A\0", 8)},
        {"daysPlayed", 38, "\x12\x11"},
        {"wins", 40, "\x14\x13"},
        {"handsLost", 42, "\x16\x15"},
        {"handsFolded", 44, "\x18\x17"},
        {"handsLeft", 46, "\x1A\x19"},
        {"handsPlayed", 48, "\x1C\x1B"},
        {"extraDaysToday", 50, "\xFE\xFF"},
        {"lastPlayed", 52, "03-05-1994"},
        {"dayMarks", 62, "XOXOXOXOXOXOXOXOXOXOXOXOXOXOXOX"},
    };
    // Every expected byte string is checked at its offset, and decode followed by encode must
    // reproduce the bytes exactly.
    const auto pb = p.encode();
    const std::string player(pb.begin(), pb.end());
    ASSERT_EQ(player.size(), 93u);
    for (const Case& f : players) EXPECT_EQ(player.substr(f.offset, f.bytes.size()), f.bytes) << f.field;
    EXPECT_EQ(PlayerRecord::decode(pb.data()).encode(), pb);
    // decodeScore must agree with the stored score, just as the full decode does.
    EXPECT_EQ(PlayerRecord::decodeScore(pb.data()), p.monthlyScore);

    const Case champions[] = {
        {"lastMonthName", 0, "LAST MONTH'S CHAMPION         "},
        {"lastMonthScore", 30, std::string("\x27\x26\x25\x24\x23\x22\x21\0", 8)},
        {"monthDate", 38, "12-31-1999"},
        {"reserved", 48, "\x32\x31"},
        {"allTimeName", 50, "ALL-TIME CHAMPION             "},
        {"allTimeScore", 80, std::string(8, '\xFF')},
        {"maintenanceDay", 88, std::string("\x1F\0", 2)},
    };
    const auto cb = c.encode();
    const std::string champion(cb.begin(), cb.end());
    // ASSERT stops the test here if the size is wrong, before substr is asked for an offset past
    // the end.
    ASSERT_EQ(champion.size(), 90u);
    for (const Case& f : champions) EXPECT_EQ(champion.substr(f.offset, f.bytes.size()), f.bytes) << f.field;
    EXPECT_EQ(ChampionRecord::decode(cb.data()).encode(), cb);
}

// Text is cut or padded with spaces to its width, never terminated.
TEST(RecordsTest, TextFieldsAreCutOrPadded) {
    PlayerRecord p;
    p.name = "SHORT";
    // Only ten characters fit lastPlayed, so the rest is cut. The short name and dayMarks are
    // padded with spaces, not zeros and not 'O'.
    p.lastPlayed = "03-05-2026 and more";
    p.dayMarks = "X";
    const auto b = p.encode();
    const std::string bytes(b.begin(), b.end());
    EXPECT_EQ(bytes.substr(0, 30), "SHORT" + std::string(25, ' '));
    EXPECT_EQ(bytes.substr(52, 10), "03-05-2026");
    EXPECT_EQ(bytes.substr(62, 31), "X" + std::string(30, ' '));
}

}  // namespace
}  // namespace quill
