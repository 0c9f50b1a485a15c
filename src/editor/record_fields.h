// The player data editor's view of one player record: 11 text fields made from a PlayerRecord and
// turned back into one, with the checks that keep a value the record cannot hold out of the file.
#pragma once
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "common/currency.h"
#include "common/records.h"

namespace quill {

constexpr int kRecordFieldCount = 11;
constexpr int kRecordFieldCol = 34;

struct RecordField {
    int row;
    int width;
    unsigned options;         // FieldEditor options (besides the one that lets other keys end the edit)
    std::string_view label;   // how a message names the field
};

// Fields 1 to 11, at index 0 to 10.
extern const std::array<RecordField, kRecordFieldCount> kRecordFields;

struct RecordHelpLine {
    int row;
    int col;
    std::string_view text;
};

// The help lines shown while `field` (1-11) is edited.
std::vector<RecordHelpLine> RecordHelp(int field);

// The 11 field texts, field 1 at index 0.
using RecordTexts = std::array<std::string, kRecordFieldCount>;

// Money as the editor shows it: the whole units, and a "." with the fraction's digits when the
// amount has one ("1234.5", "-20", "0").
std::string EditorScoreText(Currency amount);

// The leading number of `text` (blanks, an optional sign, digits, an optional "." and digits;
// 0 when there is none), rounded to four decimal places, halves to the even neighbour. False when
// it lies beyond the range of money.
bool ParseScore(std::string_view text, Currency& amount);

RecordTexts RecordToTexts(const PlayerRecord& record);

// The first field (1-11) whose text is longer than the field, or 0 when all fit.
int OverlongField(const RecordTexts& texts);

// What the fields make of the record. `ok` is false when a field holds a value the record cannot
// store; `field` is that field and `problem` says why in a line for the sysop.
struct RecordFromTexts {
    bool ok = true;
    int field = 0;
    std::string problem;
    PlayerRecord record;
};
RecordFromTexts TextsToRecord(const RecordTexts& texts);

}  // namespace quill
