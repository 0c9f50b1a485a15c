// The month's score card: both champions, then every player of the month ranked by score,
// ten to a page.
//
// The player file is read whole in one open-read-close sequence before anything of the list is
// shown: the caller may sit at a page pause for minutes, and a file held open meanwhile would
// keep other nodes from adding their callers.
#include "game/score_card.h"

#include <algorithm>
#include <climits>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "common/colours.h"
#include "common/errors.h"
#include "platform/files.h"
#include "records/player_file.h"
#include "terminal/error_trap.h"
#include "terminal/formatting.h"
#include "terminal/input.h"
#include "terminal/output.h"

namespace quill {
namespace {

constexpr int kPageSize = 10;
constexpr int kFirstListRow = 10;
constexpr int kPromptRow = 21;
constexpr int kPromptColumn = 26;

// Box-drawing characters of the PC character set.
constexpr char kUpperHalfBlock = '\xDF';
constexpr char kSingleRule = '\xC4';
constexpr char kDoubleRule = '\xCD';

struct Entry {
    int number;  // record number, from 1
    PlayerRecord record;
};

// Whole units with thousands separators: 1234567 -> "1,234,567".
std::string ScoreText(Currency score) { return GroupThousands(score.text()); }

// Stored text as it may go on the line: a damaged record's control bytes would move the
// caller's cursor or start escape sequences, so they show as "?" (a zero byte as a blank).
std::string ShownText(std::string_view stored) {
    std::string out(stored);
    for (char& c : out) {
        const auto b = static_cast<unsigned char>(c);
        if (b == 0)
            c = ' ';
        else if (b < 32 || b == 127)
            c = '?';
    }
    return out;
}

// Column where a line of `length` characters starts so that it stands centred on the 80
// columns: 40 - length / 2, halves going to the even neighbour.
int CentredColumn(size_t length) {
    const long col = std::lrint(40.0 - static_cast<double>(length) / 2.0);
    return static_cast<int>(std::max(1L, col));
}

// "22nd" for a last day played on the 22nd; empty when the stored date holds no such day.
std::string DayOrdinal(SessionState& s, std::string_view lastPlayed) {
    // The day stands in characters 4 and 5 of MM-DD-YYYY.
    if (lastPlayed.size() < 5) return {};
    int day = 0;
    bool digits = false;
    for (char c : lastPlayed.substr(3, 2)) {
        if (c == ' ') continue;
        if (c < '0' || c > '9') return {};
        day = day * 10 + (c - '0');
        digits = true;
    }
    // A missing day is no day: OrdinalText would take 0 for today.
    if (!digits || day < 1) return {};
    int16_t d = static_cast<int16_t>(day);
    return OrdinalText(s, d);
}

// Every record of the player file with its number, read in one sequence.
std::vector<Entry> ReadStandings(SessionState& s) {
    return WithShareRetry(s, [&] {
        std::vector<Entry> entries;
        std::unique_ptr<File> f;
        try {
            f = s.files.open(s.GameFile(".DAT"), OpenMode::Read, NodeShare(s.multiNode, ShareMode::DenyNone));
        } catch (const RunTimeError& e) {
            if (e.number == kErrFileNotFound) return entries;  // nobody has played this month
            throw;
        }
        constexpr int64_t kSize = static_cast<int64_t>(PlayerRecord::kSize);
        // A partial record at the end counts when it holds at least half a record.
        // Record numbers are 16-bit: records beyond 32767 cannot be addressed.
        const int64_t n = std::min<int64_t>((f->size() + kSize / 2) / kSize, INT16_MAX);
        entries.reserve(static_cast<size_t>(n));
        for (int64_t r = 1; r <= n; ++r) {
            // What the file does not hold reads as blank text and zero numbers.
            std::array<uint8_t, PlayerRecord::kSize> b{};
            std::fill(b.begin(), b.begin() + 30, static_cast<uint8_t>(' '));
            std::fill(b.begin() + 52, b.end(), static_cast<uint8_t>(' '));
            std::array<uint8_t, PlayerRecord::kSize> got{};
            const size_t count = f->readAt((r - 1) * kSize, got.data(), got.size());
            std::copy(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(std::min(count, got.size())), b.begin());
            entries.push_back(Entry{static_cast<int>(r), PlayerRecord::decode(b.data())});
        }
        return entries;
    });
}

// The caller's own line shows the record in memory, which holds what was won or lost since the
// record was last saved; it stands where the next save will write it.
void PutCallerInPlace(const SessionState& s, std::vector<Entry>& entries) {
    if (s.playerRecordNumber < 1) return;
    const auto number = static_cast<size_t>(s.playerRecordNumber);
    if (number <= entries.size())
        entries[number - 1].record = s.player;
    else
        entries.push_back(Entry{static_cast<int>(entries.size() + 1), s.player});
}

void RankStandings(std::vector<Entry>& entries) {
    // Highest score first; equal scores keep their record order.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.record.monthlyScore > b.record.monthlyScore;
    });
}

std::string RightAligned(const std::string& text, size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

void ChampionLine(SessionState& s, int row, const char* title, size_t extra, const std::string& storedName,
                  Currency score) {
    const std::string name = Trimmed(ShownText(storedName));
    const std::string scoreText = ScoreText(score);
    PrintAt(s, title, row, CentredColumn(name.size() + scoreText.size() + extra), kYellow, kKeepColour, 0);
    PrintHere(s, "is ", kLightRed, kKeepColour);
    PrintHere(s, name, kLightCyan, kKeepColour);
    PrintHere(s, " with ", kLightRed, kKeepColour);
    PrintHere(s, scoreText, kLightCyan, kKeepColour);
}

void DrawHeadings(SessionState& s) {
    PrintAt(s, "- Quillon Draw Score Card -", 1, 22, kWhite, kKeepColour, 0);
    PrintAt(s, std::string(78, kUpperHalfBlock), 2, 2, kGreen, kKeepColour, 0);
    ChampionLine(s, 3, "All Time Champion ", 27, s.champion.allTimeName, s.champion.allTimeScore);
    PrintAt(s, std::string(70, kSingleRule), 4, 5, kGreen, kKeepColour, 0);
    ChampionLine(s, 5, "Last Months Champion ", 30, s.champion.lastMonthName, s.champion.lastMonthScore);
    PrintAt(s, std::string(78, kDoubleRule), 6, 2, kGreen, kKeepColour, 0);
    PrintAt(s, "Rank     Player's                Total    Last    Days       Times    ", 7, 2, kCyan, kKeepColour, 0);
    PrintAt(s, " ##       Name                   Score   Played  Played      Bankrupt ", 8, 2, kCyan, kKeepColour, 0);
    PrintAt(s, std::string(78, kDoubleRule), 9, 2, kGreen, kKeepColour, 0);
    PrintAt(s, std::string(78, kUpperHalfBlock), 20, 2, kGreen, kKeepColour, 0);
}

void DrawEntry(SessionState& s, int row, size_t rank, const PlayerRecord& p) {
    std::string rankText = std::to_string(rank) + ". ";
    if (rank < 10) rankText.insert(0, " ");
    PrintAt(s, rankText, row, 2, kWhite, kKeepColour, 0);
    PrintHere(s, ShownText(PadText(p.name, 21)), kLightCyan, kKeepColour);
    PrintHere(s, RightAligned(ScoreText(p.monthlyScore), 14), kWhite, kKeepColour);
    PrintHere(s, RightAligned(DayOrdinal(s, p.lastPlayed), 7), kLightRed, kKeepColour);
    PrintHere(s, RightAligned(std::to_string(p.daysPlayed), 7), kYellow, kKeepColour);
}

const std::string kErase(28, ' ');

// The pause after a full page; false when the caller leaves the card.
bool NextPage(SessionState& s) {
    PrintAt(s, "*** ", kPromptRow, kPromptColumn, kLightRed, kKeepColour, 0);
    PrintHere(s, "[ ]ontinue   [ ]bort ", kWhite, kKeepColour);
    PrintHere(s, "***", kLightRed, kKeepColour);
    PrintAt(s, "C", kPromptRow, 31, kLightRed, kKeepColour, 0);
    PrintAt(s, "A", kPromptRow, 44, kLightRed, kKeepColour, 0);
    ReadKey(s, kFilterAny);
    if (s.lastInput == "A" || s.lastInput == "a") return false;
    PrintAt(s, kErase, kPromptRow, kPromptColumn, kKeepColour, kKeepColour, 0);
    ClearToLineEnd(s, kFirstListRow, 1, kFirstListRow + kPageSize - 1);
    return true;
}

}  // namespace

void ShowScoreCard(SessionState& s, bool saveFirst) {
    if (saveFirst) SavePlayer(s);
    SetColour(s, kClearScreen, kBlack);
    DrawHeadings(s);

    std::vector<Entry> entries = ReadStandings(s);
    PutCallerInPlace(s, entries);
    RankStandings(entries);

    int k = 0;
    for (size_t i = 1; i <= entries.size(); ++i) {
        ++k;
        DrawEntry(s, k + kFirstListRow - 1, i, entries[i - 1].record);
        if (i % kPageSize == 0 && i != entries.size()) {
            if (!NextPage(s)) return;
            k = 0;
        }
    }

    PrintAt(s, "Press any key to continue...", kPromptRow, kPromptColumn, kWhite, kKeepColour, 0);
    ReadKey(s, kFilterAny);
    PrintAt(s, kErase, kPromptRow, kPromptColumn, kKeepColour, kKeepColour, 0);
}

}  // namespace quill
