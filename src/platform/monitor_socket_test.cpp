/*
 * Tests the monitor socket functions on real Unix sockets in a temporary folder. Listening creates
 * an owner-only socket file under its final name. A file left by a closed listener probes Stale
 * and may be taken over or removed, while a live socket or a file that is no socket is left alone.
 * A path longer than a socket address still works, and only the same user id may watch. Stale
 * sockets come from testing::LeaveStaleSocket, and the identity that ListenMonitorSocket fills in
 * is what RemoveOwnSocket later checks.
 */
#include "platform/monitor_socket.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "testing/fakes.h"
#include "testing/monitor_peer.h"

namespace quill {
namespace {

using testing::TempDir;

// lstat does not follow a link, so the mode is the path's own; a missing path gives 0, which no
// S_ISSOCK check accepts.
mode_t ModeOf(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return 0;
    return st.st_mode;
}

// Counts entries of any kind, so a temporary name left beside the socket would raise the count
// above one.
size_t FilesIn(const TempDir& dir) {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++n;
    return n;
}

TEST(MonitorSocket, ListensAsAnOwnerOnlySocketAndIsRemovedOnlyWhileItIsOurs) {
    TempDir dir;
    const std::string path = dir.file("QUILL-DR.MON1");
    EXPECT_EQ(ProbeMonitorSocket(path), SocketProbe::Missing);
    SocketFileId id;
    const int fd = ListenMonitorSocket(path, id);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    EXPECT_TRUE(S_ISSOCK(ModeOf(path)));
    EXPECT_EQ(ModeOf(path) & 0777, 0600u);
    EXPECT_EQ(FilesIn(dir), 1u) << "the name it was bound under is gone";
    EXPECT_EQ(ProbeMonitorSocket(path), SocketProbe::Live);

    // Another socket put in its place meanwhile is not removed with ours.
    ::unlink(path.c_str());
    // The replacement is another socket file with its own inode, so the identity recorded at
    // listening no longer matches it and RemoveOwnSocket must leave it.
    ASSERT_TRUE(testing::LeaveStaleSocket(path));
    RemoveOwnSocket(path, id);
    EXPECT_TRUE(S_ISSOCK(ModeOf(path)));
    ::unlink(path.c_str());
    ::close(fd);

    // Listening again overwrites id with the new file's device and inode, which is why the
    // RemoveOwnSocket that follows does remove this one.
    const int again = ListenMonitorSocket(path, id);
    ASSERT_GE(again, 0);
    RemoveOwnSocket(path, id);
    EXPECT_EQ(ProbeMonitorSocket(path), SocketProbe::Missing);
    ::close(again);
}

TEST(MonitorSocket, AStaleSocketIsRecognisedAndTakenOverALiveOneNever) {
    TempDir dir;
    const std::string path = dir.file("QUILL-DR.MON2");
    ASSERT_TRUE(testing::LeaveStaleSocket(path));
    EXPECT_EQ(ProbeMonitorSocket(path), SocketProbe::Stale);

    SocketFileId id;
    const int first = ListenMonitorSocket(path, id);
    ASSERT_GE(first, 0) << std::strerror(errno);
    EXPECT_EQ(ProbeMonitorSocket(path), SocketProbe::Live);

    // A second node with the same number leaves the running one alone.
    SocketFileId other;
    // Cleared first, so the check shows that the failing call set EADDRINUSE itself.
    errno = 0;
    EXPECT_EQ(ListenMonitorSocket(path, other), -1);
    EXPECT_EQ(errno, EADDRINUSE);
    EXPECT_EQ(ProbeMonitorSocket(path), SocketProbe::Live);
    // A socket with a listener is never stale, so removal is refused and the directory still holds
    // the single file.
    EXPECT_FALSE(RemoveStaleSocket(path));
    EXPECT_EQ(FilesIn(dir), 1u);
    ::close(first);

    // Its node gone, the socket is stale: removed on request.
    EXPECT_EQ(ProbeMonitorSocket(path), SocketProbe::Stale);
    // Closing the listener leaves the file behind; with nobody listening it probes Stale, and
    // removal now succeeds.
    EXPECT_TRUE(RemoveStaleSocket(path));
    EXPECT_EQ(ProbeMonitorSocket(path), SocketProbe::Missing);
}

TEST(MonitorSocket, AFileThatIsNoSocketIsNeverTouched) {
    TempDir dir;
    dir.write("QUILL-DR.MON3", "a sysop's notes");
    const std::string path = dir.file("QUILL-DR.MON3");
    EXPECT_EQ(ProbeMonitorSocket(path), SocketProbe::NotSocket);
    EXPECT_FALSE(RemoveStaleSocket(path));
    SocketFileId id;
    errno = 0;
    // A regular file at the path makes listening fail with EEXIST rather than replacing it; the
    // content and the file count below show it was not rewritten.
    EXPECT_EQ(ListenMonitorSocket(path, id), -1);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(dir.read("QUILL-DR.MON3"), "a sysop's notes");
    EXPECT_EQ(FilesIn(dir), 1u);
}

TEST(MonitorSocket, AGameDirectoryPathLongerThanASocketAddressWorks) {
    TempDir dir;
    std::string folder = dir.path();
    while (folder.size() < 200) folder += "a-long-folder-name/";
    std::filesystem::create_directories(folder);
    const std::string path = folder + "QUILL-DR.MON12";
    // Folder names are appended until the path reaches at least 200 characters, past sun_path, so
    // listening, connecting and probing must all reach the file without the whole path fitting
    // into the address.
    ASSERT_GT(path.size(), sizeof(sockaddr_un::sun_path));

    SocketFileId id;
    const int fd = ListenMonitorSocket(path, id);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    EXPECT_TRUE(S_ISSOCK(ModeOf(path)));
    const int client = ConnectMonitorSocket(path);
    EXPECT_GE(client, 0) << std::strerror(errno);
    EXPECT_EQ(ProbeMonitorSocket(path), SocketProbe::Live);
    ::close(client);
    ::close(fd);
    // After both ends close, the file remains and probes Stale, so it can be removed.
    EXPECT_EQ(ProbeMonitorSocket(path), SocketProbe::Stale);
    EXPECT_TRUE(RemoveStaleSocket(path));
}

TEST(MonitorSocket, OnlyTheSameUserMayWatch) {
    struct Case {
        uid_t peer, self;
        bool allowed;
    };
    // Root gets no exception either way: uid 0 watching uid 1000 and uid 1000 watching root are
    // both refused; only equal ids pass.
    const Case cases[] = {{1000, 1000, true}, {0, 1000, false}, {1001, 1000, false}, {1000, 0, false}, {0, 0, true}};
    for (const Case& c : cases) EXPECT_EQ(PeerMayWatch(c.peer, c.self), c.allowed) << c.peer << " " << c.self;

    TempDir dir;
    const std::string path = dir.file("QUILL-DR.MON1");
    SocketFileId id;
    const int listener = ListenMonitorSocket(path, id);
    ASSERT_GE(listener, 0);
    const int client = ConnectMonitorSocket(path);
    ASSERT_GE(client, 0);
    const int accepted = ::accept(listener, nullptr, nullptr);
    ASSERT_GE(accepted, 0);
    // Preset to a value other than ours, so a PeerUid that left uid unchanged would fail; both
    // ends belong to this process, so the peer's id is geteuid().
    uid_t uid = 12345;
    EXPECT_TRUE(PeerUid(accepted, uid));
    EXPECT_EQ(uid, ::geteuid());
    ::close(accepted);
    ::close(client);
    ::close(listener);
}

TEST(MonitorSocket, AnotherUserCannotReachTheSocketFile) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    // The folder is opened to other users with mode 0755, so they can reach the file; only the
    // socket file's own mode keeps them out.
    const std::string path = dir.file("QUILL-DR.MON1");
    SocketFileId id;
    const int listener = ListenMonitorSocket(path, id);
    ASSERT_GE(listener, 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group id is dropped before the user id, since after setuid the child could no longer
        // change it; exit code 2 marks a failed switch, 1 a probe other than Foreign, and _exit
        // skips the cleanup the child inherited from the test framework.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
        ::_exit(ProbeMonitorSocket(path) == SocketProbe::Foreign ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the file's mode keeps the other user out";
    ::close(listener);
}

}  // namespace
}  // namespace quill
