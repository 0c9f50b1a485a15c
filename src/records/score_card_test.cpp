/*
 * Tests ShowScoreCard on a fake session: the player is created after month maintenance, the score
 * is raised to 777 and a key is queued. The test then checks that the notice is shown, the key is
 * used up, and the file gets the new score only when saving first.
 */
#include "records/score_card.h"

#include <gtest/gtest.h>

#include "records/month_maintenance.h"
#include "records/player_file.h"
#include "testing/fakes.h"

namespace quill {
namespace {

TEST(ScoreCard, SavesFirstOnlyWhenAskedAndWaitsForAKey) {
    for (bool saveFirst : {true, false}) {
        SCOPED_TRACE(saveFirst);
        testing::TestSession t;
        t.clock.set(2026, 3, 10, 15 * 3600.0);
        t.s.handsPerDay = 10;
        RunMonthMaintenance(t.s);
        FindOrCreatePlayer(t.s);
        t.s.player.monthlyScore = Currency::fromWhole(777);
        t.keyboard.pressAt(t.clock.absolute() + 1, "x");  // typed once the card is up
        ShowScoreCard(t.s, saveFirst);
        EXPECT_EQ(t.keyboard.pending(), 0u);
        EXPECT_NE(t.row(1).find("not available yet"), std::string::npos);
        std::string f = t.dir.read("QUILL-DR.DAT");
        PlayerRecord stored = PlayerRecord::decode(reinterpret_cast<const uint8_t*>(f.data()));
        // Unsaved, the record keeps the score it was created with, which this test expects to be
        // 500.
        EXPECT_EQ(stored.monthlyScore, Currency::fromWhole(saveFirst ? 777 : 500));
    }
}

}  // namespace
}  // namespace quill
