// The release as a sysop gets it: the archive unpacked in an empty folder is a ready game
// directory that the setup program configures and a local session plays in; `make install` lays
// out the same folder under a prefix. The packing script is the one `make dist` runs, here given
// this build's door.
#include <sys/utsname.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "door_flow.h"
#include "harness.h"

namespace quill::e2e {
namespace {

namespace fs = std::filesystem;

constexpr const char* kEsc = "\x1b";
constexpr const char* kDown = "\x1b[B";
constexpr const char* kCtrlEnd = "\x1b[1;5F";
constexpr const char* kFieldOneHelp = "Enter the name of your Bulletin Board System.";
constexpr const char* kEpoch = "1767225600";  // 2026-01-01 00:00:00 UTC

const std::string kFolder = std::string("quill-dr-") + QUILL_VERSION;

std::string Quote(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs a shell command; its standard output, and its exit status in `status`.
std::string Shell(const std::string& command, int& status) {
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (p == nullptr) {
        status = -1;
        return out;
    }
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    const int rc = ::pclose(p);
    status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}

std::string ReleaseScript(const std::string& action, const std::string& target,
                          const std::string& binary = DoorBinary()) {
    return "SOURCE_DATE_EPOCH=" + std::string(kEpoch) + " bash " +
           Quote(std::string(QUILL_SOURCE_DIR) + "scripts/release.sh") + " " + action + " " + Quote(target) +
           " --binary " + Quote(binary) + " --game-dir " + Quote(BuiltGameDir()) + " --version " QUILL_VERSION;
}

// Packs the release into `out` and returns the archive's path ("" on failure).
std::string PackArchive(const std::string& out) {
    int status = 0;
    std::string printed = Shell(ReleaseScript("archive", out), status);
    if (status != 0) return "";
    while (!printed.empty() && printed.back() == '\n') printed.pop_back();
    return printed;
}

std::string ArchiveName() {
    utsname u{};
    ::uname(&u);
    return kFolder + "-linux-" + u.machine + ".tar.gz";
}

// The entries of a folder, recursively: relative path ("docs/" for a folder) -> permission bits.
std::map<std::string, unsigned> Tree(const std::string& root) {
    std::map<std::string, unsigned> entries;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        std::string rel = fs::relative(e.path(), root).string();
        if (e.is_directory()) rel += "/";
        entries[rel] = static_cast<unsigned>(e.status().permissions() & fs::perms::mask);
    }
    return entries;
}

// What the release folder holds, and the permission bits each entry has.
std::map<std::string, unsigned> ShippedTree() {
    std::map<std::string, unsigned> t = {
        {"quill-dr", 0755},          {"QUILL-DR.SLB", 0644}, {"QUILL-DR.HPS", 0644},
        {"QUILL-DR.ANS", 0644},      {"QUILL-DR.ASC", 0644}, {"QUILL-DR.CFG.SAMPLE", 0644},
        {"README.md", 0644},         {"docs/", 0755},        {"docs/installing.md", 0644},
        {"scripts/", 0755},          {"scripts/door-wrapper.sh", 0755},
    };
    for (const char* licence : {"LICENSE", "LICENSE.md", "COPYING"}) {
        if (fs::exists(std::string(QUILL_SOURCE_DIR) + licence)) t[licence] = 0644;
    }
    return t;
}

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Where each shipped file comes from.
std::map<std::string, std::string> ShippedSources() {
    const std::string src = QUILL_SOURCE_DIR, game = BuiltGameDir();
    return {
        {"quill-dr", DoorBinary()},
        {"QUILL-DR.SLB", game + "QUILL-DR.SLB"},
        {"QUILL-DR.HPS", game + "QUILL-DR.HPS"},
        {"QUILL-DR.ANS", game + "QUILL-DR.ANS"},
        {"QUILL-DR.ASC", game + "QUILL-DR.ASC"},
        {"QUILL-DR.CFG.SAMPLE", src + "data/QUILL-DR.CFG"},
        {"README.md", src + "README.md"},
        {"docs/installing.md", src + "docs/installing.md"},
        {"scripts/door-wrapper.sh", src + "scripts/door-wrapper.sh"},
    };
}

void ExpectShippedFolder(const std::string& folder) {
    EXPECT_EQ(Tree(folder), ShippedTree()) << folder;
    for (const auto& [name, source] : ShippedSources()) {
        EXPECT_TRUE(ReadWhole(folder + name) == ReadWhole(source)) << name << " differs from " << source;
    }
}

// The lines of a CR LF text.
std::vector<std::string> CrLfLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    for (size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(text.substr(at, end - at));
    return lines;
}

std::string CrLfText(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\r\n";
    return text;
}

TEST(ProgramRelease, TheUnpackedArchiveIsAGameDirectoryThatSetupConfiguresAndALocalSessionPlays) {
    GameDir out{GameDir::EmptyFolder{}};
    const std::string archive = PackArchive(out.path());
    ASSERT_EQ(archive, out.path() + ArchiveName());

    // Unpacked in an empty folder as the sysop does: one folder, and nothing else.
    GameDir root{GameDir::EmptyFolder{}};
    int status = 0;
    Shell("tar -xzf " + Quote(archive) + " -C " + Quote(root.path()), status);
    ASSERT_EQ(status, 0);
    std::vector<std::string> top;
    for (const auto& e : fs::directory_iterator(root.path())) top.push_back(e.path().filename().string());
    EXPECT_EQ(top, std::vector<std::string>{kFolder});
    const std::string game = kFolder + "/";
    ExpectShippedFolder(root.path() + game);
    EXPECT_FALSE(root.exists(game + "QUILL-DR.CFG"));  // until the sysop makes it, the door runs setup

    // The sample, copied to its real name, is what the setup program loads and writes back: the
    // sysop changes the board's and his own name and passes every other field once.
    fs::copy_file(root.file(game + "QUILL-DR.CFG.SAMPLE"), root.file(game + "QUILL-DR.CFG"));
    DoorOptions setup;
    setup.binary = "./quill-dr";
    setup.folder = game;
    setup.args = {"SETUP"};
    {
        Door d(root, setup);
        ASSERT_TRUE(d.waitForTextAt(16, 19, kFieldOneHelp, 30)) << d.dump();
        d.send(kCtrlEnd);
        d.send("Lamplight Cove BBS");
        d.send(kDown);
        d.send(kCtrlEnd);
        d.send("Mira Quell");
        for (int field = 2; field <= 14; ++field) d.send(kDown);
        ASSERT_TRUE(d.waitForTextAt(16, 19, kFieldOneHelp, 20)) << d.dump();
        d.send(kEsc);
        ASSERT_TRUE(d.waitForText("Save configuration file [Y]es / [N]o ?", 20)) << d.dump();
        d.send("Y");
        ASSERT_TRUE(d.waitForText("Configuration file written.", 20)) << d.dump();
        ASSERT_TRUE(d.waitExit(20));
        EXPECT_EQ(d.exitCode(), 0);
    }
    std::vector<std::string> want = CrLfLines(root.read(game + "QUILL-DR.CFG.SAMPLE"));
    ASSERT_EQ(want.size(), 14u);
    EXPECT_EQ(CrLfText(want), root.read(game + "QUILL-DR.CFG.SAMPLE"));
    want[2] = "Lamplight Cove BBS";
    want[3] = "Mira Quell";
    EXPECT_EQ(root.read(game + "QUILL-DR.CFG"), CrLfText(want));

    // A local session: title, menu, one hand at the table, and out.
    DoorOptions local;
    local.binary = "./quill-dr";
    local.folder = game;
    local.startTime = "2026-03-05 12:00:00";
    {
        Door d(root, local);
        ASSERT_TRUE(PassAnyKey(d)) << d.dump();
        ASSERT_TRUE(EnterTable(d)) << d.dump();
        ASSERT_TRUE(d.waitForTextAt(6, 17, "01 OF 40", 15)) << d.dump();
        ASSERT_TRUE(Deal(d, 1)) << d.dump();
        EXPECT_GE(Bankroll(d), 0) << d.dump();
        d.send("Q");
        ASSERT_TRUE(d.waitForTextAt(23, 43, "Quit Game [Y]es / [N]o", 15)) << d.dump();
        d.send("Y");
        ASSERT_TRUE(AnswerNoUntilExit(d)) << d.dump();
        EXPECT_EQ(d.exitCode(), 0);
    }
    const auto players = ReadPlayerFile(root, game + "QUILL-DR.DAT");
    ASSERT_EQ(players.size(), 1u);
    EXPECT_EQ(players[0].name, "MIRA QUELL");
    EXPECT_EQ(players[0].daysPlayed, 1);
    EXPECT_EQ(players[0].lastPlayed, "03-05-2026");
    EXPECT_NE(root.read(game + "QUILL-DR.LOG").find("Normal Exit"), std::string::npos);
    // The sample's bulletins are written beside the game.
    EXPECT_NE(root.read(game + "QDBULL.ASC").find("MIRA QUELL"), std::string::npos);
    EXPECT_TRUE(root.exists(game + "QDBULL.ANS"));
}

TEST(ProgramRelease, TheArchiveIsTheSameEveryTimeAndInstallLaysOutItsFolder) {
    // Packed twice from the same sources: the same bytes, entries sorted, owned by 0:0, dated
    // SOURCE_DATE_EPOCH.
    GameDir first{GameDir::EmptyFolder{}}, second{GameDir::EmptyFolder{}};
    const std::string a = PackArchive(first.path()), b = PackArchive(second.path());
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    EXPECT_TRUE(ReadWhole(a) == ReadWhole(b));

    int status = 0;
    const std::string listing =
        Shell("TZ=UTC tar --list --verbose --numeric-owner --full-time -zf " + Quote(a), status);
    ASSERT_EQ(status, 0);
    std::vector<std::string> names;
    std::istringstream rows(listing);
    for (std::string row; std::getline(rows, row);) {
        std::istringstream fields(row);
        std::string mode, owner, size, day, time, name;
        fields >> mode >> owner >> size >> day >> time >> name;
        EXPECT_EQ(owner, "0/0") << row;
        EXPECT_EQ(day + " " + time, "2026-01-01 00:00:00") << row;
        names.push_back(name);
    }
    std::vector<std::string> want{kFolder + "/"};
    for (const auto& [name, mode] : ShippedTree()) want.push_back(kFolder + "/" + name);
    EXPECT_EQ(names, want);  // byte order of the names, folders followed by what they hold

    // make install: the same folder at $DESTDIR$PREFIX/lib/quill-dr/. Installing again replaces
    // what ships and leaves the sysop's files alone.
    GameDir dest{GameDir::EmptyFolder{}};
    const std::string install = "DESTDIR=" + Quote(dest.path()) + " " + ReleaseScript("install", "/usr/local");
    Shell(install, status);
    ASSERT_EQ(status, 0);
    const std::string installed = dest.path() + "usr/local/lib/quill-dr/";
    ExpectShippedFolder(installed);
    dest.write("usr/local/lib/quill-dr/QUILL-DR.DAT", "players");
    dest.write("usr/local/lib/quill-dr/QUILL-DR.SLB", "old library");
    Shell(install, status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(dest.read("usr/local/lib/quill-dr/QUILL-DR.DAT"), "players");
    EXPECT_TRUE(dest.read("usr/local/lib/quill-dr/QUILL-DR.SLB") == ReadWhole(BuiltGameDir() + "QUILL-DR.SLB"));
}

TEST(ProgramRelease, TheDistributionRefusesADoorThatNeedsSharedLibraries) {
    // The shell is linked dynamically on every distribution this builds on.
    GameDir out{GameDir::EmptyFolder{}};
    int status = 0;
    Shell(ReleaseScript("archive", out.path(), "/bin/sh") + " --require-static 2>/dev/null", status);
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(Tree(out.path()).empty());
}

}  // namespace
}  // namespace quill::e2e
