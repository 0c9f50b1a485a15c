// The fields the poker table draws over its template: date, counters, bankroll, bet, cards,
// the hand's name and the win.
#include "game/table_display.h"

#include <string>

#include "common/colours.h"
#include "common/number.h"
#include "platform/console.h"
#include "terminal/formatting.h"
#include "terminal/output.h"

namespace quill {
namespace {

// Where the table's fields sit on its template.
constexpr ScreenPos kDateAt{4, 15};
constexpr ScreenPos kDaysPlayedAt{5, 17};
constexpr ScreenPos kHandsPlayedAt{6, 17};
constexpr ScreenPos kHandsOfAt{6, 20};
constexpr ScreenPos kHandsPerDayAt{6, 23};
constexpr ScreenPos kBankrollAt{8, 11};
constexpr int kBetRow = 9;
constexpr int kFirstBetColumn = 11;
constexpr ScreenPos kHandNameFieldAt{1, 40};  // 30 columns wide
constexpr int kHandNameRow = 1;
constexpr ScreenPos kWinFieldAt{21, 50};  // 9 columns wide
constexpr int kWinRow = 21;
constexpr int kMessageFirstRow = 18;  // the message area: rows 18 to 23, 32 columns from column 1
constexpr int kMessageLastRow = 23;
constexpr int kMessageColumn = 1;
constexpr int kRightEdgeColumn = 77;  // the last three columns

// Two digits with a leading zero below 10; larger numbers as they are.
std::string TwoDigits(int n) {
    std::string t = std::to_string(n);
    return (n >= 0 && n < 10) ? "0" + t : t;
}

// First column of a text centred the table's way: 60 - (length + widthBias) / 2, halves to even.
int CentredColumn(size_t length, int widthBias) {
    return static_cast<int>(RoundHalfEven(60.0 - (static_cast<double>(length) + widthBias) / 2.0));
}

char CardLabel(int rank) {
    switch (rank) {
        case 14: return 'A';
        case 13: return 'K';
        case 12: return 'Q';
        case 11: return 'J';
        case 10: return 'T';
        default: return static_cast<char>('0' + rank);
    }
}

constexpr int kBetColour = 10;
constexpr int kSelectedBetColour = 12;
constexpr uint8_t kReverseVideo = 0x70;  // black on grey

// Monochrome turns both bet colours into bright white, so there the selected amount is shown in
// reverse video, black on grey: to a caller who plays in monochrome (and on the sysop's console
// with it), and on the sysop's console alone when it has no colour and the caller plays in colour.
bool MonochromeCaller(const SessionState& s) { return s.screen.displayMode == 2; }

void ReverseOnMonochromeConsole(SessionState& s, int column, size_t length) {
    if (s.screen.localMonitor == 1) return;
    for (int col = column; col < column + static_cast<int>(length); ++col)
        s.platform.console.setCell(kBetRow, col,
                                   Console::Cell{s.platform.console.cell(kBetRow, col).ch, kReverseVideo});
}

}  // namespace

void ShowDateLine(SessionState& s) {
    int16_t month = 0;
    std::string text = MonthName(s.platform.clock, month) + " " + OrdinalText(s.platform.clock, s.player.playDay) + " ";
    PrintAt(s, text, kDateAt, kWhite, kKeepColour, 0);
}

void ShowDaysPlayed(SessionState& s) {
    PrintAt(s, std::to_string(s.player.record.daysPlayed), kDaysPlayedAt, kKeepColour, kKeepColour, 0);
}

void ShowHandCounter(SessionState& s) {
    PrintAt(s, TwoDigits(s.player.record.handsPlayed), kHandsPlayedAt, kWhite, kBlack, 0);
    PrintAt(s, "OF", kHandsOfAt, kYellow, kBlack, 0);
    PrintAt(s, TwoDigits(s.door.handsPerDay), kHandsPerDayAt, kWhite, kKeepColour, 0);
}

void ShowBankroll(SessionState& s) {
    std::string text = GroupThousands(s.player.record.monthlyScore.text());
    if (text.size() < 15) text.insert(0, 15 - text.size(), ' ');
    PrintAt(s, text, kBankrollAt, kBlack, kLightGrey, 0);
}

void ShowBet(SessionState& s, bool highlighted) {
    const std::string amount = std::to_string(s.table.betSize);
    if (!highlighted) {
        PrintAt(s, " " + amount, kBetRow, s.table.betColumn - 1, kBetColour, kBlack, 0);
    } else if (MonochromeCaller(s)) {
        PrintAt(s, " ", kBetRow, s.table.betColumn - 1, kBetColour, kBlack, 0);
        PrintHere(s, amount, kBlack, kLightGrey);
    } else {
        PrintAt(s, " " + amount, kBetRow, s.table.betColumn - 1, kSelectedBetColour, kBlack, 0);
        ReverseOnMonochromeConsole(s, s.table.betColumn, amount.size());
    }
}

void ShowFirstBet(SessionState& s) {
    if (MonochromeCaller(s)) {
        PrintAt(s, "1", kBetRow, kFirstBetColumn, kBlack, kLightGrey, 0);
    } else {
        PrintAt(s, "1", kBetRow, kFirstBetColumn, kSelectedBetColour, kBlack, 0);
        ReverseOnMonochromeConsole(s, kFirstBetColumn, 1);
    }
}

void DrawCard(SessionState& s, int position, int row, int col) {
    const Card& card = s.table.deck[position];
    if (card.rank == 0) {
        PrintAt(s, "=====", row, col, kRed, kLightGrey, 0);
        PrintAt(s, "JOKER", row + 1, col, kBlack, kLightGrey, 0);
        PrintAt(s, "=====", row + 2, col, kRed, kLightGrey, 0);
        return;
    }
    const char label = CardLabel(card.rank);
    const char suit = static_cast<char>(card.suit);
    PrintAt(s, std::string{label, suit, ' ', ' ', ' '}, row, col, card.colour, kLightGrey, 0);
    PrintAt(s, std::string{' ', ' ', suit, ' ', ' '}, row + 1, col, card.colour, kLightGrey, 0);
    PrintAt(s, std::string{' ', ' ', ' ', suit, label}, row + 2, col, card.colour, kLightGrey, 0);
}

void ShowHandName(SessionState& s, const std::string& name) {
    PrintAt(s, std::string(30, ' '), kHandNameFieldAt, kBlack, kBlack, 0);
    PrintAt(s, name, kHandNameRow, CentredColumn(name.size(), 10), kYellow, kBlack, 0);
}

void ShowWin(SessionState& s, Currency amount) {
    std::string text = " " + amount.text();
    PrintAt(s, std::string(9, ' '), kWinFieldAt, kBlack, kBlack, 0);
    PrintAt(s, text, kWinRow, CentredColumn(text.size(), 12), kYellow, kBlack, 0);
}

void ClearMessageArea(SessionState& s) {
    for (int row = kMessageFirstRow; row <= kMessageLastRow; ++row)
        PrintAt(s, std::string(32, ' '), row, kMessageColumn, kKeepColour, kBlack, 0);
}

void ClearRightEdge(SessionState& s, int firstRow, int lastRow) {
    for (int row = firstRow; row <= lastRow; ++row) PrintAt(s, "   ", row, kRightEdgeColumn, kBlack, kBlack, 0);
}

}  // namespace quill
