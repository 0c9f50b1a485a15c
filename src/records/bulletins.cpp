// The ANSI and ASCII bulletins: the score card's heading, both champions and the month's top ten
// players, as two text files for the BBS to show to all its users.
//
// A bulletin is composed whole in memory and then replaces the old one in a single step: it is
// written to a temporary file beside its final name (its name with ".tmp" added; writers take
// turns, so no two share it, and one left by a node killed while writing is written over by the
// next) and renamed over it. A BBS showing the bulletin meanwhile reads the old file or the
// new one, never half of either; two nodes ending at once each put a whole file in place and the
// last rename stands; a write that fails leaves the old bulletin as it was.
//
// With several nodes the writers take turns, each from its reading of the standings until both
// bulletins are in place: otherwise a node that read the player file just before another node
// saved could put its older standings in place after that node's newer ones, and the bulletins
// would miss a session that has ended. Taking turns, the last node to write has read every record
// saved before it.
#include "records/bulletins.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "common/errors.h"
#include "common/number.h"
#include "platform/files.h"
#include "records/champion_store.h"
#include "records/player_store.h"
#include "records/standings.h"
#include "terminal/error_trap.h"

namespace quill {
namespace {

constexpr size_t kListed = 10;  // players in a bulletin

// The ANSI bulletin's sequences.
constexpr std::string_view kClearScreen = "\x1B[2J";
constexpr std::string_view kWhite = "\x1B[1;37m";
constexpr std::string_view kYellow = "\x1B[1;33m";
constexpr std::string_view kLightRed = "\x1B[1;31m";
constexpr std::string_view kLightCyan = "\x1B[1;36m";
constexpr std::string_view kGreen = "\x1B[0;32m";
constexpr std::string_view kCyan = "\x1B[0;36m";
constexpr std::string_view kRed = "\x1B[0;31m";
constexpr std::string_view kReset = "\x1B[0m";

constexpr char kFormFeed = '\f';
constexpr std::string_view kLineEnd = "\r\n";

// Block and box characters of the PC character set.
constexpr char kUpperHalfBlock = '\xDF';
constexpr char kSingleRule = '\xC4';
constexpr char kDoubleRule = '\xCD';
constexpr size_t kRuleLength = 79;

// Both bulletins side by side: the same text, colours in the ANSI one only.
struct Bulletins {
    std::string ansi;
    std::string ascii;

    void put(std::string_view colour, std::string_view text) {
        ansi.append(colour).append(text);
        ascii.append(text);
    }
    void endLine() {
        ansi.append(kLineEnd);
        ascii.append(kLineEnd);
    }
    void line(std::string_view colour, std::string_view text) {
        put(colour, text);
        endLine();
    }
};

// The bulletin writers' turn is a byte of the lock file (.LCK) beyond every caller's byte (those lie
// below 2^48).
constexpr int64_t kBulletinTurnByte = int64_t{1} << 48;

// Waits for this node's turn at the bulletins, refusals retried as any refused access; the turn
// lasts while the returned file is open, and goes with the process however it ends.
std::unique_ptr<File> TakeBulletinTurn(SessionState& s) {
    const std::string path = s.GameFile(".LCK");
    return WithShareRetry(s, [&] {
        std::unique_ptr<File> f = s.platform.files.open(path, OpenMode::ReadWrite, ShareMode::None);
        if (!f->tryLockRange(kBulletinTurnByte, 1)) throw RunTimeErrorAt(kErrPermissionDenied, path);
        return f;
    });
}

// Record 1 of the champion file into the session. A missing or cut-short file leaves the record
// the session last read (at its start, or when the caller's record was saved) standing.
void ReadChampion(SessionState& s) {
    WithShareRetry(s, [&] {
        ChampionFile f =
            ChampionFile::Open(s.platform.files, s.GameFile(".CHP"), ChampionFile::Access::Read, s.door.multiNode);
        if (std::optional<ChampionRecord> c = f.readWhole()) s.player.champion = *c;
    });
}

// The player file's whole records, read in one go; a missing file is a month without players.
PlayerRecords ReadPlayerFile(SessionState& s) {
    return WithShareRetry(s, [&] {
        return PlayerFile::Open(s.platform.files, s.GameFile(".DAT"), PlayerFile::Access::Read, s.door.multiNode)
            .readAll();
    });
}

// "All Time Champion is NAME with SCORE", centred on 80 columns by `extra` plus the lengths of
// name and score.
void ChampionLine(Bulletins& b, std::string_view title, size_t extra, const std::string& storedName, Currency score) {
    const std::string name = TrimSpaces(ShownText(storedName));
    const std::string scoreText = ScoreText(score);
    const double length = static_cast<double>(name.size() + scoreText.size() + extra);
    const double indent = std::max(0.0, RoundHalfEven(40.0 - length / 2.0));
    b.put({}, std::string(static_cast<size_t>(indent), ' '));
    b.put(kYellow, title);
    b.put(kLightRed, "is ");
    b.put(kLightCyan, name);
    b.put(kLightRed, " with ");
    b.put(kLightCyan, scoreText);
    b.endLine();
}

void PlayerLine(SessionState& s, Bulletins& b, size_t rank, const PlayerRecord& p) {
    // Two spaces, the rank with a sign position and ". ": 6 characters.
    b.put(kWhite, "  " + RightAligned(std::to_string(rank), 2) + ". ");
    b.put(kLightCyan, ShownText(PadText(p.name, 21)));
    b.put(kWhite, RightAligned(ScoreText(p.monthlyScore), 13));
    b.put(kRed, RightAligned(DayOrdinal(s, p.lastPlayed), 7));
    b.put(kYellow, RightAligned(std::to_string(p.daysPlayed), 7));
    b.endLine();
}

Bulletins Compose(SessionState& s, const PlayerRecords& records, const std::vector<RankedPlayer>& ranked) {
    Bulletins b;
    b.ansi.append(kClearScreen);
    b.ascii.push_back(kFormFeed);
    b.endLine();
    b.line(kWhite, std::string(21, ' ') + "- Quillon Draw Score Card -");
    b.line(kGreen, std::string(kRuleLength, kUpperHalfBlock));
    ChampionLine(b, "All Time Champion ", 27, s.player.champion.allTimeName, s.player.champion.allTimeScore);
    b.line(kGreen, std::string(5, ' ') + std::string(70, kSingleRule));
    ChampionLine(b, "Last Months Champion ", 30, s.player.champion.lastMonthName, s.player.champion.lastMonthScore);
    b.line(kGreen, std::string(kRuleLength, kDoubleRule));
    b.line(kCyan, " Rank       Players               Total    Last    Days   Times");
    b.line(kCyan, "  ##         Name                 Score   Played  Played  Bankrupt");
    b.line(kGreen, std::string(kRuleLength, kDoubleRule));
    const size_t listed = std::min(ranked.size(), kListed);
    for (size_t i = 0; i < listed; ++i) PlayerLine(s, b, i + 1, records.record(ranked[i].number));
    b.line(kGreen, std::string(kRuleLength, kUpperHalfBlock));
    b.ansi.append(kReset).append(kLineEnd);
    return b;
}

// Deletes a temporary file that is no longer wanted.
void RemoveQuietly(FileSystem& files, const std::string& path) {
    try {
        files.remove(path);
    } catch (...) {
        // Already failing; the error on its way out is the one to report.
    }
}

// Writes `bytes` to a temporary file beside `path` and renames it over `path`. On any failure
// the temporary file goes and the old file at `path` stays as it was; the error names `path`,
// the file the sysop knows.
void ReplaceFile(SessionState& s, const std::string& path, const std::string& bytes) {
    const std::string temporary = path + ".tmp";
    try {
        WithShareRetry(s, [&] {
            auto f =
                s.platform.files.open(temporary, OpenMode::Replace, NodeShare(s.door.multiNode, ShareMode::Exclusive));
            f->writeAt(0, bytes.data(), bytes.size());
        });
        s.platform.files.rename(temporary, path);
    } catch (RunTimeError& e) {
        RemoveQuietly(s.platform.files, temporary);
        e.path = path;
        throw;
    } catch (...) {
        RemoveQuietly(s.platform.files, temporary);
        throw;
    }
}

}  // namespace

void WriteBulletins(SessionState& s) {
    if (s.door.config.asciiBulletinPath.empty() || s.door.config.ansiBulletinPath.empty()) return;
    std::unique_ptr<File> turn;
    if (s.door.multiNode) turn = TakeBulletinTurn(s);
    ReadChampion(s);
    const PlayerRecords records = ReadPlayerFile(s);
    std::vector<RankedPlayer> ranked = ScoresOf(records);
    RankPlayers(ranked);
    const Bulletins b = Compose(s, records, ranked);
    ReplaceFile(s, s.door.config.ansiBulletinPath, b.ansi);
    ReplaceFile(s, s.door.config.asciiBulletinPath, b.ascii);
}

}  // namespace quill
