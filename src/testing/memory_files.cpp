/*
 * Keeps a file system in memory: MemoryFileSystem maps each path to a shared Node holding the
 * bytes and the locks taken on them, and each open gets a MemoryFile that shares that Node. Every
 * open draws its own number from nextOpen_, and locks belong to that number, so two opens in one
 * process can refuse each other; destroying a MemoryFile drops all its locks. Removing, renaming
 * or rewriting a path only changes the map, so opens already made keep the old Node and its bytes.
 * Folders are present unless dropFolder marks them gone; addFolder puts a folder where open,
 * remove and rename refuse a file.
 */
#include "testing/memory_files.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "common/errors.h"

namespace quill::testing {

namespace {

// A lock over bytes [start, end) held by one open.
struct Lock {
    // The number of the open that holds the lock; conflicts skips the asking open's own locks by
    // it.
    uint64_t open;
    int64_t start;
    // The range is half-open; INT64_MAX stands for the end of the file, whatever its size.
    int64_t end;
    bool write;
};

}  // namespace

struct MemoryFileSystem::Node {
    std::string bytes;
    std::vector<Lock> locks;

    // Whether an open other than `open` holds a lock that keeps `open` from this one.
    bool conflicts(uint64_t open, int64_t start, int64_t end, bool write) const {
        // Two ranges overlap when each starts before the other ends, and they clash unless both
        // are read locks: a read lock over [0, INT64_MAX) meets another read lock without harm,
        // but a write lock on byte 7 held by another open refuses it.
        return std::any_of(locks.begin(), locks.end(), [&](const Lock& l) {
            return l.open != open && l.start < end && start < l.end && (write || l.write);
        });
    }
    // Locks are never merged: locking the same range twice adds a second entry, and unlockAll
    // drops both.
    void lock(uint64_t open, int64_t start, int64_t end, bool write) { locks.push_back(Lock{open, start, end, write}); }
    void unlockAll(uint64_t open) {
        std::erase_if(locks, [&](const Lock& l) { return l.open == open; });
    }
};

namespace {

using Node = MemoryFileSystem::Node;

// "/game/nodir/X.LOG" gives "/game/nodir"; a name without '/' and one whose only '/' is the first
// character both give "", which ends the walk in folderOf.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// One open of a file: what it may do, and the locks it holds until it is closed.
class MemoryFile : public File {
public:
    MemoryFile(std::shared_ptr<Node> node, uint64_t open, bool readable, bool writable, bool appending)
        : node_(std::move(node)), open_(open), readable_(readable), writable_(writable), appending_(appending) {}
    // The Node itself lives on while another open or the map still holds it.
    ~MemoryFile() override { node_->unlockAll(open_); }

    // The size of the Node this open holds, so after a removal or rename it is the old file's
    // size.
    int64_t size() override { return static_cast<int64_t>(node_->bytes.size()); }
    size_t readAt(int64_t offset, void* buf, size_t n) override {
        if (!readable_) throw RunTimeError(ErrorNumberFromErrno(EBADF));
        const std::string& b = node_->bytes;
        if (offset < 0) throw RunTimeError(ErrorNumberFromErrno(EINVAL));
        const auto at = static_cast<size_t>(offset);
        // At or past the end nothing is read: with 186 bytes, offsets 186 and 5000 both return 0.
        if (at >= b.size()) return 0;
        // A read across the end is short: 93 bytes asked at offset 150 of 186 gives 36.
        const size_t got = std::min(n, b.size() - at);
        std::memcpy(buf, b.data() + at, got);
        return got;
    }
    void writeAt(int64_t offset, const void* buf, size_t n) override {
        // Checked before `writable_`, so an Append open, though writable, refuses every positioned
        // write with this number.
        if (appending_) throw RunTimeError(kErrBadFileName);  // positioned writes need another mode
        if (!writable_) throw RunTimeError(ErrorNumberFromErrno(EBADF));
        if (offset < 0) throw RunTimeError(ErrorNumberFromErrno(EINVAL));
        std::string& b = node_->bytes;
        const auto at = static_cast<size_t>(offset);
        // Writing past the end fills the gap with NUL bytes: 93 bytes at offset 93 of an empty
        // file makes it 186 bytes, the first 93 all zero.
        if (b.size() < at + n) b.resize(at + n, '\0');
        // With n == 0 nothing is copied, but the resize above may still have grown the file to
        // `offset`.
        if (n > 0) std::memcpy(b.data() + at, buf, n);
    }
    void append(const void* buf, size_t n) override {
        if (!writable_) throw RunTimeError(ErrorNumberFromErrno(EBADF));
        // Always adds at the current end of the shared bytes, so appends through several opens
        // follow each other.
        node_->bytes.append(static_cast<const char*>(buf), n);
    }
    bool tryLockRange(int64_t offset, int64_t length) override {
        // A length of 0 locks to the end of the file, and a range whose end would pass INT64_MAX
        // is cut there; at offset 2^47 with length 1 the range is [2^47, 2^47 + 1).
        const int64_t end = length == 0 || offset > INT64_MAX - length ? INT64_MAX : offset + length;
        // Range locks are always write locks, so any overlapping lock of another open refuses
        // them, including a whole-file lock taken by a shared open.
        if (node_->conflicts(open_, offset, end, true)) return false;
        node_->lock(open_, offset, end, true);
        return true;
    }

private:
    std::shared_ptr<Node> node_;
    uint64_t open_;
    bool readable_, writable_, appending_;
};

}  // namespace

MemoryFileSystem::MemoryFileSystem() = default;
MemoryFileSystem::~MemoryFileSystem() = default;

MemoryFileSystem::Folder MemoryFileSystem::folderOf(const std::string& path) const {
    // Walks from the nearest folder upwards and stops at the first that is dropped or is a file:
    // for "/game/plain/B.ANS" with a file at "/game/plain" this gives IsAFile; folders_ is not
    // looked at here.
    for (std::string folder = FolderOf(path); !folder.empty(); folder = FolderOf(folder)) {
        if (dropped_.count(folder)) return Folder::Missing;
        if (files_.count(folder)) return Folder::IsAFile;
    }
    return Folder::There;
}

// A file under a dropped folder still sits in files_ but counts as absent.
bool MemoryFileSystem::exists(const std::string& path) { return files_.count(path) > 0 && folderOf(path) == Folder::There; }

std::unique_ptr<File> MemoryFileSystem::open(const std::string& path, OpenMode mode, ShareMode share) {
    auto fail = [&](int number) { return RunTimeErrorAt(number, path); };
    // Checked before the folders, so these names give a bad file name in every mode.
    if (path.empty() || path.find('\0') != std::string::npos) throw fail(kErrBadFileName);
    // Both a dropped folder and a file where a folder should be give "path not found" on open,
    // unlike rename.
    if (folderOf(path) != Folder::There) throw fail(kErrPathNotFound);
    if (folders_.count(path)) throw fail(kErrBadFileName);
    auto it = files_.find(path);
    if (it == files_.end()) {
        // Only Read needs the file; every other mode makes an empty Node, which is kept even if a
        // later check fails.
        if (mode == OpenMode::Read) throw fail(kErrFileNotFound);
        it = files_.emplace(path, std::make_shared<Node>()).first;
    }
    std::shared_ptr<Node> node = it->second;
    // Taken before the lock check, so a refused open also uses up a number.
    const uint64_t open = nextOpen_++;
    if (share != ShareMode::None) {
        // As with the machine's locks: a read lock needs a readable open, a write lock a writable one.
        bool write = share != ShareMode::DenyNone;
        if (write && mode == OpenMode::Read) write = false;
        if (!write && (mode == OpenMode::Append || mode == OpenMode::Replace)) write = true;
        // The whole file is checked, so a byte lock of another open on any range meets it;
        // ShareMode::None takes and meets no lock at all.
        if (node->conflicts(open, 0, INT64_MAX, write)) throw fail(kErrPermissionDenied);
        node->lock(open, 0, INT64_MAX, write);
    }
    if (mode == OpenMode::Replace) node->bytes.clear();  // only once the lock is held
    // Append and Replace opens are write-only, so reads through them are refused.
    const bool readable = mode == OpenMode::Read || mode == OpenMode::ReadWrite;
    const bool writable = mode != OpenMode::Read;
    return std::make_unique<MemoryFile>(std::move(node), open, readable, writable, mode == OpenMode::Append);
}

void MemoryFileSystem::remove(const std::string& path) {
    // A folder at `path` is refused even if one of its own folders is dropped, as this comes
    // first.
    if (folders_.count(path)) throw RunTimeErrorAt(kErrBadFileName, path);
    // Removing a missing file is no error either, as erasing an absent key does nothing.
    if (folderOf(path) != Folder::There) return;  // nothing there to remove
    files_.erase(path);  // opens that hold the file keep it
}

void MemoryFileSystem::rename(const std::string& from, const std::string& to) {
    auto it = files_.find(from);
    // The source is checked first, so a missing source is reported even when the target is also
    // bad.
    if (it == files_.end() || folderOf(from) != Folder::There) throw RunTimeErrorAt(kErrFileNotFound, from);
    if (folders_.count(to)) throw RunTimeErrorAt(kErrBadFileName, to);
    // As the machine says it: a missing folder is "not found", a file in its place "path not found".
    if (folderOf(to) == Folder::Missing) throw RunTimeErrorAt(kErrFileNotFound, to);
    if (folderOf(to) == Folder::IsAFile) throw RunTimeErrorAt(kErrPathNotFound, to);
    // The Node is taken out before the target entry is overwritten, so renaming a path onto itself
    // keeps the file.
    std::shared_ptr<Node> node = it->second;
    files_.erase(it);
    // Any Node that stood at `to` is dropped from the map but lives on for opens that still hold
    // it.
    files_[to] = std::move(node);  // opens of the file replaced keep reading it
}

void MemoryFileSystem::write(const std::string& path, const std::string& bytes) {
    // A fresh Node, so opens of the file that stood at `path` keep its old bytes and locks, which
    // do not reach the new one.
    auto node = std::make_shared<Node>();
    node->bytes = bytes;
    files_[path] = std::move(node);
}

std::string MemoryFileSystem::read(const std::string& path) const {
    auto it = files_.find(path);
    // Looks only at the map, not at folders, so a file under a dropped folder can still be read
    // here.
    return it == files_.end() ? std::string() : it->second->bytes;
}

std::vector<std::string> MemoryFileSystem::paths() const {
    std::vector<std::string> out;
    // std::map keeps keys sorted, which gives the byte order.
    for (const auto& [path, node] : files_) out.push_back(path);
    return out;
}

void MemoryFileSystem::addFolder(const std::string& path) {
    // A file at that path is gone afterwards, so exists is false for it and any open there is
    // refused.
    files_.erase(path);
    folders_.insert(path);
}

// Only marks the folder: files under it stay in files_ and are skipped by folderOf.
void MemoryFileSystem::dropFolder(const std::string& path) { dropped_.insert(path); }

}  // namespace quill::testing
