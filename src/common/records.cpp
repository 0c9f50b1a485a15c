/*
 * Writes and reads the player and champion records field by field at the offsets their layouts
 * fix. Text is cut or space-padded to its width, while 16-bit integers and money are
 * little-endian, and money read back is clamped to the range a record keeps. Compile-time checks
 * prove that each layout's fields tile its record. decodePartial rebuilds a champion record from a
 * short file by laying the bytes it has over the encoded fallback.
 */
#include "common/records.h"

#include <cstring>

namespace quill {
namespace {

// Each layout's fields follow each other without a gap and fill the record.
template <size_t N>
constexpr bool Contiguous(const std::array<FieldSpan, N>& fields, size_t size) {
    size_t at = 0;
    for (const FieldSpan& f : fields) {
        if (f.offset != at) return false;
        at = f.end();
    }
    // For example, the player fields end at 62 + 31 = 93 after kDayMarks, which matches kSize.
    return at == size;
}
// A field that is moved, resized or left out of kFields stops the build here.
static_assert(Contiguous(PlayerLayout::kFields, PlayerLayout::kSize));
static_assert(Contiguous(ChampionLayout::kFields, ChampionLayout::kSize));

void PutText(uint8_t* record, FieldSpan f, const std::string& s) {
    // PadText makes p exactly width bytes long, so the copy never reads past p and never leaves
    // record bytes unset.
    std::string p = PadText(s, f.width);
    std::memcpy(record + f.offset, p.data(), f.width);
}
void PutI16(uint8_t* record, FieldSpan f, int16_t v) {
    // Going through uint16_t writes negatives as two's complement: -2 becomes the bytes FE FF.
    auto u = static_cast<uint16_t>(v);
    record[f.offset] = static_cast<uint8_t>(u);
    record[f.offset + 1] = static_cast<uint8_t>(u >> 8);
}
void PutMoney(uint8_t* record, FieldSpan f, Currency v) { v.encode(record + f.offset); }
int16_t GetI16(const uint8_t* record, FieldSpan f) {
    const uint8_t* in = record + f.offset;
    // The bytes join low byte first and are read back as signed, so FE FF gives -2.
    return static_cast<int16_t>(static_cast<uint16_t>(in[0] | (in[1] << 8)));
}
std::string GetText(const uint8_t* record, FieldSpan f) {
    // Trailing padding is kept, so the field comes back exactly width bytes long.
    return std::string(reinterpret_cast<const char*>(record + f.offset), f.width);
}
// Money beyond what the game keeps can only come from a damaged record.
Currency GetMoney(const uint8_t* record, FieldSpan f) { return Currency::decode(record + f.offset).keptInRange(); }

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
    using L = PlayerLayout;
    // b starts zeroed, but every byte is then written, because the fields cover the whole record.
    std::array<uint8_t, kSize> b{};
    PutText(b.data(), L::kName, name);
    PutMoney(b.data(), L::kMonthlyScore, monthlyScore);
    PutI16(b.data(), L::kDaysPlayed, daysPlayed);
    PutI16(b.data(), L::kWins, wins);
    PutI16(b.data(), L::kHandsLost, handsLost);
    PutI16(b.data(), L::kHandsFolded, handsFolded);
    PutI16(b.data(), L::kHandsLeft, handsLeft);
    PutI16(b.data(), L::kHandsPlayed, handsPlayed);
    PutI16(b.data(), L::kExtraDaysToday, extraDaysToday);
    PutText(b.data(), L::kLastPlayed, lastPlayed);
    PutText(b.data(), L::kDayMarks, dayMarks);
    return b;
}

PlayerRecord PlayerRecord::decode(const uint8_t* b) {
    using L = PlayerLayout;
    PlayerRecord r;
    r.name = GetText(b, L::kName);
    r.monthlyScore = GetMoney(b, L::kMonthlyScore);
    r.daysPlayed = GetI16(b, L::kDaysPlayed);
    r.wins = GetI16(b, L::kWins);
    r.handsLost = GetI16(b, L::kHandsLost);
    r.handsFolded = GetI16(b, L::kHandsFolded);
    r.handsLeft = GetI16(b, L::kHandsLeft);
    r.handsPlayed = GetI16(b, L::kHandsPlayed);
    r.extraDaysToday = GetI16(b, L::kExtraDaysToday);
    r.lastPlayed = GetText(b, L::kLastPlayed);
    r.dayMarks = GetText(b, L::kDayMarks);
    return r;
}

// Reads only the eight score bytes, with the same clamping as decode.
Currency PlayerRecord::decodeScore(const uint8_t* b) { return GetMoney(b, PlayerLayout::kMonthlyScore); }

std::array<uint8_t, ChampionRecord::kSize> ChampionRecord::encode() const {
    using L = ChampionLayout;
    std::array<uint8_t, kSize> b{};
    PutText(b.data(), L::kLastMonthName, lastMonthName);
    PutMoney(b.data(), L::kLastMonthScore, lastMonthScore);
    PutText(b.data(), L::kMonthDate, monthDate);
    PutI16(b.data(), L::kReserved, reserved);
    PutText(b.data(), L::kAllTimeName, allTimeName);
    PutMoney(b.data(), L::kAllTimeScore, allTimeScore);
    PutI16(b.data(), L::kMaintenanceDay, maintenanceDay);
    return b;
}

ChampionRecord ChampionRecord::decode(const uint8_t* b) {
    using L = ChampionLayout;
    ChampionRecord r;
    r.lastMonthName = GetText(b, L::kLastMonthName);
    r.lastMonthScore = GetMoney(b, L::kLastMonthScore);
    r.monthDate = GetText(b, L::kMonthDate);
    r.reserved = GetI16(b, L::kReserved);
    r.allTimeName = GetText(b, L::kAllTimeName);
    r.allTimeScore = GetMoney(b, L::kAllTimeScore);
    r.maintenanceDay = GetI16(b, L::kMaintenanceDay);
    return r;
}

ChampionRecord ChampionRecord::decodePartial(const uint8_t* bytes, size_t count, const ChampionRecord& fallback) {
    // Starting from the fallback's bytes lets decode fill every field the file lacks.
    std::array<uint8_t, kSize> b = fallback.encode();
    size_t whole = 0;
    // whole ends at the end of the last field that fits within count. For example, count 85 gives
    // 80, which keeps lastMonthName through allTimeName and takes allTimeScore and maintenanceDay
    // from the fallback.
    for (const FieldSpan& f : ChampionLayout::kFields)
        if (f.end() <= count) whole = f.end();
    // A field cut part-way, like allTimeScore's first five bytes in that example, is not copied at
    // all.
    std::memcpy(b.data(), bytes, whole);
    return decode(b.data());
}

}  // namespace quill
