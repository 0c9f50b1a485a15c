// The poker table: set-up, preparing each hand, choosing the bet, dealing and paying.
#include "game/poker_table.h"

#include <cctype>
#include <string>

#include "common/colours.h"
#include "message_numbers.h"
#include "common/text.h"
#include "game/deck.h"
#include "game/hand_evaluation.h"
#include "game/run_game.h"
#include "game/table_display.h"
#include "game/extra_days.h"
#include "terminal/help_art.h"
#include "terminal/input.h"
#include "terminal/output.h"
#include "terminal/status.h"
#include "terminal/text_library.h"

namespace quill {
namespace {

// Where the table's notices and cards sit.
constexpr ScreenPos kRefillYouAt{20, 5};
constexpr ScreenPos kRefillGivenAt{22, 2};
constexpr ScreenPos kFinishedAt{19, 1};
constexpr ScreenPos kBankruptFinishedAt{19, 3};
constexpr ScreenPos kBankruptAt{20, 1};
constexpr ScreenPos kBankruptKeyAt{21, 2};
constexpr ScreenPos kTooPoorFirstLineAt{20, 2};
constexpr ScreenPos kTooPoorSecondLineAt{21, 2};
constexpr ScreenPos kTooPoorThirdLineAt{22, 2};
// With the formula below, position 1 lands at column 41 and position 5 at column 65 (35 + 6 × 5).
constexpr int kCardsRow = 4;
constexpr int kCardsColumn = 35;  // card n starts at kCardsColumn + kCardStep * n
constexpr int kCardStep = 6;
constexpr int kCardsClearFirstRow = 5;
constexpr int kCardsClearLastRow = 14;
constexpr int kLowerClearFirstRow = 16;
constexpr int kLowerClearLastRow = 22;
// The prompt is 22 characters long. Columns 54 and 62 are the blanks inside its two brackets, and
// the prompt is wiped with 22 spaces.
constexpr ScreenPos kQuitPromptAt{23, 43};
constexpr ScreenPos kQuitYesKeyAt{23, 54};
constexpr ScreenPos kQuitNoKeyAt{23, 62};

struct BetLevel {
    int16_t size;
    int16_t column;
};
// Index 0 is a placeholder; play uses only levels 1 to 5, which bet 1, 5, 10, 50 and 100.
constexpr BetLevel kBetLevels[6] = {{0, 0}, {1, 11}, {5, 14}, {10, 17}, {50, 21}, {100, 25}};

// The states of PlayDay's loop. A redraw goes SetUp, then HandReady, and skips NextHand, so no new
// shuffle is made and the hand counter does not move.
enum class Stage { SetUp, NextHand, HandReady, WaitForKey, Deal };

// The level indexes kBetLevels, so it must be between 0 and 5. The bet's size, its screen column
// and the Currency bet are all set together so they always agree.
void SelectLevel(TablePart& table, int level) {
    table.betLevel = static_cast<int16_t>(level);
    table.betSize = kBetLevels[level].size;
    table.betColumn = kBetLevels[level].column;
    table.bet = Currency::fromWhole(table.betSize);
}

// The highest bet level the bankroll covers.
int HighestAffordableLevel(const PlayerPart& player) {
    // Compared in raw units against each size converted with fromWhole. Level 1 is returned even
    // when the bankroll is below 1. Examples: 7 gives level 2, 99 gives 4, and 100 or more gives
    // 5.
    int64_t money = player.record.monthlyScore.raw;
    int level = 1;
    for (int l = 2; l <= 5; ++l)
        if (money >= Currency::fromWhole(kBetLevels[l].size).raw) level = l;
    return level;
}

// Raising past the top level wraps to 1, except when the top is 2, where it stays at 2. For
// example, with a bankroll of 30 (top level 3), three raises go 2, 3, 1. Lowering below 1, or from
// a level the bankroll no longer covers, jumps to the top level.
void ChangeBet(SessionState& s, bool raise) {
    int top = HighestAffordableLevel(s.player);
    // The old amount is drawn plain first, then the new level is highlighted.
    ShowBet(s, false);
    int level = s.table.betLevel;
    if (raise) {
        ++level;
        if (level > top) level = (top == 2) ? 2 : 1;
        if (level > 5) level = 1;
    } else {
        --level;
        if (level < 1 || level > top) level = top;
    }
    SelectLevel(s.table, level);
    ShowBet(s, true);
}

// A bankroll that was lost in an earlier session is refilled when the table is opened.
void RefillBankroll(SessionState& s) {
    PrintAt(s, "You ", kRefillYouAt, kCyan, kBlack, 0);
    PrintHere(s, "Bankrupted ", kWhite, kKeepColour);
    PrintHere(s, "Last Time", kCyan, kKeepColour);
    PrintAt(s, "You Will Be Given ", kRefillGivenAt, kKeepColour, kKeepColour, 0);
    PrintHere(s, "500 ", kWhite, kKeepColour);
    PrintHere(s, "Today.", kCyan, kKeepColour);
    // Any bankroll at or below zero is replaced by exactly 500.
    s.player.record.monthlyScore = Currency::fromWhole(500);
    Pause(s, 3, true);
    ShowBankroll(s);
    ClearMessageArea(s);
}

// Shuffles and counts the next hand; false when the day's hands are used up (the caller has
// been told). When the money is gone it ends the play and does not return.
bool PrepareNextHand(SessionState& s) {
    // The deck is shuffled on every call, even when no hand follows it.
    BuildAndShuffleDeck(s);
    const bool solvent = s.player.record.monthlyScore > Currency{};
    if (s.player.record.handsLeft > 0 && solvent) {
        // The hand is counted when it is prepared, not when it is dealt. This is why quitting adds
        // one back to handsLeft.
        ++s.player.record.handsPlayed;
        --s.player.record.handsLeft;
        return true;
    }
    // Out of hands but still holding money: returning false ends PlayDay, and PlayTable then
    // offers an extra day.
    if (solvent) {
        PrintAt(s, "Game Finished.", kFinishedAt, kLightRed, kBlack, 0);
        PrintHere(s, " Press Any Key...", kKeepColour, kKeepColour);
        ReadKey(s, kFilterAlnum);
        return false;
    }
    // Only reached with a bankroll of zero or less.
    s.player.record.handsLeft = 0;
    PrintAt(s, "Game Finished.", kBankruptFinishedAt, kLightRed, kBlack, 0);
    PrintAt(s, " You've Bankrupted!", kBankruptAt, kYellow, kBlack, 0);
    PrintAt(s, " Press Any Key...", kBankruptKeyAt, kLightRed, kBlack, 0);
    ReadKey(s, kFilterAlnum);
    EndOfPlay(s);
}

// Deals, scores and pays the prepared hand; false when the bankroll does not cover the bet.
bool DealAndSettle(SessionState& s) {
    // The check comes before anything is taken. With 180 at level 5, a losing deal leaves 80, so
    // the next deal is refused and the money is untouched until the bet is lowered.
    if (s.player.record.monthlyScore < s.table.bet) {
        PrintAt(s, "You don't have enough money", kTooPoorFirstLineAt, kYellow, kBlack, 0);
        PrintAt(s, "to bet this amount. Please", kTooPoorSecondLineAt, kYellow, kBlack, 0);
        PrintAt(s, "select a lower amount.", kTooPoorThirdLineAt, kYellow, kBlack, 0);
        Pause(s, 3, true);
        ClearMessageArea(s);
        return false;
    }
    // The bet is taken before payout, so a straight flush at a bet of 1 on 500 leaves 500 − 1 +
    // 1000 = 1499.
    s.player.record.monthlyScore -= s.table.bet;
    ShowBankroll(s);

    ClearRightEdge(s, kCardsClearFirstRow, kCardsClearLastRow);
    ShowMessage(s, kMsgHandFrame, false);
    for (int position = 1; position <= 5; ++position)
        DrawCard(s, position, kCardsRow, kCardsColumn + kCardStep * position);
    ClearRightEdge(s, kLowerClearFirstRow, kLowerClearLastRow);
    ShowMessage(s, kMsgWinBox, false);

    // NameHand sets table.handRank as a side effect, so it must run before Payout reads that rank.
    s.table.handScore = ScoreHand(s.table);
    ShowHandName(s, NameHand(s, s.table.handScore));

    const Currency win =
        Payout(s.player, s.table.handRank, s.table.bet);  // the bankruptcy hand empties the bankroll first
    // keptInRange bounds the sum, so a win on a bankroll near the top of the range stays at the
    // most the game keeps instead of wrapping.
    s.player.record.monthlyScore = (s.player.record.monthlyScore + win).keptInRange();
    ShowWin(s, win);
    ShowBankroll(s);
    // Reset after payout so a stale rank is not carried into the next hand.
    s.table.handRank = 0;
    return true;
}

// One day at the table, until its hands are used up.
void PlayDay(SessionState& s) {
    Stage stage = Stage::SetUp;
    for (;;) {
        switch (stage) {
            case Stage::SetUp:
                // A template already drawn elsewhere is used once and not drawn again; the flag is
                // cleared so later setups draw it.
                if (s.table.templateShown) s.table.templateShown = false;
                else ShowMessage(s, kMsgTable, true);
                ShowDateLine(s);
                ShowDaysPlayed(s);
                ShowBankroll(s);
                s.table.atTable = true;
                UpdateTimeLeft(s, true, false);
                // A redraw keeps the chosen bet level; only a fresh setup goes back to level 1.
                if (!s.table.redrawOnly) {
                    SelectLevel(s.table, 1);
                    ShowFirstBet(s);
                }
                if (s.player.record.monthlyScore <= Currency{}) RefillBankroll(s);
                stage = s.table.redrawOnly ? Stage::HandReady : Stage::NextHand;
                break;

            case Stage::NextHand:
                if (!PrepareNextHand(s)) return;
                stage = Stage::HandReady;
                break;

            case Stage::HandReady:
                ShowHandCounter(s);
                if (s.table.redrawOnly) {
                    s.table.redrawOnly = false;
                    ShowBet(s, true);
                }
                // TakeHand reads the prepared deck again, so after a redraw or help page the same
                // five cards are dealt.
                TakeHand(s.table);
                stage = Stage::WaitForKey;
                break;

            case Stage::WaitForKey: {
                ReadKey(s, kFilterAny);
                const std::string key = UpperCase(s.screen.lastInput);
                // Space or 5 deals, 8 raises the bet and 2 lowers it. Keys not matched here are
                // ignored and the loop waits for another.
                if (key == " " || key == "5") {
                    stage = Stage::Deal;
                } else if (key == "2" || key == "8") {
                    ChangeBet(s, key == "8");
                } else if (key == "R" || key == "A" || key == "H") {
                    if (key == "A") {
                        // A toggles between display modes 1 and 2 and recolours the red suits to
                        // match; in mode 2 hearts are drawn in black.
                        if (s.screen.displayMode == 1) {
                            s.screen.displayMode = 2;
                            RecolourRedSuits(s.table, 0);
                        } else {
                            s.screen.displayMode = 1;
                            RecolourRedSuits(s.table, 4);
                        }
                    } else if (key == "H") {
                        ShowHelp(s, 15);
                    }
                    s.table.redrawOnly = true;
                    stage = Stage::SetUp;
                } else if (key == "Q") {
                    QuitPrompt(s);
                }
                break;
            }

            case Stage::Deal:
                // A refused deal goes back to waiting for a key without preparing a new hand, so
                // lowering the bet deals the same deck.
                stage = DealAndSettle(s) ? Stage::NextHand : Stage::WaitForKey;
                break;
        }
    }
}

}  // namespace

// A day ends by PlayDay returning. Any answer to the extra-day offer other than PlayDay ends play.
void PlayTable(SessionState& s) {
    // Each extra day taken is played in this same loop, so the stack does not grow with them.
    for (;;) {
        PlayDay(s);
        if (OfferExtraDay(s) != ExtraDayOutcome::PlayDay) EndOfPlay(s);
    }
}

void QuitPrompt(SessionState& s) {
    PrintHere(s, "", kKeepColour, kBlack);
    PrintAt(s, "Quit Game [ ]es / [ ]o", kQuitPromptAt, kCyan, kBlack, 0);
    PrintAt(s, "Y", kQuitYesKeyAt, kWhite, kBlack, 0);
    PrintAt(s, "N", kQuitNoKeyAt, kWhite, kBlack, 0);
    // Keys other than Y and N are read and ignored.
    for (;;) {
        ReadKey(s, kFilterAlnum);
        const std::string key = UpperCase(s.screen.lastInput);
        if (key == "Y") {
            ++s.player.record.handsLeft;  // the hand counted when it was prepared is given back
            EndOfPlay(s);
        }
        if (key == "N") break;
    }
    // The prompt is wiped by drawing 22 spaces in black on brown over it.
    PrintAt(s, std::string(22, ' '), kQuitPromptAt, kBlack, kBrown, 0);
}

}  // namespace quill
