// A FileSystem for unit tests that passes everything on to another one and fails what the test
// asks it to fail: the Nth open of a file, its reads, writes that find the disk full, a rename or
// a removal, each with the error number the test names. It also notes every open and counts the
// reads, and lets a test act at the moment of an open (as another node would). Files are chosen
// by a part of their path: ".DAT" chooses every player file, a full path one file.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/errors.h"
#include "platform/files.h"

namespace quill::testing {

class FaultyFileSystem : public FileSystem {
public:
    explicit FaultyFileSystem(FileSystem& base) : base_(base) {}

    bool exists(const std::string& path) override { return base_.exists(path); }
    std::unique_ptr<File> open(const std::string& path, OpenMode mode, ShareMode share) override;
    void remove(const std::string& path) override;
    void rename(const std::string& from, const std::string& to) override;

    // --- faults -----------------------------------------------------------------------------
    // Opens of files whose path holds `part`, counted from 1: the `nth` and the `count - 1` after
    // it fail with `error` (counted from now on).
    void failOpens(const std::string& part, int error, int nth = 1, int count = 1);
    // Every read of such a file, opened from now on, fails with `error`.
    void failReads(const std::string& part, int error);
    // Only `room` more bytes fit into such files: a write that goes beyond puts what fits and then
    // fails with `error` (the disk is full).
    void limitWrites(const std::string& part, size_t room, int error = kErrDiskFull);
    // Renames onto such a file fail with `error`, naming it.
    void failRenames(const std::string& part, int error);
    // Removals of such a file fail with `error`, naming it.
    void failRemovals(const std::string& part, int error);
    // Every fault asked for so far is forgotten: from now on everything is passed on.
    void clearFaults();

    // --- what happened ----------------------------------------------------------------------
    struct Open {
        std::string path;
        OpenMode mode;
        ShareMode share;
    };
    std::vector<Open> opens;  // every open asked for, refused ones included, in order
    // Called with each open before it is passed on (it may throw to fail it, or act as another
    // node), and after it was granted.
    std::function<void(const Open&)> beforeOpen, afterOpen;
    // Opens asked for, and reads done, on files whose path holds `part`.
    int openCount(const std::string& part) const;
    int readCount(const std::string& part) const;

    struct Rule {
        std::string part;
        int error = 0;
        int first = 0, last = 0;  // which opens of matching files fail, counted from 1
        int seen = 0;             // opens of matching files so far
        size_t room = 0;          // bytes that still fit
    };

private:
    using Rules = std::vector<std::shared_ptr<Rule>>;
    static Rule* Matching(const Rules& rules, const std::string& path);

    FileSystem& base_;
    Rules openRules_, readRules_, writeRules_, renameRules_, removeRules_;
    std::map<std::string, int> opens_;
    std::shared_ptr<std::map<std::string, int>> reads_ = std::make_shared<std::map<std::string, int>>();
};

}  // namespace quill::testing
