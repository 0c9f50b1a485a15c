#include "common/records.h"

#include <cstring>

namespace quill {
namespace {

void PutText(uint8_t* out, const std::string& s, size_t width) {
    std::string p = PadText(s, width);
    std::memcpy(out, p.data(), width);
}
void PutI16(uint8_t* out, int16_t v) {
    auto u = static_cast<uint16_t>(v);
    out[0] = static_cast<uint8_t>(u);
    out[1] = static_cast<uint8_t>(u >> 8);
}
int16_t GetI16(const uint8_t* in) { return static_cast<int16_t>(static_cast<uint16_t>(in[0] | (in[1] << 8))); }
std::string GetText(const uint8_t* in, size_t width) { return std::string(reinterpret_cast<const char*>(in), width); }

}  // namespace

std::string PadText(std::string_view text, size_t width) {
    std::string s(text.substr(0, width));
    s.resize(width, ' ');
    return s;
}

std::string TrimRight(std::string_view text) {
    size_t n = text.size();
    while (n > 0 && text[n - 1] == ' ') --n;
    return std::string(text.substr(0, n));
}

std::array<uint8_t, PlayerRecord::kSize> PlayerRecord::encode() const {
    std::array<uint8_t, kSize> b{};
    PutText(&b[0], name, 30);
    monthlyScore.encode(&b[30]);
    PutI16(&b[38], daysPlayed);
    PutI16(&b[40], wins);
    PutI16(&b[42], handsLost);
    PutI16(&b[44], handsFolded);
    PutI16(&b[46], handsLeft);
    PutI16(&b[48], handsPlayed);
    PutI16(&b[50], extraDaysToday);
    PutText(&b[52], lastPlayed, 10);
    PutText(&b[62], dayMarks, 31);
    return b;
}

PlayerRecord PlayerRecord::decode(const uint8_t* b) {
    PlayerRecord r;
    r.name = GetText(&b[0], 30);
    // Money beyond what the game keeps can only come from a damaged record.
    r.monthlyScore = Currency::decode(&b[30]).keptInRange();
    r.daysPlayed = GetI16(&b[38]);
    r.wins = GetI16(&b[40]);
    r.handsLost = GetI16(&b[42]);
    r.handsFolded = GetI16(&b[44]);
    r.handsLeft = GetI16(&b[46]);
    r.handsPlayed = GetI16(&b[48]);
    r.extraDaysToday = GetI16(&b[50]);
    r.lastPlayed = GetText(&b[52], 10);
    r.dayMarks = GetText(&b[62], 31);
    return r;
}

std::array<uint8_t, ChampionRecord::kSize> ChampionRecord::encode() const {
    std::array<uint8_t, kSize> b{};
    PutText(&b[0], lastMonthName, 30);
    lastMonthScore.encode(&b[30]);
    PutText(&b[38], monthDate, 10);
    PutI16(&b[48], reserved);
    PutText(&b[50], allTimeName, 30);
    allTimeScore.encode(&b[80]);
    PutI16(&b[88], maintenanceDay);
    return b;
}

ChampionRecord ChampionRecord::decode(const uint8_t* b) {
    ChampionRecord r;
    r.lastMonthName = GetText(&b[0], 30);
    r.lastMonthScore = Currency::decode(&b[30]).keptInRange();
    r.monthDate = GetText(&b[38], 10);
    r.reserved = GetI16(&b[48]);
    r.allTimeName = GetText(&b[50], 30);
    r.allTimeScore = Currency::decode(&b[80]).keptInRange();
    r.maintenanceDay = GetI16(&b[88]);
    return r;
}

ChampionRecord ChampionRecord::decodePartial(const uint8_t* bytes, size_t count, const ChampionRecord& fallback) {
    std::array<uint8_t, kSize> b = fallback.encode();
    size_t whole = 0;
    for (size_t end : kFieldEnds)
        if (end <= count) whole = end;
    std::memcpy(b.data(), bytes, whole);
    return decode(b.data());
}

}  // namespace quill
