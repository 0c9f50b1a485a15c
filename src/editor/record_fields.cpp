/*
 * Converts a PlayerRecord into eleven editable field texts and back, and holds the screen layout
 * and help lines for each field. RecordToTexts formats each member: fixed-width strings are
 * trimmed, the score goes through EditorScoreText, and counters are written in decimal.
 * OverlongField then reports the first text wider than its kRecordFields width. TextsToRecord
 * parses the edited texts back and stops at the first value the record cannot store, naming its
 * 1-based field with a message. Field numbers are 1-based throughout and index kRecordFields and
 * RecordTexts at number minus one.
 */
#include "editor/record_fields.h"

#include <cstdint>
#include <limits>

#include "common/errors.h"
#include "common/number.h"
#include "terminal/field_editor.h"

namespace quill {
namespace {

// One screen line of help for a field. A field with several rows has one entry per row.
struct HelpRow {
    int field;
    int row;
    int col;
    std::string_view text;
};

// RecordHelp returns entries in this table's order, so each field's rows must stay listed top to
// bottom. The rows run from 20 to 22.
constexpr HelpRow kHelp[] = {
    {1, 21, 13, "This is the name of the player. Be careful editing this."},
    {2, 20, 13, "This is the total Monthly Score. This can be any number"},
    {2, 21, 13, "ranging from 0 to 2,147,483,647. Do Not use commas."},
    {3, 20, 13, "This is the total days played in the current month. You"},
    {3, 21, 13, "should subtract one from this when resetting a day."},
    {4, 21, 12, "This is the total wins the user has for the current month."},
    {5, 21, 18, "This is the number of hands lost this month."},
    {6, 21, 17, "This is the number of hands folded this month."},
    {7, 20, 12, "This is the number of Hands Left for the current day. If"},
    {7, 21, 12, "editing this, then change the Hands Played parameter in"},
    {7, 22, 12, "reverse. ie.. If you subtract 1 here add 1 below. etc..."},
    {8, 20, 12, "This is the number of Hands Played for the current day."},
    {8, 21, 12, "If editing this, then change the Hands Left parameter in"},
    {8, 22, 12, "reverse. ie. If you subtract 1 here add 1 above. etc..."},
    {9, 20, 12, "This is the number of Extra Days the user has played for"},
    {9, 21, 12, "the current day. This works with the value set for extra"},
    {9, 22, 12, "days in the configuration file."},
    {10, 20, 13, "This is the date the player last played. If resetting"},
    {10, 21, 13, "a players day so they can play again then set the date"},
    {10, 22, 13, "back one day."},
    {11, 20, 11, "The X's and O's represent the days of the month, 1 to 31."},
    {11, 21, 11, "An X equals Played and O equals Not Played. If resetting"},
    {11, 22, 11, "a players day then change the appropriate. X to an O."},
};

// Stored widths of the record's fixed text members; TextsToRecord pads edited text back to these.
constexpr size_t kNameWidth = 30, kDateWidth = 10, kMarksWidth = 31;
// Raw units per whole unit; the tests bear out 10000 (raw 12345000 is 1234.5).
constexpr uint64_t kScale = static_cast<uint64_t>(Currency::kScale);
// kLargestRaw + 1, the magnitude of the most negative amount, still fits uint64_t, which
// ParseScore relies on.
constexpr uint64_t kLargestRaw = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());

// Strips only spaces, not tabs, at both ends; a text of all spaces gives an empty string.
std::string TrimSpaces(std::string_view text) {
    size_t a = 0, b = text.size();
    while (a < b && text[a] == ' ') ++a;
    while (b > a && text[b - 1] == ' ') --b;
    return std::string(text.substr(a, b - a));
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A counter field's number, rounded to an integer; false when it does not fit 16 bits.
bool ReadCounter(const std::string& text, int16_t& out) {
    // Any RunTimeError from ReadNumber becomes false, and the assignment never happens, so out
    // keeps its old value.
    try {
        out = ReadNumber(text);
        return true;
    } catch (const RunTimeError&) {
        return false;
    }
}

}  // namespace

// The order must match RecordTexts, RecordToTexts and the counters array in TextsToRecord. The
// labels feed TextsToRecord's messages.
const std::array<RecordField, kRecordFieldCount> kRecordFields = {{
    {5, 30, kFieldUpperCase, "name"},
    {6, 15, kFieldDigitsOnly, "score"},
    {7, 2, kFieldDigitsOnly, "days played"},
    {8, 3, kFieldDigitsOnly, "wins"},
    {9, 3, kFieldDigitsOnly, "hands lost"},
    {10, 3, kFieldDigitsOnly, "hands folded"},
    {11, 2, kFieldDigitsOnly, "hands left"},
    {12, 2, kFieldDigitsOnly, "hands played"},
    {13, 2, kFieldDigitsOnly, "extra days"},
    {14, 10, kFieldDigitsOnly, "date last played"},
    {15, 31, kFieldPlain, "day marks"},
}};

// Collects every kHelp row for the field in table order; a number outside 1 to 11 gives an empty
// vector.
std::vector<RecordHelpLine> RecordHelp(int field) {
    std::vector<RecordHelpLine> out;
    for (const HelpRow& h : kHelp)
        if (h.field == field) out.push_back({h.row, h.col, h.text});
    return out;
}

std::string EditorScoreText(Currency amount) {
    const bool negative = amount.raw < 0;
    // The magnitude of the most negative amount only fits unsigned.
    const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(amount.raw) : static_cast<uint64_t>(amount.raw);
    // The whole part is magnitude / kScale: raw -10500 has magnitude 10500 and whole part 1, so
    // the text starts "-1".
    std::string text = (negative ? "-" : "") + std::to_string(magnitude / kScale);
    uint64_t fraction = magnitude % kScale;
    if (fraction != 0) {
        std::string digits = std::to_string(fraction + kScale).substr(1);  // four digits, leading zeros kept
        while (digits.back() == '0') digits.pop_back();
        text += "." + digits;
    }
    return text;
}

// Stops at the first character that breaks the number's shape, so trailing text is ignored. An
// empty or non-numeric text yields 0 with true.
bool ParseScore(std::string_view t, Currency& amount) {
    size_t i = 0;
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
    bool negative = false;
    // A lone sign with no digits still parses as 0.
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) negative = t[i++] == '-';
    // Whole units beyond the largest amount are counted no further: they overflow all the same.
    uint64_t whole = 0;
    bool tooLarge = false;
    for (; i < t.size() && IsDigit(t[i]); ++i) {
        // Once whole passes kLargestRaw / kScale, no further digit could fit an amount, so
        // accumulation stops and whole stays far from uint64_t overflow.
        if (whole > kLargestRaw / kScale) tooLarge = true;
        else whole = whole * 10 + static_cast<uint64_t>(t[i] - '0');
    }
    uint64_t fraction = 0;
    int firstDropped = -1;   // the fifth decimal, -1 when there is none
    bool moreDropped = false;  // any non-zero decimal after the fifth
    if (i < t.size() && t[i] == '.') {
        int place = 0;
        for (++i; i < t.size() && IsDigit(t[i]); ++i, ++place) {
            const int d = t[i] - '0';
            // Only four decimals enter fraction. The fifth decides rounding, and any later
            // non-zero digit only breaks a tie.
            if (place < 4) fraction = fraction * 10 + static_cast<uint64_t>(d);
            else if (place == 4) firstDropped = d;
            else if (d != 0) moreDropped = true;
        }
        // Scales a short fraction to four places: ".5" gives 5, then 5000.
        for (; place < 4; ++place) fraction *= 10;
    }
    // (kLargestRaw + 1) / kScale is 922337203685477, the whole part of the most negative amount. A
    // larger whole part fails here, and raw below then fits uint64_t even with fraction 9999.
    if (tooLarge || whole > (kLargestRaw + 1) / kScale) return false;
    uint64_t raw = whole * kScale + fraction;
    // Rounds half to even on the four-place raw value. "0.00015" gives raw 1 with fifth digit 5;
    // raw is odd, so the result is 2. "0.00005" stays 0. "0.000050001" has a later non-zero digit
    // and rounds to 1.
    const bool roundUp = firstDropped > 5 || (firstDropped == 5 && (moreDropped || raw % 2 == 1));
    if (roundUp) ++raw;
    // A negative amount may reach kLargestRaw + 1, which 0 - raw maps onto the most negative
    // int64_t. "922337203685477.58075" rounds up to kLargestRaw + 1 and so fails when positive.
    if (raw > kLargestRaw + (negative ? 1 : 0)) return false;
    amount.raw = negative ? static_cast<int64_t>(0 - raw) : static_cast<int64_t>(raw);
    return true;
}

// The score text can be wider than its 15 columns; OverlongField catches that before editing.
RecordTexts RecordToTexts(const PlayerRecord& r) {
    return {TrimSpaces(r.name),
            EditorScoreText(r.monthlyScore),
            std::to_string(r.daysPlayed),
            std::to_string(r.wins),
            std::to_string(r.handsLost),
            std::to_string(r.handsFolded),
            std::to_string(r.handsLeft),
            std::to_string(r.handsPlayed),
            std::to_string(r.extraDaysToday),
            TrimSpaces(r.lastPlayed),
            TrimSpaces(r.dayMarks)};
}

// Returns the 1-based field number: daysPlayed 100 gives "100", three characters in a field two
// wide, so the result is 3.
int OverlongField(const RecordTexts& texts) {
    for (size_t i = 0; i < texts.size(); ++i)
        if (texts[i].size() > static_cast<size_t>(kRecordFields[i].width)) return static_cast<int>(i + 1);
    return 0;
}

RecordFromTexts TextsToRecord(const RecordTexts& t) {
    RecordFromTexts out;
    PlayerRecord& r = out.record;
    r.name = PadText(TrimSpaces(t[0]), kNameWidth);
    // On a bad score only the name has been filled in, so callers must check ok before using the
    // record.
    if (!ParseScore(t[1], r.monthlyScore)) {
        out.ok = false;
        out.field = 2;
        out.problem = "The score is beyond what a score can hold (922337203685477.5807).";
        return out;
    }
    // Pointer order must follow fields 3 to 9, since index k reads text k + 2 and reports field k
    // + 3.
    int16_t* counters[] = {&r.daysPlayed, &r.wins, &r.handsLost, &r.handsFolded,
                           &r.handsLeft, &r.handsPlayed, &r.extraDaysToday};
    for (size_t k = 0; k < 7; ++k) {
        if (!ReadCounter(t[k + 2], *counters[k])) {
            out.ok = false;
            out.field = static_cast<int>(k + 3);
            out.problem = "The " + std::string(kRecordFields[k + 2].label) + " must lie between -32768 and 32767.";
            return out;
        }
    }
    r.lastPlayed = PadText(TrimSpaces(t[9]), kDateWidth);
    r.dayMarks = PadText(TrimSpaces(t[10]), kMarksWidth);
    return out;
}

}  // namespace quill
