// Month maintenance at session start and the all-time champion check.
//
// The champion file (.CHP) holds one 90-byte record. Its monthDate tells which month and year the
// player file belongs to; maintenanceDay is the day of the month on which maintenance last ran.
// A session whose date lies in a later month or year than monthDate's rolls the month over,
// whatever the day: after a pause of exactly a month or a year the same day of the month is a new
// month all the same. A month is never rolled back: a node whose clock is behind the others' finds
// the files in a month after its own date, changes nothing, and its session goes on in that month.
//
// A champion file that exists but is cut short (a write that failed half way, a full disk) or holds
// a month date that names no month is read for what it holds and mended at the day's stamp: only a
// file that does not exist starts the champion file afresh and with it a new player file, so a
// damaged file never costs the callers their month.
//
// In multi-node operation the interlock file (.TMP) keeps two nodes from maintaining at once. The
// node that maintains holds a lock on it for as long as it works, and the lock goes with the node
// however it ends. A node that finds the file locked waits up to 15 seconds for the other node to
// finish and then gives up the session; one that finds the file but can lock it knows that its
// owner went down half way, takes it over and does the maintenance itself.
#include "records/month_maintenance.h"

#include <optional>

#include "common/exit_reason.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "records/player_store.h"
#include "terminal/error_trap.h"
#include "terminal/session_end.h"

namespace quill {
namespace {

constexpr char kInterlockLine[] = "Temp File For Multi-Node Maintenance.\r\n";
constexpr int kInterlockWaits = 15;

ChampionFile OpenChampion(SessionState& s, ChampionFile::Access access) {
    return ChampionFile::Open(s.platform.files, s.GameFile(".CHP"), access, s.door.multiNode);
}

// The month of the player file as the champion record names it (after a read, which mends a
// date of no month, it always names one).
int MonthOfRecord(const ChampionRecord& c) { return MonthOf(c.monthDate).value_or(-1); }

// The session's records belong to the month the champion record now names.
void JoinMonth(PlayerPart& player, const ChampionRecord& c) {
    player.champion = c;
    player.recordMonth = MonthOfRecord(c);
}

// The interlock of this node's maintenance, held locked while the node works. Should the
// maintenance fail half way, the file goes with the failure.
class Interlock {
public:
    Interlock(SessionState& s, std::string path) : s_(s), path_(std::move(path)) {}
    Interlock(const Interlock&) = delete;
    Interlock& operator=(const Interlock&) = delete;
    ~Interlock() {
        if (!file_) return;
        try {
            s_.platform.files.remove(path_);
        } catch (...) {
            // Already failing; the error on its way out is the one to report.
        }
    }
    // Takes the interlock unless a running node holds it; a file nobody holds is taken over.
    bool take() {
        try {
            file_ = s_.platform.files.open(path_, OpenMode::Replace, ShareMode::Exclusive);
        } catch (const RunTimeError& e) {
            if (e.number == kErrPermissionDenied) return false;
            throw;
        }
        file_->writeAt(0, kInterlockLine, sizeof kInterlockLine - 1);
        return true;
    }
    // Deletes the file while it is still held, so that no node can take the old one over.
    void release() {
        if (file_) s_.platform.files.remove(path_);
        file_.reset();
    }

private:
    SessionState& s_;
    std::string path_;
    std::unique_ptr<File> file_;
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
            JoinMonth(s.player, f.read(today).record);
            return false;
        }
        s.platform.files.remove(s.GameFile(".DAT"));
        JoinMonth(s.player, NewChampionRecord(today));
        f.write(s.player.champion);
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
// files are held exclusively throughout, and the player file is deleted before they are let go:
// no node can add this month's caller to last month's file, nor save into it after its month
// has closed. The new month is written marked as unfinished until the player file is gone: a node
// killed in between leaves the rollover for the next session to finish, here too, rather than
// last month's callers in the new month.
void RollMonthOver(SessionState& s, const Date& today) {
    const std::string playerPath = s.GameFile(".DAT");
    WithShareRetry(s, [&] {
        PlayerFile players =
            PlayerFile::Open(s.platform.files, playerPath, PlayerFile::Access::Exclusive, s.door.multiNode);
        ChampionFile champ = OpenChampion(s, ChampionFile::Access::Update);
        ChampionRecord c = champ.read(today).record;
        int16_t kept = 0;  // the spare field's value, which a rollover that stopped half way lost
        if (MonthOf(today) > MonthOfRecord(c)) {
            std::optional<PlayerRecord> leader = MonthsLeader(players);
            // A month in which nobody played has no champion.
            c.lastMonthName = PadText(leader ? leader->name : "No Champ", ChampionLayout::kLastMonthName.width);
            c.lastMonthScore = leader ? leader->monthlyScore : Currency{};
            c.monthDate = today.text();
            kept = c.reserved;
            c.reserved = RolloverMark(c);
            champ.write(c);
        } else if (!RolloverUnfinished(c)) {  // closed meanwhile
            JoinMonth(s.player, c);
            return;
        }
        s.platform.files.remove(playerPath);
        c.reserved = kept;
        champ.write(c);
        JoinMonth(s.player, c);
    });
}

// Takes the interlock, waiting while a running node holds it. False when that node finished the
// maintenance meanwhile (the session then has the record it wrote); ends the session when it
// holds on through every wait.
bool TakeInterlock(SessionState& s, Interlock& interlock, const Date& today) {
    const std::string path = s.GameFile(".TMP");
    for (int waits = 0; !interlock.take(); ++waits) {
        if (waits == kInterlockWaits) {
            s.ending.exitReason = kExitMaintenanceInterlock;
            EndSession(s);
        }
        s.platform.clock.waitForInput(1.0, {});
        if (!s.platform.files.exists(path)) {
            if (auto done = ReadChampionShared(s, today)) JoinMonth(s.player, done->record);
            return false;
        }
    }
    return true;
}

}  // namespace

void RunMonthMaintenance(SessionState& s) {
    const Date today = s.platform.clock.date();
    s.player.todayDay = static_cast<int16_t>(today.day);
    s.player.playDay = s.player.todayDay;

    bool sound = true;
    if (std::optional<ChampionRead> c = ReadChampionShared(s, today)) {
        JoinMonth(s.player, c->record);
        sound = c->sound;
    } else if (StartChampionFile(s, today)) {
        return;  // a new file starts with today's maintenance done
    }

    // A rollover that stopped half way is finished whatever the date.
    if (!RolloverUnfinished(s.player.champion)) {
        // A date before the files' month is a clock behind the other nodes': the month the files
        // are in is theirs to keep, and its days are stamped by the nodes whose dates lie in it.
        if (MonthOf(today) < s.player.recordMonth) return;
        // A file that had to be mended is written whole again by the day's stamp.
        if (sound && s.player.champion.maintenanceDay == s.player.todayDay && MonthOf(today) == s.player.recordMonth)
            return;
    }

    const std::string interlockPath = s.GameFile(".TMP");
    Interlock interlock(s, interlockPath);
    if (s.door.multiNode) {
        if (!TakeInterlock(s, interlock, today)) return;
    } else if (s.platform.files.exists(interlockPath)) {
        s.platform.files.remove(interlockPath);  // left behind by a multi-node run: one node needs none
    }

    // Today's day is stamped on the record as it stands now: another node may have moved the
    // month on since the first read, and then this node has no month of its own to close.
    ChampionRecord stamped = s.player.champion;
    WithShareRetry(s, [&] {
        ChampionFile f = OpenChampion(s, ChampionFile::Access::Update);
        stamped = f.read(today).record;
        if (MonthOf(today) < MonthOfRecord(stamped)) return;
        stamped.maintenanceDay = s.player.todayDay;
        f.write(stamped);
    });
    JoinMonth(s.player, stamped);

    if (MonthOf(today) > s.player.recordMonth || RolloverUnfinished(s.player.champion)) RollMonthOver(s, today);
    interlock.release();
}

void UpdateAllTimeChampion(SessionState& s, ChampionFile& file, ChampionRead stored) {
    ChampionRecord& c = stored.record;
    bool changed = !stored.sound;
    if (s.player.record.monthlyScore > c.allTimeScore) {
        c.allTimeName = PadText(s.player.record.name, ChampionLayout::kAllTimeName.width);
        c.allTimeScore = s.player.record.monthlyScore;
        changed = true;
    }
    if (changed) file.write(c);
    s.player.champion = c;
}

void UpdateAllTimeChampion(SessionState& s) {
    WithShareRetry(s, [&] {
        // A missing file is started afresh, a cut-short or damaged one mended from what it holds.
        ChampionFile f = OpenChampion(s, ChampionFile::Access::Update);
        UpdateAllTimeChampion(s, f, f.read(s.platform.clock.date()));
    });
}

}  // namespace quill
