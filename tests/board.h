// A board of many nodes sharing one game directory, as whole-program tests and the kill test set
// it up: each caller on a node's own pseudo-terminal with the node's own DOOR32.SYS, as Synchronet
// runs a native door; and the steps a caller takes to leave the table.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "caller.h"
#include "harness.h"

namespace quill::e2e {

// The game directory of a multi-node board, with the bulletins in a folder of their own.
class Board {
public:
    explicit Board(int handsPerDay = 40);
    const GameDir& dir() const { return dir_; }
    std::string asciiBulletin() const { return dir_.path() + "bulletins/QUILLDR.ASC"; }
    std::string ansiBulletin() const { return dir_.path() + "bulletins/QUILLDR.ANS"; }

private:
    static ConfigLines Config(int handsPerDay, const std::string& ascii, const std::string& ansi);
    GameDir dir_;
};

// DOOR32.SYS as Synchronet writes it for a caller on the node's terminal (comm type 0), LF ended.
std::string Door32Sys(const std::string& name, int node);

// How a node starts the door, beyond the usual.
struct NodeCallOptions {
    std::string clockName = ".faketime";        // nodes that share a clock file share their clock
    std::vector<std::string> wrapper;           // a program the door runs under
    std::map<std::string, std::string> extraEnv;
};

// One node of the board with the door started for one caller: the drop file in the node's folder,
// the caller on the node's pseudo-terminal.
class NodeCall {
public:
    NodeCall(const Board& board, int node, const std::string& name, const std::string& seed, const char* startTime,
             const NodeCallOptions& options = NodeCallOptions{});
    Caller& caller() { return *caller_; }
    Door& door() { return *door_; }
    const std::string& name() const { return name_; }

private:
    std::string name_;
    NodeTerminal terminal_;
    std::unique_ptr<Door> door_;
    std::unique_ptr<Caller> caller_;
};

bool QuitPromptShown(const Terminal& t);
bool ScoreCardOffered(const Terminal& t);
// At the table: "Q" and "Y", and the door asks whether to show the score card.
bool QuitToScoreCardOffer(Terminal& t);
// At the table: quits, declines the score card and waits for the door to end.
bool LeaveTheTable(Terminal& t);

}  // namespace quill::e2e
