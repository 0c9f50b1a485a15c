// The champion file (.CHP) in one place: one 90-byte record, record 1, that outlives the months
// (last month's champion, the all-time champion, the month the player file belongs to and the
// day of the last maintenance).
//
// A ChampionFile is one open-access-close sequence on the file, holding the lock its access asks
// for in multi-node operation until it goes; a refused lock is RunTimeError 70.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/records.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace quill {

// The record of a newly started champion file: nobody has won anything yet, the player file
// belongs to the month of `today`, and today's maintenance is done.
ChampionRecord NewChampionRecord(const Date& today);

// The month and year a stored MM-DD-YYYY month date names, as year * 12 + month - 1, so that
// months compare in order; nothing when the text names no month.
std::optional<int> MonthOf(std::string_view monthDate);
int MonthOf(const Date& date);

// A month rollover writes the new month into the champion record before it deletes last month's
// player file, and marks the record as unfinished while it does: the two-byte field after the
// month date, which the game has no other use for, then holds the negated MonthOf of the record's
// own month date. A record found so marked belongs to a rollover that stopped half way (the node
// was killed, the disk failed), and the next maintenance finishes it. A value tied to the month
// cannot stand there by chance in a file of another month.
int16_t RolloverMark(const ChampionRecord& c);
bool RolloverUnfinished(const ChampionRecord& c);

// Record 1 as the game takes it, and whether the file holds it soundly.
struct ChampionRead {
    ChampionRecord record;
    bool sound = true;  // false: the record has to be written whole again
};

class ChampionFile {
public:
    enum class Access {
        Read,    // shared with every other node; a missing file stays missing
        Update,  // no other node may read or write; a missing file is made, empty
    };

    static ChampionFile Open(FileSystem& files, const std::string& path, Access access, bool multiNode);

    bool exists() const { return file_ != nullptr; }
    int64_t size() { return file_ ? file_->size() : 0; }

    // Record 1 as far as the file holds it: each field that lies wholly within the file is read
    // from it, every other one from a new record of today's month. A month date that names no
    // month, or a maintenance day that is no day of a month, is mended too (the date to this
    // month's, the day to none), so that a damaged file never rolls a month over on a guess.
    ChampionRead read(const Date& today);
    // Record 1 only when the file holds all 90 bytes of it, as stored.
    std::optional<ChampionRecord> readWhole();
    // Writes record 1 whole (Update access).
    void write(const ChampionRecord& record);

private:
    explicit ChampionFile(std::unique_ptr<File> file) : file_(std::move(file)) {}

    std::unique_ptr<File> file_;  // null: the file does not exist
};

}  // namespace quill
