// The month's score card: both champions, then every player of the month ranked by score,
// ten to a page.
//
// The player file is read whole in one open-read-close sequence before anything of the list is
// shown: the caller may sit at a page pause for minutes, and a file held open meanwhile would
// keep other nodes from adding their callers.
#include "game/score_card.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/colours.h"
#include "records/player_file.h"
#include "records/player_store.h"
#include "records/standings.h"
#include "terminal/error_trap.h"
#include "terminal/formatting.h"
#include "terminal/input.h"
#include "terminal/output.h"

namespace quill {
namespace {

// Where the card's headings, list and prompt sit.
constexpr ScreenPos kTitleAt{1, 22};
constexpr ScreenPos kTopBarAt{2, 2};
constexpr int kAllTimeChampionRow = 3;
constexpr ScreenPos kChampionRuleAt{4, 5};
constexpr int kLastMonthChampionRow = 5;
constexpr ScreenPos kHeadingTopRuleAt{6, 2};
constexpr ScreenPos kHeadingFirstLineAt{7, 2};
constexpr ScreenPos kHeadingSecondLineAt{8, 2};
constexpr ScreenPos kHeadingBottomRuleAt{9, 2};
constexpr ScreenPos kBottomBarAt{20, 2};
constexpr int kPageSize = 10;
constexpr int kFirstListRow = 10;
constexpr int kRankColumn = 2;
constexpr int kPromptRow = 21;
constexpr int kPromptColumn = 26;
constexpr int kContinueKeyColumn = 31;
constexpr int kAbortKeyColumn = 44;

// Box-drawing characters of the PC character set.
constexpr char kUpperHalfBlock = '\xDF';
constexpr char kSingleRule = '\xC4';
constexpr char kDoubleRule = '\xCD';

// Column where a line of `length` characters starts so that it stands centred on the 80
// columns: 40 - length / 2, halves going to the even neighbour.
int CentredColumn(size_t length) {
    const long col = std::lrint(40.0 - static_cast<double>(length) / 2.0);
    return static_cast<int>(std::max(1L, col));
}

// The player file's whole records, read in one sequence.
PlayerRecords ReadStandings(SessionState& s) {
    return WithShareRetry(s, [&] {
        return PlayerFile::Open(s.platform.files, s.GameFile(".DAT"), PlayerFile::Access::Read, s.door.multiNode)
            .readAll();
    });
}

// The caller's own line shows the record in memory, which holds what was won or lost since the
// record was last saved; it stands where the next save will write it: in the caller's record, or
// after every stored one when the file no longer holds it. Returns the number it stands at.
int PutCallerInPlace(const PlayerPart& player, const PlayerRecords& records, std::vector<RankedPlayer>& entries) {
    if (player.recordNumber < 1) return 0;
    const std::string key = PlayerSearchKey(player.record.name);
    int number = player.recordNumber;
    if (!records.holds(number) || PlayerSearchKey(records.name(number)) != key) number = records.find(key);
    if (number > 0) {
        entries[static_cast<size_t>(number - 1)].score = player.record.monthlyScore;
        return number;
    }
    entries.push_back(RankedPlayer{records.last() + 1, player.record.monthlyScore});
    return records.last() + 1;
}

void ChampionLine(SessionState& s, int row, const char* title, size_t extra, const std::string& storedName,
                  Currency score) {
    const std::string name = TrimSpaces(ShownText(storedName));
    const std::string scoreText = ScoreText(score);
    PrintAt(s, title, row, CentredColumn(name.size() + scoreText.size() + extra), kYellow, kKeepColour, 0);
    PrintHere(s, "is ", kLightRed, kKeepColour);
    PrintHere(s, name, kLightCyan, kKeepColour);
    PrintHere(s, " with ", kLightRed, kKeepColour);
    PrintHere(s, scoreText, kLightCyan, kKeepColour);
}

void DrawHeadings(SessionState& s) {
    PrintAt(s, "- Quillon Draw Score Card -", kTitleAt, kWhite, kKeepColour, 0);
    PrintAt(s, std::string(78, kUpperHalfBlock), kTopBarAt, kGreen, kKeepColour, 0);
    ChampionLine(s, kAllTimeChampionRow, "All Time Champion ", 27, s.player.champion.allTimeName,
                 s.player.champion.allTimeScore);
    PrintAt(s, std::string(70, kSingleRule), kChampionRuleAt, kGreen, kKeepColour, 0);
    ChampionLine(s, kLastMonthChampionRow, "Last Months Champion ", 30, s.player.champion.lastMonthName,
                 s.player.champion.lastMonthScore);
    PrintAt(s, std::string(78, kDoubleRule), kHeadingTopRuleAt, kGreen, kKeepColour, 0);
    PrintAt(s, "Rank     Player's                Total    Last    Days       Times    ", kHeadingFirstLineAt, kCyan,
            kKeepColour, 0);
    PrintAt(s, " ##       Name                   Score   Played  Played      Bankrupt ", kHeadingSecondLineAt, kCyan,
            kKeepColour, 0);
    PrintAt(s, std::string(78, kDoubleRule), kHeadingBottomRuleAt, kGreen, kKeepColour, 0);
    PrintAt(s, std::string(78, kUpperHalfBlock), kBottomBarAt, kGreen, kKeepColour, 0);
}

void DrawEntry(SessionState& s, int row, size_t rank, const PlayerRecord& p) {
    std::string rankText = std::to_string(rank) + ". ";
    if (rank < 10) rankText.insert(0, " ");
    PrintAt(s, rankText, row, kRankColumn, kWhite, kKeepColour, 0);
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
    PrintAt(s, "C", kPromptRow, kContinueKeyColumn, kLightRed, kKeepColour, 0);
    PrintAt(s, "A", kPromptRow, kAbortKeyColumn, kLightRed, kKeepColour, 0);
    ReadKey(s, kFilterAny);
    if (s.screen.lastInput == "A" || s.screen.lastInput == "a") return false;
    PrintAt(s, kErase, kPromptRow, kPromptColumn, kKeepColour, kKeepColour, 0);
    ClearToLineEnd(s, kFirstListRow, 1, kFirstListRow + kPageSize - 1);
    return true;
}

}  // namespace

void ShowScoreCard(SessionState& s, bool saveFirst) {
    if (saveFirst) SavePlayer(s);
    SetColour(s, kClearScreen, kBlack);
    DrawHeadings(s);

    const PlayerRecords records = ReadStandings(s);
    std::vector<RankedPlayer> entries = ScoresOf(records);
    const int caller = PutCallerInPlace(s.player, records, entries);
    RankPlayers(entries);

    int k = 0;
    for (size_t i = 1; i <= entries.size(); ++i) {
        ++k;
        const int number = entries[i - 1].number;
        DrawEntry(s, k + kFirstListRow - 1, i, number == caller ? s.player.record : records.record(number));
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
