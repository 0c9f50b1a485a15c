/*
 * Ranks the player records and formats what is shown with them. ScoresOf collects record numbers
 * and scores in record order, and RankPlayers sorts that list without disturbing ties. The text
 * helpers render scores, stored names, padding and the day of a date.
 */
#include "records/standings.h"

#include <algorithm>
#include <cstdint>

#include "terminal/formatting.h"

namespace quill {

std::vector<RankedPlayer> ScoresOf(const PlayerRecords& records) {
    std::vector<RankedPlayer> players;
    players.reserve(static_cast<size_t>(records.count()));
    for (int r = records.first(); r <= records.last(); ++r) players.push_back(RankedPlayer{r, records.score(r)});
    return players;
}

void RankPlayers(std::vector<RankedPlayer>& players) {
    // Stable, so ties keep the input order: records 1, 2 and 3 scoring 5, 9 and 5 rank as 2, 1, 3.
    std::stable_sort(players.begin(), players.end(),
                     [](const RankedPlayer& a, const RankedPlayer& b) { return a.score > b.score; });
}

std::string ScoreText(Currency score) {
    const int64_t whole = score.whole();
    if (whole >= 0) return GroupThousands(std::to_string(whole));
    // Whole units of a 64-bit count of ten-thousandths: the magnitude always fits.
    return "-" + GroupThousands(std::to_string(-whole));
}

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

std::string TrimSpaces(std::string_view text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    // E.g. "  AB  ": first is 2 and the last non-space is at 3, so the length is 2.
    return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

std::string RightAligned(std::string_view text, size_t width) {
    std::string out;
    // A text of `width` or more gets no padding and is not cut.
    if (text.size() < width) out.assign(width - text.size(), ' ');
    out += text;
    return out;
}

std::string DayOrdinal(SessionState& s, std::string_view date) {
    // The day stands in characters 4 and 5 of MM-DD-YYYY.
    if (date.size() < 5) return {};
    int day = 0;
    bool digits = false;
    // These are indices 3 and 4. Spaces are skipped, so "03- 5-2026" gives day 5 and "03-  -2026"
    // gives no digits.
    for (char c : date.substr(3, 2)) {
        if (c == ' ') continue;
        if (c < '0' || c > '9') return {};
        day = day * 10 + (c - '0');
        digits = true;
    }
    // A missing day is no day: OrdinalText would take 0 for today.
    if (!digits || day < 1) return {};
    int16_t d = static_cast<int16_t>(day);
    return OrdinalText(s.platform.clock, d);
}

}  // namespace quill
