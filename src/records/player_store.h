// The player file (.DAT) in one place: a flat run of 93-byte records, one per caller of the
// month, numbered from 1, with no header. A partial record at the end (a write cut short) is no
// player anywhere: it is not read, and the next record added goes over it.
//
// A PlayerFile is one open-access-close sequence on the file: it holds the file, with the lock
// its access asks for in multi-node operation, until it goes. A refused lock is RunTimeError 70,
// for the caller's share retries.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/records.h"
#include "platform/files.h"

namespace quill {

// The most records the game keeps in the player file (93 MB, far beyond any board's month). A
// longer file, which only damage makes, is read no further.
inline constexpr int kMostPlayers = 1'000'000;

// A name as the search for a caller compares it: cut to the stored 30 characters, trailing
// spaces removed, in upper case. Leading spaces count.
std::string PlayerSearchKey(std::string_view name);

// Whole records of the player file as one read found them, numbered as in the file.
class PlayerRecords {
public:
    PlayerRecords() = default;
    // `bytes` holds records `first`, `first` + 1, ...; a partial record at its end is left out.
    PlayerRecords(int first, std::string bytes);

    int first() const { return first_; }
    int last() const { return first_ + count() - 1; }  // first() - 1 when none are held
    int count() const { return static_cast<int>(bytes_.size() / PlayerRecord::kSize); }
    bool holds(int number) const { return number >= first_ && number <= last(); }

    // Record `number`, which must be held.
    PlayerRecord record(int number) const;
    Currency score(int number) const;
    std::string_view name(int number) const;  // the 30 stored bytes

    // The lowest record number from `from` on whose name the search takes for `key` (a
    // PlayerSearchKey); 0 when there is none.
    int find(std::string_view key, int from = 1) const;

private:
    const uint8_t* at(int number) const;

    int first_ = 1;
    std::string bytes_;
};

class PlayerFile {
public:
    enum class Access {
        Read,       // shared with every other node; a missing file holds no records and stays missing
        Save,       // records written in place alongside the other nodes' saves; a missing file is made
        Append,     // as Save, but no other node may write meanwhile: a record may be added at the end
        Exclusive,  // no other node may read or write; a missing file stays missing
    };

    // Opens the file at `path`; multiNode false takes no locks (a single node shares with nobody).
    static PlayerFile Open(FileSystem& files, const std::string& path, Access access, bool multiNode);

    bool exists() const { return file_ != nullptr; }
    // Whole records in the file, at most kMostPlayers.
    int count();
    // Records `first` to count() in one read.
    PlayerRecords readAll(int first = 1);
    // Record `number`; nothing when the file does not hold it whole.
    std::optional<PlayerRecord> read(int number);
    // Writes record `number` in one operation (Save, Append or Exclusive access).
    void write(int number, const PlayerRecord& record);
    // Adds `record` after the last whole record and returns its number (Append or Exclusive
    // access). A full file is RunTimeError 6 "Overflow", never another caller's record.
    int append(const PlayerRecord& record);

private:
    PlayerFile(std::unique_ptr<File> file, Access access) : file_(std::move(file)), access_(access) {}

    std::unique_ptr<File> file_;  // null: the file does not exist
    Access access_;
};

}  // namespace quill
