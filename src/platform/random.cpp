/*
 * Implements xoshiro256**, whose four-word state is filled from a splitmix64 stream, maps its
 * draws to doubles in [0, 1), and builds a session seed from the raw bits of the time of day and
 * the process id unless QUILL_DR_SEED fixes it.
 */
#include "platform/random.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace quill {
namespace {
uint64_t SplitMix(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
}  // namespace

void Xoshiro256::seed(uint64_t seed) {
    // Each word takes the next splitmix output from a local copy of the seed, so seeding again
    // with the same value rebuilds exactly the same state.
    for (auto& w : s_) w = SplitMix(seed);
}

uint64_t Xoshiro256::draw() {
    const uint64_t result = Rotl(s_[1] * 5, 7) * 9;
    const uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = Rotl(s_[3], 45);
    return result;
}

uint64_t StartupSeed(double timeOfDay) {
    if (const char* fixed = std::getenv("QUILL_DR_SEED"); fixed && *fixed) return std::strtoull(fixed, nullptr, 10);
    uint64_t bits = 0;
    static_assert(sizeof bits == sizeof timeOfDay);
    // The double's raw bits are used, so 43200.125 and 43200.126 give different seeds.
    std::memcpy(&bits, &timeOfDay, sizeof bits);
    // The process id goes into the high 32 bits.
    uint64_t x = bits ^ (static_cast<uint64_t>(getpid()) << 32);
    return SplitMix(x);
}

double Xoshiro256::next() { return static_cast<double>(draw() >> 11) * 0x1.0p-53; }

}  // namespace quill
