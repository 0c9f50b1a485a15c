// The month's standings as the game publishes them: the player file's records ranked by score,
// and the texts with which a score, a last day played and a stored name are shown.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "common/records.h"
#include "common/session_state.h"
#include "records/player_store.h"

namespace quill {

struct RankedPlayer {
    int number;  // record number, from 1
    Currency score;
};

// Every record held, with its monthlyScore, in record order.
std::vector<RankedPlayer> ScoresOf(const PlayerRecords& records);

// The players highest monthlyScore first, equal scores in record order: a stable sort of
// players given in record order.
void RankPlayers(std::vector<RankedPlayer>& players);

// Whole units with thousands separators: 1234567 -> "1,234,567", -1500 -> "-1,500".
std::string ScoreText(Currency score);

// Stored text as it may be shown: control bytes, which would move a cursor or start an escape
// sequence, become "?", a zero byte a blank.
std::string ShownText(std::string_view stored);

// `text` without leading and trailing spaces.
std::string TrimSpaces(std::string_view text);

// `text` preceded by spaces to `width` characters; a longer text is left whole.
std::string RightAligned(std::string_view text, size_t width);

// The day of a MM-DD-YYYY date as an ordinal ("22nd"); empty when the date holds no such day.
std::string DayOrdinal(SessionState& s, std::string_view date);

}  // namespace quill
