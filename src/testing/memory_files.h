// A file system held in memory for unit tests: files are byte strings, and the share modes and
// range locks act per open exactly as the machine's open-file-description locks do, so two
// sessions ("nodes") on one MemoryFileSystem meet each other's locks as real nodes do. A removed
// or replaced file lives on for the opens that still hold it. Every folder exists unless a test
// takes it away; a test can also put a folder where a file is expected.
#pragma once
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/files.h"

namespace quill::testing {

class MemoryFileSystem : public FileSystem {
public:
    MemoryFileSystem();
    ~MemoryFileSystem() override;
    MemoryFileSystem(const MemoryFileSystem&) = delete;
    MemoryFileSystem& operator=(const MemoryFileSystem&) = delete;

    bool exists(const std::string& path) override;
    std::unique_ptr<File> open(const std::string& path, OpenMode mode, ShareMode share) override;
    void remove(const std::string& path) override;
    void rename(const std::string& from, const std::string& to) override;

    // Puts a file with `bytes` at `path`, replacing what was there (no lock is asked for).
    void write(const std::string& path, const std::string& bytes);
    // The bytes of the file at `path`; "" when there is none.
    std::string read(const std::string& path) const;
    // Every file's path, in byte order.
    std::vector<std::string> paths() const;
    // A folder stands at `path` (no trailing "/"): it is no file, and opening it is a bad file name.
    void addFolder(const std::string& path);
    // The folder `path` (no trailing "/") is gone: files in it, or below it, cannot be found or made.
    void dropFolder(const std::string& path);

    struct Node;

private:
    enum class Folder { There, Missing, IsAFile };
    // What stands where the folders of `path` should be.
    Folder folderOf(const std::string& path) const;

    std::map<std::string, std::shared_ptr<Node>> files_;
    std::set<std::string> folders_;
    std::set<std::string> dropped_;
    uint64_t nextOpen_ = 1;
};

}  // namespace quill::testing
