/*
 * Exercises the champion store against an in-memory file system. It covers the record a new file
 * starts with, how month dates become ordered month numbers, and how a short or damaged file is
 * read field by field. It also checks that only Update creates a missing file, and which pairs of
 * opens refuse each other when several nodes share the file.
 */
#include "records/champion_store.h"

#include <gtest/gtest.h>

#include "common/errors.h"
#include "testing/memory_files.h"

namespace quill {
namespace {

using testing::MemoryFileSystem;
using Access = ChampionFile::Access;

const std::string kPath = "QUILL-DR.CHP";
const Date kToday{2026, 3, 5};

// Differs from NewChampionRecord(kToday) in every field checked, so each expectation shows whether
// a field came from the file or from the new record.
ChampionRecord Stored() {
    ChampionRecord c;
    c.lastMonthName = PadText("DAVE", 30);
    c.lastMonthScore = Currency::fromWhole(700);
    c.monthDate = "02-01-2026";
    c.reserved = 0x1234;
    c.allTimeName = PadText("EVE", 30);
    c.allTimeScore = Currency::fromWhole(5000);
    c.maintenanceDay = 27;
    return c;
}

std::string Bytes(const ChampionRecord& c) {
    const auto b = c.encode();
    return std::string(b.begin(), b.end());
}

TEST(ChampionStore, ANewFileBelongsToTodaysMonth) {
    const ChampionRecord c = NewChampionRecord(Date{2027, 1, 31});
    EXPECT_EQ(c.lastMonthName, PadText("No Champ", 30));
    EXPECT_EQ(c.lastMonthScore, Currency{});
    EXPECT_EQ(c.monthDate, "01-01-2027");
    EXPECT_EQ(c.reserved, 0);
    EXPECT_EQ(c.allTimeName, PadText("Nobody", 30));
    EXPECT_EQ(c.allTimeScore, Currency{});
    EXPECT_EQ(c.maintenanceDay, 31);
}

TEST(ChampionStore, MonthsCompareInOrder) {
    struct Case {
        const char* monthDate;
        std::optional<int> month;
    };
    const Case cases[] = {
        {"03-05-2026", 2026 * 12 + 2}, {"12-31-2025", 2025 * 12 + 11}, {"01-01-2026", 2026 * 12},
        {"13-01-2026", std::nullopt},  {"00-05-2026", std::nullopt},   {"03-00-2026", std::nullopt},
        {"03/05/2026", std::nullopt},  {"          ", std::nullopt},   {"3-5-2026", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(MonthOf(c.monthDate), c.month) << c.monthDate;
    // The day inside a Date is ignored, so 31 March and the stored 03-01-2026 both give month
    // 24314.
    EXPECT_EQ(MonthOf(Date{2026, 3, 31}), *MonthOf("03-01-2026"));
    // The numbers keep rising across a year end: 24311 for December 2025 against 24312 for January
    // 2026.
    EXPECT_LT(*MonthOf("12-31-2025"), MonthOf(Date{2026, 1, 1}));
}

// A file cut short or damaged is read for what it holds; the rest, and what names no date, comes
// from a new record of today's month.
TEST(ChampionStore, WhatTheFileDoesNotHoldSoundlyComesFromANewRecord) {
    const std::string whole = Bytes(Stored());
    const ChampionRecord fresh = NewChampionRecord(kToday);
    ChampionRecord badDate = Stored();
    badDate.monthDate = "XX-XX-XXXX";
    ChampionRecord badDay = Stored();
    badDay.maintenanceDay = 32;
    struct Case {
        const char* what;
        std::string file;
        size_t keep;  // bytes of fields taken from the file
        bool sound;
        const char* monthDate;
        int16_t day;
    };
    // Going by these cases, the month date ends at byte 48 and the all-time score at byte 88. So
    // 89 bytes keep every field but the maintenance day, which falls back to today's 5.
    const Case cases[] = {
        {"whole", whole, 90, true, "02-01-2026", 27},
        {"longer than a record", whole + "trailing bytes", 90, true, "02-01-2026", 27},
        {"empty", "", 0, false, "03-01-2026", 5},
        {"a name cut", whole.substr(0, 29), 0, false, "03-01-2026", 5},
        {"up to the month date", whole.substr(0, 48), 48, false, "02-01-2026", 5},
        {"all but the last byte", whole.substr(0, 89), 88, false, "02-01-2026", 5},
        {"a date of no month", Bytes(badDate), 90, false, "03-01-2026", 27},
        {"day 32", Bytes(badDay), 90, false, "02-01-2026", 0},
    };
    // Each case gets its own file system, so no file or lock carries over from one case to the
    // next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryFileSystem mem;
        mem.write(kPath, c.file);
        ChampionFile f = ChampionFile::Open(mem, kPath, Access::Read, true);
        const ChampionRead read = f.read(kToday);
        EXPECT_EQ(read.sound, c.sound);
        EXPECT_EQ(read.record.monthDate, c.monthDate);
        EXPECT_EQ(read.record.maintenanceDay, c.day);
        // Cut at byte 29, the name falls back whole to the new record's name; a field is never
        // taken in part.
        EXPECT_EQ(read.record.lastMonthName, c.keep >= 30 ? Stored().lastMonthName : fresh.lastMonthName);
        EXPECT_EQ(read.record.allTimeScore, c.keep >= 88 ? Stored().allTimeScore : fresh.allTimeScore);
        // Whole or nothing.
        EXPECT_EQ(f.readWhole().has_value(), c.file.size() >= 90);
    }
}

TEST(ChampionStore, AMissingFileIsMadeOnlyToUpdate) {
    MemoryFileSystem mem;
    {
        ChampionFile f = ChampionFile::Open(mem, kPath, Access::Read, true);
        EXPECT_FALSE(f.exists());
        EXPECT_FALSE(f.readWhole().has_value());
        // With no file, read yields exactly the new record of today's month, byte for byte.
        EXPECT_EQ(Bytes(f.read(kToday).record), Bytes(NewChampionRecord(kToday)));
    }
    // Opening for Read left no file behind.
    EXPECT_FALSE(mem.exists(kPath));
    {
        ChampionFile f = ChampionFile::Open(mem, kPath, Access::Update, true);
        // Update created the missing file, empty.
        EXPECT_EQ(f.size(), 0);
        f.write(Stored());
    }
    EXPECT_EQ(mem.read(kPath), Bytes(Stored()));
}

TEST(ChampionStore, AnUpdateHoldsTheFileAgainstEveryOtherNode) {
    struct Case {
        Access first, second;
        bool refused;
    };
    // Only two Reads may share the file; any pair that includes an Update is refused.
    const Case cases[] = {{Access::Read, Access::Read, false},
                          {Access::Read, Access::Update, true},
                          {Access::Update, Access::Read, true},
                          {Access::Update, Access::Update, true}};
    for (const Case& c : cases) {
        MemoryFileSystem mem;
        mem.write(kPath, Bytes(Stored()));
        for (bool multiNode : {true, false}) {
            // held stays open through the second Open and is closed at the end of each pass, so
            // the pass without multi-node operation starts with no lock held.
            ChampionFile held = ChampionFile::Open(mem, kPath, c.first, multiNode);
            int error = 0;
            try {
                ChampionFile::Open(mem, kPath, c.second, multiNode);
            } catch (const RunTimeError& e) {
                error = e.number;
            }
            // Without multi-node operation, no pair is expected to be refused.
            EXPECT_EQ(error, multiNode && c.refused ? kErrPermissionDenied : 0);
        }
    }
}

}  // namespace
}  // namespace quill
