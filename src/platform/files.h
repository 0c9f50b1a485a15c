// Files of the game directory with DOS-style share modes. In multi-node operation the share mode
// becomes a lock over the whole file (open-file-description locks), taken at open and dropped at
// close: shared opens take a read lock, deny-write and exclusive opens a write lock. A conflict is
// RunTimeError(70) "Permission denied". Single-node opens (ShareMode::None) take no lock.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace quill {

enum class OpenMode {
    Read,       // must exist
    ReadWrite,  // created empty when missing
    Append,     // created when missing; writes go to the end
    Replace,    // created or truncated, write only
};

enum class ShareMode {
    None,       // single-node operation: no lock
    DenyNone,   // shared with every other node (read lock)
    DenyWrite,  // others may not write (write lock)
    Exclusive,  // others may neither read nor write (write lock)
};

// The share mode of an open: `share` in multi-node operation; a single node takes no locks, as a
// DOS machine without file sharing.
inline ShareMode NodeShare(bool multiNode, ShareMode share) { return multiNode ? share : ShareMode::None; }

class File {
public:
    virtual ~File() = default;
    virtual int64_t size() = 0;
    // Reads up to n bytes at offset; returns the count read (short at the end of the file).
    virtual size_t readAt(int64_t offset, void* buf, size_t n) = 0;
    // Writes all n bytes at offset in one operation.
    virtual void writeAt(int64_t offset, const void* buf, size_t n) = 0;
    // Writes all n bytes at the end of the file.
    virtual void append(const void* buf, size_t n) = 0;
    // Locks `length` bytes from `offset` (which need not exist) against every other open of the
    // file, in this process or another, until this File is closed; false when another holds any
    // of them. The lock goes with the process that holds it, however that process ends.
    virtual bool tryLockRange(int64_t offset, int64_t length) = 0;
    // Reads the whole file.
    std::string readAll();
};

class FileSystem {
public:
    virtual ~FileSystem() = default;
    virtual bool exists(const std::string& path) = 0;
    // Throws RunTimeError: 53 not found, 76 path not found, 64 bad name, 70 refused, others.
    virtual std::unique_ptr<File> open(const std::string& path, OpenMode mode, ShareMode share) = 0;
    // Deletes the file; a missing file is no error.
    virtual void remove(const std::string& path) = 0;
    // Puts the file `from` in place of `to` in one step, replacing `to` when it exists: a reader of
    // `to` sees the old file or the new one, never part of either. Both names lie in one file
    // system. Throws RunTimeError naming the path that failed. A file system that cannot rename
    // refuses with an Unexplainable Error.
    virtual void rename(const std::string& from, const std::string& to);
};

// The real files of this machine.
class PosixFileSystem : public FileSystem {
public:
    bool exists(const std::string& path) override;
    std::unique_ptr<File> open(const std::string& path, OpenMode mode, ShareMode share) override;
    void remove(const std::string& path) override;
    void rename(const std::string& from, const std::string& to) override;

private:
    std::unique_ptr<File> openFile(const std::string& path, OpenMode mode, ShareMode share);
};

// True when `path` names an existing folder.
bool IsFolder(const std::string& path);

// Looks for `name` in `folder` ignoring the case of letters, the way a DOS file name is found
// whatever case the BBS wrote it in. Returns folder + the name as it is on disk: the exact-case
// entry when there is one, else the first matching entry in byte order (folders do not count).
// With no match, or a folder that cannot be read, returns folder + name unchanged. `folder` is
// used as given ("" is the current directory); when it does not end with "/" the joined path
// is what counts, so the last "/" of folder + name decides which folder is searched.
std::string FindFileIgnoringCase(const std::string& folder, const std::string& name);

}  // namespace quill
