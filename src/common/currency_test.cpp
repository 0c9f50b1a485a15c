/*
 * Checks that money arithmetic past the signed 64-bit limits throws the Overflow run-time error
 * instead of wrapping, and that keptInRange pulls any raw amount back to plus or minus kMost. Each
 * test walks a table of cases under SCOPED_TRACE, so a failure names its case.
 */
#include "common/currency.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "common/errors.h"

namespace quill {
namespace {

constexpr int64_t kTop = INT64_MAX;
constexpr int64_t kBottom = INT64_MIN;

// Arithmetic beyond the 64-bit range is the door's "Overflow" error, never a wrapped amount.
TEST(CurrencyTest, ArithmeticOutOfRangeIsAnOverflowError) {
    // Each case holds its sum as a function, so that any throw happens inside the try below; raw
    // is checked only when overflows is false.
    struct Case {
        const char* what;
        std::function<Currency()> sum;
        bool overflows;
        int64_t raw;  // the result when it does not
    };
    // The pairs land exactly on INT64_MAX or INT64_MIN and then one step past. fromWhole
    // multiplies by kScale, so kTop / 10000 + 1 whole units already overflows.
    const Case cases[] = {
        {"plus at the top", [] { return Currency::fromRaw(kTop - 5) + Currency::fromRaw(5); }, false, kTop},
        {"plus past the top", [] { return Currency::fromRaw(kTop - 5) + Currency::fromRaw(6); }, true, 0},
        {"plus past the bottom", [] { return Currency::fromRaw(kBottom) + Currency::fromRaw(-1); }, true, 0},
        {"minus to the bottom", [] { return Currency::fromRaw(kBottom + 1) - Currency::fromRaw(1); }, false, kBottom},
        {"minus past the bottom", [] { return Currency::fromRaw(kBottom + 1) - Currency::fromRaw(2); }, true, 0},
        {"minus past the top", [] { return Currency::fromRaw(0) - Currency::fromRaw(kBottom); }, true, 0},
        {"times past the top", [] { return Currency::fromRaw(kTop / 1000 + 1) * 1000; }, true, 0},
        {"times", [] { return Currency::fromWhole(100) * 1000; }, false, 100000LL * 10000},
        {"whole units past the top", [] { return Currency::fromWhole(kTop / 10000 + 1); }, true, 0},
        {"in place", [] {
             Currency c = Currency::fromRaw(kTop);
             c += Currency::fromRaw(1);
             return c;
         }, true, 0},
        {"in place, down", [] {
             Currency c = Currency::fromRaw(kBottom);
             c -= Currency::fromRaw(1);
             return c;
         }, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            const Currency r = c.sum();
            EXPECT_FALSE(c.overflows) << "gave " << r.raw;
            EXPECT_EQ(r.raw, c.raw);
        } catch (const RunTimeError& e) {
            EXPECT_TRUE(c.overflows);
            EXPECT_EQ(e.number, kErrOverflow);
        }
    }
}

TEST(CurrencyTest, KeptInTheRangeOfMoneyARecordHolds) {
    const int64_t most = 999'999'999'999LL * 10000;
    EXPECT_EQ(Currency::kMost.raw, most);
    EXPECT_EQ(Currency::kMost.text(), "999999999999");
    struct Case {
        int64_t raw, kept;
    };
    // Values just past kMost in either direction, and the 64-bit extremes, all come back as kMost
    // or -kMost.
    const Case cases[] = {{0, 0},           {5'000'000, 5'000'000}, {-5'000'000, -5'000'000}, {most, most},
                          {-most, -most},   {most + 1, most},       {-most - 1, -most},       {kTop, most},
                          {kBottom, -most}, {kTop - 1, most}};
    for (const Case& c : cases) EXPECT_EQ(Currency::fromRaw(c.raw).keptInRange().raw, c.kept) << c.raw;
}

}  // namespace
}  // namespace quill
