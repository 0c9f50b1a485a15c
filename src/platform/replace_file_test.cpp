/*
 * Tests ReplaceFileWhole on a new and an existing file, through a symbolic link, and on failures,
 * checking the content, the kept permissions and that no temporary file remains.
 */
#include "platform/replace_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "common/errors.h"
#include "testing/fakes.h"

namespace quill {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

int Entries(const TempDir& d) {
    int n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(d.path())) ++n;
    return n;
}

TEST(ReplaceFileWhole, NewAndExistingFiles) {
    TempDir d;
    ReplaceFileWhole(d.file("A.CFG"), "one\r\n");
    EXPECT_EQ(d.read("A.CFG"), "one\r\n");
    d.write("B.CFG", std::string(5000, 'x'));
    ::chmod(d.file("B.CFG").c_str(), 0640);
    ReplaceFileWhole(d.file("B.CFG"), "short");
    EXPECT_EQ(d.read("B.CFG"), "short");  // nothing of the longer old content is left
    struct stat st {};
    ASSERT_EQ(::stat(d.file("B.CFG").c_str(), &st), 0);
    // The old file's 0640 carries over to the replacement, which started as a fresh temporary
    // file.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(Entries(d), 2);  // no temporary file stays behind
}

TEST(ReplaceFileWhole, ALinkKeepsPointingAtTheFileItNames) {
    TempDir d;
    fs::create_directory(d.file("real"));
    d.write("real/Q.CFG", "old");
    fs::create_symlink(d.file("real/Q.CFG"), d.file("Q.CFG"));
    ReplaceFileWhole(d.file("Q.CFG"), "new");
    // The link itself survives and the file under real/ received the new content.
    EXPECT_TRUE(fs::is_symlink(d.file("Q.CFG")));
    EXPECT_EQ(d.read("real/Q.CFG"), "new");
}

TEST(ReplaceFileWhole, AFailureLeavesTheOldFileAndNoLeftovers) {
    TempDir d;
    d.write("Q.CFG", "old");
    try {
        // mkostemp fails with ENOENT in the missing folder, which maps to kErrPathNotFound with
        // the path exactly as given.
        ReplaceFileWhole(d.file("missing/Q.CFG"), "new");
        ADD_FAILURE() << "a file in a missing folder was written";
    } catch (const RunTimeError& e) {
        EXPECT_EQ(e.number, kErrPathNotFound);
        EXPECT_EQ(e.path, d.file("missing/Q.CFG"));
    }
    // A folder of that name cannot be replaced by a file.
    fs::create_directory(d.file("DIR.CFG"));
    // Renaming a file over a directory fails; the temporary is unlinked and the directory stays.
    EXPECT_THROW(ReplaceFileWhole(d.file("DIR.CFG"), "new"), RunTimeError);
    EXPECT_TRUE(fs::is_directory(d.file("DIR.CFG")));
    EXPECT_THROW(ReplaceFileWhole("", "x"), RunTimeError);
    EXPECT_EQ(d.read("Q.CFG"), "old");
    // Only Q.CFG and DIR.CFG: none of the three failures left a temporary file.
    EXPECT_EQ(Entries(d), 2);
}

}  // namespace
}  // namespace quill
