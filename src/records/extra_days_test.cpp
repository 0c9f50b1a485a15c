/*
 * Checks that offering an extra day to a caller with no hands left saves that caller's record and
 * ends play normally: month maintenance starts the files, the caller is found, then the offer runs
 * to exit.
 */
#include "records/extra_days.h"

#include <gtest/gtest.h>

#include "common/exit_reason.h"
#include "records/month_maintenance.h"
#include "records/player_file.h"
#include "testing/fakes.h"

namespace quill {
namespace {

TEST(ExtraDays, SavesTheRecordAndEndsThePlay) {
    testing::TestSession t;
    t.installGameFile(QUILL_GAME_DIR, "QUILL-DR.SLB");
    t.clock.set(2026, 3, 10, 15 * 3600.0);
    t.s.handsPerDay = 10;
    RunMonthMaintenance(t.s);
    FindOrCreatePlayer(t.s);
    t.s.player.handsLeft = 0;
    t.s.player.handsPlayed = 10;
    t.s.player.monthlyScore = Currency::fromWhole(640);
    t.keyboard.pressAt(t.clock.absolute() + 1, "N");  // no score card
    EXPECT_EQ(t.runToExit([&] { OfferExtraDay(t.s); }), 0);
    EXPECT_EQ(t.s.exitReason, kExitNormal);
    std::string f = t.dir.read("QUILL-DR.DAT");
    // One 93-byte record, since this caller is the only player in the month's file.
    ASSERT_EQ(f.size(), 93u);
    PlayerRecord saved = PlayerRecord::decode(reinterpret_cast<const uint8_t*>(f.data()));
    EXPECT_EQ(saved.handsLeft, 0);
    EXPECT_EQ(saved.monthlyScore, Currency::fromWhole(640));
}

}  // namespace
}  // namespace quill
