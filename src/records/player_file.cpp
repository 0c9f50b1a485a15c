// The player file (.DAT): one 93-byte record per caller of the month, found by name.
//
// Finding a caller is done in two sequences. The search runs with the file shared, so that
// known callers on several nodes look themselves up side by side. A new caller's record is
// appended in a second sequence that holds the file deny-write: under that lock the length is
// read again and the records added since the search are checked, so that two nodes adding new
// callers at the same moment each get a record of their own at the file's real end.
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
#include <vector>

#include "message_numbers.h"
#include "common/exit_reason.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "common/calendar.h"
#include "common/text.h"
#include "records/month_maintenance.h"
#include "terminal/error_trap.h"
#include "terminal/input.h"
#include "terminal/session_end.h"
#include "terminal/text_library.h"

namespace quill {
namespace {

constexpr int64_t kRecordSize = static_cast<int64_t>(PlayerRecord::kSize);
// A session that is ending (saving, writing the bulletins and the log) still holds its caller's
// lock for a moment after the caller has gone: a call on another node waits that long.
constexpr int kCallerLockWaits = 10;

// The caller's name as the search compares it: cut to the stored width, trailing spaces removed
// (a stored name lost its tail beyond 30 characters, so a longer name is compared on its first 30),
// upper case. Leading spaces are kept.
std::string SearchKey(std::string_view callerName) { return UpperCase(TrimRight(PadText(callerName, 30))); }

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
    if (s.callerLock && s.callerLockOffset == offset) return true;
    s.callerLock.reset();
    // Opened without a share mode: the byte lock below is all the file is for.
    std::shared_ptr<File> f = s.files.open(s.GameFile(".LCK"), OpenMode::ReadWrite, ShareMode::None);
    for (int waits = 0; !f->tryLockRange(offset, 1); ++waits) {
        if (waits == kCallerLockWaits) return false;
        s.clock.waitForInput(1.0, {});
    }
    s.callerLock = std::move(f);
    s.callerLockOffset = offset;
    return true;
}

// Nothing of the caller's record has been read or written: the other node's session keeps it.
[[noreturn]] void EndPlayingElsewhere(SessionState& s) {
    ShowMessage(s, kMsgPlayingElsewhere, true);
    Pause(s, 5, true);
    s.exitReason = kExitPlayingElsewhere;
    EndSession(s);
}

// Records beyond number 32767 cannot be addressed with a 16-bit record number: they are not searched.
int64_t RecordCount(File& f) { return std::min<int64_t>(f.size() / kRecordSize, INT16_MAX); }

PlayerRecord ReadRecord(File& f, int64_t number) {
    std::array<uint8_t, PlayerRecord::kSize> b{};
    f.readAt((number - 1) * kRecordSize, b.data(), b.size());
    return PlayerRecord::decode(b.data());
}

void WriteRecord(File& f, int64_t number, const PlayerRecord& r) {
    auto b = r.encode();
    f.writeAt((number - 1) * kRecordSize, b.data(), b.size());
}

struct Found {
    int64_t number;
    PlayerRecord record;
};

// The first record from `first` to `last` whose name matches `key`.
std::optional<Found> Search(File& f, const std::string& key, int64_t first, int64_t last) {
    for (int64_t r = first; r <= last; ++r) {
        PlayerRecord rec = ReadRecord(f, r);
        if (UpperCase(TrimRight(rec.name)) == key) return Found{r, std::move(rec)};
    }
    return std::nullopt;
}

ShareMode SharedMode(const SessionState& s) { return s.multiNode ? ShareMode::DenyNone : ShareMode::None; }
ShareMode AppendMode(const SessionState& s) { return s.multiNode ? ShareMode::DenyWrite : ShareMode::None; }

// Index (0-based) of today's mark; todayDay always lies within 1..31 once maintenance has run.
size_t TodayIndex(const SessionState& s) { return static_cast<size_t>(std::clamp<int>(s.todayDay, 1, 31) - 1); }

PlayerRecord NewRecord(SessionState& s, const std::string& today) {
    PlayerRecord r;
    r.name = PadText(s.callerName, 30);
    r.monthlyScore = Currency::fromWhole(500);
    r.daysPlayed = 1;
    r.wins = r.handsLost = r.handsFolded = 0;
    r.handsLeft = s.handsPerDay;
    r.handsPlayed = 0;
    r.extraDaysToday = 0;
    r.lastPlayed = today;
    r.dayMarks = std::string(31, 'O');
    r.dayMarks[TodayIndex(s)] = 'X';
    return r;
}

// Starts the known caller's day on the record in `s.player`; true when the record must be written.
//
// The record keeps one set of hands left, those of the day last started or taken, and counts the
// extra days taken on the calendar day of `lastPlayed`. A calendar day that was taken ahead
// earlier starts a count of extra days of its own, and the hands left over may be played on it.
bool StartKnownCallersDay(SessionState& s, const std::string& today) {
    PlayerRecord& p = s.player;
    bool changed = false;
    if (p.lastPlayed != today) {
        if (p.dayMarks[TodayIndex(s)] != 'X') {  // a new playing day
            CountDayPlayed(p);
            p.handsLeft = s.handsPerDay;
            p.handsPlayed = 0;
            p.extraDaysToday = 0;
            p.lastPlayed = today;
            p.dayMarks[TodayIndex(s)] = 'X';
            s.mayPlayToday = true;
            return true;
        }
        // Today was taken earlier as a day ahead: it is counted and marked already.
        p.extraDaysToday = 0;
        p.lastPlayed = today;
        changed = true;
    }
    // The stored count is kept within the day's allowance so that a damaged record (or an
    // allowance lowered since) cannot give a negative or endless count.
    p.handsLeft = std::clamp<int16_t>(p.handsLeft, 0, std::max<int16_t>(s.handsPerDay, 0));
    if (p.handsLeft == 0) {
        s.mayPlayToday = false;
    } else {
        p.handsPlayed = static_cast<int16_t>(s.handsPerDay - p.handsLeft);
        s.mayPlayToday = true;
    }
    return changed;
}

void CountOpenDays(SessionState& s) {
    const Date date = s.clock.date();
    int last = DaysInMonthOf(date.year, date.month);
    int today = std::clamp<int>(s.todayDay, 1, 31);
    int16_t missed = 0, ahead = 0;
    for (int d = 1; d <= last && d <= 31; ++d) {
        if (s.player.dayMarks[static_cast<size_t>(d - 1)] != 'O') continue;
        if (d <= today)
            ++missed;
        else
            ++ahead;
    }
    s.missedDayCount = missed;
    s.aheadDayCount = ahead;
}

}  // namespace

void CountDayPlayed(PlayerRecord& p) {
    if (p.daysPlayed < INT16_MAX) ++p.daysPlayed;
}

void FindOrCreatePlayer(SessionState& s) {
    const std::string path = s.GameFile(".DAT");
    const std::string today = s.clock.date().text();
    const std::string key = SearchKey(s.callerName);
    if (s.multiNode && !LockCaller(s, key)) EndPlayingElsewhere(s);

    // Search; a known caller's new day is written in the same sequence.
    int64_t searched = 0;
    bool known = WithShareRetry(s, [&] {
        auto f = s.files.open(path, OpenMode::ReadWrite, SharedMode(s));
        searched = RecordCount(*f);
        auto found = Search(*f, key, 1, searched);
        if (!found) return false;
        s.playerRecordNumber = static_cast<int16_t>(found->number);
        s.player = std::move(found->record);
        if (StartKnownCallersDay(s, today)) WriteRecord(*f, found->number, s.player);
        return true;
    });

    if (!known) {
        WithShareRetry(s, [&] {
            auto f = s.files.open(path, OpenMode::ReadWrite, AppendMode(s));
            int64_t n = RecordCount(*f);  // again: another node may have added records meanwhile
            if (auto found = Search(*f, key, std::min(searched, n) + 1, n)) {
                s.playerRecordNumber = static_cast<int16_t>(found->number);
                s.player = std::move(found->record);
                if (StartKnownCallersDay(s, today)) WriteRecord(*f, found->number, s.player);
                return;
            }
            // A partial record at the end (a write cut short) is overwritten by the new one.
            s.player = NewRecord(s, today);
            // Record numbers are 16-bit: a full file is an error, never another caller's record.
            if (n >= INT16_MAX) throw RunTimeError(kErrOverflow, "Overflow");
            s.playerRecordNumber = static_cast<int16_t>(n + 1);
            WriteRecord(*f, s.playerRecordNumber, s.player);
            s.mayPlayToday = true;
        });
    }
    CountOpenDays(s);
}

void SavePlayer(SessionState& s) {
    if (s.playerRecordNumber < 1) return;
    WithShareRetry(s, [&] {
        auto f = s.files.open(s.GameFile(".DAT"), OpenMode::ReadWrite, SharedMode(s));
        // Never leave a hole of empty records: if the file has been started afresh since the
        // caller's record was found, the record goes to the file's end.
        int64_t n = RecordCount(*f);
        if (s.playerRecordNumber > n + 1) s.playerRecordNumber = static_cast<int16_t>(n + 1);
        WriteRecord(*f, s.playerRecordNumber, s.player);
    });
    UpdateAllTimeChampion(s);
}

}  // namespace quill
