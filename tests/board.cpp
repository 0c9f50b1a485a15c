/*
 * Builds the shared game directory of a multi-node board and starts one node's door for a caller.
 * Board first makes the directory with empty bulletin paths, because the real paths come from dir_
 * itself. It then creates the bulletins folder and rewrites the configuration with those paths.
 * NodeCall writes the node's drop file, starts the Door on the node's own pseudo-terminal and
 * hands the master end to a Caller.
 */
#include "board.h"

#include <filesystem>

namespace quill::e2e {

Board::Board(int handsPerDay) : dir_(Config(handsPerDay, "", "")) {
    std::filesystem::create_directories(dir_.path() + "bulletins");
    dir_.write("QUILL-DR.CFG", Config(handsPerDay, asciiBulletin(), ansiBulletin()).text());
}

ConfigLines Board::Config(int handsPerDay, const std::string& ascii, const std::string& ansi) {
    ConfigLines cfg;
    cfg.commPort = "0";
    cfg.multiNode = "Y";
    cfg.dropFileName = "DOOR32.SYS";
    cfg.bbsSoftware = "Synchronet";
    cfg.asciiBulletin = ascii;
    cfg.ansiBulletin = ansi;
    cfg.handsPerDay = std::to_string(handsPerDay);
    return cfg;
}

std::string Door32Sys(const std::string& name, int node) {
    std::string out;
    // Comm type 0 with handle 0 puts the caller on standard I/O; the node number goes last.
    for (const std::string& l : {std::string("0"), std::string("0"), std::string("38400"),
                                 std::string("Synchronet 3.19c"), std::string("7"), name, std::string("alias"),
                                 std::string("30"), std::string("60"), std::string("1"), std::to_string(node)})
        out += l + "\n";
    return out;
}

NodeCall::NodeCall(const Board& board, int node, const std::string& name, const std::string& seed,
                   const char* startTime, const NodeCallOptions& options)
    : name_(name) {
    const std::string folder = "node" + std::to_string(node) + "/";
    board.dir().write(folder + "door32.sys", Door32Sys(name, node));
    DoorOptions o;
    o.args = {board.dir().path() + folder, "FOSSIL", "NODE=" + std::to_string(node)};
    o.startTime = startTime;
    o.seed = seed;
    o.stdioTerminal = terminal_.slave;
    o.clockName = options.clockName;
    o.wrapper = options.wrapper;
    o.extraEnv = options.extraEnv;
    door_ = std::make_unique<Door>(board.dir(), o);
    // terminal_ is declared before door_ and caller_, so its slave exists when the door starts.
    // releaseMaster hands the master to the Caller, so NodeTerminal will not close it as well.
    caller_ = std::make_unique<Caller>(terminal_.releaseMaster(), *door_);
}

// The prompt must fill exactly row 23 from column 43, 22 columns wide.
bool QuitPromptShown(const Terminal& t) { return t.text(23, 43, 22) == "Quit Game [Y]es / [N]o"; }
bool ScoreCardOffered(const Terminal& t) { return t.contains("See the score card?"); }

bool QuitToScoreCardOffer(Terminal& t) {
    return t.pressUntil("Q", [&] { return QuitPromptShown(t); }, 20, 2) &&
           t.pressUntil("Y", [&] { return ScoreCardOffered(t); }, 20, 2);
}

bool LeaveTheTable(Terminal& t) {
    if (!QuitToScoreCardOffer(t)) return false;
    // The result of pressing N is ignored; waitExit decides, so a door that ended between presses
    // still counts.
    t.pressUntil("N", [&] { return t.exited(); }, 30, 2);
    return t.waitExit(30);
}

}  // namespace quill::e2e
