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
    const Case cases[] = {{INT64_MAX, most}, {INT64_MAX - 1, most}, {most + 1, most}, {most, most},
                          {12'345'678, 12'345'678}, {-1, -1}, {-most, -most}, {-most - 1, -most},
                          {INT64_MIN, -most}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        PlayerRecord p;
        p.monthlyScore = Currency::fromRaw(c.stored);
        p.daysPlayed = 7;
        auto pb = p.encode();
        PlayerRecord pr = PlayerRecord::decode(pb.data());
        EXPECT_EQ(pr.monthlyScore.raw, c.read);
        EXPECT_EQ(pr.daysPlayed, 7);

        ChampionRecord ch;
        ch.lastMonthScore = Currency::fromRaw(c.stored);
        ch.allTimeScore = Currency::fromRaw(c.stored);
        ch.maintenanceDay = 9;
        auto cb = ch.encode();
        ChampionRecord cr = ChampionRecord::decode(cb.data());
        EXPECT_EQ(cr.lastMonthScore.raw, c.read);
        EXPECT_EQ(cr.allTimeScore.raw, c.read);
        EXPECT_EQ(cr.maintenanceDay, 9);
    }
}

}  // namespace
}  // namespace quill
