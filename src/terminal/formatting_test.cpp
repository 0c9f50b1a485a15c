/*
 * Tests the formatting helpers. It checks month names and ordinals for valid and out-of-range
 * numbers, and that a 0 argument is resolved from the fake clock and written back through the
 * reference while other arguments stay untouched. It also checks comma grouping of plain,
 * blank-led and negative digit strings.
 */
#include "terminal/formatting.h"

#include <gtest/gtest.h>

#include "testing/fakes.h"

namespace quill {
namespace {

using testing::TestSession;

TEST(FormattingTest, MonthNames) {
    TestSession t;
    const char* names[] = {"January", "February", "March",     "April",   "May",      "June",
                           "July",    "August",   "September", "October", "November", "December"};
    for (int16_t m = 1; m <= 12; ++m) {
        int16_t arg = m;
        EXPECT_EQ(MonthName(t.s.platform.clock, arg), names[m - 1]);
        EXPECT_EQ(arg, m);
    }
    // Each of these is outside 1..12, including -32768, the smallest int16_t, so each gives "".
    for (int16_t bad : {int16_t{13}, int16_t{-1}, int16_t{100}, int16_t{-32768}}) {
        int16_t arg = bad;
        EXPECT_EQ(MonthName(t.s.platform.clock, arg), "") << bad;
        EXPECT_EQ(arg, bad);
    }
}

TEST(FormattingTest, MonthZeroIsTheCurrentMonthAndIsWrittenBack) {
    TestSession t;
    // Set to 23:59:59 on 31 March. Advancing two seconds crosses midnight, so the second call must
    // read April from the clock.
    t.clock.set(2026, 3, 31, 23 * 3600.0 + 3599.0);
    int16_t m = 0;
    EXPECT_EQ(MonthName(t.s.platform.clock, m), "March");
    EXPECT_EQ(m, 3);
    t.clock.advance(2.0);  // past midnight: April now
    // Reset to 0 because the first call wrote 3 into m. Without the reset the second call would
    // ask for March again.
    m = 0;
    EXPECT_EQ(MonthName(t.s.platform.clock, m), "April");
    EXPECT_EQ(m, 4);
}

TEST(FormattingTest, OrdinalSuffixes) {
    TestSession t;
    struct Case {
        int16_t day;
        const char* text;
    } cases[] = {{1, "1st"},   {2, "2nd"},   {3, "3rd"},   {4, "4th"},   {10, "10th"}, {11, "11th"},
                 {12, "12th"}, {13, "13th"}, {20, "20th"}, {21, "21st"}, {22, "22nd"}, {23, "23rd"},
                 {24, "24th"}, {30, "30th"}, {31, "31st"}, {32, ""},     {-1, ""},     {-21, ""}};
    for (const Case& c : cases) {
        int16_t arg = c.day;
        EXPECT_EQ(OrdinalText(t.s.platform.clock, arg), c.text) << c.day;
        EXPECT_EQ(arg, c.day);
    }
}

TEST(FormattingTest, DayZeroIsTodayAndIsWrittenBack) {
    TestSession t;
    t.clock.set(2026, 2, 22, 600.0);
    int16_t d = 0;
    EXPECT_EQ(OrdinalText(t.s.platform.clock, d), "22nd");
    EXPECT_EQ(d, 22);
}

TEST(FormattingTest, GroupThousands) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {{"500", "500"},         {"1000", "1,000"},         {"1234567", "1,234,567"},
                 {"123456", "123,456"},  {" 1234", "1,234"},        {"   42", "42"},
                 {"0", "0"},             {"", ""},                  {"    ", ""},
                 {"12345", "12,345"},    {"9223372036854775807", "9,223,372,036,854,775,807"},
                 // A minus sign is no digit of the first group.
                 {"-1", "-1"},           {"-123", "-123"},          {"-1234", "-1,234"},
                 {"-123456", "-123,456"}, {" -1000", "-1,000"},     {"-922337203685278", "-922,337,203,685,278"}};
    // The input is quoted in the failure message so that leading blanks show.
    for (const Case& c : cases) EXPECT_EQ(GroupThousands(c.in), c.out) << '"' << c.in << '"';
}

}  // namespace
}  // namespace quill
