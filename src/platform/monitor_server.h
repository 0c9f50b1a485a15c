// A node's console offered to the sysop's monitors on the node's monitor socket (the messages are
// in platform/monitor_protocol.h). Each attached monitor is sent the console's picture, and the
// keys typed at it are read as the local keyboard's.
//
// Without a monitor it costs nothing: its one descriptor sits in the door's wait and stays quiet
// until someone connects, and nothing is painted. A monitor never holds the door up: every send
// is non-blocking, and a monitor that has not taken its last picture gets the next one only once
// it has (the pictures in between are skipped, never queued). A monitor that goes away is
// dropped; one whose peer is another user is refused at once.
#pragma once
#include <sys/types.h>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/monitor_protocol.h"
#include "platform/monitor_socket.h"

namespace quill {

class MonitorServer {
public:
    using StatusSource = std::function<MonitorStatus()>;
    // At most this many connections at once; more are closed as they come.
    static constexpr size_t kMaxConnections = 16;
    // Keys typed at monitors and not read yet; more are dropped.
    static constexpr size_t kMaxQueuedKeys = 256;

    // Listens at `path` (see ListenMonitorSocket): null, with errno set, when it cannot.
    // `status` answers a monitor that asks what the node is doing.
    static std::unique_ptr<MonitorServer> Listen(Console& console, const std::string& path, StatusSource status);
    // The monitors see the socket close; the socket file is removed if it is still this one.
    ~MonitorServer();
    MonitorServer(const MonitorServer&) = delete;
    MonitorServer& operator=(const MonitorServer&) = delete;

    // Readable when a monitor connects, asks, types or can take a picture again.
    int pollFd() const { return poll_; }
    // Takes in connections, questions and keys, and sends a picture to a monitor that can take
    // one again. Never blocks.
    void service();
    // service(), then one key typed at a monitor ("" when none).
    std::string readKey();
    // Sends every attached monitor what changed on the console since its last picture.
    void refresh();

    size_t monitorCount() const;     // attached monitors
    size_t connectionCount() const;  // every open connection, attached or still asking
    uint64_t picturesSent() const { return picturesSent_; }
    // For tests: the user id a connection must come from (this process's effective one).
    void setOwnerForTest(uid_t owner) { owner_ = owner; }

private:
    struct Connection {
        int fd = -1;
        bool watching = false;     // attached (asked kAskAttach)
        bool blocked = false;      // its last send found no room: waits for POLLOUT
        bool gone = false;         // to be closed after this round
        bool started = false;      // it has had its first, whole picture
        std::array<Console::Cell, Console::kRows * Console::kCols> shown{};
        int shownRow = 0, shownCol = 0;
        bool shownVisible = false;
        uint64_t shownBells = 0;
        uint64_t shownChanges = 0;
    };

    MonitorServer(Console& console, int listener, int poll, std::string path, SocketFileId id, StatusSource status);
    void accept();
    void readFrom(Connection& c);
    void answer(Connection& c, const std::string& message);
    void sendPicture(Connection& c);
    void watchForRoom(Connection& c, bool on);
    Connection* find(int fd);
    void closeGone();

    Console& console_;
    int listener_;
    int poll_;
    std::string path_;
    SocketFileId id_;
    StatusSource status_;
    uid_t owner_;
    std::vector<std::unique_ptr<Connection>> connections_;
    std::deque<std::string> keys_;
    uint64_t picturesSent_ = 0;
};

}  // namespace quill
