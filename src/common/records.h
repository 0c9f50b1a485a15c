// Fixed-layout records of the game's data files. Integers little-endian; text is CP437,
// space-padded, never terminated. Encoded and decoded field by field; money is read into the
// range the game keeps it in.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "common/currency.h"

namespace quill {

// Where a field lies in a fixed-layout record: `width` bytes from `offset`.
struct FieldSpan {
    size_t offset;
    size_t width;
    constexpr size_t end() const { return offset + width; }
};

// The player file's record, 93 bytes. These places are on disk in every game directory: they never change.
struct PlayerLayout {
    static constexpr FieldSpan kName{0, 30};
    static constexpr FieldSpan kMonthlyScore{30, 8};
    static constexpr FieldSpan kDaysPlayed{38, 2};
    static constexpr FieldSpan kWins{40, 2};
    static constexpr FieldSpan kHandsLost{42, 2};
    static constexpr FieldSpan kHandsFolded{44, 2};
    static constexpr FieldSpan kHandsLeft{46, 2};
    static constexpr FieldSpan kHandsPlayed{48, 2};
    static constexpr FieldSpan kExtraDaysToday{50, 2};
    static constexpr FieldSpan kLastPlayed{52, 10};
    static constexpr FieldSpan kDayMarks{62, 31};
    static constexpr size_t kSize = 93;
    static constexpr std::array<FieldSpan, 11> kFields{kName, kMonthlyScore, kDaysPlayed, kWins, kHandsLost,
                                                        kHandsFolded, kHandsLeft, kHandsPlayed, kExtraDaysToday,
                                                        kLastPlayed, kDayMarks};
};

// The champion file's one record, 90 bytes; on disk like the player record, never to change.
struct ChampionLayout {
    static constexpr FieldSpan kLastMonthName{0, 30};
    static constexpr FieldSpan kLastMonthScore{30, 8};
    static constexpr FieldSpan kMonthDate{38, 10};
    static constexpr FieldSpan kReserved{48, 2};
    static constexpr FieldSpan kAllTimeName{50, 30};
    static constexpr FieldSpan kAllTimeScore{80, 8};
    static constexpr FieldSpan kMaintenanceDay{88, 2};
    static constexpr size_t kSize = 90;
    static constexpr std::array<FieldSpan, 7> kFields{kLastMonthName, kLastMonthScore, kMonthDate, kReserved,
                                                       kAllTimeName, kAllTimeScore, kMaintenanceDay};
};

// One player per month: 93 bytes.
struct PlayerRecord {
    static constexpr size_t kSize = PlayerLayout::kSize;
    std::string name = std::string(PlayerLayout::kName.width, ' ');  // exactly 30 bytes
    Currency monthlyScore;
    int16_t daysPlayed = 0;
    int16_t wins = 0;
    int16_t handsLost = 0;
    int16_t handsFolded = 0;
    int16_t handsLeft = 0;
    int16_t handsPlayed = 0;
    int16_t extraDaysToday = 0;
    std::string lastPlayed = std::string(PlayerLayout::kLastPlayed.width, ' ');  // MM-DD-YYYY
    std::string dayMarks = std::string(PlayerLayout::kDayMarks.width, 'O');  // character d is day d: "X" played, "O" not

    std::array<uint8_t, kSize> encode() const;
    static PlayerRecord decode(const uint8_t* bytes);  // kSize bytes
    // monthlyScore alone, from a whole record's bytes.
    static Currency decodeScore(const uint8_t* bytes);
};

// The champion file's one record: 90 bytes.
struct ChampionRecord {
    static constexpr size_t kSize = ChampionLayout::kSize;
    std::string lastMonthName = std::string(ChampionLayout::kLastMonthName.width, ' ');
    Currency lastMonthScore;
    std::string monthDate = std::string(ChampionLayout::kMonthDate.width, ' ');
    int16_t reserved = 0;
    std::string allTimeName = std::string(ChampionLayout::kAllTimeName.width, ' ');
    Currency allTimeScore;
    int16_t maintenanceDay = 0;

    std::array<uint8_t, kSize> encode() const;
    static ChampionRecord decode(const uint8_t* bytes);
    // The record as far as the first `count` bytes hold it (a file cut short): each field that
    // lies wholly within them is decoded, every other field is taken from `fallback`.
    static ChampionRecord decodePartial(const uint8_t* bytes, size_t count, const ChampionRecord& fallback);
};

// `text` cut or padded with spaces to `width` bytes.
std::string PadText(std::string_view text, size_t width);

// `text` without trailing spaces.
std::string TrimRight(std::string_view text);

}  // namespace quill
