// The game's one uniform pseudo-random generator in [0, 1).
#pragma once
#include <cstdint>

namespace quill {

class Random {
public:
    virtual ~Random() = default;
    virtual void seed(uint64_t seed) = 0;
    virtual double next() = 0;  // uniform in [0, 1)
};

// xoshiro256** seeded through splitmix64; next() is the top 53 bits of a draw times 2^-53.
class Xoshiro256 : public Random {
public:
    void seed(uint64_t seed) override;
    double next() override;
    uint64_t draw();

private:
    uint64_t s_[4] = {1, 2, 3, 4};
};

// The seed of a new session: the time of day at full resolution mixed with the process id, so that
// a caller cannot predict the deck from the minute he started. QUILL_DR_SEED in the environment
// fixes it (tests).
uint64_t StartupSeed(double timeOfDay);

}  // namespace quill
