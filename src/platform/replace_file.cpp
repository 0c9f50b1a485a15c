/*
 * Replaces a file through a temporary sibling. A symbolic link is resolved to its target, and a
 * mkostemp file is made in the target's folder. That file gets the old file's mode or the umask
 * default, is written fully and synced, then renamed over the target, and the folder is synced.
 * Each failure after the temporary exists unlinks it before throwing RunTimeError with the
 * caller's path, so the old file stays as it was.
 */
#include "platform/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "common/errors.h"

namespace quill {
namespace {

[[noreturn]] void Fail(int err, const std::string& path) { throw RunTimeErrorAt(ErrorNumberFromErrno(err), path); }

// The file a path stands for: the target of a symbolic link, the path itself otherwise.
std::string FileBehind(const std::string& path) {
    struct stat st {};
    // A missing path or one that is not a link is used as given.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr) return path;  // a dangling link is replaced itself
    return resolved;
}

// Permissions for a new file: what the process's umask allows of rw-rw-rw-.
mode_t NewFileMode() {
    // The umask can only be read by setting it, so it is set to 0 and put back at once; with a
    // umask of 022 the result is 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

void WriteAll(int fd, std::string_view bytes, const std::string& path) {
    size_t done = 0;
    while (done < bytes.size()) {
        // write may store fewer bytes than asked; the loop resumes after them and retries a call
        // interrupted with EINTR.
        const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (w < 0) {
            if (errno == EINTR) continue;
            Fail(errno, path);
        }
        done += static_cast<size_t>(w);
    }
}

}  // namespace

void ReplaceFileWhole(const std::string& path, std::string_view bytes) {
    // An embedded NUL would cut the name short at c_str().
    if (path.empty() || path.find('\0') != std::string::npos) throw RunTimeErrorAt(kErrBadFileName, path);
    const std::string target = FileBehind(path);
    const size_t slash = target.find_last_of('/');
    // The folder is what comes before the last slash: "d/x/Q.CFG" gives "d/x", "/Q.CFG" gives "/",
    // and "Q.CFG" gives "."; the temporary name goes in that same folder, so rename stays within
    // one file system.
    const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash == 0 ? 1 : slash);
    std::string temp = (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + ".quill-new-XXXXXX";
    // mkostemp rewrites the XXXXXX in place, so it needs a writable, NUL-ended buffer; the name it
    // chose is copied back into temp.
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) throw RunTimeErrorAt(kErrPathNotFound, path);  // the folder is missing
        Fail(errno, path);
    }
    temp = name.data();
    try {
        struct stat old {};
        // The mode is set explicitly: an existing target passes on all its permission bits,
        // including setuid, setgid and sticky, and a new file gets the umask default.
        const mode_t mode = ::stat(target.c_str(), &old) == 0 ? (old.st_mode & 07777) : NewFileMode();
        if (::fchmod(fd, mode) != 0) Fail(errno, path);
        WriteAll(fd, bytes, path);
        if (::fsync(fd) != 0) Fail(errno, path);
    } catch (...) {
        ::close(fd);
        ::unlink(temp.c_str());
        throw;
    }
    // close can report an error from the writes, so it is checked before the rename makes the new
    // content visible.
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        Fail(err, path);
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        Fail(err, path);
    }
    // The rename itself reaches the disk with the folder.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

}  // namespace quill
