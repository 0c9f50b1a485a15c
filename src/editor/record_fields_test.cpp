/*
 * Tests the record editor's fields: layout and help placement, score formatting and parsing, the
 * round trip between record and texts, edits as the field editor leaves them, refused values and
 * overlong fields. Most cases start from Sample and change one field. Each case then compares
 * encode() output with Sample's, so any other change to the record shows up.
 */
#include "editor/record_fields.h"

#include <gtest/gtest.h>

#include <limits>

#include "terminal/field_editor.h"

namespace quill {
namespace {

// A record whose texts all fit their fields, with name and day marks already at stored width, so
// the round trip can compare encoded records exactly.
PlayerRecord Sample() {
    PlayerRecord r;
    r.name = PadText("JOHN SMITH", 30);
    r.monthlyScore = Currency::fromRaw(12345000);  // 1234.5
    r.daysPlayed = 3;
    r.wins = 12;
    r.handsLost = 7;
    r.handsFolded = 0;
    r.handsLeft = 4;
    r.handsPlayed = 36;
    r.extraDaysToday = 1;
    r.lastPlayed = "03-05-2026";
    r.dayMarks = "XXOOXOOOOOOOOOOOOOOOOOOOOOOOOOO";
    return r;
}

TEST(RecordFields, LayoutAndHelp) {
    for (int field = 1; field <= kRecordFieldCount; ++field) {
        SCOPED_TRACE(field);
        const RecordField& f = kRecordFields[static_cast<size_t>(field - 1)];
        // Field n sits on row n + 4 and must end by column 80; field 1 starts at column 34 and is
        // 30 wide, so it ends at column 63.
        EXPECT_EQ(f.row, field + 4);
        EXPECT_LE(kRecordFieldCol + f.width - 1, 80);
        const auto help = RecordHelp(field);
        EXPECT_FALSE(help.empty());
        for (const RecordHelpLine& h : help) {
            // Help lines go on rows 20 to 22, below the fields.
            EXPECT_GE(h.row, 20);
            EXPECT_LE(h.row, 22);
            EXPECT_GE(h.col, 8);
            EXPECT_LE(h.col + static_cast<int>(h.text.size()) - 1, 71);  // inside the 64 columns cleared
        }
    }
    EXPECT_EQ(kRecordFields[0].options, kFieldUpperCase);
    for (int field = 2; field <= 10; ++field) EXPECT_EQ(kRecordFields[static_cast<size_t>(field - 1)].options, kFieldDigitsOnly);
    EXPECT_EQ(kRecordFields[10].options, kFieldPlain);
    // Checks field 7's third help row, which shows that RecordHelp keeps table order.
    EXPECT_EQ(RecordHelp(7)[2].text, "reverse. ie.. If you subtract 1 here add 1 below. etc...");
}

// Raw 1 gives whole 0 and fraction 1, shown as "0001", hence "0.0001". The two extremes exercise
// the unsigned magnitude.
TEST(ScoreText, WholeUnitsAndTheFractionWhenThereIsOne) {
    const std::pair<int64_t, const char*> cases[] = {
        {0, "0"},
        {5000000, "500"},
        {12345000, "1234.5"},
        {-200000, "-20"},
        {1, "0.0001"},
        {-10500, "-1.05"},
        {std::numeric_limits<int64_t>::max(), "922337203685477.5807"},
        {std::numeric_limits<int64_t>::min(), "-922337203685477.5808"},
    };
    for (const auto& [raw, text] : cases) EXPECT_EQ(EditorScoreText(Currency::fromRaw(raw)), text) << raw;
}

// Parsing stops at the first character out of place: "12 34" stops at the blank and "1.2.3" at the
// second point.
TEST(ParseScore, LeadingNumberToFourPlaces) {
    struct Case {
        const char* text;
        bool ok;
        int64_t raw;
    };
    const int64_t max = std::numeric_limits<int64_t>::max(), min = std::numeric_limits<int64_t>::min();
    const Case cases[] = {
        {"1234.5", true, 12345000},
        {"1234.5         ", true, 12345000},
        {"", true, 0},
        {"   42", true, 420000},
        {"12 34", true, 120000},  // the leading number only
        {"1.2.3", true, 12000},
        {"abc", true, 0},
        {"-", true, 0},
        {".", true, 0},
        {"-7", true, -70000},
        {"0.00005", true, 0},       // a half goes to the even neighbour
        {"0.00015", true, 2},
        {"0.000050001", true, 1},
        {"0.00004999", true, 0},
        {"2147483647", true, 21474836470000},
        {"922337203685477.5807", true, max},
        {"-922337203685477.5808", true, min},
        {"922337203685477.5808", false, 0},
        {"922337203685477.58075", false, 0},  // rounds up past the largest amount
        {"922337203685478", false, 0},
        {"999999999999999", false, 0},
        {"99999999999999999999999999", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Starting at raw -1 shows that a parse to 0 still writes the amount; on failure the
        // amount is not checked.
        Currency amount = Currency::fromRaw(-1);
        EXPECT_EQ(ParseScore(c.text, amount), c.ok);
        if (c.ok) {
            EXPECT_EQ(amount.raw, c.raw);
        }
    }
}

// Texts from Sample must match the expected strings, fit every field and parse back to a record
// that encodes identically.
TEST(RecordTexts, ThereAndBackAgain) {
    const PlayerRecord r = Sample();
    const RecordTexts t = RecordToTexts(r);
    const RecordTexts want = {"JOHN SMITH", "1234.5", "3",          "12", "7", "0", "4", "36", "1",
                              "03-05-2026", "XXOOXOOOOOOOOOOOOOOOOOOOOOOOOOO"};
    EXPECT_EQ(t, want);
    EXPECT_EQ(OverlongField(t), 0);
    const RecordFromTexts back = TextsToRecord(t);
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(back.record.encode(), r.encode());
}

// Each case puts one field's padded text in place and compares with Sample carrying only the
// expected change.
TEST(RecordTexts, EditsAsTheSysopMakesThem) {
    struct Case {
        const char* what;
        int field;
        std::string text;  // as the field editor leaves it: padded to the field's width
        void (*expect)(PlayerRecord&);
    };
    const Case cases[] = {
        {"a name is trimmed and padded to 30", 1, "  MIRA OKAFOR                 ",
         [](PlayerRecord& r) { r.name = PadText("MIRA OKAFOR", 30); }},
        {"a score with its point", 2, "9234.5         ", [](PlayerRecord& r) { r.monthlyScore = Currency::fromRaw(92345000); }},
        {"a blank score is 0", 2, "               ", [](PlayerRecord& r) { r.monthlyScore = Currency{}; }},
        {"days played", 3, "2 ", [](PlayerRecord& r) { r.daysPlayed = 2; }},
        {"wins", 4, "999", [](PlayerRecord& r) { r.wins = 999; }},
        {"hands left and a blank counter", 7, "  ", [](PlayerRecord& r) { r.handsLeft = 0; }},
        {"a minus sign kept in a counter", 9, "-1", [](PlayerRecord& r) { r.extraDaysToday = -1; }},
        {"the date", 10, "03-04-2026", [](PlayerRecord& r) { r.lastPlayed = "03-04-2026"; }},
        {"a short date is padded", 10, "3-4-26    ", [](PlayerRecord& r) { r.lastPlayed = "3-4-26    "; }},
        {"the day marks", 11, "XXOOOOOOOOOOOOOOOOOOOOOOOOOOOOO",
         [](PlayerRecord& r) { r.dayMarks = "XXOOOOOOOOOOOOOOOOOOOOOOOOOOOOO"; }},
        {"short day marks are padded with blanks", 11, "XO                             ",
         [](PlayerRecord& r) { r.dayMarks = PadText("XO", 31); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordTexts t = RecordToTexts(Sample());
        // Field numbers are 1-based, so the index is the field minus one.
        t[static_cast<size_t>(c.field - 1)] = c.text;
        const RecordFromTexts back = TextsToRecord(t);
        ASSERT_TRUE(back.ok) << back.problem;
        PlayerRecord want = Sample();
        c.expect(want);
        EXPECT_EQ(back.record.encode(), want.encode());
    }
}

// A score beyond 922337203685477.5807 and counters outside int16_t must fail, naming the field and
// giving a message.
TEST(RecordTexts, ValuesTheRecordCannotHoldAreRefused) {
    struct Case {
        int field;
        std::string text;
    };
    const Case cases[] = {{2, "999999999999999"}, {2, "922337203685478"}, {4, "99999"}, {3, "-99999"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        RecordTexts t = RecordToTexts(Sample());
        t[static_cast<size_t>(c.field - 1)] = c.text;
        const RecordFromTexts back = TextsToRecord(t);
        EXPECT_FALSE(back.ok);
        EXPECT_EQ(back.field, c.field);
        EXPECT_FALSE(back.problem.empty());
    }
}

// The largest score prints as 20 characters and raw -99999999999999 as "-9999999999.9999" (16),
// both over the score's 15. 922337203685477 whole units print as exactly 15 characters and fit.
TEST(RecordTexts, ValuesWiderThanTheirFields) {
    struct Case {
        void (*change)(PlayerRecord&);
        int field;
    };
    const Case cases[] = {
        {[](PlayerRecord&) {}, 0},
        {[](PlayerRecord& r) { r.monthlyScore = Currency::fromRaw(std::numeric_limits<int64_t>::max()); }, 2},
        {[](PlayerRecord& r) { r.monthlyScore = Currency::fromRaw(-99999999999999); }, 2},
        {[](PlayerRecord& r) { r.monthlyScore = Currency::fromWhole(922337203685477); }, 0},
        {[](PlayerRecord& r) { r.daysPlayed = 100; }, 3},
        {[](PlayerRecord& r) { r.wins = 1000; }, 4},
        {[](PlayerRecord& r) { r.handsPlayed = -10; }, 8},
    };
    for (const Case& c : cases) {
        PlayerRecord r = Sample();
        c.change(r);
        // handsPlayed -10 prints "-10", three characters in a field two wide, so the result is
        // field 8.
        EXPECT_EQ(OverlongField(RecordToTexts(r)), c.field);
    }
}

}  // namespace
}  // namespace quill
