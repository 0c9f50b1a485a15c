/*
 * Wraps another file system and injects errors into opens, reads, writes, renames and removals
 * whose path contains a given text. Rules are added by the fail and limit methods, and clearFaults
 * removes them. Each open is recorded, and its read error and write limit are fixed when it is
 * opened and carried by the returned FaultyFile. Open rules count every matching open and fail a
 * window of them. For the other kinds, the first matching rule in the order they were added
 * applies. Read counts live in a shared map, so a FaultyFile can still count after the file system
 * is gone.
 */
#include "testing/faulty_files.h"

#include <algorithm>

namespace quill::testing {
namespace {

// An empty part matches every path.
bool Holds(const std::string& path, const std::string& part) { return path.find(part) != std::string::npos; }

// An open passed on, with the faults chosen for it when it was opened.
class FaultyFile : public File {
public:
    FaultyFile(std::unique_ptr<File> f, std::shared_ptr<std::map<std::string, int>> reads, std::string path,
               int readError, std::shared_ptr<FaultyFileSystem::Rule> writes)
        : f_(std::move(f)), reads_(std::move(reads)), path_(std::move(path)), readError_(readError),
          writes_(std::move(writes)) {}

    int64_t size() override { return f_->size(); }
    size_t readAt(int64_t offset, void* buf, size_t n) override {
        // The read is counted even when it then fails.
        ++(*reads_)[path_];
        if (readError_ != 0) throw RunTimeError(readError_);
        return f_->readAt(offset, buf, n);
    }
    void writeAt(int64_t offset, const void* buf, size_t n) override {
        const size_t fits = room(n);
        f_->writeAt(offset, buf, fits);
        // Like a full disk, the part that fits is written before the error is thrown. For example,
        // with room 10, a 25-byte write stores 10 bytes, leaves room at 0 and throws.
        if (fits < n) throw RunTimeError(writes_->error);
    }
    void append(const void* buf, size_t n) override {
        const size_t fits = room(n);
        f_->append(buf, fits);
        if (fits < n) throw RunTimeError(writes_->error);
    }
    bool tryLockRange(int64_t offset, int64_t length) override { return f_->tryLockRange(offset, length); }

private:
    // How much of a write of `n` bytes still fits on the disk; takes it.
    size_t room(size_t n) {
        // Without a write rule, nothing limits the write.
        if (!writes_) return n;
        const size_t fits = std::min(n, writes_->room);
        // The room lives in the shared rule, so every file opened under that rule draws from one
        // budget.
        writes_->room -= fits;
        return fits;
    }

    std::unique_ptr<File> f_;
    std::shared_ptr<std::map<std::string, int>> reads_;  // shared with the file system, which may go first
    std::string path_;
    int readError_;
    std::shared_ptr<FaultyFileSystem::Rule> writes_;
};

}  // namespace

FaultyFileSystem::Rule* FaultyFileSystem::Matching(const Rules& rules, const std::string& path) {
    for (const auto& r : rules)
        if (Holds(path, r->part)) return r.get();
    return nullptr;
}

std::unique_ptr<File> FaultyFileSystem::open(const std::string& path, OpenMode mode, ShareMode share) {
    const Open o{path, mode, share};
    opens.push_back(o);
    ++opens_[path];
    int error = 0;
    // Every matching rule counts this open, even after an earlier rule has already chosen the
    // error. The first rule whose window holds its count decides. With failOpens("X", 5, 2, 1),
    // opens 1 and 3 succeed and open 2 fails.
    for (const auto& r : openRules_) {
        if (!Holds(path, r->part)) continue;
        ++r->seen;
        if (error == 0 && r->seen >= r->first && r->seen <= r->last) error = r->error;
    }
    // beforeOpen runs even for an open that is about to fail, while afterOpen runs only once the
    // underlying open has succeeded. The open was already recorded above in either case.
    if (beforeOpen) beforeOpen(o);
    if (error != 0) throw RunTimeErrorAt(error, path);
    auto f = base_.open(path, mode, share);
    if (afterOpen) afterOpen(o);
    // Only the error code is copied, so read rules added later do not reach files that are already
    // open.
    const Rule* readRule = Matching(readRules_, path);
    std::shared_ptr<Rule> writeRule;
    for (const auto& r : writeRules_)
        if (Holds(path, r->part)) {
            writeRule = r;
            break;
        }
    return std::make_unique<FaultyFile>(std::move(f), reads_, path, readRule ? readRule->error : 0, std::move(writeRule));
}

void FaultyFileSystem::remove(const std::string& path) {
    if (const Rule* r = Matching(removeRules_, path)) throw RunTimeErrorAt(r->error, path);
    base_.remove(path);
}

void FaultyFileSystem::rename(const std::string& from, const std::string& to) {
    // Matches the destination path, not the source.
    if (const Rule* r = Matching(renameRules_, to)) throw RunTimeErrorAt(r->error, to);
    base_.rename(from, to);
}

void FaultyFileSystem::failOpens(const std::string& part, int error, int nth, int count) {
    auto r = std::make_shared<Rule>();
    r->part = part;
    r->error = error;
    r->first = nth;
    // Counts start at 1, since seen is raised before it is compared. A count of 0 gives an empty
    // window that never fails.
    r->last = nth + count - 1;
    openRules_.push_back(std::move(r));
}

void FaultyFileSystem::failReads(const std::string& part, int error) {
    auto r = std::make_shared<Rule>();
    r->part = part;
    r->error = error;
    readRules_.push_back(std::move(r));
}

void FaultyFileSystem::limitWrites(const std::string& part, size_t room, int error) {
    auto r = std::make_shared<Rule>();
    r->part = part;
    r->error = error;
    r->room = room;
    writeRules_.push_back(std::move(r));
}

void FaultyFileSystem::failRenames(const std::string& part, int error) {
    auto r = std::make_shared<Rule>();
    r->part = part;
    r->error = error;
    renameRules_.push_back(std::move(r));
}

void FaultyFileSystem::failRemovals(const std::string& part, int error) {
    auto r = std::make_shared<Rule>();
    r->part = part;
    r->error = error;
    removeRules_.push_back(std::move(r));
}

void FaultyFileSystem::clearFaults() {
    // Open and read counts stay. Files already open keep their read error and shared write rule.
    for (Rules* rules : {&openRules_, &readRules_, &writeRules_, &renameRules_, &removeRules_}) rules->clear();
}

int FaultyFileSystem::openCount(const std::string& part) const {
    int n = 0;
    // Sums the counts of every distinct path that contains part.
    for (const auto& [path, count] : opens_)
        if (Holds(path, part)) n += count;
    return n;
}

int FaultyFileSystem::readCount(const std::string& part) const {
    int n = 0;
    for (const auto& [path, count] : *reads_)
        if (Holds(path, part)) n += count;
    return n;
}

}  // namespace quill::testing
