#include "game/run_game.h"

#include <gtest/gtest.h>

#include <string>

#include "common/exit_reason.h"
#include "records/month_maintenance.h"
#include "platform/keyboard.h"
#include "records/player_file.h"
#include "terminal/input.h"
#include "testing/fakes.h"

namespace quill {
namespace {

using testing::TestSession;

size_t Count(const std::string& haystack, const std::string& needle) {
    size_t n = 0;
    for (size_t p = haystack.find(needle); p != std::string::npos; p = haystack.find(needle, p + 1)) ++n;
    return n;
}

// A remote caller at the main menu; keys are bytes from the caller's line.
struct MainMenuTest : ::testing::Test {
    TestSession t;
    void SetUp() override {
        t.makeRemote();
        t.installGameFile(QUILL_GAME_DIR, "QUILL-DR.SLB");
        t.startPlay();
    }
    // Keys that arrive once the menu is waiting (nothing is typed while it is drawn).
    void later(const std::string& keys) { t.line.receiveAt(t.clock.absolute() + 5, keys); }
    const std::string& sent() const { return t.line.sent; }
    static constexpr const char* kPrompt = "Your choice";
};

TEST_F(MainMenuTest, OneStartsThePlay) {
    later("x1");
    MainMenu(t.s);
    EXPECT_EQ(Count(sent(), kPrompt), 1u);
    EXPECT_FALSE(t.s.screen.pollAfterOutput);
    const std::string clear = "\x1b[2J\x1b[1;1H";
    EXPECT_EQ(sent().substr(sent().size() - clear.size()), clear);
}

TEST_F(MainMenuTest, TwoTypedWhileDrawingShowsTheScoreCardAtOnce) {
    // The card saves the caller's record first, so the player file shows that it ran.
    t.s.player.recordNumber = 1;
    t.s.player.record.name = "JOHN SMITH" + std::string(20, ' ');
    t.line.receive("2");
    later("x");  // leaves the card
    t.line.receiveAt(t.clock.absolute() + 10, "4Y");
    EXPECT_EQ(t.runToExit([&] { MainMenu(t.s); }), 0);
    EXPECT_TRUE(t.dir.exists("QUILL-DR.DAT"));
    // The first drawing stopped before its prompt; only the menu after the card was drawn whole.
    EXPECT_EQ(Count(sent(), kPrompt), 1u);
    EXPECT_EQ(t.s.ending.exitReason, kExitQuitBeforePlaying);
}

TEST_F(MainMenuTest, LowerCaseAWhileDrawingDoesNotStopTheMenu) {
    t.line.receive("a");
    later("4Y");
    EXPECT_EQ(t.runToExit([&] { MainMenu(t.s); }), 0);
    EXPECT_EQ(t.s.screen.displayMode, 1);
    EXPECT_EQ(Count(sent(), kPrompt), 1u);
}

TEST_F(MainMenuTest, FourThenNoShowsTheMenuAgain) {
    later("4N");
    t.line.receiveAt(t.clock.absolute() + 10, "4Y");
    EXPECT_EQ(t.runToExit([&] { MainMenu(t.s); }), 0);
    EXPECT_EQ(Count(sent(), kPrompt), 2u);
    EXPECT_EQ(Count(sent(), "and go back?"), 2u);
    EXPECT_EQ(t.s.ending.exitReason, kExitQuitBeforePlaying);
}

TEST_F(MainMenuTest, LeavingFromTheMenuLeavesThePlayerFileAlone) {
    t.s.player.recordNumber = 1;
    t.s.player.record.name = "JOHN SMITH" + std::string(20, ' ');
    later("4qY");
    EXPECT_EQ(t.runToExit([&] { MainMenu(t.s); }), 0);
    EXPECT_EQ(t.s.ending.exitReason, kExitQuitBeforePlaying);
    EXPECT_FALSE(t.dir.exists("QUILL-DR.DAT"));
    EXPECT_EQ(sent().find("Updating "), std::string::npos);
}

TEST_F(MainMenuTest, ATogglesBetweenColourAndMonochrome) {
    struct Case {
        int16_t from, to;
    };
    for (Case c : {Case{0, 1}, Case{1, 2}, Case{2, 1}}) {
        TestSession fresh;
        fresh.makeRemote();
        fresh.installGameFile(QUILL_GAME_DIR, "QUILL-DR.SLB");
        fresh.startPlay();
        fresh.s.screen.displayMode = c.from;
        fresh.line.receive("A");
        fresh.line.receiveAt(fresh.clock.absolute() + 5, "4Y");
        EXPECT_EQ(fresh.runToExit([&] { MainMenu(fresh.s); }), 0);
        EXPECT_EQ(fresh.s.screen.displayMode, c.to) << c.from;
    }
}

TEST_F(MainMenuTest, EndOfPlayOffersTheScoreCard) {
    t.s.table.atTable = true;
    later("?Yx");  // the card takes the last key before it goes
    EXPECT_EQ(t.runToExit([&] { EndOfPlay(t.s); }), 0);
    EXPECT_FALSE(t.s.table.atTable);
    EXPECT_NE(sent().find("See the score card?"), std::string::npos);
    EXPECT_FALSE(t.line.byteReady());
    EXPECT_EQ(t.s.ending.exitReason, kExitNormal);
}

TEST_F(MainMenuTest, EndOfPlayWithoutTheCard) {
    later("Nx");
    EXPECT_EQ(t.runToExit([&] { EndOfPlay(t.s); }), 0);
    EXPECT_TRUE(t.line.byteReady());  // no card, so its key was never read
    EXPECT_EQ(t.s.ending.exitReason, kExitNormal);
}

TEST_F(MainMenuTest, ACallerWhoHasPlayedTodayIsOfferedWhatIsLeft) {
    const std::string missed = "You've Played Today, But Have Missed Days Available";
    const std::string ahead = "You've Played Today, But Can Play Days Ahead";
    struct Case {
        const char* what;
        int16_t extraTaken, extraPerDay, missedDays, aheadDays, today, aheadFrom;
        const std::string* notice;  // null: the end-of-day notice
    };
    const Case cases[] = {
        {"a missed day", 0, 1, 1, 0, 12, 31, &missed},
        {"extra days used up", 1, 1, 3, 5, 12, 1, nullptr},
        {"no extra days configured", 0, 0, 1, 0, 12, 31, nullptr},
        {"play-ahead not open yet", 0, 1, 0, 6, 20, 25, nullptr},
        {"play-ahead open", 0, 1, 0, 6, 25, 25, &ahead},
        {"missed days come first", 0, 2, 2, 4, 26, 25, &missed},
        {"nothing left", 0, 1, 0, 0, 28, 25, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestSession u;
        u.makeRemote();
        u.installGameFile(QUILL_GAME_DIR, "QUILL-DR.SLB");
        u.clock.set(2026, 3, c.today, 12 * 3600.0);
        u.startPlay();
        u.s.player.mayPlayToday = false;
        u.s.player.record.extraDaysToday = c.extraTaken;
        u.s.door.extraDaysPerDay = c.extraPerDay;
        u.s.player.missedDayCount = c.missedDays;
        u.s.player.aheadDayCount = c.aheadDays;
        u.s.player.todayDay = c.today;
        u.s.door.playAheadStartDay = c.aheadFrom;
        u.line.receiveAt(u.clock.absolute() + 5, "N");
        EXPECT_EQ(u.runToExit([&] { AfterMainMenu(u.s); }), 0);
        EXPECT_TRUE(u.s.table.enteredAfterPlaying);
        const std::string& out = u.line.sent;
        const bool endOfDay = out.find("Extra Days") != std::string::npos;  // the notice's last line
        EXPECT_EQ(endOfDay, c.notice == nullptr);
        if (endOfDay) {
            EXPECT_EQ(u.s.ending.exitReason, kExitAlreadyPlayed);
        }
        for (const std::string* m : {&missed, &ahead}) {
            const bool shown = out.find(*m) != std::string::npos;
            EXPECT_EQ(shown, m == c.notice) << *m;
            if (m == c.notice) {
                EXPECT_NE(out.find("\x1b[2;" + std::string(m == &missed ? "15H" : "18H") + *m), std::string::npos);
            }
        }
    }
}

// The local keyboard of a session that notes when row 2 is first seen showing `notice` at a look
// for a key, and when it is first seen without it; it answers "N" to the calendar's question.
class NoticeWatch : public Keyboard {
public:
    NoticeWatch(TestSession& t, std::string notice) : t_(t), notice_(std::move(notice)) {}
    std::string readKey() override {
        const bool shown = t_.row(2).find(notice_) != std::string::npos;
        if (shown && seen < 0) seen = t_.clock.absolute();
        if (!shown && seen >= 0 && gone < 0) gone = t_.clock.absolute();
        // A key only at every other look: keys waiting when a prompt opens are dropped.
        answer_ = !answer_;
        return answer_ && t_.row(18).find("]es / [") != std::string::npos ? "N" : "";
    }
    int pollFd() const override { return -1; }
    double seen = -1, gone = -1;

private:
    TestSession& t_;
    std::string notice_;
    bool answer_ = false;
};

// The notice above the calendar stands long enough to be read before the calendar clears it.
TEST_F(MainMenuTest, TheNoticeBeforeTheCalendarCanBeRead) {
    struct Case {
        std::string notice;
        int16_t missed, ahead;
    };
    const Case cases[] = {{"You've Played Today, But Have Missed Days Available", 1, 0},
                          {"You've Played Today, But Can Play Days Ahead", 0, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notice);
        TestSession u;
        u.installGameFile(QUILL_GAME_DIR, "QUILL-DR.SLB");
        u.clock.set(2026, 3, 26, 12 * 3600.0);
        NoticeWatch keys(u, c.notice);
        SessionState s{u.console, keys, u.line, u.clock, u.files, u.random};
        s.door.gameDir = u.s.door.gameDir;
        s.door.config = u.s.door.config;
        s.door.callerName = u.s.door.callerName;
        s.door.localMode = true;
        s.screen.displayMode = 1;
        s.door.doorPhase = 2;
        s.time.startTime = NowSeconds(s);
        s.time.endTime = s.time.startTime + 3600;
        s.screen.lastActivity = s.time.startTime;
        s.player.mayPlayToday = false;
        s.door.extraDaysPerDay = 1;
        s.door.playAheadStartDay = 20;
        s.player.todayDay = 26;
        s.player.missedDayCount = c.missed;
        s.player.aheadDayCount = c.ahead;
        EXPECT_EQ(u.runToExit([&] { AfterMainMenu(s); }), 0);
        EXPECT_EQ(s.ending.exitReason, kExitAlreadyPlayed);  // the offer was declined
        ASSERT_GE(keys.seen, 0) << "the notice was cleared before the caller could read it";
        EXPECT_GE(keys.gone - keys.seen, 3.0);
    }
}

// Two days were taken ahead on the 26th, the limit being two a day. On the 27th, one of them, the
// caller has a limit of two again: the make-up offer comes, not the end-of-day notice.
TEST_F(MainMenuTest, ExtraDaysTakenYesterdayDoNotCountToday) {
    TestSession u;
    u.makeRemote();
    u.installGameFile(QUILL_GAME_DIR, "QUILL-DR.SLB");
    u.clock.set(2026, 3, 27, 12 * 3600.0);
    u.startPlay();
    u.s.door.handsPerDay = 10;
    u.s.door.extraDaysPerDay = 2;
    u.s.door.playAheadStartDay = 20;
    RunMonthMaintenance(u.s);
    PlayerRecord r;
    r.name = PadText(u.s.door.callerName, 30);
    r.monthlyScore = Currency::fromWhole(800);
    r.daysPlayed = 27;
    r.handsLeft = 0;
    r.handsPlayed = 10;
    r.extraDaysToday = 2;
    r.lastPlayed = "03-26-2026";
    r.dayMarks = "XXXXOXXXXXXXXXXXXXXXXXXXXXXXOOO";  // the 5th missed; 27th and 28th taken on the 26th
    auto b = r.encode();
    u.dir.write("QUILL-DR.DAT", std::string(b.begin(), b.end()));
    FindOrCreatePlayer(u.s);
    ASSERT_FALSE(u.s.player.mayPlayToday);

    u.line.receiveAt(u.clock.absolute() + 5, "N");
    EXPECT_EQ(u.runToExit([&] { AfterMainMenu(u.s); }), 0);
    EXPECT_NE(u.line.sent.find("You've Played Today, But Have Missed Days Available"), std::string::npos);
    EXPECT_NE(u.line.sent.find("Make-Up Missed Days?"), std::string::npos);
    EXPECT_EQ(u.line.sent.find("And Used All Extra Days"), std::string::npos);
}

}  // namespace
}  // namespace quill
