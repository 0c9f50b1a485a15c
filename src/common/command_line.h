// The door's command line, read once at start-up: the words that choose what runs, and the
// arguments Linux BBS software adds (the drop file's path, the node, the caller's socket).
#pragma once
#include <string>

namespace quill {

struct CommandLine {
    // Every argument that is not a path or a NAME=value setting, joined by blanks, letters a-z
    // upper-cased, leading blanks removed. The words below are found anywhere in it.
    std::string tail;
    bool setup = false;   // SETUP: the setup program
    bool edit = false;    // EDIT: the player data editor
    bool local = false;   // LOCAL: the sysop plays at the console
    bool usage = false;   // the whole tail is "?", "-h" or "--help" (and LOCAL is absent)
    bool fossil = false;  // FOSSIL: the caller is on standard input and output
    bool split = false;   // SPLIT: the split-screen opening
    bool alias = false;   // ALIAS: the caller's alias where the drop file has one
    bool telnet = false;  // TELNET: the caller's socket still carries TELNET commands
    bool utf8 = false;    // UTF8: the caller's terminal speaks UTF-8, not code page 437
    bool monitor = false;     // MONITOR: the sysop's look at the nodes running in the game directory
    std::string monitorNode;  // the word after MONITOR (or NODE=): the node to watch; "" lists them

    std::string dropFile;     // an argument holding "/": the drop file, or the folder it is in
    std::string node;         // NODE=n
    bool socketGiven = false; // SOCKET= was given (a value that is no descriptor leaves -1)
    int socket = -1;          // SOCKET=h: an inherited socket descriptor
    std::string connectHost;  // CONNECT=host:n (127.0.0.1 when only the port is given)
    bool connectGiven = false;  // CONNECT= was given (a port that is no number leaves 0)
    int connectPort = 0;        // CONNECT=n
};

}  // namespace quill
