/*
 * Wraps POSIX descriptors as DOS-style files: openFile turns an OpenMode into open() flags, maps
 * failures to the door's error numbers, takes a whole-file open-file-description lock chosen from
 * the share mode, and truncates a Replace open only once that lock is held. The descriptor then
 * passes to a PosixFile, whose reads and writes loop over EINTR and partial transfers until done.
 * open wraps openFile so that every error it throws carries the path. The same file also renames
 * and removes files and finds a file name whatever the case of its letters.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "common/errors.h"

namespace quill {

// Sizes the buffer from size() and reads from offset 0; if the file shrank in between, resize(got)
// trims the tail, and bytes added after size() are not read.
std::string File::readAll() {
    std::string out;
    int64_t n = size();
    if (n <= 0) return out;
    out.resize(static_cast<size_t>(n));
    size_t got = readAt(0, out.data(), out.size());
    out.resize(got);
    return out;
}

namespace {

// Owns the descriptor until destruction; append_ is true only for descriptors opened in Append
// mode, which carry O_APPEND.
class PosixFile : public File {
public:
    explicit PosixFile(int fd, bool append) : fd_(fd), append_(append) {}
    ~PosixFile() override { ::close(fd_); }  // closing drops the lock
    int64_t size() override {
        struct stat st{};
        if (fstat(fd_, &st) != 0) throw RunTimeError(ErrorNumberFromErrno(errno));
        return st.st_size;
    }
    // Keeps reading until n bytes are in or pread returns 0, so a short count means the end of the
    // file was reached; EINTR is retried and any other error throws.
    size_t readAt(int64_t offset, void* buf, size_t n) override {
        size_t done = 0;
        while (done < n) {
            ssize_t r = pread(fd_, static_cast<char*>(buf) + done, n - done, offset + static_cast<int64_t>(done));
            if (r < 0) {
                if (errno == EINTR) continue;
                throw RunTimeError(ErrorNumberFromErrno(errno));
            }
            if (r == 0) break;
            done += static_cast<size_t>(r);
        }
        return done;
    }
    // Positioned writes are refused outright on an Append descriptor; otherwise pwrite is repeated
    // until every byte is taken.
    void writeAt(int64_t offset, const void* buf, size_t n) override {
        if (append_) throw RunTimeError(kErrBadFileName);  // wrong mode for positioned writes
        size_t done = 0;
        while (done < n) {
            ssize_t w = pwrite(fd_, static_cast<const char*>(buf) + done, n - done, offset + static_cast<int64_t>(done));
            if (w < 0) {
                if (errno == EINTR) continue;
                throw RunTimeError(ErrorNumberFromErrno(errno));
            }
            done += static_cast<size_t>(w);
        }
    }
    // On a non-append descriptor the end is found with fstat and then written with pwrite, two
    // steps; an O_APPEND descriptor uses write(), which the kernel places at the end of the file.
    void append(const void* buf, size_t n) override {
        if (!append_) {
            writeAt(size(), buf, n);
            return;
        }
        size_t done = 0;
        while (done < n) {
            ssize_t w = ::write(fd_, static_cast<const char*>(buf) + done, n - done);
            if (w < 0) {
                if (errno == EINTR) continue;
                throw RunTimeError(ErrorNumberFromErrno(errno));
            }
            done += static_cast<size_t>(w);
        }
    }

    // An open-file-description lock belongs to this descriptor's open, not to the process, so two
    // Files of one path in the same process still exclude each other.
    bool tryLockRange(int64_t offset, int64_t length) override {
        struct flock fl{};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = offset;
        fl.l_len = length;
        if (fcntl(fd_, F_OFD_SETLK, &fl) == 0) return true;
        if (errno == EAGAIN || errno == EACCES) return false;
        throw RunTimeError(ErrorNumberFromErrno(errno));
    }

private:
    int fd_;
    bool append_;
};

}  // namespace

// Only regular files count: a folder or a missing path gives false.
bool PosixFileSystem::exists(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::unique_ptr<File> PosixFileSystem::open(const std::string& path, OpenMode mode, ShareMode share) {
    try {
        return openFile(path, mode, share);
    } catch (RunTimeError& e) {
        // The error is caught by reference and rethrown with throw;, so the path filled in here
        // travels with the same exception object.
        if (e.path.empty()) e.path = path;
        throw;
    }
}

std::unique_ptr<File> PosixFileSystem::openFile(const std::string& path, OpenMode mode, ShareMode share) {
    // A name with an embedded NUL would be cut short by c_str(), so it is refused rather than
    // opening a different file.
    if (path.empty() || path.find('\0') != std::string::npos) throw RunTimeError(kErrBadFileName);
    int flags = O_CLOEXEC;
    switch (mode) {
        case OpenMode::Read: flags |= O_RDONLY; break;
        case OpenMode::ReadWrite: flags |= O_RDWR | O_CREAT; break;
        case OpenMode::Append: flags |= O_WRONLY | O_CREAT | O_APPEND; break;
        case OpenMode::Replace: flags |= O_WRONLY | O_CREAT; break;  // truncated after the lock is held
    }
    int fd = ::open(path.c_str(), flags, 0664);
    if (fd < 0) {
        int e = errno;
        if (e == ENOENT) {
            // A missing folder is "path not found"; a missing file in an existing folder "file not found".
            size_t slash = path.find_last_of('/');
            // Example: "/X.DAT" gives folder "/", "A/B.DAT" gives "A", and "B.DAT" with no slash
            // gives ".".
            std::string folder = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
            struct stat dst{};
            bool folderExists = ::stat(folder.c_str(), &dst) == 0 && S_ISDIR(dst.st_mode);
            // Only a Read open in an existing folder is "file not found"; a creating mode that
            // still gets ENOENT can only be missing its folder.
            throw RunTimeError(folderExists && mode == OpenMode::Read ? kErrFileNotFound : kErrPathNotFound);
        }
        throw RunTimeError(ErrorNumberFromErrno(e));
    }
    struct stat st{};
    // open() with O_RDONLY succeeds on a folder, so folders are caught here instead; a failing
    // fstat skips the check.
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        throw RunTimeError(kErrBadFileName);
    }
    if (share != ShareMode::None) {
        struct flock fl{};
        // Example: Read with Exclusive ends with a read lock, so other readers still get in, while
        // Append with DenyNone ends with a write lock; ReadWrite keeps the lock its share mode
        // asks for.
        bool writeLock = share != ShareMode::DenyNone;
        // A read lock needs a readable descriptor and a write lock a writable one.
        if (writeLock && mode == OpenMode::Read) writeLock = false;
        if (!writeLock && (mode == OpenMode::Append || mode == OpenMode::Replace)) writeLock = true;
        fl.l_type = writeLock ? F_WRLCK : F_RDLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = 0;
        // A length of 0 locks from offset 0 to any future end, so the lock also covers bytes
        // appended later.
        fl.l_len = 0;
        if (fcntl(fd, F_OFD_SETLK, &fl) != 0) {
            int e = errno;
            ::close(fd);
            if (e == EAGAIN || e == EACCES) throw RunTimeError(kErrPermissionDenied);
            throw RunTimeError(ErrorNumberFromErrno(e));
        }
    }
    // Truncating only after the lock is held means a refused Replace leaves the other holder's
    // contents intact.
    if (mode == OpenMode::Replace && ftruncate(fd, 0) != 0) {
        int e = errno;
        ::close(fd);
        throw RunTimeError(ErrorNumberFromErrno(e));
    }
    return std::make_unique<PosixFile>(fd, mode == OpenMode::Append);
}

namespace {

// Folds only ASCII A to Z; bytes outside that range must match exactly.
bool SameIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

}  // namespace

bool IsFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Example: folder "d/NODE1" and name "DOOR.SYS" join to "d/NODE1DOOR.SYS", so dir is "d/" and
// wanted is "NODE1DOOR.SYS".
std::string FindFileIgnoringCase(const std::string& folder, const std::string& name) {
    namespace fs = std::filesystem;
    const std::string path = folder + name;
    const size_t slash = path.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string wanted = path.substr(dir.size());
    if (wanted.empty()) return path;

    std::error_code ec;
    // An unreadable or missing folder leaves ec set, so the loop never runs and the joined path
    // comes back unchanged.
    fs::directory_iterator it(dir.empty() ? fs::path(".") : fs::path(dir), ec);
    std::string best;
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::string entry = it->path().filename().string();
        if (!SameIgnoringCase(entry, wanted)) continue;
        std::error_code statError;
        // A folder is skipped before the exact-case test, so even a folder with the exact name
        // gives way to a file spelled otherwise; an entry whose type cannot be read is treated as
        // a file.
        if (it->is_directory(statError)) continue;
        if (entry == wanted) return path;
        // Keeping the smallest name in byte order makes the choice independent of the order in
        // which the directory lists its entries.
        if (best.empty() || entry < best) best = std::move(entry);
    }
    return best.empty() ? path : dir + best;
}

void FileSystem::rename(const std::string& from, const std::string& to) {
    (void)from;
    // The error names `to`, the name the caller wanted to produce.
    throw RunTimeErrorAt(ErrorNumberFromErrno(ENOSYS), to);
}

void PosixFileSystem::rename(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) == 0) return;
    const int e = errno;
    // A missing source is the one to name; any other failure concerns the name being replaced.
    struct stat st{};
    // ENOENT also comes from a missing target folder; lstat tells the two apart, and because it
    // does not follow links, a dangling symbolic link counts as a present source.
    const bool sourceMissing = e == ENOENT && ::lstat(from.c_str(), &st) != 0;
    throw RunTimeErrorAt(ErrorNumberFromErrno(e), sourceMissing ? from : to);
}

void PosixFileSystem::remove(const std::string& path) {
    // ENOENT is swallowed so that removing a file that is already gone succeeds.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) throw RunTimeErrorAt(ErrorNumberFromErrno(errno), path);
}

}  // namespace quill
