// Steps every whole-program test takes through the door: start-up prompt, title art, main menu,
// the table; and readers for the table's fields.
#pragma once
#include <string>
#include <vector>

#include "harness.h"

namespace quill::e2e {

inline constexpr const char* kAnyKeyLine = "* Press Any Key to continue *";

// Waits for the start-up line at row 23, column 26 and answers it.
bool PassAnyKey(Terminal& d);

// From the answered start-up line to the poker table: "S" stops the title art, "1" plays.
bool EnterTable(Terminal& d);

// Both fields of the hand counter ("01 OF 05"), or "" when the table is not shown.
std::string HandCounter(const Terminal& d);
bool TableShown(const Terminal& d);
bool GameFinishedShown(const Terminal& d);

// The bankroll on row 8, columns 11-25, without its commas; -1 when it is not a number.
long long Bankroll(const Terminal& d);
// The win on row 21, columns 50-58; -1 when it is not a number.
long long Win(const Terminal& d);
// The hand name on row 1, columns 40-69, trimmed.
std::string HandName(const Terminal& d);

struct FaceCard {
    int rank = 0;  // 2..14, 0 joker
    int suit = 0;  // 3..6 (CP437 codes of the suits), 0 joker
    bool wellFormed = false;  // the face's three rows agree with each other
    int fg = -1, bg = -1;     // colours of the label cell
};
// The five faces at row 4, columns 41, 47, 53, 59, 65.
std::vector<FaceCard> ReadCards(const Terminal& d);

// Deals with the space bar and waits until the next hand is ready (or the day is finished).
bool Deal(Terminal& d, int handNumber);

// Answers the session's last questions with "N" until the door has ended.
bool AnswerNoUntilExit(Terminal& d);

// The 93 bytes of a player record, written here field by field.
std::string EncodePlayer(const PlayerRow& r);

// The 90-byte champion record: last month's champion, the month the player file belongs to
// ("MM-01-YYYY"), the all-time champion and the day the maintenance last ran. Scores are whole
// units of money (stored times 10,000).
std::string EncodeChampion(const std::string& lastMonthName, int64_t lastMonthScore, const std::string& monthDate,
                           const std::string& allTimeName, int64_t allTimeScore, int16_t maintenanceDay);

}  // namespace quill::e2e
