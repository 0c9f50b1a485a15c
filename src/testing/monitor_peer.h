// A sysop's monitor for unit tests: connects to a node's monitor socket, asks or attaches, types
// keys, and keeps the pictures it receives on a console of its own. Single-threaded: the test
// services the node's MonitorServer between the steps.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"

namespace quill::testing {

class MonitorPeer {
public:
    explicit MonitorPeer(const std::string& path);  // connected; connected() false when it could not
    ~MonitorPeer();
    MonitorPeer(const MonitorPeer&) = delete;
    MonitorPeer& operator=(const MonitorPeer&) = delete;

    bool connected() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    bool send(std::string_view message);  // one message, without waiting
    bool attach();
    bool type(const std::vector<std::string>& keys);
    // Takes the messages waiting now, without waiting for any: pictures go on `console`.
    void receive();
    // Detaches (closes its end).
    void close();

    Console console;
    int pictures = 0;                   // pictures received
    std::vector<std::string> messages;  // every message received, in order
    bool closedByNode = false;          // the node closed the connection

private:
    int fd_ = -1;
};

// What a node that died leaves behind: a socket file nobody listens on. False when it could not
// be made.
bool LeaveStaleSocket(const std::string& path);

}  // namespace quill::testing
