#include "records/player_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <vector>

#include "common/errors.h"
#include "common/exit_reason.h"
#include "records/month_maintenance.h"
#include "records/player_store.h"
#include "terminal/session_end.h"
#include "testing/fakes.h"
#include "testing/faulty_files.h"
#include "testing/memory_files.h"

namespace quill {
namespace {

using testing::FaultyFileSystem;
using testing::MemoryFileSystem;
using testing::TestSession;

PlayerRecord Stored(const std::string& name, const std::string& lastPlayed, const std::string& marks) {
    PlayerRecord r;
    r.name = PadText(name, 30);
    r.monthlyScore = Currency::fromWhole(1234);
    r.daysPlayed = 4;
    r.wins = 7;
    r.handsLost = 8;
    r.handsFolded = 9;
    r.handsLeft = 3;
    r.handsPlayed = 7;
    r.extraDaysToday = 1;
    r.lastPlayed = lastPlayed;
    r.dayMarks = marks.substr(0, 31) + std::string(31 - std::min<size_t>(marks.size(), 31), 'O');
    return r;
}

std::string Bytes(const PlayerRecord& r) {
    auto b = r.encode();
    return std::string(b.begin(), b.end());
}

// Record `n` of the player file of `t`'s game directory.
PlayerRecord record(const TestSession& t, int n) {
    const std::string f = t.dir.read("QUILL-DR.DAT");
    if (f.size() < static_cast<size_t>(n) * 93) {
        ADD_FAILURE() << "no record " << n;
        return PlayerRecord{};
    }
    return PlayerRecord::decode(reinterpret_cast<const uint8_t*>(f.data()) + (n - 1) * 93);
}

// A session on 10 March 2026 (a 31-day month) with 10 hands a day.
class PlayerFile : public ::testing::Test {
protected:
    PlayerFile() {
        t.clock.set(2026, 3, 10, 9 * 3600.0);
        t.s.door.handsPerDay = 10;
        RunMonthMaintenance(t.s);
    }
    void writeFile(const std::vector<PlayerRecord>& records, const std::string& tail = "") {
        std::string all;
        for (const auto& r : records) all += Bytes(r);
        t.dir.write("QUILL-DR.DAT", all + tail);
    }
    std::string file() const { return t.dir.read("QUILL-DR.DAT"); }
    PlayerRecord record(int n) const {
        std::string f = file();
        return PlayerRecord::decode(reinterpret_cast<const uint8_t*>(f.data()) + (n - 1) * 93);
    }
    TestSession t;
};

// A session on files in memory, on 10 March 2026 with 10 hands a day.
struct MemorySession {
    MemorySession() {
        s.door.gameDir = "/game/";
        s.door.handsPerDay = 10;
        t.clock.set(2026, 3, 10, 9 * 3600.0);
        RunMonthMaintenance(s);
    }
    MemoryFileSystem files;
    TestSession t{{.files = &files}};
    SessionState& s = t.s;
};

// Record numbers go beyond 16 bits: a month of many callers finds and saves each of them.
TEST(PlayerFileAtScale, ACallerBeyondRecord32767IsFoundAndSaved) {
    MemorySession m;
    std::string many(40000 * 93, ' ');
    const PlayerRecord last = Stored("THE LAST ONE", "03-09-2026", "XX");
    many += Bytes(last);
    m.files.write("/game/QUILL-DR.DAT", many);
    for (const char* caller : {"THE LAST ONE", "A NEW ONE"}) {
        SCOPED_TRACE(caller);
        m.s.door.callerName = caller;
        m.s.player.recordNumber = 0;
        FindOrCreatePlayer(m.s);
        const int want = caller[0] == 'T' ? 40001 : 40002;
        EXPECT_EQ(m.s.player.recordNumber, want);
        m.s.player.record.monthlyScore = Currency::fromWhole(want);
        SavePlayer(m.s);
        const std::string f = m.files.read("/game/QUILL-DR.DAT");
        ASSERT_EQ(f.size(), static_cast<size_t>(want) * 93);
        EXPECT_EQ(f.substr(static_cast<size_t>(want - 1) * 93), Bytes(m.s.player.record));
    }
}

// A file of the most records the game keeps takes no more: a new caller is an error, never
// another caller's record; a caller stored beyond them (only damage puts one there) is not read.
TEST(PlayerFileAtScale, AFullFileTakesNoNewCallerOverAnother) {
    MemorySession m;
    const std::string full = std::string(static_cast<size_t>(kMostPlayers) * 93, ' ') +
                             Bytes(Stored("BEYOND THE END", "03-09-2026", "XX"));
    m.files.write("/game/QUILL-DR.DAT", full);
    for (const char* caller : {"ONE TOO MANY", "BEYOND THE END"}) {
        SCOPED_TRACE(caller);
        m.s.door.callerName = caller;
        try {
            FindOrCreatePlayer(m.s);
            ADD_FAILURE() << "a full player file took a new caller";
        } catch (const RunTimeError& e) {
            EXPECT_EQ(e.number, kErrOverflow);
        }
        EXPECT_EQ(m.files.read("/game/QUILL-DR.DAT"), full);
        EXPECT_EQ(m.s.player.recordNumber, 0);
    }
}

TEST_F(PlayerFile, NewCallerInMissingOrEmptyFileBecomesRecordOneByteForByte) {
    for (bool empty : {false, true}) {
        SCOPED_TRACE(empty ? "empty file" : "missing file");
        t.dir.write("QUILL-DR.DAT", "");
        if (!empty) t.files.remove(t.dir.file("QUILL-DR.DAT"));
        t.s.door.callerName = "JOHN SMITH";
        FindOrCreatePlayer(t.s);

        std::string f = file();
        ASSERT_EQ(f.size(), 93u);
        EXPECT_EQ(f.substr(0, 30), "JOHN SMITH" + std::string(20, ' '));
        // 500 as a fixed-point number with four decimals: 5,000,000 = 0x4C4B40, little-endian.
        EXPECT_EQ(f.substr(30, 8), std::string("\x40\x4B\x4C\0\0\0\0\0", 8));
        EXPECT_EQ(f.substr(38, 14), std::string("\x01\0\0\0\0\0\0\0\x0A\0\0\0\0\0", 14));
        EXPECT_EQ(f.substr(52, 10), "03-10-2026");
        EXPECT_EQ(f.substr(62, 31), "OOOOOOOOOX" + std::string(21, 'O'));

        EXPECT_EQ(t.s.player.recordNumber, 1);
        EXPECT_TRUE(t.s.player.mayPlayToday);
        EXPECT_EQ(t.s.player.missedDayCount, 9);  // first seen on the 10th: days 1 to 9 open
        EXPECT_EQ(t.s.player.aheadDayCount, 21);  // days 11 to 31
        EXPECT_EQ(t.s.player.record.handsLeft, 10);
    }
}

TEST_F(PlayerFile, PartialTailIsIgnoredAndOverwrittenByTheNextNewCaller) {
    PlayerRecord a = Stored("ANNA", "03-09-2026", "XXXXXXXXX");
    PlayerRecord b = Stored("BORIS", "03-09-2026", "OXOXOXOXO");
    writeFile({a, b}, std::string(40, 'Z'));
    t.s.door.callerName = "CARLA";
    FindOrCreatePlayer(t.s);
    EXPECT_EQ(t.s.player.recordNumber, 3);
    std::string f = file();
    ASSERT_EQ(f.size(), 3u * 93);
    EXPECT_EQ(f.substr(0, 186), Bytes(a) + Bytes(b));
    EXPECT_EQ(TrimRight(record(3).name), "CARLA");
}

TEST_F(PlayerFile, NameMatching) {
    struct Case {
        const char* stored;
        const char* caller;
        int expected;  // record number found; 3 = appended as new
    };
    const Case cases[] = {
        {"JOHN SMITH", "john smith", 2},
        {"John Smith", "JOHN SMITH", 2},
        {" JOHN SMITH", "JOHN SMITH", 3},   // a leading space is part of the name
        {"JOHN SMITH", " JOHN SMITH", 3},
        {"JOHN SMITHE", "JOHN SMITH", 3},
        {"JOHN", "JOHN SMITH", 3},
        // a name longer than the stored width is found again by its first 30 characters
        {"BARTHOLOMEW MONTGOMERY-SMYTHE", "BARTHOLOMEW MONTGOMERY-SMYTHE", 2},
        {"ALEXANDRA KONSTANTINOPOULOU-VANDERBILT", "ALEXANDRA KONSTANTINOPOULOU-VANDERBILT", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + " / " + c.caller);
        writeFile({Stored("SOMEONE ELSE", "03-10-2026", ""), Stored(c.stored, "03-09-2026", "XXXXXXXXX")});
        t.s.door.callerName = c.caller;
        FindOrCreatePlayer(t.s);
        EXPECT_EQ(t.s.player.recordNumber, c.expected);
        EXPECT_EQ(file().size(), static_cast<size_t>(c.expected == 3 ? 3 : 2) * 93);
    }
}

TEST_F(PlayerFile, DuplicateNamesUseTheLowerRecord) {
    PlayerRecord first = Stored("JOHN SMITH", "03-09-2026", "XXXXXXXXX");
    PlayerRecord second = Stored("john smith", "03-09-2026", "XX");
    writeFile({Stored("ANNA", "03-10-2026", ""), first, Stored("BORIS", "03-10-2026", ""), second});
    t.s.door.callerName = "JOHN SMITH";
    FindOrCreatePlayer(t.s);
    EXPECT_EQ(t.s.player.recordNumber, 2);
    EXPECT_EQ(record(2).lastPlayed, "03-10-2026");
    EXPECT_EQ(Bytes(record(4)), Bytes(second));
}

TEST_F(PlayerFile, ReturnOnTheSameDayWritesNothing) {
    struct Case {
        int16_t handsLeft;
        bool mayPlay;
        int16_t handsLeftAfter;
        int16_t handsPlayedAfter;
    };
    const Case cases[] = {
        {3, true, 3, 7},
        {10, true, 10, 0},
        {0, false, 0, 7},    // handsPlayed stays as stored
        {25, true, 10, 0},   // more than a day's allowance (damaged, or the allowance was lowered)
        {-4, false, 0, 7},   // negative: nothing left
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.handsLeft);
        PlayerRecord r = Stored("JOHN SMITH", "03-10-2026", "XXOOOOOOOX");
        r.handsLeft = c.handsLeft;
        writeFile({r});
        FindOrCreatePlayer(t.s);
        EXPECT_EQ(t.s.player.mayPlayToday, c.mayPlay);
        EXPECT_EQ(t.s.player.record.handsLeft, c.handsLeftAfter);
        EXPECT_EQ(t.s.player.record.handsPlayed, c.handsPlayedAfter);
        EXPECT_EQ(t.s.player.record.daysPlayed, 4);
        EXPECT_EQ(file(), Bytes(r));
        EXPECT_EQ(t.s.player.missedDayCount, 7);  // days 3 to 9
        EXPECT_EQ(t.s.player.aheadDayCount, 21);
    }
}

// Today was taken as a day ahead on an earlier day. It is not counted or marked again, but it is a
// new calendar day: its extra days are counted afresh, and the hands left over from the day taken
// may be played now.
TEST_F(PlayerFile, ADayTakenAheadStartsItsOwnCountOfExtraDaysAndKeepsItsHands) {
    struct Case {
        int16_t handsLeft;
        bool mayPlay;
        int16_t handsPlayed;
    };
    for (const Case& c : {Case{3, true, 7}, Case{10, true, 0}, Case{0, false, 10}}) {
        SCOPED_TRACE(c.handsLeft);
        PlayerRecord r = Stored("JOHN SMITH", "03-08-2026", "XOXOXOXXOXX");
        r.handsLeft = c.handsLeft;
        r.handsPlayed = static_cast<int16_t>(10 - c.handsLeft);
        r.extraDaysToday = 2;
        writeFile({r});
        t.s.player.recordNumber = 0;
        FindOrCreatePlayer(t.s);
        EXPECT_EQ(t.s.player.mayPlayToday, c.mayPlay);
        PlayerRecord want = r;
        want.extraDaysToday = 0;
        want.lastPlayed = "03-10-2026";
        want.handsPlayed = c.handsPlayed;
        EXPECT_EQ(Bytes(t.s.player.record), Bytes(want));
        EXPECT_EQ(file(), Bytes(want));
        EXPECT_EQ(t.s.player.missedDayCount, 4);  // 2, 4, 6, 9
        EXPECT_EQ(t.s.player.aheadDayCount, 20);  // 12 to 31

        // An extra day taken today counts against today's limit on a return the same day.
        t.s.player.record.extraDaysToday = 1;
        SavePlayer(t.s);
        const std::string saved = file();
        t.s.player.recordNumber = 0;
        FindOrCreatePlayer(t.s);
        EXPECT_EQ(t.s.player.record.extraDaysToday, 1);
        EXPECT_EQ(file(), saved);
    }
}

TEST_F(PlayerFile, NewPlayingDayResetsTheDayAndKeepsTheMoney) {
    t.clock.set(2026, 4, 10, 9 * 3600.0);  // April: 30 days, so mark 31 never counts
    RunMonthMaintenance(t.s);
    PlayerRecord r = Stored("JOHN SMITH", "03-31-2026", "XXX");
    r.monthlyScore = Currency::fromWhole(-20);
    writeFile({Stored("ANNA", "04-01-2026", "X"), r});
    FindOrCreatePlayer(t.s);
    EXPECT_TRUE(t.s.player.mayPlayToday);
    PlayerRecord w = record(2);
    EXPECT_EQ(w.daysPlayed, 5);
    EXPECT_EQ(w.handsLeft, 10);
    EXPECT_EQ(w.handsPlayed, 0);
    EXPECT_EQ(w.extraDaysToday, 0);
    EXPECT_EQ(w.lastPlayed, "04-10-2026");
    EXPECT_EQ(w.dayMarks, "XXXOOOOOOX" + std::string(21, 'O'));
    EXPECT_EQ(w.monthlyScore, Currency::fromWhole(-20));
    EXPECT_EQ(w.wins, 7);
    EXPECT_EQ(Bytes(w), Bytes(t.s.player.record));
    EXPECT_EQ(t.s.player.missedDayCount, 6);
    EXPECT_EQ(t.s.player.aheadDayCount, 20);
}

TEST_F(PlayerFile, DamagedRecordsDoNotStopTheGame) {
    std::string junk(93, '\0');
    for (size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<char>((i * 37 + 5) % 256);
    PlayerRecord damaged = Stored("JOHN SMITH", "1994/13/45", "");
    damaged.dayMarks = PadText("X?O\x1bxQ", 31);
    damaged.daysPlayed = INT16_MAX;
    damaged.handsPlayed = -300;
    damaged.monthlyScore = Currency::fromWhole(-99999999);
    std::string good = Bytes(damaged);
    good[62 + 9] = '#';  // today's mark is neither X nor O
    t.dir.write("QUILL-DR.DAT", junk + good);

    FindOrCreatePlayer(t.s);
    EXPECT_EQ(t.s.player.recordNumber, 2);
    EXPECT_TRUE(t.s.player.mayPlayToday);
    PlayerRecord w = record(2);
    EXPECT_EQ(w.daysPlayed, INT16_MAX);  // no wrap to a negative count
    EXPECT_EQ(w.handsLeft, 10);
    EXPECT_EQ(w.handsPlayed, 0);
    EXPECT_EQ(w.lastPlayed, "03-10-2026");
    EXPECT_EQ(w.dayMarks.substr(0, 10), std::string("X?O\x1bxQ   X", 10));
    EXPECT_EQ(w.monthlyScore, Currency::fromWhole(-99999999));
    EXPECT_EQ(file().substr(0, 93), junk);
    EXPECT_EQ(t.s.player.missedDayCount, 1);  // only real "O" marks count
}

TEST_F(PlayerFile, SavePlayerWritesTheRecordInPlaceAndNothingBeforeTheSearch) {
    t.s.player.record = Stored("EARLY LEAVER", "03-10-2026", "X");
    SavePlayer(t.s);
    EXPECT_FALSE(t.dir.exists("QUILL-DR.DAT"));

    PlayerRecord anna = Stored("ANNA", "03-10-2026", "X");
    writeFile({anna, Stored("JOHN SMITH", "03-09-2026", "X"), Stored("BORIS", "03-10-2026", "X")});
    FindOrCreatePlayer(t.s);
    ASSERT_EQ(t.s.player.recordNumber, 2);
    t.s.player.record.monthlyScore = Currency::fromWhole(2750);
    t.s.player.record.handsLeft = 0;
    SavePlayer(t.s);
    EXPECT_EQ(Bytes(record(2)), Bytes(t.s.player.record));
    EXPECT_EQ(Bytes(record(1)), Bytes(anna));
    EXPECT_EQ(TrimRight(record(3).name), "BORIS");
}

TEST_F(PlayerFile, SavePlayerNeverLeavesEmptyRecordsBehind) {
    writeFile({Stored("ANNA", "03-10-2026", "X"), Stored("BORIS", "03-10-2026", "X"),
               Stored("JOHN SMITH", "03-09-2026", "X")});
    FindOrCreatePlayer(t.s);
    ASSERT_EQ(t.s.player.recordNumber, 3);
    t.files.remove(t.dir.file("QUILL-DR.DAT"));  // the file was started afresh meanwhile
    SavePlayer(t.s);
    EXPECT_EQ(t.s.player.recordNumber, 1);
    EXPECT_EQ(file(), Bytes(t.s.player.record));
}

// The share modes of the player file's opens (the champion file is opened too, after every save).
std::vector<ShareMode> PlayerFileShares(const FaultyFileSystem& files) {
    std::vector<ShareMode> shares;
    for (const FaultyFileSystem::Open& o : files.opens)
        if (o.path.ends_with(".DAT")) shares.push_back(o.share);
    return shares;
}

// Node A runs on watched files in the same game directory as node B (the fixture's session).
class TwoNodes : public PlayerFile {
protected:
    TwoNodes() : watched(t.files), nodeA({.clock = &t.clock, .files = &watched}), a(nodeA.s) {
        a.door.gameDir = t.s.door.gameDir;
        for (SessionState* n : {&a, &t.s}) {
            n->door.gameDir = t.s.door.gameDir;
            n->door.handsPerDay = 10;
            n->door.multiNode = true;
            n->door.localMode = true;
            RunMonthMaintenance(*n);
        }
        a.door.callerName = "ANNA";
        t.s.door.callerName = "BORIS";
        writeFile({Stored("OLD TIMER", "03-09-2026", "X")});
    }
    FaultyFileSystem watched;
    TestSession nodeA;
    SessionState& a;
};

TEST_F(TwoNodes, NewCallersOnTwoNodesAtOnceBothKeepTheirRecords) {
    // A has searched and not found ANNA; before A appends, B adds BORIS.
    bool bAdded = false;
    watched.beforeOpen = [&](const FaultyFileSystem::Open& o) {
        if (!o.path.ends_with(".DAT") || o.share != ShareMode::DenyWrite || bAdded) return;
        bAdded = true;
        FindOrCreatePlayer(t.s);
    };
    FindOrCreatePlayer(a);
    ASSERT_TRUE(bAdded);
    EXPECT_EQ(t.s.player.recordNumber, 2);
    EXPECT_EQ(a.player.recordNumber, 3);
    ASSERT_EQ(file().size(), 3u * 93);
    EXPECT_EQ(TrimRight(record(1).name), "OLD TIMER");
    EXPECT_EQ(TrimRight(record(2).name), "BORIS");
    EXPECT_EQ(TrimRight(record(3).name), "ANNA");
    EXPECT_EQ(PlayerFileShares(watched), (std::vector<ShareMode>{ShareMode::DenyNone, ShareMode::DenyWrite}));
}

TEST_F(TwoNodes, AppendingHoldsOffTheOtherNodes) {
    bool checked = false;
    watched.afterOpen = [&](const FaultyFileSystem::Open& o) {
        if (!o.path.ends_with(".DAT") || o.share != ShareMode::DenyWrite) return;
        // While A appends, another node can neither read nor save the file: it is refused.
        for (ShareMode other : {ShareMode::DenyNone, ShareMode::DenyWrite}) {
            try {
                t.files.open(t.dir.file("QUILL-DR.DAT"), OpenMode::ReadWrite, other);
                ADD_FAILURE() << "open was not refused";
            } catch (const RunTimeError& e) {
                EXPECT_EQ(e.number, kErrPermissionDenied);
            }
        }
        checked = true;
    };
    FindOrCreatePlayer(a);
    EXPECT_TRUE(checked);
    EXPECT_EQ(a.player.recordNumber, 2);

    // A known caller and a save only share the file.
    watched.opens.clear();
    a.player.record.monthlyScore = Currency::fromWhole(900);
    SavePlayer(a);
    a.player.recordNumber = 0;
    FindOrCreatePlayer(a);
    EXPECT_EQ(a.player.recordNumber, 2);
    EXPECT_EQ(a.player.record.monthlyScore, Currency::fromWhole(900));
    EXPECT_EQ(PlayerFileShares(watched), (std::vector<ShareMode>{ShareMode::DenyNone, ShareMode::DenyNone}));
}

// The same caller on a second node: told so and sent back, with nothing of the record read or
// written there. What the first node plays is kept; once it has ended, the caller is let in.
TEST_F(TwoNodes, TheSameCallerOnASecondNodeIsSentBackAndNothingIsLost) {
    t.installGameFile(QUILL_GAME_DIR, "QUILL-DR.SLB");
    t.makeRemote();
    t.startPlay();
    t.s.door.multiNode = true;
    t.s.door.config.keepLog = "LOG";
    t.s.door.logInText = "IN: ANNA";
    FindOrCreatePlayer(a);
    ASSERT_EQ(a.player.recordNumber, 2);
    a.player.record.handsLeft = 5;
    a.player.record.monthlyScore = Currency::fromWhole(640);
    SavePlayer(a);
    a.player.record.handsLeft = 3;  // played on, not saved yet
    const std::string before = file();

    // Names that the search takes for the same caller are the same caller here too.
    for (const char* name : {"ANNA", "anna", "Anna   ", "ANNA                          and more"}) {
        SCOPED_TRACE(name);
        t.s.door.callerName = name;
        t.s.ending.exitReason = 0;
        t.line.sent.clear();
        const double start = t.clock.absolute();
        EXPECT_EQ(t.runToExit([&] { FindOrCreatePlayer(t.s); }), 0);
        EXPECT_EQ(t.s.ending.exitReason, kExitPlayingElsewhere);
        EXPECT_EQ(t.s.player.recordNumber, 0);
        EXPECT_EQ(file(), before);
        EXPECT_NE(t.line.sent.find("On Another Node Right Now."), std::string::npos);
        EXPECT_EQ(t.line.sent.find("Updating"), std::string::npos);
        EXPECT_GE(t.clock.absolute() - start, 10.0);  // the other node was given time to finish
    }
    const std::string log = t.dir.read("QUILL-DR.LOG");
    EXPECT_NE(log.find(" Playing On Another Node\r\n"), std::string::npos) << log;

    // Another caller on the second node is not held up.
    t.s.door.callerName = "BORIS";
    FindOrCreatePlayer(t.s);
    EXPECT_EQ(t.s.player.recordNumber, 3);

    // The first node ends its session: its last save stands, and the caller may come in elsewhere.
    SavePlayer(a);
    a.player.callerLock.reset();
    t.s.door.callerName = "ANNA";
    t.s.player.recordNumber = 0;
    FindOrCreatePlayer(t.s);
    EXPECT_EQ(t.s.player.recordNumber, 2);
    EXPECT_EQ(t.s.player.record.handsLeft, 3);
    EXPECT_EQ(t.s.player.record.monthlyScore, Currency::fromWhole(640));
}

TEST_F(PlayerFile, SingleNodeTakesNoLocks) {
    FaultyFileSystem watched(t.files);
    TestSession node({.clock = &t.clock, .files = &watched});
    SessionState& one = node.s;
    one.door.gameDir = t.s.door.gameDir;
    one.door.callerName = "NEW CALLER";
    one.player.todayDay = 10;
    FindOrCreatePlayer(one);
    SavePlayer(one);
    for (const FaultyFileSystem::Open& o : watched.opens) EXPECT_EQ(o.share, ShareMode::None) << o.path;
    EXPECT_EQ(PlayerFileShares(watched).size(), 3u);
}

// A clock that tells the test each time the door waits.
class WatchedClock : public testing::FakeClock {
public:
    void waitForInput(double seconds, const std::vector<int>& fds) override {
        FakeClock::waitForInput(seconds, fds);
        ++waits;
        if (onWait) onWait();
    }
    int waits = 0;
    std::function<void()> onWait;
};

TEST_F(PlayerFile, ARefusedOpenIsRetriedUntilTheOtherNodeLetsGo) {
    writeFile({Stored("OLD TIMER", "03-09-2026", "X")});
    WatchedClock clock;
    clock.set(2026, 3, 10, 9 * 3600.0);
    SessionState b(t.console, t.keyboard, t.line, clock, t.files, t.random);
    b.door.gameDir = t.s.door.gameDir;
    b.door.localMode = true;
    b.door.multiNode = true;
    b.door.handsPerDay = 10;
    b.door.callerName = "BORIS";
    RunMonthMaintenance(b);

    // Another node is adding a caller and holds the file against writers.
    auto held = t.files.open(t.dir.file("QUILL-DR.DAT"), OpenMode::ReadWrite, ShareMode::DenyWrite);
    clock.onWait = [&] {
        if (clock.waits == 3) held.reset();
    };
    FindOrCreatePlayer(b);
    EXPECT_EQ(clock.waits, 3);
    EXPECT_EQ(b.player.recordNumber, 2);
    EXPECT_EQ(b.ending.shareRetryCount, 0);
    EXPECT_EQ(TrimRight(record(2).name), "BORIS");

    // A node that never lets go: the door gives up with "Permission denied" and writes nothing.
    held = t.files.open(t.dir.file("QUILL-DR.DAT"), OpenMode::ReadWrite, ShareMode::DenyWrite);
    clock.onWait = nullptr;
    b.door.callerName = "CARLA";
    try {
        FindOrCreatePlayer(b);
        ADD_FAILURE() << "the refusal was not passed on";
    } catch (const RunTimeError& e) {
        EXPECT_EQ(e.number, kErrPermissionDenied);
    }
    EXPECT_GE(clock.waits, 3 + 25);
    EXPECT_EQ(file().size(), 2u * 93);
}

// A session that is still ending holds the caller's lock for a moment; a call on another node
// waits for it and then reads the record as that session left it.
TEST_F(TwoNodes, ASecondNodeWaitsForASessionThatIsEnding) {
    a.door.callerName = "ANNA";
    FindOrCreatePlayer(a);
    a.player.record.monthlyScore = Currency::fromWhole(2750);
    WatchedClock clock;
    clock.set(2026, 3, 10, 9 * 3600.0);
    clock.onWait = [&] {
        if (clock.waits != 3) return;
        SavePlayer(a);
        a.player.callerLock.reset();
    };
    SessionState b(t.console, t.keyboard, t.line, clock, t.files, t.random);
    b.door.gameDir = t.s.door.gameDir;
    b.door.localMode = true;
    b.door.multiNode = true;
    b.door.handsPerDay = 10;
    b.door.callerName = "ANNA";
    RunMonthMaintenance(b);
    FindOrCreatePlayer(b);
    EXPECT_EQ(clock.waits, 3);
    EXPECT_EQ(b.player.recordNumber, a.player.recordNumber);
    EXPECT_EQ(b.player.record.monthlyScore, Currency::fromWhole(2750));
}

// --- nodes around a month's end -------------------------------------------------------------

ChampionRecord Champion(const std::string& monthDate, int16_t maintenanceDay) {
    ChampionRecord c;
    c.lastMonthName = PadText("DAVE", 30);
    c.lastMonthScore = Currency::fromWhole(700);
    c.monthDate = monthDate;
    c.allTimeName = PadText("EVE", 30);
    c.allTimeScore = Currency::fromWhole(5000);
    c.maintenanceDay = maintenanceDay;
    return c;
}

std::string Bytes(const ChampionRecord& c) {
    auto b = c.encode();
    return std::string(b.begin(), b.end());
}

// Two nodes of one game directory on the last evening of November 2026: node A's caller ANNA
// began her session at 23:50 on the 30th, November's maintenance being done; node B starts its
// sessions once its clock is in December.
class MonthEnd : public ::testing::Test {
protected:
    MonthEnd() {
        b.s.door.gameDir = a.s.door.gameDir;
        for (TestSession* n : {&a, &b}) {
            n->s.door.multiNode = true;
            n->s.door.handsPerDay = 10;
            n->s.door.config.keepLog = "LOG";
        }
        a.clock.set(2026, 11, 30, 23 * 3600 + 50 * 60);
        b.clock.set(2026, 12, 1, 5 * 60);
        a.dir.write("QUILL-DR.CHP", Bytes(Champion("11-01-2026", 30)));
        a.dir.write("QUILL-DR.DAT", Bytes(Stored("OLD TIMER", "11-29-2026", "XX")));
        a.s.door.callerName = "ANNA";
        a.s.door.logInText = "IN:  23:50 ANNA";
        RunMonthMaintenance(a.s);
        FindOrCreatePlayer(a.s);
    }
    // Node B's session for `caller`, from the month maintenance to the caller's record.
    void startOnB(const std::string& caller) {
        b.s.player.callerLock.reset();
        b.s.player.recordNumber = 0;
        b.s.door.callerName = caller;
        RunMonthMaintenance(b.s);
        FindOrCreatePlayer(b.s);
    }
    std::string file(const char* name) const { return a.dir.read(name); }
    ChampionRecord champion() const {
        const std::string c = file("QUILL-DR.CHP");
        return ChampionRecord::decode(reinterpret_cast<const uint8_t*>(c.data()));
    }
    TestSession a, b;
};

// ANNA's hands after the rollover are not saved: her month is closed, its champion decided from
// what she had saved before, and December's file is left to December's callers.
TEST_F(MonthEnd, ALateSaveNeverLandsInTheNextMonthsFile) {
    ASSERT_EQ(a.s.player.recordNumber, 2);
    a.s.player.record.monthlyScore = Currency::fromWhole(3000);
    SavePlayer(a.s);  // before midnight: it stands in November's file
    for (int decemberCallers : {2, 1, 0}) {
        SCOPED_TRACE(decemberCallers);
        a.s.player.record.monthlyScore = Currency::fromWhole(3000);
        // Node B rolls the month over and takes December's first callers.
        a.dir.write("QUILL-DR.CHP", Bytes(Champion("11-01-2026", 30)));
        std::string november = Bytes(Stored("OLD TIMER", "11-29-2026", "XX"));
        november += Bytes(a.s.player.record);
        a.dir.write("QUILL-DR.DAT", november);
        for (const char* caller : {"BORIS", "CARLA"})
            if ((caller[0] == 'B' ? 1 : 2) <= decemberCallers) startOnB(caller);
        if (decemberCallers == 0) RunMonthMaintenance(b.s);
        const std::string december = a.dir.exists("QUILL-DR.DAT") ? file("QUILL-DR.DAT") : "missing";
        const std::string chp = file("QUILL-DR.CHP");
        EXPECT_EQ(TrimRight(champion().lastMonthName), "ANNA");
        EXPECT_EQ(champion().lastMonthScore, Currency::fromWhole(3000));

        // ANNA played on and won more than anybody ever had; she leaves.
        a.s.player.record.monthlyScore = Currency::fromWhole(9000);
        SavePlayer(a.s);
        EXPECT_EQ(a.dir.exists("QUILL-DR.DAT") ? file("QUILL-DR.DAT") : "missing", december);
        EXPECT_EQ(file("QUILL-DR.CHP"), chp);  // nor is she the all-time champion of a closed month
    }
}

// The session that loses its save still ends as any other: the activity log holds it.
TEST_F(MonthEnd, TheSessionWhoseSaveIsDroppedIsStillLogged) {
    startOnB("BORIS");
    const std::string december = file("QUILL-DR.DAT");
    a.s.ending.exitReason = kExitNormal;
    EXPECT_EQ(a.runToExit([&] { EndSession(a.s); }), 0);
    EXPECT_EQ(file("QUILL-DR.DAT"), december);
    const std::string log = file("QUILL-DR.LOG");
    EXPECT_NE(log.find("IN:  23:50 ANNA\r\nOUT: 23:50 Normal Exit\r\n"), std::string::npos) << log;
}

// While November lasts nothing changes: every save of the session writes its record.
TEST_F(MonthEnd, SavesInTheSessionsOwnMonthAreWritten) {
    a.clock.set(2026, 12, 1, 60);  // past midnight, but no node has rolled the month over
    a.s.player.record.monthlyScore = Currency::fromWhole(6000);
    SavePlayer(a.s);
    EXPECT_EQ(record(a, 2).monthlyScore, Currency::fromWhole(6000));
    EXPECT_EQ(TrimRight(champion().allTimeName), "ANNA");
}

// The month moved on between this node's maintenance and its search: the session starts again
// in the month the files are in, and its saves are written there.
TEST_F(MonthEnd, AMonthClosedBeforeTheSearchIsJoined) {
    TestSession c;
    c.s.door.gameDir = a.s.door.gameDir;
    c.s.door.multiNode = true;
    c.s.door.handsPerDay = 10;
    c.s.door.callerName = "CARLA";
    c.clock.set(2026, 11, 30, 23 * 3600 + 59 * 60 + 59);
    RunMonthMaintenance(c.s);
    startOnB("BORIS");
    c.clock.set(2026, 12, 1, 1);
    FindOrCreatePlayer(c.s);
    EXPECT_EQ(c.s.player.recordNumber, 2);
    EXPECT_EQ(c.s.player.todayDay, 1);
    EXPECT_EQ(record(a, 2).lastPlayed, "12-01-2026");
    c.s.player.record.monthlyScore = Currency::fromWhole(750);
    SavePlayer(c.s);
    EXPECT_EQ(record(a, 2).monthlyScore, Currency::fromWhole(750));
    EXPECT_EQ(TrimRight(record(a, 1).name), "BORIS");
}

// A save by record number first makes sure that the record there is still the caller's: a file
// put back or started afresh in the same month keeps everybody else's records.
TEST_F(MonthEnd, ASaveNeverWritesOverAnotherCallersRecord) {
    const PlayerRecord old = Stored("OLD TIMER", "11-29-2026", "XX");
    const PlayerRecord carla = Stored("CARLA", "11-30-2026", "X");
    PlayerRecord anna = a.s.player.record;
    struct Case {
        const char* what;
        std::vector<PlayerRecord> file;
        int savedAt;
    };
    const Case cases[] = {
        {"another caller in her place, she further on", {old, carla, anna}, 3},
        {"another caller in her place, she nowhere", {old, carla}, 3},
        {"the file started afresh", {}, 1},
        {"her own record where it was", {old, anna}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes;
        for (const PlayerRecord& r : c.file) bytes += Bytes(r);
        a.dir.write("QUILL-DR.DAT", bytes);
        a.s.player.recordNumber = 2;
        a.s.player.record.monthlyScore = Currency::fromWhole(4321);
        SavePlayer(a.s);
        EXPECT_EQ(a.s.player.recordNumber, c.savedAt);
        const std::string f = file("QUILL-DR.DAT");
        ASSERT_EQ(f.size(), std::max<size_t>(c.file.size(), static_cast<size_t>(c.savedAt)) * 93);
        for (size_t i = 0; i < c.file.size(); ++i)
            if (static_cast<int>(i) + 1 != c.savedAt) {
                EXPECT_EQ(f.substr(i * 93, 93), Bytes(c.file[i])) << i + 1;
            }
        EXPECT_EQ(f.substr(static_cast<size_t>(c.savedAt - 1) * 93, 93), Bytes(a.s.player.record));
    }
}

}  // namespace
}  // namespace quill
