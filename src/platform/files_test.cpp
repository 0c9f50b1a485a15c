/*
 * Tests PosixFileSystem and FindFileIgnoringCase against real files in a temporary folder. They
 * cover the error numbers that failed opens throw, share-mode conflicts between two opens in one
 * process, and range locks that are released when a File closes or its process is killed. They
 * also check that a refused Replace leaves the data intact, that positioned reads and writes land
 * at their offsets, and that appends keep what is already there. The remaining tests cover rename
 * results and the path each error names, the refusal of the base FileSystem to rename, and
 * case-insensitive lookups, including an empty folder read as the current directory.
 */
#include "platform/files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "common/errors.h"
#include "testing/fakes.h"

namespace quill {
namespace {

using testing::TempDir;

// The error number an open throws, or 0 when it succeeds.
int OpenError(FileSystem& fs, const std::string& path, OpenMode mode, ShareMode share) {
    // The returned File is destroyed at once, so any lock it took is dropped before the next open.
    try {
        fs.open(path, mode, share);
        return 0;
    } catch (const RunTimeError& e) {
        return e.number;
    }
}

// Every one of these failures happens before a lock is taken, so the share mode must not change
// the error number.
TEST(PosixFiles, OpenFailuresGiveTheDoorsErrorNumbers) {
    TempDir dir;
    PosixFileSystem fs;
    ::mkdir(dir.file("sub").c_str(), 0775);
    struct Case {
        const char* name;
        std::string path;
        OpenMode mode;
        int error;
    };
    const Case cases[] = {
        {"missing file", dir.file("NOPE.DAT"), OpenMode::Read, kErrFileNotFound},
        {"missing folder, reading", dir.file("nodir/OLD.DAT"), OpenMode::Read, kErrPathNotFound},
        {"missing folder, writing", dir.file("nodir/NEW.DAT"), OpenMode::ReadWrite, kErrPathNotFound},
        {"missing folder, appending", dir.file("nodir/X.LOG"), OpenMode::Append, kErrPathNotFound},
        {"a folder is no file", dir.file("sub"), OpenMode::Read, kErrBadFileName},
        {"empty name", "", OpenMode::Read, kErrBadFileName},
        {"a name with NUL", std::string("A\0B", 3), OpenMode::ReadWrite, kErrBadFileName},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(OpenError(fs, t.path, t.mode, ShareMode::None), t.error);
        EXPECT_EQ(OpenError(fs, t.path, t.mode, ShareMode::DenyNone), t.error);
    }
    // exists() counts only regular files, so a folder reads as absent just like a missing name.
    EXPECT_FALSE(fs.exists(dir.file("sub")));
    EXPECT_FALSE(fs.exists(dir.file("NOPE.DAT")));
}

// Both opens are made by the same process; only locks tied to each open, not to the process, can
// make them conflict.
TEST(PosixFiles, ShareModesConflictEvenWithinOneProcess) {
    struct Case {
        const char* name;
        OpenMode firstMode;
        ShareMode first;
        OpenMode secondMode;
        ShareMode second;
        bool refused;
    };
    const Case cases[] = {
        {"two shared readers", OpenMode::Read, ShareMode::DenyNone, OpenMode::Read, ShareMode::DenyNone, false},
        {"shared reader, then exclusive", OpenMode::Read, ShareMode::DenyNone, OpenMode::ReadWrite, ShareMode::Exclusive, true},
        {"exclusive, then shared reader", OpenMode::ReadWrite, ShareMode::Exclusive, OpenMode::Read, ShareMode::DenyNone, true},
        {"exclusive twice", OpenMode::ReadWrite, ShareMode::Exclusive, OpenMode::ReadWrite, ShareMode::Exclusive, true},
        {"exclusive, then a shared writer", OpenMode::ReadWrite, ShareMode::Exclusive, OpenMode::ReadWrite, ShareMode::DenyNone, true},
        {"single-node opens take no locks", OpenMode::ReadWrite, ShareMode::None, OpenMode::ReadWrite, ShareMode::Exclusive, false},
        {"nor are they refused", OpenMode::ReadWrite, ShareMode::Exclusive, OpenMode::ReadWrite, ShareMode::None, false},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        // Each case gets a fresh folder and file system, so no lock or file is carried over from
        // an earlier case.
        TempDir dir;
        PosixFileSystem fs;
        dir.write("QUILL-DR.DAT", "data");
        const std::string path = dir.file("QUILL-DR.DAT");
        {
            auto held = fs.open(path, t.firstMode, t.first);
            // "Exclusive, then a shared writer" is refused because ReadWrite with DenyNone asks
            // for a read lock, which conflicts with the write lock already held.
            EXPECT_EQ(OpenError(fs, path, t.secondMode, t.second), t.refused ? kErrPermissionDenied : 0);
        }
        // Closing drops the lock.
        EXPECT_EQ(OpenError(fs, path, t.secondMode, t.second), 0);
    }
}

TEST(PosixFiles, RangeLocksHoldAgainstOtherOpensUntilClosed) {
    TempDir dir;
    PosixFileSystem fs;
    const std::string path = dir.file("QUILL-DR.LCK");
    // 2 to the 47th power, 140737488355328: a lock may cover bytes the file does not have.
    const int64_t far = int64_t{1} << 47;  // far beyond the end of the empty file
    auto a = fs.open(path, OpenMode::ReadWrite, ShareMode::None);
    auto b = fs.open(path, OpenMode::ReadWrite, ShareMode::None);
    EXPECT_TRUE(a->tryLockRange(far, 1));
    // Relocking through the same open simply replaces its own lock, so the second call succeeds as
    // well.
    EXPECT_TRUE(a->tryLockRange(far, 1));  // the holder may lock its own byte again
    EXPECT_FALSE(b->tryLockRange(far, 1));
    // The range from far - 4 with length 5 ends at far itself, so it overlaps a's byte.
    EXPECT_FALSE(b->tryLockRange(far - 4, 5));
    // Adjacent but not overlapping, so b gets this byte.
    EXPECT_TRUE(b->tryLockRange(far + 1, 1));
    EXPECT_TRUE(b->tryLockRange(7, 1));
    EXPECT_EQ(a->size(), 0);  // locking writes nothing
    a.reset();
    EXPECT_TRUE(b->tryLockRange(far, 1));
    // c is a third open of the file, so it is refused by the lock b now holds on byte far.
    auto c = fs.open(path, OpenMode::ReadWrite, ShareMode::None);
    EXPECT_FALSE(c->tryLockRange(far, 1));
}

// A process that dies while it holds a lock lets go of it: nothing is left to clear away.
TEST(PosixFiles, ARangeLockGoesWithAProcessThatDies) {
    TempDir dir;
    PosixFileSystem fs;
    const std::string path = dir.file("QUILL-DR.LCK");
    int ready[2];
    // The pipe makes the parent wait until the child holds the lock before it tests for a
    // conflict.
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        PosixFileSystem own;
        auto f = own.open(path, OpenMode::ReadWrite, ShareMode::None);
        const char answer = f->tryLockRange(123, 1) ? 'y' : 'n';
        // _exit leaves without running exit handlers or returning into the test's code in the
        // child.
        if (::write(ready[1], &answer, 1) != 1) ::_exit(2);
        for (;;) ::pause();  // killed while it holds the lock
    }
    char answer = 0;
    ASSERT_EQ(::read(ready[0], &answer, 1), 1);
    EXPECT_EQ(answer, 'y');
    auto f = fs.open(path, OpenMode::ReadWrite, ShareMode::None);
    EXPECT_FALSE(f->tryLockRange(123, 1));
    ::kill(child, SIGKILL);
    int status = 0;
    // Waiting for the child guarantees it is dead, and its lock gone, before the next check runs.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(f->tryLockRange(123, 1));
    ::close(ready[0]);
    ::close(ready[1]);
}

TEST(PosixFiles, RefusedReplaceLeavesTheFileAlone) {
    TempDir dir;
    PosixFileSystem fs;
    dir.write("QUILL-DR.CHP", "precious record");
    const std::string path = dir.file("QUILL-DR.CHP");
    {
        auto reader = fs.open(path, OpenMode::Read, ShareMode::DenyNone);
        // The reader's read lock refuses the exclusive write lock, and truncation comes only after
        // the lock, so the reader still sees every byte.
        EXPECT_EQ(OpenError(fs, path, OpenMode::Replace, ShareMode::Exclusive), kErrPermissionDenied);
        EXPECT_EQ(reader->readAll(), "precious record");
    }
    {
        auto w = fs.open(path, OpenMode::Replace, ShareMode::Exclusive);
        EXPECT_EQ(w->size(), 0);  // replaced once it may be
        w->writeAt(0, "new", 3);
    }
    EXPECT_EQ(dir.read("QUILL-DR.CHP"), "new");
}

TEST(PosixFiles, RecordsAreReadAndWrittenAtTheirOffsets) {
    TempDir dir;
    PosixFileSystem fs;
    const std::string path = dir.file("QUILL-DR.DAT");
    const std::string second(93, 'B');
    {
        auto f = fs.open(path, OpenMode::ReadWrite, ShareMode::DenyNone);  // created when missing
        EXPECT_EQ(f->size(), 0);
        // Writing 93 bytes at offset 93 makes the file 186 bytes long, and the unwritten first
        // record reads back as zeros.
        f->writeAt(93, second.data(), second.size());  // record 2 first: record 1 reads as zeros
        EXPECT_EQ(f->size(), 186);
        std::string buf(93, 'x');
        EXPECT_EQ(f->readAt(0, buf.data(), buf.size()), 93u);
        EXPECT_EQ(buf, std::string(93, '\0'));
        EXPECT_EQ(f->readAt(93, buf.data(), buf.size()), 93u);
        EXPECT_EQ(buf, second);
        // A read of 93 bytes at offset 150 stops at the end, 186, giving 36 bytes.
        EXPECT_EQ(f->readAt(150, buf.data(), buf.size()), 36u);  // short at the end
        EXPECT_EQ(f->readAt(186, buf.data(), buf.size()), 0u);
        f->writeAt(0, "A", 1);
        // On a ReadWrite file, append writes at size(), offset 186, so the file ends at 187 bytes
        // with 'C' last.
        f->append("C", 1);
    }
    auto f = fs.open(path, OpenMode::Read, ShareMode::None);
    const std::string all = f->readAll();
    ASSERT_EQ(all.size(), 187u);
    EXPECT_EQ(all[0], 'A');
    EXPECT_EQ(all.substr(93, 93), second);
    EXPECT_EQ(all.back(), 'C');
}

TEST(PosixFiles, AppendingKeepsWhatIsThere) {
    TempDir dir;
    PosixFileSystem fs;
    const std::string path = dir.file("QUILL-DR.LOG");
    dir.write("QUILL-DR.LOG", "first\r\n");
    // Each line is written through a fresh Append open, so every open must start at the existing
    // end of the file.
    for (const char* line : {"second\r\n", "third\r\n"}) {
        auto f = fs.open(path, OpenMode::Append, ShareMode::DenyNone);
        f->append(line, std::char_traits<char>::length(line));
    }
    EXPECT_EQ(dir.read("QUILL-DR.LOG"), "first\r\nsecond\r\nthird\r\n");
}

TEST(PosixFiles, RemoveAndExists) {
    TempDir dir;
    PosixFileSystem fs;
    dir.write("QUILL-DR.TMP", "");
    EXPECT_TRUE(fs.exists(dir.file("QUILL-DR.TMP")));
    fs.remove(dir.file("QUILL-DR.TMP"));
    EXPECT_FALSE(fs.exists(dir.file("QUILL-DR.TMP")));
    EXPECT_NO_THROW(fs.remove(dir.file("QUILL-DR.TMP")));  // already gone: no error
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

TEST(PosixFiles, RenamePutsAFileInPlaceOfAnother) {
    TempDir dir;
    PosixFileSystem fs;
    dir.write("NEW.TMP", "new text");
    dir.write("BULLETIN.ANS", "old text, longer than the new");
    {
        // A reader that has the old file open keeps reading the old file whole.
        auto reader = fs.open(dir.file("BULLETIN.ANS"), OpenMode::Read, ShareMode::None);
        EXPECT_EQ(RenameError(fs, dir.file("NEW.TMP"), dir.file("BULLETIN.ANS")).first, 0);
        EXPECT_EQ(reader->readAll(), "old text, longer than the new");
    }
    EXPECT_EQ(dir.read("BULLETIN.ANS"), "new text");
    EXPECT_FALSE(dir.exists("NEW.TMP"));
    // A name that is not there yet is simply taken.
    dir.write("OTHER.TMP", "other");
    EXPECT_EQ(RenameError(fs, dir.file("OTHER.TMP"), dir.file("BULLETIN.ASC")).first, 0);
    EXPECT_EQ(dir.read("BULLETIN.ASC"), "other");
}

TEST(PosixFiles, RenameFailuresNameWhatFailed) {
    TempDir dir;
    PosixFileSystem fs;
    ::mkdir(dir.file("sub").c_str(), 0775);
    dir.write("A.TMP", "a");
    dir.write("plain", "not a folder");
    struct Case {
        const char* name;
        std::string from, to;
        int error;
        std::string path;
    };
    const Case cases[] = {
        {"missing source", dir.file("GONE.TMP"), dir.file("B.ANS"), kErrFileNotFound, dir.file("GONE.TMP")},
        {"missing target folder", dir.file("A.TMP"), dir.file("nodir/B.ANS"), kErrFileNotFound, dir.file("nodir/B.ANS")},
        {"target folder is a file", dir.file("A.TMP"), dir.file("plain/B.ANS"), kErrPathNotFound,
         dir.file("plain/B.ANS")},
        {"target is a folder", dir.file("A.TMP"), dir.file("sub"), ErrorNumberFromErrno(EISDIR), dir.file("sub")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RenameError(fs, c.from, c.to), std::make_pair(c.error, c.path));
    }
    EXPECT_EQ(dir.read("A.TMP"), "a");  // a failed rename leaves the source where it was
}

TEST(PosixFiles, AFileSystemThatCannotRenameRefuses) {
    // NoRename does not override rename, so the base FileSystem::rename runs.
    struct NoRename : FileSystem {
        bool exists(const std::string&) override { return false; }
        std::unique_ptr<File> open(const std::string&, OpenMode, ShareMode) override { return nullptr; }
        void remove(const std::string&) override {}
    } fs;
    const auto [number, path] = RenameError(fs, "A.TMP", "B.ANS");
    EXPECT_EQ(number, ErrorNumberFromErrno(ENOSYS));  // none of the door's named errors
    EXPECT_EQ(path, "B.ANS");
}

TEST(FileNames, FoundWhateverTheCaseOfTheLetters) {
    TempDir dir;
    const std::string d = dir.path();
    ::mkdir(dir.file("exact").c_str(), 0775);
    ::mkdir(dir.file("several").c_str(), 0775);
    ::mkdir(dir.file("folders").c_str(), 0775);
    ::mkdir(dir.file("folders/chain.txt").c_str(), 0775);
    ::mkdir(dir.file("folders/door32.sys").c_str(), 0775);
    dir.write("door.sys", "");
    dir.write("node1door.sys", "");
    dir.write("exact/DOOR.SYS", "");
    dir.write("exact/door.sys", "");
    dir.write("exact/Door.Sys", "");
    dir.write("several/door.sys", "");
    dir.write("several/Door.Sys", "");
    dir.write("several/dOOR.SYS", "");
    dir.write("folders/DOOR32.SYS", "");
    dir.write("DOOR_SYS", "");
    struct Case {
        const char* what;
        std::string folder;
        std::string name;
        std::string found;
    };
    // In "several", the candidates sort as "Door.Sys", "dOOR.SYS", "door.sys" because 'D' is below
    // 'd'; "DOOR_SYS" differs from "DOOR-SYS" in a non-letter, so that case has no match.
    const Case cases[] = {
        {"other case on disk", d, "DOOR.SYS", d + "door.sys"},
        {"same case on disk", d, "door.sys", d + "door.sys"},
        {"the exact case wins", d + "exact/", "door.sys", d + "exact/door.sys"},
        {"the exact case wins, capitals", d + "exact/", "DOOR.SYS", d + "exact/DOOR.SYS"},
        {"several others: the first in byte order", d + "several/", "DOOR.SYS", d + "several/Door.Sys"},
        {"no match", d, "CHAIN.TXT", d + "CHAIN.TXT"},
        {"only letters differ in case", d, "DOOR-SYS", d + "DOOR-SYS"},
        {"a folder is no match", d + "folders/", "CHAIN.TXT", d + "folders/CHAIN.TXT"},
        {"a file beside a folder of the name", d + "folders/", "door32.sys", d + "folders/DOOR32.SYS"},
        {"missing folder", d + "nodir/", "door.sys", d + "nodir/door.sys"},
        {"a file is no folder", d + "door.sys/", "X", d + "door.sys/X"},
        {"folder without its final slash", d + "NODE1", "DOOR.SYS", d + "node1door.sys"},
        {"empty name", d, "", d},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FindFileIgnoringCase(c.folder, c.name), c.found);
    }
}

TEST(FileNames, EmptyFolderIsTheCurrentDirectory) {
    TempDir dir;
    dir.write("dorinfo1.def", "");
    // The working directory is shared by the whole process, so it is set back before the checks
    // and later tests see the original one.
    const auto before = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    const std::string found = FindFileIgnoringCase("", "DORINFO1.DEF");
    const std::string missing = FindFileIgnoringCase("", "CALLINFO.BBS");
    std::filesystem::current_path(before);
    // With an empty folder the search runs in "." yet the result carries no folder prefix, only
    // the name as it is on disk.
    EXPECT_EQ(found, "dorinfo1.def");
    EXPECT_EQ(missing, "CALLINFO.BBS");
}

}  // namespace
}  // namespace quill
