/*
 * Prints money as its whole units and converts the raw count to and from eight little-endian
 * bytes.
 */
#include "common/currency.h"

namespace quill {

std::string Currency::text() const { return std::to_string(whole()); }

void Currency::encode(uint8_t out[8]) const {
    uint64_t v = static_cast<uint64_t>(raw);
    for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The unsigned round trip keeps negatives: raw -1 is stored as eight 0xFF bytes and decodes back
// to -1.
Currency Currency::decode(const uint8_t in[8]) {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(in[i]) << (8 * i);
    return Currency{static_cast<int64_t>(v)};
}

}  // namespace quill
