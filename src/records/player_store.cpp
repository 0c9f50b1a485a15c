/*
 * Keeps the month's players as fixed-size records, record n starting at byte (n - 1) * kSize. Open
 * turns the access and the multi-node flag into a share mode, and may hold no file at all. The
 * PlayerFile methods then read and write at record offsets. readAll loads a run of records in one
 * read into PlayerRecords, and the lookups and the name search work on those bytes in place.
 */
#include "records/player_store.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "common/errors.h"
#include "common/text.h"

namespace quill {
namespace {

constexpr int64_t kRecordSize = static_cast<int64_t>(PlayerRecord::kSize);
constexpr size_t kNameWidth = PlayerLayout::kName.width;

// Computed in 64 bits: record 1 starts at 0 and record 3 at 2 * kSize.
int64_t OffsetOf(int number) { return (static_cast<int64_t>(number) - 1) * kRecordSize; }

// Only ASCII a to z change, so accented and other high bytes compare exactly as stored.
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Whether a stored name is, as the search compares it, `key`: trailing spaces aside and letters
// in upper case. Compared in place: the search looks at every record of the file.
bool NameIs(std::string_view stored, std::string_view key) {
    size_t n = stored.size();
    while (n > 0 && stored[n - 1] == ' ') --n;
    if (n != key.size()) return false;
    // Only the stored side is upper-cased, because the key is expected as a PlayerSearchKey, which
    // is already upper case.
    for (size_t i = 0; i < n; ++i)
        if (Upper(stored[i]) != key[i]) return false;
    return true;
}

}  // namespace

// Padding to the stored width cuts a longer name down to what a record can keep, so a 38-character
// name finds its 30-character record. Leading spaces stay and must match.
std::string PlayerSearchKey(std::string_view name) { return UpperCase(TrimRight(PadText(name, kNameWidth))); }

// --- PlayerRecords ---------------------------------------------------------------------------

PlayerRecords::PlayerRecords(int first, std::string bytes) : first_(first), bytes_(std::move(bytes)) {
    bytes_.resize(bytes_.size() - bytes_.size() % PlayerRecord::kSize);
}

const uint8_t* PlayerRecords::at(int number) const {
    if (!holds(number)) throw std::out_of_range("player record " + std::to_string(number) + " is not held");
    // The offset is relative to first_: with first_ 498, record 500 starts 2 * kSize into bytes_.
    return reinterpret_cast<const uint8_t*>(bytes_.data()) + static_cast<size_t>(number - first_) * PlayerRecord::kSize;
}

PlayerRecord PlayerRecords::record(int number) const { return PlayerRecord::decode(at(number)); }

Currency PlayerRecords::score(int number) const { return PlayerRecord::decodeScore(at(number)); }

std::string_view PlayerRecords::name(int number) const {
    return std::string_view(reinterpret_cast<const char*>(at(number)) + PlayerLayout::kName.offset, kNameWidth);
}

int PlayerRecords::find(std::string_view key, int from) const {
    // A from below first_, such as the default 1 on records held from 498, starts at the first
    // record held. 0 means no match because record numbers start at 1.
    for (int r = std::max(from, first_); r <= last(); ++r)
        if (NameIs(name(r), key)) return r;
    return 0;
}

// --- PlayerFile ------------------------------------------------------------------------------

PlayerFile PlayerFile::Open(FileSystem& files, const std::string& path, Access access, bool multiNode) {
    ShareMode share = ShareMode::None;
    if (multiNode) {
        switch (access) {
            case Access::Read:
            // Readers and in-place savers share freely. Append keeps other writers out, so the
            // count it reads is still the end it writes at.
            case Access::Save: share = ShareMode::DenyNone; break;
            case Access::Append: share = ShareMode::DenyWrite; break;
            case Access::Exclusive: share = ShareMode::Exclusive; break;
        }
    }
    switch (access) {
        case Access::Read:
            if (!files.exists(path)) return PlayerFile(nullptr, access);
            try {
                return PlayerFile(files.open(path, OpenMode::Read, share), access);
            } catch (const RunTimeError& e) {
                // Only a file that vanished after the check counts as missing; a refused lock or
                // any other error reaches the caller.
                if (e.number == kErrFileNotFound) return PlayerFile(nullptr, access);  // gone since it was looked for
                throw;
            }
        case Access::Exclusive:
            if (!files.exists(path)) return PlayerFile(nullptr, access);
            return PlayerFile(files.open(path, OpenMode::ReadWrite, share), access);
        case Access::Save:
        case Access::Append: break;
    }
    return PlayerFile(files.open(path, OpenMode::ReadWrite, share), access);
}

int PlayerFile::count() {
    if (!file_) return 0;
    return static_cast<int>(std::min<int64_t>(file_->size() / kRecordSize, kMostPlayers));
}

PlayerRecords PlayerFile::readAll(int first) {
    first = std::max(first, 1);
    const int n = count();
    if (first > n) return PlayerRecords(first, {});
    std::string bytes(static_cast<size_t>(n - first + 1) * PlayerRecord::kSize, '\0');
    // After a short read only what arrived is kept, and the constructor then cuts off any partial
    // record.
    bytes.resize(file_->readAt(OffsetOf(first), bytes.data(), bytes.size()));
    return PlayerRecords(first, std::move(bytes));
}

std::optional<PlayerRecord> PlayerFile::read(int number) {
    if (!file_ || number < 1 || number > kMostPlayers) return std::nullopt;
    std::array<uint8_t, PlayerRecord::kSize> b{};
    if (file_->readAt(OffsetOf(number), b.data(), b.size()) != b.size()) return std::nullopt;
    return PlayerRecord::decode(b.data());
}

void PlayerFile::write(int number, const PlayerRecord& record) {
    if (!file_ || access_ == Access::Read || number < 1 || number > kMostPlayers)
        throw std::logic_error("player record " + std::to_string(number) + " cannot be written here");
    const auto b = record.encode();
    file_->writeAt(OffsetOf(number), b.data(), b.size());
}

int PlayerFile::append(const PlayerRecord& record) {
    // Counting and then writing at n + 1 must have no other writer in between, and only these two
    // accesses ask for that lock.
    if (access_ != Access::Append && access_ != Access::Exclusive)
        throw std::logic_error("a player record is added only while no other node may write");
    const int n = count();
    if (n >= kMostPlayers) throw RunTimeError(kErrOverflow, "Overflow");
    // Writing at n + 1 goes over any partial record left after record n.
    write(n + 1, record);
    return n + 1;
}

}  // namespace quill
