/*
 * Checks FaultyFileSystem over a MemoryFileSystem by running real opens, reads, writes, renames
 * and removals through it and comparing the error numbers and named paths that come back with what
 * each fault asked for. Faults are set on the FaultyFileSystem only after the files they act on
 * are put in the memory store, and they act on the opens, reads or writes made after they are set.
 * The record of opens and the read counts are checked in the same runs, and one test hooks into
 * the moment of an open to play another node.
 */
#include "testing/faulty_files.h"

#include <gtest/gtest.h>

#include "common/errors.h"
#include "testing/memory_files.h"

namespace quill::testing {
namespace {

// The error number an action throws, and the path it names; 0 when it succeeds.
std::pair<int, std::string> ErrorOf(const std::function<void()>& act) {
    // Any error that is not a RunTimeError is not caught here and fails the test as an exception.
    try {
        act();
        return {0, ""};
    } catch (const RunTimeError& e) {
        return {e.number, e.path};
    }
}

TEST(FaultyFiles, TheNthOpenOfAFileFails) {
    struct Case {
        int nth, count;
        std::vector<int> errors;  // of opens 1 to 5 of the chosen file
    };
    const Case cases[] = {
        {1, 1, {70, 0, 0, 0, 0}},
        {3, 1, {0, 0, 57, 0, 0}},
        {2, 3, {0, 61, 61, 61, 0}},
        {4, 100, {0, 0, 0, 70, 70}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nth);
        MemoryFileSystem mem;
        FaultyFileSystem fs(mem);
        // The error the case expects at its `nth` open is the one the fault is set with; for {3,
        // 1} this is errors[2], 57.
        const int error = c.errors[static_cast<size_t>(c.nth - 1)];
        fs.failOpens("QUILL-DR.DAT", error, c.nth, c.count);
        for (int i = 0; i < 5; ++i) {
            // Opens of other files neither fail nor count.
            EXPECT_EQ(ErrorOf([&] { fs.open("/g/QUILL-DR.CHP", OpenMode::ReadWrite, ShareMode::None); }).first, 0);
            const auto [number, path] = ErrorOf([&] { fs.open("/g/QUILL-DR.DAT", OpenMode::ReadWrite, ShareMode::None); });
            // For {2, 3} opens 2, 3 and 4 fail and open 5 passes again; for {4, 100} the run of
            // failures outlasts the five opens.
            EXPECT_EQ(number, c.errors[static_cast<size_t>(i)]) << "open " << i + 1;
            // A successful open gives an empty path, so the path is only checked when the open was
            // refused.
            if (number != 0) {
                EXPECT_EQ(path, "/g/QUILL-DR.DAT");
            }
        }
        // Refused opens are counted too: five opens of the .DAT file, whatever the case, and ten
        // once the part also covers the .CHP file.
        EXPECT_EQ(fs.openCount(".DAT"), 5);
        EXPECT_EQ(fs.openCount("QUILL-DR."), 10);
        ASSERT_EQ(fs.opens.size(), 10u);
        // Index 1 is the first .DAT open, since each round opens the .CHP file first.
        EXPECT_EQ(fs.opens[1].path, "/g/QUILL-DR.DAT");
        EXPECT_EQ(fs.opens[1].mode, OpenMode::ReadWrite);
    }
}

TEST(FaultyFiles, ReadsFailAndAreCounted) {
    MemoryFileSystem mem;
    mem.write("A.DAT", "abcdef");
    mem.write("B.CHP", "ghijkl");
    FaultyFileSystem fs(mem);
    auto before = fs.open("A.DAT", OpenMode::Read, ShareMode::None);  // opened before the fault
    fs.failReads(".DAT", kErrLineIO);
    auto a = fs.open("A.DAT", OpenMode::Read, ShareMode::None);
    auto b = fs.open("B.CHP", OpenMode::Read, ShareMode::None);
    char buf[3];
    EXPECT_EQ(ErrorOf([&] { a->readAt(0, buf, 3); }).first, kErrLineIO);
    // `before` was opened ahead of failReads, so its reads are still passed on.
    EXPECT_EQ(before->readAt(0, buf, 3), 3u);
    EXPECT_EQ(b->readAll(), "ghijkl");
    // Both the refused read through `a` and the read through `before` count for A.DAT, giving 2;
    // readAll counts as a single read of B.CHP.
    EXPECT_EQ(fs.readCount("A.DAT"), 2);
    EXPECT_EQ(fs.readCount("B.CHP"), 1);
}

TEST(FaultyFiles, AFullDiskCutsWritesShort) {
    struct Case {
        const char* what;
        size_t room;
        bool appending;
        std::string kept;
        int error;
    };
    const Case cases[] = {
        {"room for all of it", 10, false, "0123456789", 0},
        {"room for half", 5, false, "01234", kErrDiskFull},
        {"no room", 0, false, "", kErrDiskFull},
        {"an append cut short", 4, true, "0123", kErrDiskFull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryFileSystem mem;
        FaultyFileSystem fs(mem);
        fs.limitWrites("BULL", c.room);
        // The rule's part "BULL" covers both BULL.ANS and BULL.ASC.
        auto f = fs.open("BULL.ANS", c.appending ? OpenMode::Append : OpenMode::Replace, ShareMode::None);
        EXPECT_EQ(ErrorOf([&] {
                      if (c.appending) f->append("0123456789", 10);
                      else f->writeAt(0, "0123456789", 10);
                  }).first,
                  c.error);
        // Writing ten bytes with room 5 leaves "01234" in the store: what fits is written before
        // the error is thrown.
        EXPECT_EQ(mem.read("BULL.ANS"), c.kept);
        // The disk stays full for every file the rule covers.
        auto other = fs.open("BULL.ASC", OpenMode::Replace, ShareMode::None);
        // The room left after the first write is shared by every file the rule covers: with room
        // 10 or less the ten bytes used it all, so even one byte more fails.
        EXPECT_EQ(ErrorOf([&] { other->writeAt(0, "x", 1); }).first, c.room > 10 ? 0 : kErrDiskFull);
    }
}

TEST(FaultyFiles, RenamesAndRemovalsFailNamingTheirFile) {
    MemoryFileSystem mem;
    mem.write("A.TMP", "a");
    mem.write("B.TMP", "b");
    FaultyFileSystem fs(mem);
    fs.failRenames("BULL.ANS", kErrPermissionDenied);
    fs.failRemovals("B.TMP", 75);
    // The failed rename names the target it was refused onto, not the source, and leaves the
    // source in place.
    EXPECT_EQ(ErrorOf([&] { fs.rename("A.TMP", "BULL.ANS"); }), std::make_pair(70, std::string("BULL.ANS")));
    EXPECT_EQ(mem.read("A.TMP"), "a");
    // BULL.ASC does not hold the part "BULL.ANS", so this rename is passed on.
    EXPECT_EQ(ErrorOf([&] { fs.rename("A.TMP", "BULL.ASC"); }).first, 0);
    EXPECT_EQ(mem.read("BULL.ASC"), "a");
    EXPECT_EQ(ErrorOf([&] { fs.remove("B.TMP"); }), std::make_pair(75, std::string("B.TMP")));
    // A refused removal leaves the file in the store.
    EXPECT_TRUE(fs.exists("B.TMP"));
}

TEST(FaultyFiles, ATestActsAtTheMomentOfAnOpen) {
    MemoryFileSystem mem;
    FaultyFileSystem fs(mem);
    std::vector<std::string> seen;
    fs.beforeOpen = [&](const FaultyFileSystem::Open& o) {
        seen.push_back("before " + o.path);
        // A throw from beforeOpen refuses the open before it reaches the store, so afterOpen is
        // never called for it.
        if (o.path == "GONE.DAT") throw RunTimeError(kErrPathNotFound);
        // The file is put in the store before the open is passed on, so a Read open, which finds
        // no file otherwise, sees these bytes.
        if (o.path == "NODE.DAT") mem.write("NODE.DAT", "written by another node");
    };
    fs.afterOpen = [&](const FaultyFileSystem::Open& o) { seen.push_back("after " + o.path); };
    EXPECT_EQ(fs.open("NODE.DAT", OpenMode::Read, ShareMode::DenyNone)->readAll(), "written by another node");
    EXPECT_EQ(ErrorOf([&] { fs.open("GONE.DAT", OpenMode::ReadWrite, ShareMode::None); }).first, kErrPathNotFound);
    // GONE.DAT has a "before" entry but no "after", as its open was refused inside the hook.
    EXPECT_EQ(seen, (std::vector<std::string>{"before NODE.DAT", "after NODE.DAT", "before GONE.DAT"}));
    // The refused GONE.DAT open is still the last one recorded.
    EXPECT_EQ(fs.opens.back().share, ShareMode::None);
}

}  // namespace
}  // namespace quill::testing
