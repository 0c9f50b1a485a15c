// Month maintenance at session start and the all-time champion check.
//
// The champion file (.CHP) holds one 90-byte record. Its monthDate tells which month and year the
// player file belongs to; maintenanceDay is the day of the month on which maintenance last ran.
// A session whose month or year differs from monthDate's rolls the month over, whatever the day:
// after a pause of exactly a month or a year the same day of the month is a new month all the same.
//
// A champion file that exists but is cut short (a write that failed half way, a full disk) or holds
// a month date that names no month is read for what it holds and mended at the day's stamp: only a
// file that does not exist starts the champion file afresh and with it a new player file, so a
// damaged file never costs the callers their month.
//
// In multi-node operation the interlock file (.TMP) keeps two nodes from maintaining at once; a node
// that meets it waits up to 15 seconds for the other node to finish and then gives up the session.
#include "records/month_maintenance.h"

#include <optional>

#include "common/exit_reason.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "records/champion_store.h"
#include "records/player_store.h"
#include "terminal/error_trap.h"
#include "terminal/session_end.h"

namespace quill {
namespace {

constexpr char kInterlockLine[] = "Temp File For Multi-Node Maintenance.\r\n";

ShareMode SharedMode(const SessionState& s) { return s.multiNode ? ShareMode::DenyNone : ShareMode::None; }

ChampionFile OpenChampion(SessionState& s, ChampionFile::Access access) {
    return ChampionFile::Open(s.files, s.GameFile(".CHP"), access, s.multiNode);
}

// Whether the player file (as monthDate tells) belongs to the month and year of `today`.
bool SameMonth(const ChampionRecord& c, const Date& today) { return MonthOf(c.monthDate) == MonthOf(today); }

// Holds the interlock file of this node's maintenance. Should the maintenance fail half way, the
// file goes with the failure: left behind it would turn every later session of the day away.
class Interlock {
public:
    Interlock(SessionState& s, std::string path) : s_(s), path_(std::move(path)) {}
    Interlock(const Interlock&) = delete;
    Interlock& operator=(const Interlock&) = delete;
    ~Interlock() {
        if (!held_) return;
        try {
            s_.files.remove(path_);
        } catch (...) {
            // Already failing; the error on its way out is the one to report.
        }
    }
    void take() {
        WithShareRetry(s_, [&] {
            auto f = s_.files.open(path_, OpenMode::Replace, SharedMode(s_));
            f->writeAt(0, kInterlockLine, sizeof kInterlockLine - 1);
        });
        held_ = true;
    }
    // Deletes the file if it exists (also one left behind by a single-node run).
    void release() {
        s_.files.remove(path_);
        held_ = false;
    }

private:
    SessionState& s_;
    std::string path_;
    bool held_ = false;
};

// Reads record 1 shared; nothing when the file does not exist.
std::optional<ChampionRead> ReadChampionShared(SessionState& s, const Date& today) {
    return WithShareRetry(s, [&]() -> std::optional<ChampionRead> {
        ChampionFile f = OpenChampion(s, ChampionFile::Access::Read);
        if (!f.exists()) return std::nullopt;
        return f.read(today);
    });
}

// Starts the champion file, and with it a new player file, when there is none. Under the
// exclusive hold the file is looked at once more: a node that started it meanwhile has the
// record to go on with, and its callers' records are left alone. Returns true when this node
// started it.
bool StartChampionFile(SessionState& s, const Date& today) {
    return WithShareRetry(s, [&] {
        ChampionFile f = OpenChampion(s, ChampionFile::Access::Update);
        if (f.size() > 0) {
            s.champion = f.read(today).record;
            return false;
        }
        s.files.remove(s.GameFile(".DAT"));
        s.champion = NewChampionRecord(today);
        f.write(s.champion);
        return true;
    });
}

// The first record with the highest monthlyScore; nothing when the file holds no whole record.
std::optional<PlayerRecord> MonthsLeader(PlayerFile& players) {
    const PlayerRecords all = players.readAll();
    int leader = 0;
    for (int r = all.first(); r <= all.last(); ++r)
        if (leader == 0 || all.score(r) > all.score(leader)) leader = r;
    if (leader == 0) return std::nullopt;
    return all.record(leader);
}

// Names last month's champion, dates the champion file today and starts a new player file. Both
// files are held exclusively throughout; the player file is gone before other nodes may read the
// new monthDate, so none of them can add this month's caller to last month's file.
void RollMonthOver(SessionState& s, const Date& today) {
    const std::string playerPath = s.GameFile(".DAT");
    WithShareRetry(s, [&] {
        std::optional<PlayerFile> players =
            PlayerFile::Open(s.files, playerPath, PlayerFile::Access::Exclusive, s.multiNode);
        ChampionFile champ = OpenChampion(s, ChampionFile::Access::Update);
        std::optional<PlayerRecord> leader = MonthsLeader(*players);
        ChampionRecord c = champ.read(today).record;
        // A month in which nobody played has no champion.
        c.lastMonthName = PadText(leader ? leader->name : "No Champ", ChampionLayout::kLastMonthName.width);
        c.lastMonthScore = leader ? leader->monthlyScore : Currency{};
        c.monthDate = today.text();
        champ.write(c);
        players.reset();
        s.files.remove(playerPath);
        s.champion = c;
    });
}

}  // namespace

void RunMonthMaintenance(SessionState& s) {
    const Date today = s.clock.date();
    s.todayDay = static_cast<int16_t>(today.day);
    s.playDay = s.todayDay;

    bool sound = true;
    if (std::optional<ChampionRead> c = ReadChampionShared(s, today)) {
        s.champion = c->record;
        sound = c->sound;
    } else if (StartChampionFile(s, today)) {
        return;  // a new file starts with today's maintenance done
    }

    // A file that had to be mended is written whole again by the day's stamp.
    if (sound && s.champion.maintenanceDay == s.todayDay && SameMonth(s.champion, today)) return;

    const std::string interlockPath = s.GameFile(".TMP");
    Interlock interlock(s, interlockPath);
    if (s.multiNode) {
        if (s.files.exists(interlockPath)) {
            // Another node is maintaining: wait for it to finish, then take the record it wrote.
            for (int waits = 1;; ++waits) {
                s.clock.waitForInput(1.0, {});
                if (!s.files.exists(interlockPath)) {
                    if (auto done = ReadChampionShared(s, today)) s.champion = done->record;
                    return;
                }
                if (waits == 15) {
                    s.exitReason = kExitMaintenanceInterlock;
                    EndSession(s);
                }
            }
        }
        interlock.take();
    }

    // Today's day is stamped on the record as it stands now: another node may have moved the
    // month on since the first read, and then this node has no month of its own to close.
    ChampionRecord stamped = s.champion;
    WithShareRetry(s, [&] {
        ChampionFile f = OpenChampion(s, ChampionFile::Access::Update);
        stamped = f.read(today).record;
        stamped.maintenanceDay = s.todayDay;
        f.write(stamped);
    });
    s.champion = stamped;

    if (!SameMonth(stamped, today)) RollMonthOver(s, today);
    interlock.release();
}

void UpdateAllTimeChampion(SessionState& s) {
    WithShareRetry(s, [&] {
        ChampionFile f = OpenChampion(s, ChampionFile::Access::Update);
        // A missing file is started afresh, a cut-short or damaged one mended from what it holds.
        ChampionRead stored = f.read(s.clock.date());
        ChampionRecord& c = stored.record;
        bool changed = !stored.sound;
        if (s.player.monthlyScore > c.allTimeScore) {
            c.allTimeName = PadText(s.player.name, ChampionLayout::kAllTimeName.width);
            c.allTimeScore = s.player.monthlyScore;
            changed = true;
        }
        if (changed) f.write(c);
        s.champion = c;
    });
}

}  // namespace quill
