// Times of day in seconds since midnight, and the one rule for a span that runs past midnight.
#pragma once
#include <cstdint>

namespace quill {

constexpr int32_t kDaySeconds = 86400;

// Seconds from `earlier` to `later`, two times of day within a day of each other: a later time
// below the earlier one has gone past midnight.
constexpr int32_t SecondsSince(int32_t earlier, int32_t later) {
    const int32_t span = later - earlier;
    return span < 0 ? span + kDaySeconds : span;
}
constexpr double SecondsSince(double earlier, double later) {
    const double span = later - earlier;
    return span < 0 ? span + kDaySeconds : span;
}

}  // namespace quill
