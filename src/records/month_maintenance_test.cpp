#include "records/month_maintenance.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <vector>

#include "common/errors.h"
#include "common/exit_reason.h"
#include "records/player_file.h"
#include "terminal/error_trap.h"
#include "testing/fakes.h"
#include "testing/faulty_files.h"
#include "testing/memory_files.h"

namespace quill {
namespace {

using testing::FaultyFileSystem;
using testing::MemoryFileSystem;
using testing::TestSession;

const std::string kInterlockText = "Temp File For Multi-Node Maintenance.\r\n";

ChampionRecord Champ(const std::string& lastName, int64_t lastScore, const std::string& monthDate,
                     const std::string& allName, int64_t allScore, int16_t day) {
    ChampionRecord c;
    c.lastMonthName = PadText(lastName, 30);
    c.lastMonthScore = Currency::fromWhole(lastScore);
    c.monthDate = monthDate;
    c.reserved = 0x1234;  // whatever an older file holds there is carried along
    c.allTimeName = PadText(allName, 30);
    c.allTimeScore = Currency::fromWhole(allScore);
    c.maintenanceDay = day;
    return c;
}

PlayerRecord Player(const std::string& name, Currency score) {
    PlayerRecord r;
    r.name = PadText(name, 30);
    r.monthlyScore = score;
    r.daysPlayed = 3;
    r.handsLeft = 0;
    r.handsPlayed = 40;
    r.lastPlayed = "02-20-2026";
    return r;
}

template <class Record>
std::string Bytes(const Record& r) {
    auto b = r.encode();
    return std::string(b.begin(), b.end());
}

std::string Bytes(const std::vector<PlayerRecord>& records) {
    std::string all;
    for (const auto& r : records) all += Bytes(r);
    return all;
}

ChampionRecord StoredChampion(const TestSession& t) {
    std::string b = t.dir.read("QUILL-DR.CHP");
    EXPECT_EQ(b.size(), 90u);
    b.resize(90, '\0');
    return ChampionRecord::decode(reinterpret_cast<const uint8_t*>(b.data()));
}

void ExpectSame(const ChampionRecord& a, const ChampionRecord& b) { EXPECT_EQ(Bytes(a), Bytes(b)); }

TEST(MonthMaintenance, TakesTodayFromTheClock) {
    TestSession t;
    struct Case {
        int year, month, day;
        double seconds;
        int16_t today;
    };
    const Case cases[] = {{2026, 3, 1, 0.0, 1}, {2026, 1, 31, 86399.5, 31}, {2024, 2, 29, 43200.0, 29},
                          {2026, 12, 31, 86400.0 + 5, 1}};  // a session started just after midnight
    for (const auto& c : cases) {
        t.clock.set(c.year, c.month, c.day, c.seconds);
        t.s.player.playDay = 17;  // left over from an extra day
        RunMonthMaintenance(t.s);
        EXPECT_EQ(t.s.player.todayDay, c.today);
        EXPECT_EQ(t.s.player.playDay, c.today);
    }
}

TEST(MonthMaintenance, FirstSessionEverStartsTheChampionFileAndANewPlayerFile) {
    struct Case {
        int year, month, day;
        std::string monthDate;
    };
    const Case cases[] = {{2026, 3, 5, "03-01-2026"}, {2026, 12, 31, "12-01-2026"}, {2027, 1, 1, "01-01-2027"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.monthDate);
        TestSession t;
        t.clock.set(c.year, c.month, c.day, 10 * 3600.0);
        t.dir.write("QUILL-DR.DAT", Bytes({Player("OLD TIMER", Currency::fromWhole(900))}));
        RunMonthMaintenance(t.s);

        ChampionRecord want;
        want.lastMonthName = PadText("No Champ", 30);
        want.monthDate = c.monthDate;
        want.reserved = 0;
        want.allTimeName = PadText("Nobody", 30);
        want.maintenanceDay = static_cast<int16_t>(c.day);
        EXPECT_EQ(t.dir.read("QUILL-DR.CHP"), Bytes(want));
        ExpectSame(t.s.player.champion, want);
        EXPECT_FALSE(t.dir.exists("QUILL-DR.DAT"));

        // Later the same day: the month's new player file stays, the champion file is not touched.
        const std::string players = Bytes({Player("FIRST CALLER", Currency::fromWhole(500))});
        t.dir.write("QUILL-DR.DAT", players);
        t.clock.advance(3600);
        RunMonthMaintenance(t.s);
        EXPECT_EQ(t.dir.read("QUILL-DR.CHP"), Bytes(want));
        EXPECT_EQ(t.dir.read("QUILL-DR.DAT"), players);
    }
}

// A champion file that exists is never taken for a missing one: what it holds is read, the rest
// is made up as for a new file of this month, the record is written whole again at the day's
// stamp, and the month's players keep their file.
TEST(MonthMaintenance, ACutShortOrDamagedChampionFileKeepsThePlayers) {
    const ChampionRecord stored = Champ("DAVE", 700, "03-01-2026", "EVE", 5000, 4);
    const std::string whole = Bytes(stored);
    ChampionRecord fresh = Champ("No Champ", 0, "03-01-2026", "Nobody", 0, 5);  // as a new file on the 5th
    fresh.reserved = 0;
    auto mix = [&](size_t keep) {  // the stored record's fields up to `keep`, a fresh one's after
        ChampionRecord c = fresh;
        if (keep >= 30) c.lastMonthName = stored.lastMonthName;
        if (keep >= 38) c.lastMonthScore = stored.lastMonthScore;
        if (keep >= 48) c.monthDate = stored.monthDate;
        if (keep >= 50) c.reserved = stored.reserved;
        if (keep >= 80) c.allTimeName = stored.allTimeName;
        if (keep >= 88) c.allTimeScore = stored.allTimeScore;
        return c;
    };
    ChampionRecord badDate = stored;
    badDate.monthDate = "XX-XX-XXXX";
    ChampionRecord blankDate = stored;
    blankDate.monthDate = std::string(10, ' ');
    ChampionRecord noMonth = stored;
    noMonth.monthDate = "13-01-2026";
    ChampionRecord badDay = stored;
    badDay.maintenanceDay = 5;  // today's, so only the damaged date calls for the stamp
    badDay.monthDate = "00-05-2026";
    ChampionRecord farDay = stored;
    farDay.maintenanceDay = 300;
    ChampionRecord mendedDate = stored;
    mendedDate.monthDate = "03-01-2026";
    struct Case {
        const char* name;
        std::string file;
        ChampionRecord want;  // before the day's stamp
    };
    const Case cases[] = {
        {"empty", "", mix(0)},
        {"one byte", whole.substr(0, 1), mix(0)},
        {"name only", whole.substr(0, 30), mix(30)},
        {"score cut", whole.substr(0, 35), mix(30)},
        {"date cut", whole.substr(0, 40), mix(38)},
        {"up to the all-time name", whole.substr(0, 85), mix(80)},
        {"last byte missing", whole.substr(0, 89), mix(88)},
        {"date of no month", Bytes(badDate), mendedDate},
        {"blank date", Bytes(blankDate), mendedDate},
        {"month 13", Bytes(noMonth), mendedDate},
        {"month 0", Bytes(badDay), mendedDate},
        {"day of the month 300", Bytes(farDay), stored},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestSession t;
        t.clock.set(2026, 3, 5, 10 * 3600.0);
        t.dir.write("QUILL-DR.CHP", c.file);
        const std::string players = Bytes({Player("ALICE", Currency::fromWhole(1234))});
        t.dir.write("QUILL-DR.DAT", players);

        RunMonthMaintenance(t.s);
        ChampionRecord want = c.want;
        want.maintenanceDay = 5;
        EXPECT_EQ(t.dir.read("QUILL-DR.CHP"), Bytes(want));
        ExpectSame(t.s.player.champion, want);
        EXPECT_EQ(t.dir.read("QUILL-DR.DAT"), players);
        EXPECT_FALSE(t.dir.exists("QUILL-DR.TMP"));
    }
}

// A file cut short after its month date still tells the month: last month's file is closed as usual.
TEST(MonthMaintenance, ACutShortChampionFileOfLastMonthRollsOver) {
    TestSession t;
    t.clock.set(2026, 4, 2, 10 * 3600.0);
    t.dir.write("QUILL-DR.CHP", Bytes(Champ("DAVE", 700, "03-01-2026", "EVE", 5000, 31)).substr(0, 60));
    t.dir.write("QUILL-DR.DAT", Bytes({Player("ALICE", Currency::fromWhole(1234))}));
    RunMonthMaintenance(t.s);
    ChampionRecord want = Champ("ALICE", 1234, "04-02-2026", "Nobody", 0, 2);
    ExpectSame(StoredChampion(t), want);
    EXPECT_FALSE(t.dir.exists("QUILL-DR.DAT"));
}

TEST(MonthMaintenance, StampsANewDayAndRollsOverANewMonthOrYear) {
    enum Outcome { kNothing, kNewDay, kRollover };
    struct Case {
        std::string monthDate;
        int16_t maintenanceDay;
        int year, month, day;
        Outcome outcome;
    };
    const Case cases[] = {
        {"03-01-2026", 5, 2026, 3, 5, kNothing},
        {"03-17-2026", 17, 2026, 3, 17, kNothing},
        {"03-01-2026", 5, 2026, 3, 6, kNewDay},
        {"03-01-2026", 5, 2026, 3, 31, kNewDay},
        {"03-01-2026", 20, 2026, 3, 5, kNewDay},    // the clock was set back within the month
        {"03-01-2026", 28, 2026, 4, 2, kRollover},  // the ordinary first session of a month
        {"03-01-2026", 5, 2026, 4, 5, kRollover},   // exactly a month later: same day, new month
        {"02-01-2024", 29, 2024, 3, 29, kRollover},
        {"03-05-2026", 5, 2027, 3, 5, kRollover},  // exactly a year later
        {"03-05-2026", 9, 2027, 3, 20, kRollover},
        {"12-14-2026", 31, 2027, 1, 1, kRollover},
        {"03-01-2026", 5, 2026, 2, 5, kNothing},   // the clock was set back a month: never back
        {"03-05-2027", 5, 2026, 3, 6, kNothing},   // or a year
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.monthDate + " day " + std::to_string(c.maintenanceDay) + " -> " + std::to_string(c.month) +
                     "/" + std::to_string(c.day) + "/" + std::to_string(c.year));
        TestSession t;
        t.clock.set(c.year, c.month, c.day, 10 * 3600.0);
        const ChampionRecord before = Champ("DAVE", 700, c.monthDate, "EVE", 5000, c.maintenanceDay);
        t.dir.write("QUILL-DR.CHP", Bytes(before));
        const std::string players = Bytes({Player("ALICE", Currency::fromWhole(1234)),
                                           Player("BOB", Currency::fromWhole(2000))});
        t.dir.write("QUILL-DR.DAT", players);

        RunMonthMaintenance(t.s);
        ChampionRecord after = StoredChampion(t);
        ExpectSame(t.s.player.champion, after);
        EXPECT_EQ(t.s.player.todayDay, c.day);
        EXPECT_FALSE(t.dir.exists("QUILL-DR.TMP"));

        ChampionRecord want = before;
        if (c.outcome != kNothing) want.maintenanceDay = static_cast<int16_t>(c.day);
        if (c.outcome == kRollover) {
            want.lastMonthName = PadText("BOB", 30);
            want.lastMonthScore = Currency::fromWhole(2000);
            want.monthDate = t.clock.date().text();
        }
        ExpectSame(after, want);
        if (c.outcome == kRollover) {
            EXPECT_FALSE(t.dir.exists("QUILL-DR.DAT"));
        } else {
            EXPECT_EQ(t.dir.read("QUILL-DR.DAT"), players);
        }

        // A second session the same day finds everything done.
        const std::string card = t.dir.read("QUILL-DR.CHP");
        t.dir.write("QUILL-DR.DAT", players);
        RunMonthMaintenance(t.s);
        EXPECT_EQ(t.dir.read("QUILL-DR.CHP"), card);
        EXPECT_EQ(t.dir.read("QUILL-DR.DAT"), players);
    }
}

TEST(MonthMaintenance, LastMonthsChampionIsTheFirstOfTheHighestScores) {
    const Currency k2000 = Currency::fromWhole(2000);
    struct Case {
        std::vector<Currency> scores;
        size_t champion;
    };
    const Case cases[] = {
        {{Currency::fromWhole(1234), k2000, k2000, Currency::fromWhole(80)}, 1},
        {{k2000, k2000 + Currency::fromRaw(1)}, 1},  // a ten-thousandth more wins
        {{k2000 + Currency::fromRaw(1), k2000}, 0},
        {{Currency::fromWhole(-50), Currency::fromWhole(-20), Currency::fromWhole(-20)}, 1},
        {{Currency{}, Currency{}, Currency{}}, 0},
        {{Currency::fromWhole(500)}, 0},
        {{Currency::fromWhole(1), Currency::fromRaw(INT64_MAX), Currency::fromRaw(INT64_MIN)}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.champion));
        TestSession t;
        t.clock.set(2026, 4, 1, 8 * 3600.0);
        t.dir.write("QUILL-DR.CHP", Bytes(Champ("DAVE", 700, "03-01-2026", "EVE", 5000, 31)));
        std::vector<PlayerRecord> players;
        for (size_t i = 0; i < c.scores.size(); ++i)  // names fill all 30 characters
            players.push_back(Player("PLAYER NUMBER " + std::to_string(i) + std::string(15, '#') + "!", c.scores[i]));
        // A record cut short by a failed write is no record.
        std::string tail = Bytes(Player("CUT SHORT", Currency::fromWhole(99999))).substr(0, 92);
        t.dir.write("QUILL-DR.DAT", Bytes(players) + tail);

        RunMonthMaintenance(t.s);
        ChampionRecord after = StoredChampion(t);
        EXPECT_EQ(after.lastMonthName, players[c.champion].name);
        EXPECT_EQ(after.lastMonthScore, c.scores[c.champion].keptInRange());  // as the record is read
        EXPECT_EQ(after.monthDate, "04-01-2026");
        EXPECT_EQ(TrimRight(after.allTimeName), "EVE");
        EXPECT_EQ(after.allTimeScore, Currency::fromWhole(5000));
        EXPECT_EQ(after.maintenanceDay, 1);
        EXPECT_FALSE(t.dir.exists("QUILL-DR.DAT"));
    }
}

TEST(MonthMaintenance, DamagedPlayerRecordsAreTakenAsStored) {
    TestSession t;
    t.clock.set(2026, 4, 1, 8 * 3600.0);
    t.dir.write("QUILL-DR.CHP", Bytes(Champ("DAVE", 700, "03-01-2026", "EVE", 5000, 31)));
    std::string junk;
    for (int i = 0; i < 3 * 93; ++i) junk += static_cast<char>((i * 37 + 11) & 0xFF);
    t.dir.write("QUILL-DR.DAT", junk);

    RunMonthMaintenance(t.s);
    PlayerRecord best;
    for (int r = 0; r < 3; ++r) {
        PlayerRecord p = PlayerRecord::decode(reinterpret_cast<const uint8_t*>(junk.data()) + r * 93);
        if (r == 0 || p.monthlyScore > best.monthlyScore) best = p;
    }
    ChampionRecord after = StoredChampion(t);
    EXPECT_EQ(after.lastMonthName, best.name);
    EXPECT_EQ(after.lastMonthScore, best.monthlyScore);
    EXPECT_FALSE(t.dir.exists("QUILL-DR.DAT"));
}

TEST(MonthMaintenance, AMonthWithoutPlayersHasNoChampion) {
    for (const char* players : {"", "missing", "short record"}) {
        SCOPED_TRACE(players);
        TestSession t;
        t.clock.set(2026, 5, 3, 8 * 3600.0);
        t.dir.write("QUILL-DR.CHP", Bytes(Champ("DAVE", 700, "04-02-2026", "EVE", 5000, 30)));
        if (std::string(players) == "short record") t.dir.write("QUILL-DR.DAT", std::string(50, 'A'));
        if (std::string(players).empty()) t.dir.write("QUILL-DR.DAT", "");

        RunMonthMaintenance(t.s);
        ChampionRecord want = Champ("No Champ", 0, "05-03-2026", "EVE", 5000, 3);
        ExpectSame(StoredChampion(t), want);
        ExpectSame(t.s.player.champion, want);
        EXPECT_FALSE(t.dir.exists("QUILL-DR.DAT"));
    }
}

// --- several nodes ---------------------------------------------------------------------------

struct Open {
    std::string extension;
    ShareMode share;
    bool operator==(const Open&) const = default;
};

void PrintTo(const Open& o, std::ostream* os) { *os << o.extension << "/" << static_cast<int>(o.share); }

// A clock that tells the test each time the door waits.
class WatchedClock : public testing::FakeClock {
public:
    void waitForInput(double seconds, const std::vector<int>& fds) override {
        FakeClock::waitForInput(seconds, fds);
        ++waits;
        if (onWait) onWait(waits);
    }
    int waits = 0;
    std::function<void(int)> onWait;
};

// A node of a multi-node door on the real files of its game directory, seen through a
// FaultyFileSystem, and a watched clock.
struct Node {
    Node() {
        s.door.localMode = true;
        s.door.multiNode = true;
        s.door.callerName = "ROLAN VESS";
        s.door.logInText = "IN:  09:59 ROLAN VESS";
    }
    static Open Of(const FaultyFileSystem::Open& o) { return Open{o.path.substr(o.path.rfind('.')), o.share}; }
    // Each open as the extension of its file and its share mode.
    std::vector<Open> opens() const {
        std::vector<Open> out;
        for (const FaultyFileSystem::Open& o : files.opens) out.push_back(Of(o));
        return out;
    }
    // `act` is called before each open is passed on; it may throw to fail it.
    void beforeOpen(std::function<void(const Open&)> act) {
        files.beforeOpen = nullptr;
        if (act) files.beforeOpen = [act](const FaultyFileSystem::Open& o) { act(Of(o)); };
    }
    // Another node's maintenance: the interlock file, held as that node holds it while it works.
    std::unique_ptr<File> otherNodeTakesTheInterlock() {
        auto f = disk.open(t.dir.file("QUILL-DR.TMP"), OpenMode::Replace, ShareMode::Exclusive);
        f->writeAt(0, kInterlockText.data(), kInterlockText.size());
        return f;
    }
    PosixFileSystem disk;  // as another node sees the files
    FaultyFileSystem files{disk};
    WatchedClock clock;
    TestSession t{{.clock = &clock, .files = &files}};
    SessionState& s = t.s;
};

TEST(MonthMaintenanceNodes, ReadsSharedAndWritesExclusivelyBehindTheInterlock) {
    const Open chpShared{".CHP", ShareMode::DenyNone}, chpExclusive{".CHP", ShareMode::Exclusive},
        tmpExclusive{".TMP", ShareMode::Exclusive}, datExclusive{".DAT", ShareMode::Exclusive},
        chpNone{".CHP", ShareMode::None}, datNone{".DAT", ShareMode::None};
    struct Case {
        const char* name;
        bool champFile;
        int month, day;
        bool multiNode;
        std::vector<Open> opens;
    };
    const Case cases[] = {
        {"first session", false, 3, 5, true, {chpExclusive}},
        {"same day", true, 3, 5, true, {chpShared}},
        {"new day", true, 3, 6, true, {chpShared, tmpExclusive, chpExclusive}},
        {"new month", true, 4, 5, true, {chpShared, tmpExclusive, chpExclusive, datExclusive, chpExclusive}},
        {"single node", true, 4, 5, false, {chpNone, chpNone, datNone, chpNone}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Node n;
        n.s.door.multiNode = c.multiNode;
        n.clock.set(2026, c.month, c.day, 10 * 3600.0);
        if (c.champFile) n.t.dir.write("QUILL-DR.CHP", Bytes(Champ("DAVE", 700, "03-01-2026", "EVE", 5000, 5)));
        n.t.dir.write("QUILL-DR.DAT", Bytes({Player("ALICE", Currency::fromWhole(1234))}));
        // The interlock stands while the node writes, and only then.
        n.beforeOpen([&](const Open& o) {
            bool locked = c.multiNode && o.share == ShareMode::Exclusive && c.champFile && o.extension != ".TMP";
            EXPECT_EQ(n.t.dir.exists("QUILL-DR.TMP"), locked) << o.extension;
            if (locked) {
                EXPECT_EQ(n.t.dir.read("QUILL-DR.TMP"), kInterlockText);
            }
        });
        RunMonthMaintenance(n.s);
        EXPECT_EQ(n.opens(), c.opens);
        EXPECT_FALSE(n.t.dir.exists("QUILL-DR.TMP"));
        EXPECT_EQ(n.clock.waits, 0);
    }
}

TEST(MonthMaintenanceNodes, SingleNodeNeedsNoInterlock) {
    Node n;
    n.s.door.multiNode = false;
    n.clock.set(2026, 4, 5, 10 * 3600.0);
    n.t.dir.write("QUILL-DR.CHP", Bytes(Champ("DAVE", 700, "03-01-2026", "EVE", 5000, 5)));
    n.t.dir.write("QUILL-DR.TMP", kInterlockText);  // left over from a multi-node run
    RunMonthMaintenance(n.s);
    EXPECT_EQ(n.clock.waits, 0);
    EXPECT_EQ(StoredChampion(n.t).monthDate, "04-05-2026");
    EXPECT_FALSE(n.t.dir.exists("QUILL-DR.TMP"));
}

// The other node finishes the day's maintenance while this one waits at the interlock; what it
// wrote stands, and this node takes the record as it left it.
TEST(MonthMaintenanceNodes, WaitsForAnotherNodesMaintenance) {
    struct Case {
        int month, day;
        int finishedAfter;  // waits
    };
    for (const Case& c : {Case{3, 6, 1}, Case{4, 5, 3}, Case{4, 5, 14}, Case{4, 5, 15}}) {
        SCOPED_TRACE(c.finishedAfter);
        Node n;
        n.clock.set(2026, c.month, c.day, 10 * 3600.0);
        n.t.dir.write("QUILL-DR.CHP", Bytes(Champ("DAVE", 700, "03-01-2026", "EVE", 5000, 5)));
        n.t.dir.write("QUILL-DR.DAT", Bytes({Player("ALICE", Currency::fromWhole(1234))}));
        std::unique_ptr<File> holder = n.otherNodeTakesTheInterlock();

        const std::string monthDate = c.month == 3 ? "03-01-2026" : n.clock.date().text();
        const ChampionRecord theirs = Champ("ALICE", 1234, monthDate, "EVE", 5000, static_cast<int16_t>(c.day));
        const std::string theirCallers = Bytes({Player("BORIS", Currency::fromWhole(500))});
        n.clock.onWait = [&](int waits) {
            if (waits != c.finishedAfter) return;
            n.t.dir.write("QUILL-DR.CHP", Bytes(theirs));
            n.t.dir.write("QUILL-DR.DAT", theirCallers);  // the other node's caller, in the new month
            n.disk.remove(n.t.dir.file("QUILL-DR.TMP"));
            holder.reset();
        };
        RunMonthMaintenance(n.s);
        EXPECT_EQ(n.clock.waits, c.finishedAfter);
        EXPECT_EQ(n.s.ending.exitReason, 0);
        EXPECT_EQ(n.t.dir.read("QUILL-DR.CHP"), Bytes(theirs));
        EXPECT_EQ(n.t.dir.read("QUILL-DR.DAT"), theirCallers);
        ExpectSame(n.s.player.champion, theirs);
        EXPECT_EQ(n.s.player.todayDay, c.day);
    }
}

// The other node did the whole maintenance, and its caller has a record in the new month's file,
// while this node was on its way: the month is closed already, and that node's callers keep their
// file. Two nodes can be on their way together when both found no interlock file and both made one.
TEST(MonthMaintenanceNodes, AMonthClosedMeanwhileIsNotClosedAgain) {
    struct Case {
        const char* when;
        Open before;  // the other node finishes just before this node's open
        bool anyShare;  // ... of that file in whichever share mode
    };
    const Case cases[] = {
        {"before this node's interlock", {".TMP", ShareMode::None}, true},
        {"after this node stamped the day", {".DAT", ShareMode::Exclusive}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        Node n;
        n.clock.set(2026, 4, 5, 10 * 3600.0);
        n.t.dir.write("QUILL-DR.CHP", Bytes(Champ("DAVE", 700, "03-01-2026", "EVE", 5000, 28)));
        n.t.dir.write("QUILL-DR.DAT", Bytes({Player("ALICE", Currency::fromWhole(1234))}));
        const ChampionRecord theirs = Champ("ALICE", 1234, "04-05-2026", "EVE", 5000, 5);
        const std::string theirCallers = Bytes({Player("BORIS", Currency::fromWhole(500))});
        bool finished = false;
        n.beforeOpen([&](const Open& o) {
            const bool match = c.anyShare ? o.extension == c.before.extension : o == c.before;
            if (finished || !match) return;
            finished = true;
            n.t.dir.write("QUILL-DR.CHP", Bytes(theirs));
            n.t.dir.write("QUILL-DR.DAT", theirCallers);
        });
        RunMonthMaintenance(n.s);
        EXPECT_TRUE(finished);
        EXPECT_EQ(n.t.dir.read("QUILL-DR.CHP"), Bytes(theirs));
        EXPECT_EQ(n.t.dir.read("QUILL-DR.DAT"), theirCallers);
        ExpectSame(n.s.player.champion, theirs);
        EXPECT_FALSE(n.t.dir.exists("QUILL-DR.TMP"));
    }
}

TEST(MonthMaintenanceNodes, AnInterlockThatStaysEndsTheSessionAfterFifteenSeconds) {
    Node n;
    n.clock.set(2026, 4, 5, 10 * 3600.0);
    const std::string champion = Bytes(Champ("DAVE", 700, "03-01-2026", "EVE", 5000, 5));
    const std::string players = Bytes({Player("ALICE", Currency::fromWhole(1234))});
    n.t.dir.write("QUILL-DR.CHP", champion);
    n.t.dir.write("QUILL-DR.DAT", players);
    const std::unique_ptr<File> holder = n.otherNodeTakesTheInterlock();  // and never finishes

    EXPECT_EQ(n.t.runToExit([&] { RunMonthMaintenance(n.s); }), 0);
    EXPECT_EQ(n.clock.waits, 15);
    EXPECT_DOUBLE_EQ(n.clock.waited, 15.0);
    EXPECT_EQ(n.s.ending.exitReason, kExitMaintenanceInterlock);
    std::string log = n.t.dir.read("QUILL-DR.LOG");
    EXPECT_NE(log.find(" Maintenance Interlock Time-Out\r\n"), std::string::npos) << log;
    // Nothing of the other node's is touched, nor anything it may still be writing.
    EXPECT_EQ(n.t.dir.read("QUILL-DR.CHP"), champion);
    EXPECT_EQ(n.t.dir.read("QUILL-DR.DAT"), players);
    EXPECT_EQ(n.t.dir.read("QUILL-DR.TMP"), kInterlockText);
}

// A node on files in memory, the game directory "/game/", on 5 April 2026 with March's files.
struct MemoryNode {
    MemoryNode() {
        s.door.gameDir = "/game/";
        s.door.localMode = true;
        s.door.multiNode = true;
        s.door.logInText = "IN:  10:00 ROLAN VESS";
        clock.set(2026, 4, 5, 10 * 3600.0);
        files.write("/game/QUILL-DR.CHP", Bytes(Champ("DAVE", 700, "03-01-2026", "EVE", 5000, 28)));
        files.write("/game/QUILL-DR.DAT", Bytes({Player("ALICE", Currency::fromWhole(1234))}));
    }
    MemoryFileSystem files;
    WatchedClock clock;
    TestSession t{{.clock = &clock, .files = &files}};
    SessionState& s = t.s;
};

// An interlock file that no running node holds was left by a node that went down: the next node
// takes it over at once and does the maintenance, instead of turning sessions away.
TEST(MonthMaintenanceNodes, AnInterlockNobodyHoldsIsTakenOver) {
    struct Case {
        const char* what;
        std::string bytes;
        int heldFor;  // waits during which a running node still holds it
    };
    const Case cases[] = {
        {"left with its line", kInterlockText, 0},
        {"left empty", "", 0},
        {"left with something else in it", std::string(5000, 'x'), 0},
        {"its node goes down while this one waits", kInterlockText, 4},
        {"its node goes down at the last wait", kInterlockText, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryNode n;
        const std::string tmp = "/game/QUILL-DR.TMP";
        n.files.write(tmp, c.bytes);
        std::unique_ptr<File> holder;
        if (c.heldFor > 0) holder = n.files.open(tmp, OpenMode::ReadWrite, ShareMode::Exclusive);
        n.clock.onWait = [&](int waits) {
            if (waits == c.heldFor) holder.reset();  // the node dies: its lock goes, its file stays
        };
        RunMonthMaintenance(n.s);
        EXPECT_EQ(n.clock.waits, c.heldFor);
        EXPECT_EQ(n.s.ending.exitReason, 0);
        ExpectSame(n.s.player.champion, Champ("ALICE", 1234, "04-05-2026", "EVE", 5000, 5));
        EXPECT_EQ(n.files.read("/game/QUILL-DR.CHP"), Bytes(n.s.player.champion));
        EXPECT_FALSE(n.files.exists("/game/QUILL-DR.DAT"));
        EXPECT_FALSE(n.files.exists(tmp));
    }
}

// The same with a real node: a process that took the interlock and was killed half way.
TEST(MonthMaintenanceNodes, TheInterlockOfAKilledNodeIsTakenOver) {
    Node n;
    n.clock.set(2026, 4, 5, 10 * 3600.0);
    n.t.dir.write("QUILL-DR.CHP", Bytes(Champ("DAVE", 700, "03-01-2026", "EVE", 5000, 28)));
    n.t.dir.write("QUILL-DR.DAT", Bytes({Player("ALICE", Currency::fromWhole(1234))}));
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        auto f = n.otherNodeTakesTheInterlock();
        (void)!::write(ready[1], "x", 1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    // While it lives, its interlock holds.
    EXPECT_THROW(n.disk.open(n.t.dir.file("QUILL-DR.TMP"), OpenMode::ReadWrite, ShareMode::Exclusive), RunTimeError);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ASSERT_TRUE(n.t.dir.exists("QUILL-DR.TMP"));

    RunMonthMaintenance(n.s);
    EXPECT_EQ(n.clock.waits, 0);
    EXPECT_EQ(n.s.ending.exitReason, 0);
    ExpectSame(StoredChampion(n.t), Champ("ALICE", 1234, "04-05-2026", "EVE", 5000, 5));
    EXPECT_FALSE(n.t.dir.exists("QUILL-DR.TMP"));
}

// A folder where the interlock file belongs is a fault the sysop has to clear: several nodes stop
// with a clear error naming it, and nothing else is touched; a single node has no use for it.
TEST(MonthMaintenanceNodes, AnInterlockThatIsAFolder) {
    for (bool multiNode : {true, false}) {
        SCOPED_TRACE(multiNode ? "several nodes" : "single node");
        MemoryNode n;
        n.s.door.multiNode = multiNode;
        const std::string tmp = "/game/QUILL-DR.TMP";
        n.files.addFolder(tmp);
        const std::string champion = n.files.read("/game/QUILL-DR.CHP");
        const std::string players = n.files.read("/game/QUILL-DR.DAT");
        if (!multiNode) {
            RunMonthMaintenance(n.s);
            EXPECT_EQ(n.s.player.champion.monthDate, "04-05-2026");
            EXPECT_FALSE(n.files.exists("/game/QUILL-DR.DAT"));
            continue;
        }
        try {
            RunMonthMaintenance(n.s);
            ADD_FAILURE() << "no error";
        } catch (const RunTimeError& e) {
            EXPECT_EQ(e.number, kErrBadFileName);
            EXPECT_EQ(e.path, tmp);
        }
        EXPECT_EQ(n.files.read("/game/QUILL-DR.CHP"), champion);
        EXPECT_EQ(n.files.read("/game/QUILL-DR.DAT"), players);
        EXPECT_EQ(n.clock.waits, 0);
        // Through the error trap: reported and logged with the folder's name, the session ended.
        EXPECT_EQ(n.t.runToExit([&] {
            try {
                RunMonthMaintenance(n.s);
            } catch (const ProgramExit&) {
                throw;
            } catch (...) {
                HandleFailure(n.s, std::current_exception());
            }
        }),
                  1);
        const std::string errors = n.files.read("/game/QUILL-DR.ERR");
        EXPECT_NE(errors.find("ERROR 64 on 04-05-2026 at 10:00:00 (" + tmp + ")"), std::string::npos) << errors;
    }
}

// A node whose clock is behind the others' finds the files in a later month than its own date:
// it never rolls them back, and the later month's callers keep their records.
TEST(MonthMaintenanceNodes, AClockBehindNeverRollsTheMonthBack) {
    struct Case {
        const char* what;
        std::string monthDate;
        int16_t maintenanceDay;
        int year, month, day;
    };
    const Case cases[] = {
        {"a minute before the others' midnight", "12-01-2026", 1, 2026, 11, 30},
        {"a month behind", "04-05-2026", 5, 2026, 3, 5},
        {"a year behind, on the same month and day", "04-05-2027", 5, 2026, 4, 5},
    };
    for (const Case& c : cases) {
        for (bool multiNode : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (multiNode ? ", several nodes" : ", single node"));
            MemoryNode n;
            n.s.door.multiNode = multiNode;
            n.clock.set(c.year, c.month, c.day, 23 * 3600.0 + 59 * 60);
            const std::string champion = Bytes(Champ("ALICE", 1234, c.monthDate, "EVE", 5000, c.maintenanceDay));
            const std::string players = Bytes({Player("BORIS", Currency::fromWhole(800))});
            n.files.write("/game/QUILL-DR.CHP", champion);
            n.files.write("/game/QUILL-DR.DAT", players);
            RunMonthMaintenance(n.s);
            EXPECT_EQ(n.files.read("/game/QUILL-DR.CHP"), champion);
            EXPECT_EQ(n.files.read("/game/QUILL-DR.DAT"), players);
            EXPECT_EQ(Bytes(n.s.player.champion), champion);
            EXPECT_EQ(n.s.player.todayDay, c.day);
            EXPECT_EQ(n.s.ending.exitReason, 0);
            EXPECT_FALSE(n.files.exists("/game/QUILL-DR.TMP"));
        }
    }
}

// Champion files no game wrote: whatever they hold, the month's callers keep their file unless
// the file names an earlier month, and the record is mended where it has to be.
TEST(MonthMaintenance, ChampionFilesOfGarbage) {
    std::string noise;
    for (int i = 0; i < 90; ++i) noise.push_back(static_cast<char>((i * 73 + 41) % 256));
    const ChampionRecord sound = Champ("DAVE", 700, "04-01-2026", "EVE", 5000, 4);
    struct Case {
        const char* what;
        std::string file;
        bool kept;  // the stored bytes stay as they were beyond the day's stamp
    };
    const Case cases[] = {
        {"noise", noise, false},
        {"noise twice as long as a record", noise + noise, false},
        {"a sound record and more", Bytes(sound) + "trailing bytes nobody wrote", true},
        {"all zero", std::string(90, '\0'), false},
        {"all 0xFF", std::string(90, '\xFF'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryNode n;
        n.files.write("/game/QUILL-DR.CHP", c.file);
        const std::string players = n.files.read("/game/QUILL-DR.DAT");
        RunMonthMaintenance(n.s);
        EXPECT_EQ(n.files.read("/game/QUILL-DR.DAT"), players);
        const std::string after = n.files.read("/game/QUILL-DR.CHP");
        ASSERT_GE(after.size(), 90u);
        const ChampionRecord stored = ChampionRecord::decode(reinterpret_cast<const uint8_t*>(after.data()));
        EXPECT_EQ(stored.monthDate.substr(0, 2), "04");
        EXPECT_EQ(stored.maintenanceDay, 5);
        EXPECT_EQ(after.size(), c.file.size() < 90 ? 90 : c.file.size());  // nothing beyond the record is lost
        if (c.kept) {
            ChampionRecord want = sound;
            want.maintenanceDay = 5;
            EXPECT_EQ(after.substr(0, 90), Bytes(want));
            EXPECT_EQ(after.substr(90), c.file.substr(90));
        }
        // A second session that day finds the record sound and leaves it be.
        RunMonthMaintenance(n.s);
        EXPECT_EQ(n.files.read("/game/QUILL-DR.CHP"), after);
    }
}

TEST(MonthMaintenanceNodes, AFailedMaintenanceLeavesNoInterlockAndIsDoneNextTime) {
    Node n;
    n.clock.set(2026, 4, 5, 10 * 3600.0);
    n.t.dir.write("QUILL-DR.CHP", Bytes(Champ("DAVE", 700, "03-01-2026", "EVE", 5000, 28)));
    const std::string players = Bytes({Player("ALICE", Currency::fromWhole(1234))});
    n.t.dir.write("QUILL-DR.DAT", players);
    n.beforeOpen([](const Open& o) {
        if (o.extension == ".DAT") throw RunTimeError(kErrPathNotFound);
    });
    try {
        RunMonthMaintenance(n.s);
        ADD_FAILURE() << "the failure was swallowed";
    } catch (const RunTimeError& e) {
        EXPECT_EQ(e.number, kErrPathNotFound);
    }
    EXPECT_FALSE(n.t.dir.exists("QUILL-DR.TMP"));
    EXPECT_EQ(n.t.dir.read("QUILL-DR.DAT"), players);
    EXPECT_EQ(StoredChampion(n.t).monthDate, "03-01-2026");

    // The day is stamped, but the month still has to be closed: the next session does it.
    n.beforeOpen(nullptr);
    RunMonthMaintenance(n.s);
    ExpectSame(StoredChampion(n.t), Champ("ALICE", 1234, "04-05-2026", "EVE", 5000, 5));
    EXPECT_FALSE(n.t.dir.exists("QUILL-DR.DAT"));
    EXPECT_EQ(n.clock.waits, 0);
}

TEST(MonthMaintenanceNodes, ARolloverWaitsWhileAnotherNodeHoldsThePlayerFile) {
    Node n;
    n.clock.set(2026, 4, 5, 10 * 3600.0);
    n.t.dir.write("QUILL-DR.CHP", Bytes(Champ("DAVE", 700, "03-01-2026", "EVE", 5000, 28)));
    n.t.dir.write("QUILL-DR.DAT", Bytes({Player("ALICE", Currency::fromWhole(1234))}));
    auto held = n.disk.open(n.t.dir.file("QUILL-DR.DAT"), OpenMode::ReadWrite, ShareMode::DenyNone);
    n.clock.onWait = [&](int waits) {
        if (waits == 4) held.reset();
    };
    RunMonthMaintenance(n.s);
    EXPECT_EQ(n.clock.waits, 4);
    EXPECT_EQ(n.s.ending.shareRetryCount, 0);
    EXPECT_EQ(TrimRight(StoredChampion(n.t).lastMonthName), "ALICE");
    EXPECT_FALSE(n.t.dir.exists("QUILL-DR.DAT"));
    EXPECT_FALSE(n.t.dir.exists("QUILL-DR.TMP"));
}

// A rollover that stopped after it wrote the new month (here the player file could not be
// deleted; a node killed at that moment leaves the same files) is finished by the next session
// that looks, on this node or another, on the same day or a later one, even with a clock a month
// behind: last month's callers never turn up in the new month.
TEST(MonthMaintenanceNodes, ARolloverStoppedBeforeThePlayerFileWentIsFinishedNextTime) {
    struct Case {
        const char* who;
        bool sameNode;
        int month, day;
    };
    const Case cases[] = {
        {"the same node, later that day", true, 4, 5},
        {"another node, the next day", false, 4, 6},
        {"another node whose clock is a month behind", false, 3, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who);
        Node first;
        first.clock.set(2026, 4, 5, 10 * 3600.0);
        first.t.dir.write("QUILL-DR.CHP", Bytes(Champ("DAVE", 700, "03-01-2026", "EVE", 5000, 28)));
        const std::string players = Bytes({Player("ALICE", Currency::fromWhole(1234))});
        first.t.dir.write("QUILL-DR.DAT", players);
        first.files.failRemovals(".DAT", kErrPathNotFound);
        EXPECT_THROW(RunMonthMaintenance(first.s), RunTimeError);
        EXPECT_EQ(first.t.dir.read("QUILL-DR.DAT"), players);
        const ChampionRecord stopped = StoredChampion(first.t);
        EXPECT_EQ(stopped.monthDate, "04-05-2026");
        EXPECT_TRUE(RolloverUnfinished(stopped));

        Node other;
        Node& next = c.sameNode ? first : other;
        first.files.clearFaults();
        next.clock.set(2026, c.month, c.day, 11 * 3600.0);
        next.t.dir.write("QUILL-DR.CHP", first.t.dir.read("QUILL-DR.CHP"));
        next.t.dir.write("QUILL-DR.DAT", players);
        RunMonthMaintenance(next.s);
        EXPECT_FALSE(next.t.dir.exists("QUILL-DR.DAT"));
        EXPECT_FALSE(next.t.dir.exists("QUILL-DR.TMP"));
        ChampionRecord want =
            Champ("ALICE", 1234, "04-05-2026", "EVE", 5000, static_cast<int16_t>(c.month == 4 ? c.day : 5));
        want.reserved = 0;
        ExpectSame(StoredChampion(next.t), want);
        ExpectSame(next.s.player.champion, want);
        EXPECT_FALSE(RolloverUnfinished(next.s.player.champion));

        // The new month's first caller starts a new file.
        FindOrCreatePlayer(next.s);
        EXPECT_EQ(next.s.player.recordNumber, 1);
        EXPECT_EQ(next.t.dir.read("QUILL-DR.DAT").size(), 93u);
    }
}

// A finished rollover leaves no mark, and the field keeps whatever an older file held there;
// no value a file of another month holds there is taken for the mark.
TEST(MonthMaintenance, ARolloverKeepsTheReservedValueAndOnlyItsOwnMarkCounts) {
    TestSession t;
    t.clock.set(2026, 4, 5, 10 * 3600.0);
    t.dir.write("QUILL-DR.CHP", Bytes(Champ("DAVE", 700, "03-01-2026", "EVE", 5000, 28)));
    RunMonthMaintenance(t.s);
    EXPECT_EQ(StoredChampion(t).reserved, 0x1234);
    EXPECT_FALSE(RolloverUnfinished(StoredChampion(t)));

    ChampionRecord c = Champ("DAVE", 700, "04-01-2026", "EVE", 5000, 5);
    c.reserved = RolloverMark(c);
    EXPECT_TRUE(RolloverUnfinished(c));
    for (const char* other : {"03-01-2026", "04-01-2027", "05-01-2026"}) {
        ChampionRecord o = c;
        o.monthDate = other;
        EXPECT_FALSE(RolloverUnfinished(o)) << other;
    }
    c.monthDate = "13-01-2026";  // no month: mended on reading, never a mark
    EXPECT_FALSE(RolloverUnfinished(c));
}

// --- the all-time champion -----------------------------------------------------------------------

TEST(AllTimeChampion, OnlyAHigherScoreDisplacesTheHolder) {
    const Currency k5000 = Currency::fromWhole(5000);
    struct Case {
        Currency held, caller;
        bool displaced;
    };
    const Case cases[] = {
        {k5000, k5000, false},
        {k5000, k5000 + Currency::fromRaw(1), true},
        {k5000, Currency::fromWhole(4999), false},
        {k5000, Currency::fromWhole(-20), false},
        {Currency{}, Currency{}, false},
        {Currency{}, Currency::fromWhole(1), true},
        {Currency::fromWhole(-5), Currency::fromWhole(-4), true},
    };
    // Every one of the 30 characters counts, inner and trailing blanks as much as the last letter.
    const std::string name = "  MARGARETHE  VON DER LINDE  Q";
    ASSERT_EQ(name.size(), 30u);
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.caller.raw));
        TestSession t;
        t.clock.set(2026, 3, 10, 15 * 3600.0);
        ChampionRecord before = Champ("DAVE", 700, "03-01-2026", "EVE", 0, 10);
        before.allTimeScore = c.held;
        t.dir.write("QUILL-DR.CHP", Bytes(before));
        t.s.player.record = Player("", c.caller);
        t.s.player.record.name = name;

        UpdateAllTimeChampion(t.s);
        ChampionRecord want = before;
        if (c.displaced) {
            want.allTimeName = name;
            want.allTimeScore = c.caller;
        }
        EXPECT_EQ(t.dir.read("QUILL-DR.CHP"), Bytes(want));
        ExpectSame(t.s.player.champion, want);
    }
}

// A session on 10 March 2026 of a new caller, with EVE the all-time champion at 900.
void StartCallersSession(Node& n) {
    n.clock.set(2026, 3, 10, 15 * 3600.0);
    n.t.dir.write("QUILL-DR.CHP", Bytes(Champ("DAVE", 700, "03-01-2026", "EVE", 900, 10)));
    RunMonthMaintenance(n.s);
    FindOrCreatePlayer(n.s);
}

TEST(AllTimeChampion, EverySaveOfTheCallersRecordIsChecked) {
    Node n;
    StartCallersSession(n);
    n.files.opens.clear();
    for (int64_t score : {850, 901, 901, 2000, 1500}) {
        n.s.player.record.monthlyScore = Currency::fromWhole(score);
        SavePlayer(n.s);
    }
    ChampionRecord c = StoredChampion(n.t);
    EXPECT_EQ(TrimRight(c.allTimeName), "ROLAN VESS");
    EXPECT_EQ(c.allTimeScore, Currency::fromWhole(2000));
    ExpectSame(n.s.player.champion, c);
    // Each save holds the champion file to itself, and the player file shared with other nodes.
    const std::vector<Open> opens = n.opens();
    ASSERT_EQ(opens.size(), 10u);
    for (size_t i = 0; i < opens.size(); i += 2) {
        EXPECT_EQ(opens[i], (Open{".CHP", ShareMode::Exclusive}));
        EXPECT_EQ(opens[i + 1], (Open{".DAT", ShareMode::DenyNone}));
    }
}

// A save that stops half way (here the champion file is full; a node killed between the two writes
// is the same) never leaves a stored score above the all-time champion's: the champion is
// written before the caller's record.
TEST(AllTimeChampion, ASaveThatStopsHalfWayLeavesNoStoredScoreAboveTheChampion) {
    Node n;
    StartCallersSession(n);
    const Currency before = n.s.player.record.monthlyScore;
    n.s.player.record.monthlyScore = Currency::fromWhole(5000);
    n.files.limitWrites(".CHP", 10);
    EXPECT_THROW(SavePlayer(n.s), RunTimeError);
    const std::string stored = n.t.dir.read("QUILL-DR.DAT");
    ASSERT_EQ(stored.size(), 93u);
    const PlayerRecord saved = PlayerRecord::decode(reinterpret_cast<const uint8_t*>(stored.data()));
    EXPECT_EQ(saved.monthlyScore, before);
}

TEST(AllTimeChampion, ACutShortChampionFileIsMendedNotStartedAfresh) {
    for (int64_t score : {0, 700}) {
        SCOPED_TRACE(score);
        TestSession t;
        t.clock.set(2026, 3, 10, 15 * 3600.0);
        t.dir.write("QUILL-DR.CHP", Bytes(Champ("DAVE", 900, "02-14-2026", "EVE", 5000, 9)).substr(0, 70));
        t.s.player.record = Player("ROLAN VESS", Currency::fromWhole(score));
        UpdateAllTimeChampion(t.s);
        ChampionRecord want = Champ("DAVE", 900, "02-14-2026", score > 0 ? "ROLAN VESS" : "Nobody", score, 10);
        ExpectSame(StoredChampion(t), want);
        ExpectSame(t.s.player.champion, want);
    }
}

TEST(AllTimeChampion, AMissingChampionFileIsStartedAfresh) {
    for (int64_t score : {0, 700}) {
        SCOPED_TRACE(score);
        TestSession t;
        t.clock.set(2026, 3, 10, 15 * 3600.0);
        t.s.player.record = Player("ROLAN VESS", Currency::fromWhole(score));
        UpdateAllTimeChampion(t.s);
        ChampionRecord want = Champ("No Champ", 0, "03-01-2026", score > 0 ? "ROLAN VESS" : "Nobody", score, 10);
        want.reserved = 0;
        ExpectSame(StoredChampion(t), want);
        ExpectSame(t.s.player.champion, want);
    }
}

}  // namespace
}  // namespace quill
