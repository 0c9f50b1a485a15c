// Money: a signed 64-bit count of ten-thousandths, stored as 8 little-endian bytes.
#pragma once
#include <cstdint>
#include <string>

namespace quill {

struct Currency {
    int64_t raw = 0;  // value x 10,000

    static constexpr int64_t kScale = 10000;
    static constexpr Currency fromWhole(int64_t units) { return Currency{units * kScale}; }
    static constexpr Currency fromRaw(int64_t r) { return Currency{r}; }

    // Whole part, rounded toward zero (amounts in the game are whole).
    constexpr int64_t whole() const { return raw / kScale; }

    constexpr Currency operator+(Currency o) const { return Currency{raw + o.raw}; }
    constexpr Currency operator-(Currency o) const { return Currency{raw - o.raw}; }
    constexpr Currency operator*(int64_t k) const { return Currency{raw * k}; }
    Currency& operator+=(Currency o) { raw += o.raw; return *this; }
    Currency& operator-=(Currency o) { raw -= o.raw; return *this; }
    constexpr auto operator<=>(const Currency&) const = default;

    // Decimal text as the game prints money: whole units, no separators, "-" for negatives.
    std::string text() const;

    void encode(uint8_t out[8]) const;
    static Currency decode(const uint8_t in[8]);
};

using CURRENCY = Currency;

}  // namespace quill
