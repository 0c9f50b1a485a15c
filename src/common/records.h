// Fixed-layout records of the game's data files. Integers little-endian; text is CP437,
// space-padded, never terminated. Encoded and decoded field by field; money is read into the
// range the game keeps it in.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "common/currency.h"

namespace quill {

// One player per month: 93 bytes.
struct PlayerRecord {
    static constexpr size_t kSize = 93;
    std::string name = std::string(30, ' ');  // exactly 30 bytes
    Currency monthlyScore;
    int16_t daysPlayed = 0;
    int16_t wins = 0;
    int16_t handsLost = 0;
    int16_t handsFolded = 0;
    int16_t handsLeft = 0;
    int16_t handsPlayed = 0;
    int16_t extraDaysToday = 0;
    std::string lastPlayed = std::string(10, ' ');  // MM-DD-YYYY
    std::string dayMarks = std::string(31, 'O');    // character d is day d: "X" played, "O" not

    std::array<uint8_t, kSize> encode() const;
    static PlayerRecord decode(const uint8_t* bytes);  // kSize bytes
};

// The champion file's one record: 90 bytes.
struct ChampionRecord {
    static constexpr size_t kSize = 90;
    std::string lastMonthName = std::string(30, ' ');
    Currency lastMonthScore;
    std::string monthDate = std::string(10, ' ');
    int16_t reserved = 0;
    std::string allTimeName = std::string(30, ' ');
    Currency allTimeScore;
    int16_t maintenanceDay = 0;

    // Where each field ends: lastMonthName, lastMonthScore, monthDate, reserved, allTimeName,
    // allTimeScore, maintenanceDay.
    static constexpr std::array<size_t, 7> kFieldEnds{30, 38, 48, 50, 80, 88, 90};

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
