// Money: a signed 64-bit count of ten-thousandths, stored as 8 little-endian bytes.
//
// Arithmetic that would leave the 64-bit range is an "Overflow" run-time error, never a wrapped
// amount. The game itself keeps money within a far smaller range (kMost either way): what a record
// holds is read into it, and winnings are added within it, so a damaged record can neither start
// nor end a bankroll beyond it.
#pragma once
#include <cstdint>
#include <string>

#include "common/errors.h"

namespace quill {

struct Currency {
    int64_t raw = 0;  // value x 10,000

    static constexpr int64_t kScale = 10000;
    static constexpr Currency fromWhole(int64_t units) { return Currency{units} * kScale; }
    static constexpr Currency fromRaw(int64_t r) { return Currency{r}; }

    // Whole part, rounded toward zero (amounts in the game are whole).
    constexpr int64_t whole() const { return raw / kScale; }

    constexpr Currency operator+(Currency o) const {
        int64_t r = 0;
        const bool overflowed = __builtin_add_overflow(raw, o.raw, &r);
        return Checked(overflowed, r);
    }
    constexpr Currency operator-(Currency o) const {
        int64_t r = 0;
        const bool overflowed = __builtin_sub_overflow(raw, o.raw, &r);
        return Checked(overflowed, r);
    }
    constexpr Currency operator*(int64_t k) const {
        int64_t r = 0;
        const bool overflowed = __builtin_mul_overflow(raw, k, &r);
        return Checked(overflowed, r);
    }
    Currency& operator+=(Currency o) { return *this = *this + o; }
    Currency& operator-=(Currency o) { return *this = *this - o; }
    constexpr auto operator<=>(const Currency&) const = default;

    // The most money a record holds either way: twelve digits of whole units, which the table
    // shows in full, and far enough from the 64-bit limits that no bet or win can reach them.
    static const Currency kMost;
    // This amount, or the nearer end of the range of money a record holds.
    constexpr Currency keptInRange() const;

    // Decimal text as the game prints money: whole units, no separators, "-" for negatives.
    std::string text() const;

    void encode(uint8_t out[8]) const;
    static Currency decode(const uint8_t in[8]);

private:
    static constexpr Currency Checked(bool overflowed, int64_t result) {
        if (overflowed) throw RunTimeError(kErrOverflow, "Overflow");
        return Currency{result};
    }
};

inline constexpr Currency Currency::kMost{999'999'999'999 * Currency::kScale};

constexpr Currency Currency::keptInRange() const {
    if (raw > kMost.raw) return kMost;
    if (raw < -kMost.raw) return Currency{-kMost.raw};
    return *this;
}

using CURRENCY = Currency;

}  // namespace quill
