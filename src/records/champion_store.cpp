/*
 * Reads and writes the single fixed-size champion record at offset 0 of a file, and checks the
 * MM-DD-YYYY month date it stores. Open chooses read-write with an exclusive share, or read-only
 * sharing with everyone; a missing file opened for Read gives an object holding no file. read
 * fills any field the file lacks from NewChampionRecord and mends a bad date or day, while
 * readWhole accepts only a full record. MonthOf turns a month date into a month number, and
 * RolloverMark negates that number.
 */
#include "records/champion_store.h"

#include <array>
#include <stdexcept>

#include "common/errors.h"

namespace quill {
namespace {

// Does no checking of its own, so callers must first make sure every position holds '0' to '9';
// for example, Digits("03-05-2026", 6, 4) gives 2026.
int Digits(std::string_view d, size_t at, size_t count) {
    int v = 0;
    for (size_t i = at; i < at + count; ++i) v = v * 10 + (d[i] - '0');
    return v;
}

// Whether a stored month date reads as MM-DD-YYYY of a real month and day.
bool SoundMonthDate(std::string_view d) {
    if (d.size() != 10 || d[2] != '-' || d[5] != '-') return false;
    for (size_t i : {0, 1, 3, 4, 6, 7, 8, 9})
        if (d[i] < '0' || d[i] > '9') return false;
    const int month = Digits(d, 0, 2);
    const int day = Digits(d, 3, 2);
    // The day is checked only against 31, so "02-31-2026" also counts as sound.
    return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

}  // namespace

ChampionRecord NewChampionRecord(const Date& today) {
    ChampionRecord c;
    c.lastMonthName = PadText("No Champ", ChampionLayout::kLastMonthName.width);
    c.lastMonthScore = Currency{};
    // Keeps the month and year from today's MM-DD-YYYY text and sets the day to 01, so 03-05-2026
    // becomes 03-01-2026.
    c.monthDate = today.text().substr(0, 2) + "-01-" + today.text().substr(6, 4);
    c.reserved = 0;
    c.allTimeName = PadText("Nobody", ChampionLayout::kAllTimeName.width);
    c.allTimeScore = Currency{};
    c.maintenanceDay = static_cast<int16_t>(today.day);
    return c;
}

std::optional<int> MonthOf(std::string_view monthDate) {
    if (!SoundMonthDate(monthDate)) return std::nullopt;
    // For example, "03-05-2026" gives 2026 * 12 + 3 - 1 = 24314; the day plays no part.
    return Digits(monthDate, 6, 4) * 12 + Digits(monthDate, 0, 2) - 1;
}

int MonthOf(const Date& date) { return date.year * 12 + date.month - 1; }

// An unparseable date counts as month 0 and gives -1. The modulo keeps every result between -1 and
// -32000, inside int16_t; month 24314, for example, gives -24315.
int16_t RolloverMark(const ChampionRecord& c) {
    // Months repeat their mark only after some 2,700 years.
    return static_cast<int16_t>(-1 - MonthOf(c.monthDate).value_or(0) % 32000);
}

bool RolloverUnfinished(const ChampionRecord& c) {
    // A date that names no month is never taken as marked, even when reserved happens to hold -1.
    return MonthOf(c.monthDate).has_value() && c.reserved == RolloverMark(c);
}

ChampionFile ChampionFile::Open(FileSystem& files, const std::string& path, Access access, bool multiNode) {
    if (access == Access::Update)
        return ChampionFile(files.open(path, OpenMode::ReadWrite, NodeShare(multiNode, ShareMode::Exclusive)));
    // Read access never creates the file.
    if (!files.exists(path)) return ChampionFile(nullptr);
    try {
        return ChampionFile(files.open(path, OpenMode::Read, NodeShare(multiNode, ShareMode::DenyNone)));
    } catch (const RunTimeError& e) {
        if (e.number == kErrFileNotFound) return ChampionFile(nullptr);  // gone since it was looked for
        throw;
    }
}

ChampionRead ChampionFile::read(const Date& today) {
    std::array<uint8_t, ChampionRecord::kSize> b{};
    // With no file nothing is read, so every field comes from the new record.
    const size_t got = file_ ? file_->readAt(0, b.data(), b.size()) : 0;
    const ChampionRecord fresh = NewChampionRecord(today);
    // The record counts as sound only if all kSize bytes came back; a longer file still counts as
    // whole, because only the first kSize bytes are read.
    ChampionRead read{ChampionRecord::decodePartial(b.data(), got, fresh), got == b.size()};
    ChampionRecord& c = read.record;
    if (!SoundMonthDate(c.monthDate)) {
        c.monthDate = fresh.monthDate;
        read.sound = false;
    }
    if (c.maintenanceDay < 1 || c.maintenanceDay > 31) {
        c.maintenanceDay = 0;  // no day: the next maintenance stamps one
        read.sound = false;
    }
    return read;
}

std::optional<ChampionRecord> ChampionFile::readWhole() {
    if (!file_) return std::nullopt;
    std::array<uint8_t, ChampionRecord::kSize> b{};
    if (file_->readAt(0, b.data(), b.size()) != b.size()) return std::nullopt;
    return ChampionRecord::decode(b.data());
}

void ChampionFile::write(const ChampionRecord& record) {
    // A Read open of a missing file leaves no file to write to.
    if (!file_) throw std::logic_error("the champion file is not open to be written");
    const auto b = record.encode();
    file_->writeAt(0, b.data(), b.size());
}

}  // namespace quill
