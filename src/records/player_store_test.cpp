/*
 * Tests PlayerFile and PlayerRecords on in-memory file systems. MemoryFileSystem holds the file's
 * bytes, and FaultyFileSystem wraps it to count reads, fail reads and cut writes short. Files are
 * built from encoded records, so expected contents compare byte for byte. The cases cover a
 * partial trailing record, loading in one read, the name search, the locks between two opens,
 * missing files, who may write or append, the record limit and failures of the file.
 */
#include "records/player_store.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "common/errors.h"
#include "testing/faulty_files.h"
#include "testing/memory_files.h"

namespace quill {
namespace {

using testing::FaultyFileSystem;
using testing::MemoryFileSystem;
using Access = PlayerFile::Access;

const std::string kPath = "QUILL-DR.DAT";

// Every field but the name and the score is fixed, so the records differ only where a test looks.
PlayerRecord Player(const std::string& name, int64_t money) {
    PlayerRecord r;
    // Padded to the 30 stored characters, as a record holds its name.
    r.name = PadText(name, 30);
    r.monthlyScore = Currency::fromWhole(money);
    r.daysPlayed = 2;
    r.lastPlayed = "03-05-2026";
    return r;
}

// As a std::string, a record can be compared and joined with file contents.
std::string Bytes(const PlayerRecord& r) {
    const auto b = r.encode();
    return std::string(b.begin(), b.end());
}

// `tail` is added raw, which is how a test appends the bytes of a partial record.
std::string FileOf(const std::vector<PlayerRecord>& records, const std::string& tail = "") {
    std::string all;
    for (const PlayerRecord& r : records) all += Bytes(r);
    return all + tail;
}

// The error number an action throws; 0 when it succeeds.
int ErrorOf(const std::function<void()>& act) {
    // Only RunTimeError is caught; a logic_error or anything else escapes and fails the test.
    try {
        act();
        return 0;
    } catch (const RunTimeError& e) {
        return e.number;
    }
}

TEST(PlayerStore, APartialRecordAtTheEndIsNoPlayer) {
    const std::string two = FileOf({Player("ANNA", 700), Player("BORIS", 900)});
    // Each tail is a leading piece of a third record's bytes, from none at all up to 92 bytes.
    for (size_t tail : {0u, 1u, 46u, 47u, 92u}) {
        SCOPED_TRACE(tail);
        MemoryFileSystem mem;
        mem.write(kPath, two + Bytes(Player("GHOST", 99999)).substr(0, tail));
        // Every access has to see the same two whole records.
        for (Access access : {Access::Read, Access::Save, Access::Append, Access::Exclusive}) {
            PlayerFile f = PlayerFile::Open(mem, kPath, access, true);
            EXPECT_EQ(f.count(), 2);
            const PlayerRecords all = f.readAll();
            EXPECT_EQ(all.count(), 2);
            EXPECT_EQ(all.last(), 2);
            EXPECT_FALSE(all.holds(3));
            EXPECT_FALSE(f.read(3).has_value());
            EXPECT_EQ(Bytes(*f.read(2)), Bytes(Player("BORIS", 900)));
        }
        // The next record added goes over the partial one.
        {
            // Scoped so the file closes before its bytes are read back.
            PlayerFile f = PlayerFile::Open(mem, kPath, Access::Append, true);
            EXPECT_EQ(f.append(Player("CARLA", 500)), 3);
        }
        // CARLA's whole record covers the partial bytes exactly, so nothing of the ghost remains.
        EXPECT_EQ(mem.read(kPath), two + Bytes(Player("CARLA", 500)));
    }
}

TEST(PlayerStore, TheWholeFileIsReadInOneRead) {
    MemoryFileSystem mem;
    std::vector<PlayerRecord> players;
    // Record i scores i, so score(r) can be checked against r.
    for (int i = 1; i <= 500; ++i) players.push_back(Player("P" + std::to_string(i), i));
    mem.write(kPath, FileOf(players));
    FaultyFileSystem fs(mem);
    PlayerFile f = PlayerFile::Open(fs, kPath, Access::Read, true);
    const PlayerRecords all = f.readAll();
    // A single read for all 500 records.
    EXPECT_EQ(fs.readCount(kPath), 1);
    ASSERT_EQ(all.count(), 500);
    for (int r : {1, 250, 500}) {
        EXPECT_EQ(Bytes(all.record(r)), Bytes(players[static_cast<size_t>(r - 1)]));
        EXPECT_EQ(all.score(r), Currency::fromWhole(r));
        EXPECT_EQ(all.name(r), PadText("P" + std::to_string(r), 30));
    }
    // From a record on: only the records after it.
    const PlayerRecords tail = f.readAll(498);
    // The call from 498 takes one more read and holds records 498 to 500.
    EXPECT_EQ(fs.readCount(kPath), 2);
    EXPECT_EQ(tail.first(), 498);
    EXPECT_EQ(tail.count(), 3);
    EXPECT_FALSE(tail.holds(497));
    EXPECT_THROW(tail.record(497), std::out_of_range);
    // Starting past the last record gives an empty set.
    EXPECT_EQ(f.readAll(501).count(), 0);
}

TEST(PlayerStore, TheSearchTakesNamesAsTheCallerIsNamed) {
    struct Case {
        const char* stored;
        const char* caller;
        bool found;
    };
    // Each stored name goes into records 2 and 3 behind a different name. A match is then found at
    // 2 from the start and at 3 from 3, and a miss gives 0 both times.
    const Case cases[] = {
        {"JOHN SMITH", "john smith", true},
        {"John Smith", "JOHN SMITH", true},
        {"JOHN SMITH", "JOHN SMITH   ", true},
        {" JOHN SMITH", "JOHN SMITH", false},  // a leading space is part of the name
        {"JOHN SMITH", " JOHN SMITH", false},
        {"JOHN SMITHE", "JOHN SMITH", false},
        {"JOHN", "JOHN SMITH", false},
        {"ALEXANDRA KONSTANTINOPOULOU-VA", "ALEXANDRA KONSTANTINOPOULOU-VANDERBILT", true},  // the stored 30
        {"J\xD6RG", "j\xF6rg", false},  // only a to z have an upper case
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + " / " + c.caller);
        // Built straight from bytes, with no file involved.
        const PlayerRecords records(1, FileOf({Player("SOMEONE ELSE", 1), Player(c.stored, 2), Player(c.stored, 3)}));
        EXPECT_EQ(records.find(PlayerSearchKey(c.caller)), c.found ? 2 : 0);
        EXPECT_EQ(records.find(PlayerSearchKey(c.caller), 3), c.found ? 3 : 0);
    }
}

TEST(PlayerStore, EachAccessLocksAsTheNodesNeedIt) {
    using A = Access;
    struct Case {
        A first, second;
        bool refused;
    };
    // The first access stays open while the second is tried; refused marks the pairs that clash
    // under multi-node locks.
    const Case cases[] = {
        {A::Read, A::Read, false},        {A::Read, A::Save, false},        {A::Save, A::Save, false},
        {A::Save, A::Append, true},       {A::Append, A::Read, true},       {A::Append, A::Append, true},
        {A::Read, A::Exclusive, true},    {A::Exclusive, A::Read, true},    {A::Exclusive, A::Save, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << static_cast<int>(c.first) << " then " << static_cast<int>(c.second));
        MemoryFileSystem mem;
        mem.write(kPath, FileOf({Player("ANNA", 1)}));
        // Without multi-node operation no lock is taken, so no pair may be refused.
        for (bool multiNode : {true, false}) {
            PlayerFile held = PlayerFile::Open(mem, kPath, c.first, multiNode);
            const int error = ErrorOf([&] { PlayerFile::Open(mem, kPath, c.second, multiNode); });
            // A refused lock arrives as kErrPermissionDenied.
            EXPECT_EQ(error, multiNode && c.refused ? kErrPermissionDenied : 0) << "multi-node " << multiNode;
        }
    }
}

TEST(PlayerStore, AMissingFileIsMadeOnlyToWriteInto) {
    for (Access access : {Access::Read, Access::Save, Access::Append, Access::Exclusive}) {
        SCOPED_TRACE(static_cast<int>(access));
        MemoryFileSystem mem;
        PlayerFile f = PlayerFile::Open(mem, kPath, access, true);
        // Only Save and Append create the file.
        const bool made = access == Access::Save || access == Access::Append;
        EXPECT_EQ(f.exists(), made);
        EXPECT_EQ(mem.exists(kPath), made);
        // Whether or not it was made, the file reads as holding no records.
        EXPECT_EQ(f.count(), 0);
        EXPECT_EQ(f.readAll().count(), 0);
        EXPECT_FALSE(f.read(1).has_value());
    }
}

TEST(PlayerStore, RecordsAreWrittenInPlaceAndAddedOnlyUnderTheLock) {
    MemoryFileSystem mem;
    mem.write(kPath, FileOf({Player("ANNA", 1), Player("BORIS", 2)}));
    {
        PlayerFile f = PlayerFile::Open(mem, kPath, Access::Save, true);
        f.write(2, Player("BORIS", 20));
        EXPECT_THROW(f.append(Player("CARLA", 3)), std::logic_error);  // others may be adding meanwhile
        // Record 0 is outside 1 to kMostPlayers.
        EXPECT_THROW(f.write(0, Player("NOBODY", 0)), std::logic_error);
    }
    {
        PlayerFile f = PlayerFile::Open(mem, kPath, Access::Read, true);
        // Read access never writes.
        EXPECT_THROW(f.write(1, Player("ANNA", 10)), std::logic_error);
    }
    {
        PlayerFile f = PlayerFile::Open(mem, kPath, Access::Exclusive, true);
        // Exclusive access may add; the new record becomes number 3.
        EXPECT_EQ(f.append(Player("CARLA", 3)), 3);
    }
    // Record 2 was rewritten in place and record 3 was added after it.
    EXPECT_EQ(mem.read(kPath), FileOf({Player("ANNA", 1), Player("BORIS", 20), Player("CARLA", 3)}));
}

TEST(PlayerStore, AFullFileTakesNoMoreRecords) {
    MemoryFileSystem mem;
    // A full set of records plus the 20 bytes of "and a partial record".
    const std::string full(static_cast<size_t>(kMostPlayers) * PlayerRecord::kSize, ' ');
    mem.write(kPath, full + "and a partial record");
    PlayerFile f = PlayerFile::Open(mem, kPath, Access::Append, true);
    EXPECT_EQ(f.count(), kMostPlayers);
    EXPECT_EQ(ErrorOf([&] { f.append(Player("ONE TOO MANY", 500)); }), kErrOverflow);
    // The refused append wrote nothing.
    EXPECT_EQ(mem.read(kPath).size(), full.size() + 20);
}

TEST(PlayerStore, FailuresOfTheFileReachTheCaller) {
    MemoryFileSystem mem;
    mem.write(kPath, FileOf({Player("ANNA", 1)}));
    FaultyFileSystem fs(mem);
    // Every read fails with LineIO, and a write stops after 40 bytes, which the append reports as
    // DiskFull.
    fs.failReads(kPath, kErrLineIO);
    fs.limitWrites(kPath, 40);
    {
        PlayerFile f = PlayerFile::Open(fs, kPath, Access::Append, true);
        EXPECT_EQ(ErrorOf([&] { f.readAll(); }), kErrLineIO);
        EXPECT_EQ(ErrorOf([&] { f.append(Player("BORIS", 2)); }), kErrDiskFull);
    }
    // What the full disk cut short is no record.
    EXPECT_EQ(PlayerFile::Open(mem, kPath, Access::Read, true).count(), 1);
}

}  // namespace
}  // namespace quill
