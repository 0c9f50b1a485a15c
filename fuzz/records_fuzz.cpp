// Fuzzes the record decoders: any 93 bytes as a player record, any 90 bytes (or fewer) as the
// champion record. A decoded record encodes to bytes that decode to the same record.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/records.h"

namespace {

template <typename Record>
void CheckStable(const uint8_t* bytes) {
    const auto once = Record::decode(bytes).encode();
    const auto twice = Record::decode(once.data()).encode();
    if (once != twice) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using quill::ChampionRecord;
    using quill::PlayerRecord;
    if (size >= PlayerRecord::kSize) {
        CheckStable<PlayerRecord>(data);
        PlayerRecord::decodeScore(data);
    }
    if (size >= ChampionRecord::kSize) CheckStable<ChampionRecord>(data);
    // A champion file cut short: only the bytes there are may be read.
    const size_t count = size < ChampionRecord::kSize ? size : ChampionRecord::kSize;
    ChampionRecord::decodePartial(data, count, ChampionRecord{});
    return 0;
}
