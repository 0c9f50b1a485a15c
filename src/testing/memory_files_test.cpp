// The in-memory file system behaves as the machine's files do: every case here runs on both.
#include "testing/memory_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <functional>
#include <memory>

#include "common/errors.h"
#include "testing/fakes.h"

namespace quill::testing {
namespace {

// A place to keep files: the machine's own in a temporary folder, or memory.
class Disk {
public:
    // Lets each test run unchanged against the machine's file system and the memory one: `name` is
    // turned into a full path by path().
    virtual ~Disk() = default;
    virtual FileSystem& fs() = 0;
    virtual std::string path(const std::string& name) const = 0;
    virtual void put(const std::string& name, const std::string& bytes) = 0;
    virtual std::string get(const std::string& name) = 0;
    virtual void folder(const std::string& name) = 0;  // a folder stands at `name`
    virtual void noFolder(const std::string& name) = 0;  // no folder `name` exists
};

class RealDisk : public Disk {
public:
    FileSystem& fs() override { return fs_; }
    std::string path(const std::string& name) const override { return dir_.file(name); }
    void put(const std::string& name, const std::string& bytes) override { dir_.write(name, bytes); }
    std::string get(const std::string& name) override { return dir_.read(name); }
    // The result of mkdir is not checked; a failure would show only as a later mismatch.
    void folder(const std::string& name) override { ::mkdir(path(name).c_str(), 0775); }
    // Nothing is done: no folder of that name is made in the temporary folder, so the tests find
    // it missing.
    void noFolder(const std::string&) override {}

private:
    TempDir dir_;
    PosixFileSystem fs_;
};

class MemoryDisk : public Disk {
public:
    FileSystem& fs() override { return fs_; }
    // Files sit in "/game/", which is never dropped, so they are found unless a test drops a
    // folder below it.
    std::string path(const std::string& name) const override { return "/game/" + name; }
    void put(const std::string& name, const std::string& bytes) override { fs_.write(path(name), bytes); }
    std::string get(const std::string& name) override { return fs_.read(path(name)); }
    // addFolder removes any memory file at that path, as a real folder cannot share its name with
    // a file.
    void folder(const std::string& name) override { fs_.addFolder(path(name)); }
    void noFolder(const std::string& name) override { fs_.dropFolder(path(name)); }

private:
    MemoryFileSystem fs_;
};

struct Kind {
    const char* name;
    // A factory rather than a disk, so each test gets a fresh disk with no files or locks left
    // from another.
    std::function<std::unique_ptr<Disk>()> make;
};

// gtest calls this to print the parameter in failure messages, giving "Posix" or "Memory".
void PrintTo(const Kind& k, std::ostream* os) { *os << k.name; }

class BothFileSystems : public ::testing::TestWithParam<Kind> {
protected:
    // disk_ is declared before fs and disk, so it is made first and the two references point into
    // it.
    BothFileSystems() : disk_(GetParam().make()), fs(disk_->fs()), disk(*disk_) {}
    std::unique_ptr<Disk> disk_;

public:
    FileSystem& fs;
    Disk& disk;
};

// The error number an open throws, and the path it names; 0 when it succeeds.
std::pair<int, std::string> OpenError(FileSystem& fs, const std::string& path, OpenMode mode, ShareMode share) {
    try {
        // The returned file is destroyed at once, so a lock it took does not outlast this call.
        fs.open(path, mode, share);
        return {0, ""};
    } catch (const RunTimeError& e) {
        return {e.number, e.path};
    }
}

TEST_P(BothFileSystems, OpenFailuresGiveTheDoorsErrorNumbers) {
    disk.folder("sub");
    disk.noFolder("nodir");
    struct Case {
        const char* name;
        std::string path;
        OpenMode mode;
        int error;
    };
    const Case cases[] = {
        {"missing file", disk.path("NOPE.DAT"), OpenMode::Read, kErrFileNotFound},
        {"missing folder, reading", disk.path("nodir/OLD.DAT"), OpenMode::Read, kErrPathNotFound},
        {"missing folder, writing", disk.path("nodir/NEW.DAT"), OpenMode::ReadWrite, kErrPathNotFound},
        {"missing folder, appending", disk.path("nodir/X.LOG"), OpenMode::Append, kErrPathNotFound},
        {"a folder is no file", disk.path("sub"), OpenMode::Read, kErrBadFileName},
        {"a folder is no file to write either", disk.path("sub"), OpenMode::ReadWrite, kErrBadFileName},
        {"a folder is no file to replace", disk.path("sub"), OpenMode::Replace, kErrBadFileName},
        {"empty name", "", OpenMode::Read, kErrBadFileName},
        {"a name with NUL", std::string("A\0B", 3), OpenMode::ReadWrite, kErrBadFileName},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each failure must give the same error and path whether or not a lock is asked for, as
        // the name checks come before any lock.
        for (ShareMode share : {ShareMode::None, ShareMode::DenyNone, ShareMode::Exclusive})
            EXPECT_EQ(OpenError(fs, c.path, c.mode, share), std::make_pair(c.error, c.path));
    }
    // Failed opens leave nothing behind, not even the ReadWrite open in the missing folder.
    EXPECT_FALSE(fs.exists(disk.path("sub")));
    EXPECT_FALSE(fs.exists(disk.path("NOPE.DAT")));
    EXPECT_FALSE(fs.exists(disk.path("nodir/NEW.DAT")));
}

TEST_P(BothFileSystems, ShareModesConflictPerOpenEvenWithinOneProcess) {
    using M = OpenMode;
    using S = ShareMode;
    struct Case {
        const char* name;
        M firstMode;
        S first;
        M secondMode;
        S second;
        bool refused;
    };
    // Example: "shared reader, then deny-write" opens ReadWrite with DenyNone, a read lock, and
    // then asks a write lock with DenyWrite, which clashes.
    const Case cases[] = {
        {"two shared readers", M::Read, S::DenyNone, M::Read, S::DenyNone, false},
        {"two shared writers", M::ReadWrite, S::DenyNone, M::ReadWrite, S::DenyNone, false},
        {"shared reader, then exclusive", M::Read, S::DenyNone, M::ReadWrite, S::Exclusive, true},
        {"shared reader, then deny-write", M::ReadWrite, S::DenyNone, M::ReadWrite, S::DenyWrite, true},
        {"deny-write, then a shared reader", M::ReadWrite, S::DenyWrite, M::Read, S::DenyNone, true},
        {"exclusive, then shared reader", M::ReadWrite, S::Exclusive, M::Read, S::DenyNone, true},
        {"exclusive twice", M::ReadWrite, S::Exclusive, M::ReadWrite, S::Exclusive, true},
        {"an exclusive read-only open locks like a shared one", M::Read, S::Exclusive, M::Read, S::DenyNone, false},
        {"a shared append locks like an exclusive one", M::Append, S::DenyNone, M::Read, S::DenyNone, true},
        {"a shared replace locks like an exclusive one", M::Replace, S::DenyNone, M::Read, S::DenyNone, true},
        {"single-node opens take no locks", M::ReadWrite, S::None, M::ReadWrite, S::Exclusive, false},
        {"nor are they refused", M::ReadWrite, S::Exclusive, M::ReadWrite, S::None, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is put anew each round, so no locks or bytes from an earlier case remain.
        disk.put("QUILL-DR.DAT", "data");
        const std::string path = disk.path("QUILL-DR.DAT");
        {
            auto held = fs.open(path, c.firstMode, c.first);
            EXPECT_EQ(OpenError(fs, path, c.secondMode, c.second).first, c.refused ? kErrPermissionDenied : 0);
            // A refusal names the file.
            if (c.refused) {
                // The second attempt is refused again, as the first refused open took no lock.
                EXPECT_EQ(OpenError(fs, path, c.secondMode, c.second).second, path);
            }
        }
        // `held` is destroyed at the end of the block above, so its lock is gone and the second
        // open passes.
        EXPECT_EQ(OpenError(fs, path, c.secondMode, c.second).first, 0);  // closing drops the lock
    }
}

TEST_P(BothFileSystems, RangeLocksHoldAgainstOtherOpensUntilClosed) {
    const std::string path = disk.path("QUILL-DR.LCK");
    // 2^47 lies far beyond the file, so these locks also show that a range need not hold any
    // bytes.
    const int64_t far = int64_t{1} << 47;
    auto a = fs.open(path, OpenMode::ReadWrite, ShareMode::None);
    auto b = fs.open(path, OpenMode::ReadWrite, ShareMode::None);
    EXPECT_TRUE(a->tryLockRange(far, 1));
    // An open does not refuse its own lock, so locking the same byte again succeeds.
    EXPECT_TRUE(a->tryLockRange(far, 1));
    EXPECT_FALSE(b->tryLockRange(far, 1));
    // [far - 4, far + 1) reaches the byte `a` holds, so it is refused.
    EXPECT_FALSE(b->tryLockRange(far - 4, 5));
    // The next byte does not overlap, as ranges are half-open.
    EXPECT_TRUE(b->tryLockRange(far + 1, 1));
    EXPECT_TRUE(b->tryLockRange(7, 1));
    // Locks do not grow the file.
    EXPECT_EQ(a->size(), 0);
    a.reset();
    // Closing `a` dropped its lock on `far`, which `b` can now take.
    EXPECT_TRUE(b->tryLockRange(far, 1));
    auto c = fs.open(path, OpenMode::ReadWrite, ShareMode::None);
    // `b` now holds `far`, so the new open `c` is refused it.
    EXPECT_FALSE(c->tryLockRange(far, 1));
    // A byte lock meets a whole-file lock of another open, and the other way round.
    EXPECT_EQ(OpenError(fs, path, OpenMode::ReadWrite, ShareMode::DenyNone).first, kErrPermissionDenied);
    b.reset();
    // With `b` closed no byte is locked, and the shared open gets a lock over the whole file.
    auto whole = fs.open(path, OpenMode::ReadWrite, ShareMode::DenyNone);
    // `c` holds no lock, as its only try was refused, so its refusal here comes from the
    // whole-file lock alone.
    EXPECT_FALSE(c->tryLockRange(3, 1));
}

TEST_P(BothFileSystems, AReplaceEmptiesTheFileOnlyOnceItHoldsIt) {
    disk.put("QUILL-DR.CHP", "precious record");
    const std::string path = disk.path("QUILL-DR.CHP");
    {
        auto reader = fs.open(path, OpenMode::Read, ShareMode::DenyNone);
        // The refused Replace must not empty the file, as the reader shows.
        EXPECT_EQ(OpenError(fs, path, OpenMode::Replace, ShareMode::Exclusive).first, kErrPermissionDenied);
        EXPECT_EQ(reader->readAll(), "precious record");
    }
    {
        auto w = fs.open(path, OpenMode::Replace, ShareMode::Exclusive);
        // Once granted, the Replace has emptied the old bytes.
        EXPECT_EQ(w->size(), 0);
        w->writeAt(0, "new", 3);
    }
    EXPECT_EQ(disk.get("QUILL-DR.CHP"), "new");
}

TEST_P(BothFileSystems, RecordsAreReadAndWrittenAtTheirOffsets) {
    const std::string path = disk.path("QUILL-DR.DAT");
    // Records of 93 bytes: the second is written first, leaving a gap where the first goes.
    const std::string second(93, 'B');
    {
        auto f = fs.open(path, OpenMode::ReadWrite, ShareMode::DenyNone);
        EXPECT_EQ(f->size(), 0);
        f->writeAt(93, second.data(), second.size());
        EXPECT_EQ(f->size(), 186);
        std::string buf(93, 'x');
        EXPECT_EQ(f->readAt(0, buf.data(), buf.size()), 93u);
        // The gap before the second record reads as zero bytes.
        EXPECT_EQ(buf, std::string(93, '\0'));
        EXPECT_EQ(f->readAt(93, buf.data(), buf.size()), 93u);
        EXPECT_EQ(buf, second);
        // A read across the end is short: 186 - 150 = 36.
        EXPECT_EQ(f->readAt(150, buf.data(), buf.size()), 36u);
        EXPECT_EQ(f->readAt(186, buf.data(), buf.size()), 0u);
        EXPECT_EQ(f->readAt(5000, buf.data(), buf.size()), 0u);
        f->writeAt(0, "A", 1);
        // The append goes after byte 185, making 187 bytes; the write at 0 changes only the first
        // byte.
        f->append("C", 1);
    }
    const std::string all = disk.get("QUILL-DR.DAT");
    ASSERT_EQ(all.size(), 187u);
    EXPECT_EQ(all[0], 'A');
    EXPECT_EQ(all.substr(93, 93), second);
    EXPECT_EQ(all.back(), 'C');
}

TEST_P(BothFileSystems, EachModeDoesOnlyWhatItIsFor) {
    disk.put("QUILL-DR.LOG", "first\r\n");
    const std::string path = disk.path("QUILL-DR.LOG");
    auto errorOf = [](const std::function<void()>& act) {
        try {
            act();
            return 0;
        } catch (const RunTimeError& e) {
            return e.number;
        }
    };
    char buf[4];
    {
        auto log = fs.open(path, OpenMode::Append, ShareMode::DenyNone);
        log->append("second\r\n", 8);
        // An Append open refuses positioned writes with a bad file name, not with a bad file
        // handle.
        EXPECT_EQ(errorOf([&] { log->writeAt(0, "X", 1); }), kErrBadFileName);
    }
    {
        auto reader = fs.open(path, OpenMode::Read, ShareMode::None);
        EXPECT_EQ(errorOf([&] { reader->writeAt(0, "X", 1); }), ErrorNumberFromErrno(EBADF));
    }
    {
        auto w = fs.open(disk.path("OTHER.TXT"), OpenMode::Replace, ShareMode::None);
        EXPECT_EQ(errorOf([&] { w->readAt(0, buf, sizeof buf); }), ErrorNumberFromErrno(EBADF));
    }
    // Neither refused write changed the log.
    EXPECT_EQ(disk.get("QUILL-DR.LOG"), "first\r\nsecond\r\n");
}

TEST_P(BothFileSystems, ARemovedFileLivesOnForItsOpens) {
    disk.put("QUILL-DR.TMP", "interlock");
    const std::string path = disk.path("QUILL-DR.TMP");
    EXPECT_TRUE(fs.exists(path));
    // An Exclusive lock does not stop the removal below.
    auto held = fs.open(path, OpenMode::ReadWrite, ShareMode::Exclusive);
    fs.remove(path);
    EXPECT_FALSE(fs.exists(path));
    // The removed file's bytes stay readable through the open that holds it.
    EXPECT_EQ(held->readAll(), "interlock");
    // A new file of the name is another file: the lock of the removed one does not reach it.
    auto fresh = fs.open(path, OpenMode::ReadWrite, ShareMode::Exclusive);
    EXPECT_EQ(fresh->size(), 0);
    // Removing a file that never existed throws nothing.
    EXPECT_NO_THROW(fs.remove(disk.path("NEVER.THERE")));
}

// The error number and path a rename throws, or 0 and "" when it succeeds.
std::pair<int, std::string> RenameError(FileSystem& fs, const std::string& from, const std::string& to) {
    try {
        fs.rename(from, to);
        return {0, ""};
    } catch (const RunTimeError& e) {
        return {e.number, e.path};
    }
}

TEST_P(BothFileSystems, RenamePutsAFileInPlaceOfAnother) {
    disk.put("NEW.TMP", "new text");
    disk.put("BULLETIN.ANS", "old text, longer than the new");
    {
        auto reader = fs.open(disk.path("BULLETIN.ANS"), OpenMode::Read, ShareMode::None);
        // The rename succeeds while the old target is open for reading.
        EXPECT_EQ(RenameError(fs, disk.path("NEW.TMP"), disk.path("BULLETIN.ANS")).first, 0);
        // The open keeps reading the file that was replaced, not the one renamed onto its name.
        EXPECT_EQ(reader->readAll(), "old text, longer than the new");
    }
    EXPECT_EQ(disk.get("BULLETIN.ANS"), "new text");
    EXPECT_FALSE(fs.exists(disk.path("NEW.TMP")));
}

TEST_P(BothFileSystems, RenameFailuresNameWhatFailed) {
    disk.folder("sub");
    disk.noFolder("nodir");
    disk.put("A.TMP", "a");
    disk.put("plain", "not a folder");
    struct Case {
        const char* name;
        std::string from, to;
        int error;
        std::string path;
    };
    const Case cases[] = {
        {"missing source", disk.path("GONE.TMP"), disk.path("B.ANS"), kErrFileNotFound, disk.path("GONE.TMP")},
        {"missing target folder", disk.path("A.TMP"), disk.path("nodir/B.ANS"), kErrFileNotFound,
         disk.path("nodir/B.ANS")},
        {"target folder is a file", disk.path("A.TMP"), disk.path("plain/B.ANS"), kErrPathNotFound,
         disk.path("plain/B.ANS")},
        {"target is a folder", disk.path("A.TMP"), disk.path("sub"), kErrBadFileName, disk.path("sub")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case must give both the error number and the path it names; a missing target folder
        // is "file not found" while a file in its place is "path not found".
        EXPECT_EQ(RenameError(fs, c.from, c.to), std::make_pair(c.error, c.path));
    }
    // None of the failed renames moved or changed the source.
    EXPECT_EQ(disk.get("A.TMP"), "a");
}

// Runs every TEST_P of BothFileSystems once per disk, named "Posix" or "Memory" in the test's
// name.
INSTANTIATE_TEST_SUITE_P(Files, BothFileSystems,
                         ::testing::Values(Kind{"Posix", [] { return std::make_unique<RealDisk>(); }},
                                           Kind{"Memory", [] { return std::make_unique<MemoryDisk>(); }}),
                         [](const ::testing::TestParamInfo<Kind>& kind) { return std::string(kind.param.name); });

}  // namespace
}  // namespace quill::testing
