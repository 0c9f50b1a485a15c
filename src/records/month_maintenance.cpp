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

#include <array>
#include <optional>

#include "common/exit_reason.h"
#include "common/number.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "terminal/error_trap.h"
#include "terminal/session_end.h"

namespace quill {
namespace {

constexpr char kInterlockLine[] = "Temp File For Multi-Node Maintenance.\r\n";

ShareMode SharedMode(const SessionState& s) { return s.multiNode ? ShareMode::DenyNone : ShareMode::None; }
ShareMode ExclusiveMode(const SessionState& s) { return s.multiNode ? ShareMode::Exclusive : ShareMode::None; }

// The record of a newly started champion file: nobody has won anything yet, and the player file
// belongs to the month of `today`.
ChampionRecord NewChampionRecord(const Date& today) {
    ChampionRecord c;
    c.lastMonthName = PadText("No Champ", 30);
    c.lastMonthScore = Currency{};
    c.monthDate = today.text().substr(0, 2) + "-01-" + today.text().substr(6, 4);
    c.reserved = 0;
    c.allTimeName = PadText("Nobody", 30);
    c.allTimeScore = Currency{};
    c.maintenanceDay = static_cast<int16_t>(today.day);
    return c;
}

// Whether a stored month date reads as MM-DD-YYYY of a real month and day.
bool SoundMonthDate(std::string_view d) {
    if (d.size() != 10 || d[2] != '-' || d[5] != '-') return false;
    for (size_t i : {0, 1, 3, 4, 6, 7, 8, 9})
        if (d[i] < '0' || d[i] > '9') return false;
    const int month = (d[0] - '0') * 10 + (d[1] - '0');
    const int day = (d[3] - '0') * 10 + (d[4] - '0');
    return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

struct ChampionRead {
    ChampionRecord record;
    bool sound = true;  // false: the file needs the record written whole again
};

// Record 1 as far as the file holds it. What is missing or cannot be read is taken from a new
// record of this month: a month date that names no month counts as this month's, so that the
// players' file is kept rather than rolled over on a guess.
ChampionRead ReadChampion(File& f, const Date& today) {
    std::array<uint8_t, ChampionRecord::kSize> b{};
    const size_t got = f.readAt(0, b.data(), b.size());
    const ChampionRecord fresh = NewChampionRecord(today);
    ChampionRead read{ChampionRecord::decodePartial(b.data(), got, fresh), got == b.size()};
    ChampionRecord& c = read.record;
    if (!SoundMonthDate(c.monthDate)) {
        c.monthDate = fresh.monthDate;
        read.sound = false;
    }
    if (c.maintenanceDay < 1 || c.maintenanceDay > 31) {
        c.maintenanceDay = 0;  // no day: the next maintenance stamps one
        read.sound = false;
    }
    return read;
}

void WriteChampion(File& f, const ChampionRecord& c) {
    auto b = c.encode();
    f.writeAt(0, b.data(), b.size());
}

// Whether the player file (as monthDate tells) belongs to the month and year of `today`.
bool SameMonth(const ChampionRecord& c, const Date& today) {
    const std::string_view d = c.monthDate;
    return LeadingNumber(d.substr(0, 2)) == today.month && LeadingNumber(d.substr(6, 4)) == today.year;
}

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
std::optional<ChampionRead> ReadChampionShared(SessionState& s, const std::string& path, const Date& today) {
    if (!s.files.exists(path)) return std::nullopt;
    return WithShareRetry(s, [&] {
        auto f = s.files.open(path, OpenMode::Read, SharedMode(s));
        return ReadChampion(*f, today);
    });
}

// Starts the champion file, and with it a new player file, when there is none. Under the
// exclusive hold the file is looked at once more: a node that started it meanwhile has the
// record to go on with, and its callers' records are left alone. Returns true when this node
// started it.
bool StartChampionFile(SessionState& s, const std::string& path, const Date& today) {
    return WithShareRetry(s, [&] {
        auto f = s.files.open(path, OpenMode::ReadWrite, ExclusiveMode(s));
        if (f->size() > 0) {
            s.champion = ReadChampion(*f, today).record;
            return false;
        }
        s.files.remove(s.GameFile(".DAT"));
        s.champion = NewChampionRecord(today);
        WriteChampion(*f, s.champion);
        return true;
    });
}

// The first record with the highest monthlyScore; nothing when the file holds no whole record.
std::optional<PlayerRecord> MonthsLeader(File& players) {
    const std::string all = players.readAll();
    const auto* bytes = reinterpret_cast<const uint8_t*>(all.data());
    std::optional<PlayerRecord> leader;
    for (size_t at = 0; at + PlayerRecord::kSize <= all.size(); at += PlayerRecord::kSize) {
        PlayerRecord r = PlayerRecord::decode(bytes + at);
        if (!leader || r.monthlyScore > leader->monthlyScore) leader = std::move(r);
    }
    return leader;
}

// Names last month's champion, dates the champion file today and starts a new player file. Both
// files are held exclusively throughout; the player file is gone before other nodes may read the
// new monthDate, so none of them can add this month's caller to last month's file.
void RollMonthOver(SessionState& s, const std::string& championPath, const Date& today) {
    const std::string playerPath = s.GameFile(".DAT");
    WithShareRetry(s, [&] {
        auto players = s.files.open(playerPath, OpenMode::ReadWrite, ExclusiveMode(s));
        auto champ = s.files.open(championPath, OpenMode::ReadWrite, ExclusiveMode(s));
        ChampionRecord c = ReadChampion(*champ, today).record;
        // Two nodes can pass the interlock together, and the other may have closed the month since
        // this node stamped the day: the month is closed once, and the file it started is kept.
        if (SameMonth(c, today)) {
            s.champion = c;
            return;
        }
        std::optional<PlayerRecord> leader = MonthsLeader(*players);
        // A month in which nobody played has no champion.
        c.lastMonthName = leader ? PadText(leader->name, 30) : PadText("No Champ", 30);
        c.lastMonthScore = leader ? leader->monthlyScore : Currency{};
        c.monthDate = today.text();
        WriteChampion(*champ, c);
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

    const std::string championPath = s.GameFile(".CHP");
    bool sound = true;
    if (std::optional<ChampionRead> c = ReadChampionShared(s, championPath, today)) {
        s.champion = c->record;
        sound = c->sound;
    } else if (StartChampionFile(s, championPath, today)) {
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
                    if (auto done = ReadChampionShared(s, championPath, today)) s.champion = done->record;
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
        auto f = s.files.open(championPath, OpenMode::ReadWrite, ExclusiveMode(s));
        stamped = ReadChampion(*f, today).record;
        stamped.maintenanceDay = s.todayDay;
        WriteChampion(*f, stamped);
    });
    s.champion = stamped;

    if (!SameMonth(stamped, today)) RollMonthOver(s, championPath, today);
    interlock.release();
}

void UpdateAllTimeChampion(SessionState& s) {
    WithShareRetry(s, [&] {
        auto f = s.files.open(s.GameFile(".CHP"), OpenMode::ReadWrite, ExclusiveMode(s));
        // A missing file is started afresh, a cut-short or damaged one mended from what it holds.
        ChampionRead stored = ReadChampion(*f, s.clock.date());
        ChampionRecord& c = stored.record;
        bool changed = !stored.sound;
        if (s.player.monthlyScore > c.allTimeScore) {
            c.allTimeName = PadText(s.player.name, 30);
            c.allTimeScore = s.player.monthlyScore;
            changed = true;
        }
        if (changed) WriteChampion(*f, c);
        s.champion = c;
    });
}

}  // namespace quill
