#include "game/extra_days.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/exit_reason.h"
#include "records/month_maintenance.h"
#include "records/player_file.h"
#include "game/poker_table.h"
#include "game/run_game.h"
#include "testing/fakes.h"

namespace quill {
namespace {

// A remote caller whose ten hands of today are used, on a given date, with some days still open.
struct OfferSession {
    testing::TestSession t;

    OfferSession(int year, int month, int day, const std::vector<int>& openDays) {
        t.makeRemote();
        t.installGameFile(QUILL_GAME_DIR, "QUILL-DR.SLB");
        t.clock.set(year, month, day, 12 * 3600.0);
        // Shuffle draws that exchange two different cards, so dealing at the table can finish.
        t.random = testing::ScriptedRandom({2.5 / 57, 19.5 / 57});
        t.startPlay();
        t.s.door.handsPerDay = 10;
        t.s.door.extraDaysPerDay = 2;
        t.s.door.playAheadStartDay = 20;
        RunMonthMaintenance(t.s);
        FindOrCreatePlayer(t.s);
        PlayerRecord& p = t.s.player.record;
        p.dayMarks = std::string(31, 'X');
        int16_t missed = 0, ahead = 0;
        for (int d : openDays) {
            p.dayMarks[static_cast<size_t>(d - 1)] = 'O';
            if (d < day) ++missed;
            else ++ahead;
        }
        t.s.player.missedDayCount = missed;
        t.s.player.aheadDayCount = ahead;
        p.handsLeft = 0;
        p.handsPlayed = 10;
        p.daysPlayed = 5;
        p.monthlyScore = Currency::fromWhole(640);
    }

    // The offer as the table acts on it: a day taken is played, anything else ends the play.
    int offer(const std::string& keys) {
        t.line.receive(keys);
        return t.runToExit([&] {
            const ExtraDayOutcome outcome = OfferExtraDay(t.s);
            if (outcome == ExtraDayOutcome::PlayDay) PlayTable(t.s);
            EndOfPlay(t.s);
        });
    }
    PlayerRecord saved() const {
        std::string f = t.dir.read("QUILL-DR.DAT");
        EXPECT_EQ(f.size(), PlayerRecord::kSize);
        if (f.size() < PlayerRecord::kSize) return {};
        return PlayerRecord::decode(reinterpret_cast<const uint8_t*>(f.data()));
    }
    const std::string& sent() const { return t.line.sent; }
};

// After the day is taken the table is left through its quit question and the score-card question.
constexpr const char* kLeaveTable = "QYN";

TEST(ExtraDays, TakesAnAllowedOpenDay) {
    struct Case {
        const char* name;
        int year, month, day;
        int playAheadStartDay;
        std::vector<int> open;
        const char* entries;  // day numbers typed before the one taken, each ended by Enter
        int taken;
        bool makeUp;
    };
    const Case cases[] = {
        // Today is played and the 15th lies after today: both refused before the 3rd is taken.
        {"make-up on the 12th", 2026, 3, 12, 20, {3, 7, 15}, "12\r15\r", 3, true},
        // April has 30 days: the 31st does not exist.
        {"play-ahead in a 30-day month", 2026, 4, 25, 20, {26, 28}, "31\r", 26, false},
        // Missed days come first even past the start of playing ahead: the 20th is after today.
        {"missed day left past the start day", 2026, 3, 12, 5, {7, 20}, "20\r", 7, true},
        // A closed day is refused in play-ahead mode too.
        {"closed day ahead", 2026, 3, 25, 20, {30}, "27\r", 30, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OfferSession o(c.year, c.month, c.day, c.open);
        o.t.s.door.playAheadStartDay = static_cast<int16_t>(c.playAheadStartDay);
        const int16_t missedBefore = o.t.s.player.missedDayCount, aheadBefore = o.t.s.player.aheadDayCount;

        // A stray key and a lower-case answer before the day numbers.
        std::string keys = std::string("xy") + c.entries + std::to_string(c.taken) + "\r" + kLeaveTable;
        EXPECT_EQ(o.offer(keys), 0);
        EXPECT_EQ(o.t.s.ending.exitReason, kExitNormal);

        // The table was entered: it used up the template flag and dealt a hand.
        EXPECT_FALSE(o.t.s.table.templateShown);
        EXPECT_EQ(o.t.s.player.playDay, c.taken);
        EXPECT_EQ(o.t.s.player.missedDayCount, missedBefore - (c.makeUp ? 1 : 0));
        EXPECT_EQ(o.t.s.player.aheadDayCount, aheadBefore - (c.makeUp ? 0 : 1));

        PlayerRecord p = o.saved();
        std::string expectedMarks(31, 'X');
        for (int d : c.open)
            if (d != c.taken) expectedMarks[static_cast<size_t>(d - 1)] = 'O';
        EXPECT_EQ(p.dayMarks, expectedMarks);  // refused days keep their marks
        EXPECT_EQ(p.extraDaysToday, 1);
        EXPECT_EQ(p.daysPlayed, 6);
        EXPECT_EQ(p.handsLeft, 10);  // the quit gives the dealt hand back
        EXPECT_EQ(p.handsPlayed, 1);

        const std::string& sent = o.sent();
        const size_t question = sent.find(c.makeUp ? "Make-Up Missed Days?" : "Play Days Ahead?");
        const size_t entry = sent.find(c.makeUp ? "Make-Up Day. " : "Play Ahead Day.");
        const size_t prompt = sent.find("Enter Day Number:");
        ASSERT_NE(question, std::string::npos);
        EXPECT_NE(sent.find("]es / [", question), std::string::npos);
        EXPECT_LT(question, entry);
        EXPECT_LT(entry, prompt);
        EXPECT_EQ(sent.find(c.makeUp ? "Play Days Ahead?" : "Make-Up Missed Days?"), std::string::npos);
        EXPECT_NE(prompt, std::string::npos);
    }
}

TEST(ExtraDays, TakenDaysCountTowardsTheDailyLimit) {
    // One extra day already taken today: the limit of two still allows a second.
    OfferSession o(2026, 3, 12, {3, 5, 7});
    o.t.s.player.record.extraDaysToday = 1;
    EXPECT_EQ(o.offer(std::string("Y5\r") + kLeaveTable), 0);
    PlayerRecord p = o.saved();
    EXPECT_EQ(p.extraDaysToday, 2);
    EXPECT_EQ(p.dayMarks[4], 'X');
    EXPECT_EQ(o.t.s.player.missedDayCount, 2);
}

// Days played count up to 32767 and stop there, whichever way the day was started.
TEST(ExtraDays, DaysPlayedStopAtTheTopOfTheirRange) {
    for (int16_t before : {int16_t{32766}, int16_t{32767}}) {
        SCOPED_TRACE(before);
        OfferSession o(2026, 3, 12, {3});
        o.t.s.player.record.daysPlayed = before;
        EXPECT_EQ(o.offer(std::string("Y3\r") + kLeaveTable), 0);
        EXPECT_EQ(o.saved().daysPlayed, 32767);
    }
}

TEST(ExtraDays, EndsThePlayWithoutADay) {
    struct Case {
        const char* name;
        std::vector<int> open;
        int extraDaysToday;
        int playAheadStartDay;
        const char* keys;
        bool calendar;  // the calendar and the question were shown
    };
    const Case cases[] = {
        {"zero entered", {3}, 0, 20, "Y0\rN", true},
        {"empty entry", {3}, 0, 20, "Y\rN", true},
        {"refused, then empty", {3}, 0, 20, "Y9\r\rN", true},
        {"limit reached", {3}, 2, 20, "N", false},
        {"limit passed", {3}, 5, 20, "N", false},
        {"nothing missed, before the start day", {20}, 0, 20, "N", false},
        {"nothing missed, nothing ahead", {}, 0, 5, "N", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OfferSession o(2026, 3, 12, c.open);
        o.t.s.player.record.extraDaysToday = static_cast<int16_t>(c.extraDaysToday);
        o.t.s.door.playAheadStartDay = static_cast<int16_t>(c.playAheadStartDay);
        // Were the offer made, a "N" would end the session at once with reason 2 here.
        o.t.s.table.enteredAfterPlaying = c.keys[0] == 'N';
        const std::string marksBefore = o.t.s.player.record.dayMarks;

        EXPECT_EQ(o.offer(c.keys), 0);
        EXPECT_EQ(o.t.s.ending.exitReason, kExitNormal);
        EXPECT_EQ(o.sent().find("Sun   Mon") != std::string::npos, c.calendar);
        EXPECT_EQ(o.sent().find("Make-Up Missed Days?") != std::string::npos, c.calendar);

        PlayerRecord p = o.saved();  // saved on entry and at the end, unchanged by the offer
        EXPECT_EQ(p.dayMarks, marksBefore);
        EXPECT_EQ(p.extraDaysToday, c.extraDaysToday);
        EXPECT_EQ(p.handsLeft, 0);
        EXPECT_EQ(p.monthlyScore, Currency::fromWhole(640));
    }
}

TEST(ExtraDays, DecliningEndsAccordingToWhereTheOfferCameFrom) {
    struct Case {
        const char* name;
        bool enteredAfterPlaying;
        const char* keys;
        int reason;
    };
    const Case cases[] = {
        {"at start-up", true, "N", kExitAlreadyPlayed},
        {"after the table", false, "nN", kExitNormal},  // the score-card question takes the second "N"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OfferSession o(2026, 3, 12, {3});
        o.t.s.table.enteredAfterPlaying = c.enteredAfterPlaying;
        EXPECT_EQ(o.offer(c.keys), 0);
        EXPECT_EQ(o.t.s.ending.exitReason, c.reason);
        EXPECT_EQ(o.t.line.sent.find("Enter Day Number:"), std::string::npos);
        PlayerRecord p = o.saved();  // the record was saved when the offer began
        EXPECT_EQ(p.dayMarks[2], 'O');
        EXPECT_EQ(p.handsPlayed, 10);
        EXPECT_EQ(p.monthlyScore, Currency::fromWhole(640));
    }
}

}  // namespace
}  // namespace quill
