/*
 * Tests that a seed fixes Xoshiro256's sequence and that reseeding starts it over, that next()
 * stays in [0, 1) with 53-bit resolution and an even spread, and that StartupSeed follows the
 * clock unless QUILL_DR_SEED holds non-empty text.
 */
#include "platform/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace quill {
namespace {

std::vector<double> Draws(uint64_t seed, int n) {
    Xoshiro256 g;
    g.seed(seed);
    std::vector<double> out;
    for (int i = 0; i < n; ++i) out.push_back(g.next());
    return out;
}

TEST(Random, SeedFixesTheSequence) {
    EXPECT_EQ(Draws(42, 100), Draws(42, 100));
    EXPECT_NE(Draws(42, 100), Draws(43, 100));
    EXPECT_NE(Draws(0, 100), Draws(1, 100));

    Xoshiro256 g;  // seeding again starts over
    g.seed(7);
    const double first = g.next();
    g.next();
    g.seed(7);
    EXPECT_EQ(g.next(), first);
}

TEST(Random, UniformOnZeroToOne) {
    constexpr int kDraws = 200000, kBuckets = 20;
    int counts[kBuckets] = {};
    double lo = 1, hi = 0;
    for (double u : Draws(20260312, kDraws)) {
        ASSERT_GE(u, 0.0);
        ASSERT_LT(u, 1.0);
        // Times 2^53 each value must be a whole number: every draw is a multiple of 2^-53.
        ASSERT_EQ(u * 0x1.0p53, std::floor(u * 0x1.0p53));  // 53 bits, no more
        lo = std::min(lo, u);
        hi = std::max(hi, u);
        // u below 1 keeps the index within 0 to 19.
        ++counts[static_cast<int>(u * kBuckets)];
    }
    // The extremes must come within 1e-4 of both ends, so neither end of the range goes unused.
    EXPECT_LT(lo, 1e-4);
    EXPECT_GT(hi, 1 - 1e-4);
    const double expected = static_cast<double>(kDraws) / kBuckets;
    double chi2 = 0;
    for (int c : counts) chi2 += (c - expected) * (c - expected) / expected;
    EXPECT_LT(chi2, 43.8);  // 19 degrees of freedom, 0.1 % level
}

// Sets or clears QUILL_DR_SEED for one test and puts the old value back.
class SeedVariable {
public:
    // A null value removes the variable; the old value is kept only when it was set, so the
    // destructor can tell unset from empty and put back either.
    explicit SeedVariable(const char* value) {
        if (const char* old = std::getenv("QUILL_DR_SEED")) old_ = old;
        if (value) ::setenv("QUILL_DR_SEED", value, 1);
        else ::unsetenv("QUILL_DR_SEED");
    }
    ~SeedVariable() {
        if (old_) ::setenv("QUILL_DR_SEED", old_->c_str(), 1);
        else ::unsetenv("QUILL_DR_SEED");
    }

private:
    std::optional<std::string> old_;
};

TEST(Random, StartupSeedFollowsTheClockUnlessFixed) {
    {
        SeedVariable fixed("987654321");
        EXPECT_EQ(StartupSeed(100.25), 987654321u);
        EXPECT_EQ(StartupSeed(80000.5), 987654321u);
    }
    // Both an unset variable and an empty one leave the seed to the clock, since StartupSeed
    // ignores empty text.
    for (const char* unset : {static_cast<const char*>(nullptr), ""}) {
        SeedVariable none(unset);
        EXPECT_EQ(StartupSeed(43200.125), StartupSeed(43200.125));
        // a fraction of a second apart already gives another deck
        EXPECT_NE(StartupSeed(43200.125), StartupSeed(43200.126));
        EXPECT_NE(StartupSeed(43200.0), StartupSeed(43201.0));
    }
}

}  // namespace
}  // namespace quill
