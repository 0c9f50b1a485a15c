// The player file (.DAT): one 93-byte record per caller of the month, found by name.
//
// Finding a caller is done in two sequences. The search runs with the file shared, so that
// known callers on several nodes look themselves up side by side. A new caller's record is
// appended in a second sequence that holds the file deny-write: under that lock the length is
// read again and the records added since the search are checked, so that two nodes adding new
// callers at the same moment each get a record of their own at the file's real end.
//
// A session writes only into the month its records belong to, and only over its own record.
// Every sequence that writes first looks, while it holds the player file or the champion file
// (a rollover needs both to itself), whether the champion file still names the session's month; after another node has
// rolled the month over, the session's saves are dropped (the closed month's champion was decided from what had been
// saved before), and a search begun in the old month starts again in the new one. A save by record number first makes
// sure the record there is still the caller's; if the file was put back or started afresh meanwhile, the caller's
// record is found again by name or added at the end.
//
// A caller plays on one node at a time. With several nodes each session first locks the caller's
// byte of the lock file (.LCK), keyed by the name as the search compares it, and holds it to the
// end: a second node finds it taken, tells the caller and reads or writes nothing. The lock is
// the open file's, so a node that dies lets go of it with its process, and the file itself never
// stands in anybody's way.
#include "records/player_file.h"

#include <algorithm>
#include <climits>
#include <optional>

#include "message_numbers.h"
#include "common/exit_reason.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "common/calendar.h"
#include "records/month_maintenance.h"
#include "records/champion_store.h"
#include "records/player_store.h"
#include "terminal/error_trap.h"
#include "terminal/input.h"
#include "terminal/session_end.h"
#include "terminal/text_library.h"

namespace quill {
namespace {

// A session that is ending (saving, writing the bulletins and the log) still holds its caller's
// lock for a moment after the caller has gone: a call on another node waits that long.
constexpr int kCallerLockWaits = 10;

// The caller's byte in the lock file: the 64-bit FNV-1a hash of the search key, cut to 48 bits,
// so that two callers share a byte only by a chance of one in 2^48.
int64_t CallerLockOffset(const std::string& key) {
    uint64_t h = 14695981039346656037ULL;
    for (unsigned char c : key) {
        h ^= c;
        h *= 1099511628211ULL;
    }
    return static_cast<int64_t>(h >> 16);
}

// Locks the caller's byte for the rest of the session; false when another node holds it still
// after the waits.
bool LockCaller(SessionState& s, const std::string& key) {
    const int64_t offset = CallerLockOffset(key);
    if (s.player.callerLock && s.player.callerLockOffset == offset) return true;
    s.player.callerLock.reset();
    // Opened without a share mode: the byte lock below is all the file is for.
    std::shared_ptr<File> f = s.platform.files.open(s.GameFile(".LCK"), OpenMode::ReadWrite, ShareMode::None);
    for (int waits = 0; !f->tryLockRange(offset, 1); ++waits) {
        if (waits == kCallerLockWaits) return false;
        s.platform.clock.waitForInput(1.0, {});
    }
    s.player.callerLock = std::move(f);
    s.player.callerLockOffset = offset;
    return true;
}

// Nothing of the caller's record has been read or written: the other node's session keeps it.
[[noreturn]] void EndPlayingElsewhere(SessionState& s) {
    ShowMessage(s, kMsgPlayingElsewhere, true);
    Pause(s, 5, true);
    s.ending.exitReason = kExitPlayingElsewhere;
    EndSession(s);
}

PlayerFile OpenPlayers(SessionState& s, PlayerFile::Access access) {
    return PlayerFile::Open(s.platform.files, s.GameFile(".DAT"), access, s.door.multiNode);
}

// Index (0-based) of today's mark; todayDay always lies within 1..31 once maintenance has run.
size_t TodayIndex(const SessionState& s) { return static_cast<size_t>(std::clamp<int>(s.player.todayDay, 1, 31) - 1); }

PlayerRecord NewRecord(SessionState& s, const std::string& today) {
    PlayerRecord r;
    r.name = PadText(s.door.callerName, PlayerLayout::kName.width);
    r.monthlyScore = Currency::fromWhole(500);
    r.daysPlayed = 1;
    r.wins = r.handsLost = r.handsFolded = 0;
    r.handsLeft = s.door.handsPerDay;
    r.handsPlayed = 0;
    r.extraDaysToday = 0;
    r.lastPlayed = today;
    r.dayMarks = std::string(PlayerLayout::kDayMarks.width, 'O');
    r.dayMarks[TodayIndex(s)] = 'X';
    return r;
}

// Starts the known caller's day on the record in `s.player.record`; true when the record must be written.
//
// The record keeps one set of hands left, those of the day last started or taken, and counts the
// extra days taken on the calendar day of `lastPlayed`. A calendar day that was taken ahead
// earlier starts a count of extra days of its own, and the hands left over may be played on it.
bool StartKnownCallersDay(SessionState& s, const std::string& today) {
    PlayerRecord& p = s.player.record;
    bool changed = false;
    if (p.lastPlayed != today) {
        if (p.dayMarks[TodayIndex(s)] != 'X') {  // a new playing day
            CountDayPlayed(p);
            p.handsLeft = s.door.handsPerDay;
            p.handsPlayed = 0;
            p.extraDaysToday = 0;
            p.lastPlayed = today;
            p.dayMarks[TodayIndex(s)] = 'X';
            s.player.mayPlayToday = true;
            return true;
        }
        // Today was taken earlier as a day ahead: it is counted and marked already.
        p.extraDaysToday = 0;
        p.lastPlayed = today;
        changed = true;
    }
    // The stored count is kept within the day's allowance so that a damaged record (or an
    // allowance lowered since) cannot give a negative or endless count.
    p.handsLeft = std::clamp<int16_t>(p.handsLeft, 0, std::max<int16_t>(s.door.handsPerDay, 0));
    if (p.handsLeft == 0) {
        s.player.mayPlayToday = false;
    } else {
        p.handsPlayed = static_cast<int16_t>(s.door.handsPerDay - p.handsLeft);
        s.player.mayPlayToday = true;
    }
    return changed;
}

void CountOpenDays(SessionState& s) {
    const Date date = s.platform.clock.date();
    int last = DaysInMonthOf(date.year, date.month);
    int today = std::clamp<int>(s.player.todayDay, 1, 31);
    int16_t missed = 0, ahead = 0;
    for (int d = 1; d <= last && d <= 31; ++d) {
        if (s.player.record.dayMarks[static_cast<size_t>(d - 1)] != 'O') continue;
        if (d <= today)
            ++missed;
        else
            ++ahead;
    }
    s.player.missedDayCount = missed;
    s.player.aheadDayCount = ahead;
}

ChampionFile OpenChampion(SessionState& s, ChampionFile::Access access) {
    return ChampionFile::Open(s.platform.files, s.GameFile(".CHP"), access, s.door.multiNode);
}

// Whether the champion record names the month of the session's records. Before the month
// maintenance has run the session has no month, and any will do.
bool InSessionsMonth(const PlayerPart& player, const ChampionRecord& c) {
    return player.recordMonth < 0 || MonthOf(c.monthDate) == player.recordMonth;
}

// Whether the player file is still in the session's month, looked at while the caller holds it
// (a rollover holds it exclusively). A missing champion file names no month to go by.
bool MonthStillOurs(SessionState& s) {
    if (s.player.recordMonth < 0) return true;
    ChampionFile champ = OpenChampion(s, ChampionFile::Access::Read);
    return !champ.exists() || InSessionsMonth(s.player, champ.read(s.platform.clock.date()).record);
}

// Finds the caller's record in the month of the session, or adds it: false, with nothing read or
// written, when the files have moved on to a later month.
bool FindOrCreateInMonth(SessionState& s, const std::string& key) {
    const std::string today = s.platform.clock.date().text();
    // The caller is this record: its day starts, written in the same sequence when it changes.
    auto known = [&](PlayerFile& f, const PlayerRecords& records, int number) {
        s.player.recordNumber = number;
        s.player.record = records.record(number);
        if (StartKnownCallersDay(s, today)) f.write(number, s.player.record);
    };
    enum class Search { Known, New, MonthClosed };

    // Search, sharing the file with the other nodes.
    int searched = 0;
    const Search search = WithShareRetry(s, [&] {
        PlayerFile f = OpenPlayers(s, PlayerFile::Access::Save);
        if (!MonthStillOurs(s)) return Search::MonthClosed;
        const PlayerRecords records = f.readAll();
        searched = records.last();
        const int number = records.find(key);
        if (number == 0) return Search::New;
        known(f, records, number);
        return Search::Known;
    });
    if (search != Search::New) return search == Search::Known;

    return WithShareRetry(s, [&] {
        PlayerFile f = OpenPlayers(s, PlayerFile::Access::Append);
        if (!MonthStillOurs(s)) return false;
        // Again: another node may have added records meanwhile.
        const PlayerRecords added = f.readAll(searched + 1);
        if (const int number = added.find(key)) {
            known(f, added, number);
            return true;
        }
        s.player.record = NewRecord(s, today);
        s.player.recordNumber = f.append(s.player.record);
        s.player.mayPlayToday = true;
        return true;
    });
}

}  // namespace

void CountDayPlayed(PlayerRecord& p) {
    if (p.daysPlayed < INT16_MAX) ++p.daysPlayed;
}

void FindOrCreatePlayer(SessionState& s) {
    const std::string key = PlayerSearchKey(s.door.callerName);
    if (s.door.multiNode && !LockCaller(s, key)) EndPlayingElsewhere(s);
    // Another node may have moved the month on since this session's maintenance: the session
    // then starts again in the month the files are in (months only move forward, so it settles).
    while (!FindOrCreateInMonth(s, key)) RunMonthMaintenance(s);
    CountOpenDays(s);
}

void SavePlayer(SessionState& s) {
    if (s.player.recordNumber < 1) return;
    const std::string key = PlayerSearchKey(s.player.record.name);
    enum class Saved { Written, NotThere, MonthClosed };
    // The champion file is held first: no node can close the month while this one holds it.
    const Saved saved = WithShareRetry(s, [&] {
        ChampionFile champ = OpenChampion(s, ChampionFile::Access::Update);
        const ChampionRead stored = champ.read(s.platform.clock.date());
        if (!InSessionsMonth(s.player, stored.record)) return Saved::MonthClosed;
        PlayerFile f = OpenPlayers(s, PlayerFile::Access::Save);
        const std::optional<PlayerRecord> there = f.read(s.player.recordNumber);
        if (!there || PlayerSearchKey(there->name) != key) return Saved::NotThere;
        // The champion first: a save cut short after it leaves no stored score above the
        // all-time champion's, which no later save would mend.
        UpdateAllTimeChampion(s, champ, stored);
        f.write(s.player.recordNumber, s.player.record);
        return Saved::Written;
    });
    if (saved != Saved::NotThere) return;

    // The caller's record is not where it was: the file was put back or started afresh within the
    // month. It is found again by name, or added at the end, while no other node may add one.
    WithShareRetry(s, [&] {
        ChampionFile champ = OpenChampion(s, ChampionFile::Access::Update);
        const ChampionRead stored = champ.read(s.platform.clock.date());
        if (!InSessionsMonth(s.player, stored.record)) return;
        PlayerFile f = OpenPlayers(s, PlayerFile::Access::Append);
        const int number = f.readAll().find(key);
        UpdateAllTimeChampion(s, champ, stored);
        if (number == 0) {
            s.player.recordNumber = f.append(s.player.record);
        } else {
            s.player.recordNumber = number;
            f.write(number, s.player.record);
        }
    });
}

}  // namespace quill
