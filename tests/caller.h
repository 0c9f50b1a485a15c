// The caller's side of a door that BBS software started: the caller's terminal program at the far
// end of a pseudo-terminal, a TCP connection or a serial cable. It shows the door's code page 437
// and ANSI bytes through libvterm and, on a TELNET connection, negotiates as a client does.
#pragma once
#include <termios.h>

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "harness.h"

namespace quill::e2e {

// One option command the door sent: WILL, WONT, DO or DONT and the option.
struct TelnetCommand {
    uint8_t verb = 0;
    uint8_t option = 0;
    bool operator==(const TelnetCommand&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, const TelnetCommand& c) {
    return out << "{" << int{c.verb} << " " << int{c.option} << "}";
}

class Caller : public Terminal {
public:
    // `fd` is the caller's end of the line; the Caller owns it from now on. `door` is the running
    // door, whose own output is drained meanwhile and whose end decides exited().
    Caller(int fd, Door& door, bool telnet = false);
    ~Caller() override;
    Caller(const Caller&) = delete;
    Caller& operator=(const Caller&) = delete;

    // The bytes go out as given (TELNET commands included); every byte, however long it takes.
    void send(std::string_view bytes) override;
    void pump(int ms) override;
    bool exited() const override { return door_.exited(); }

    // Bytes the door has sent that wait unread at the caller's end.
    size_t unread() const;

    // The caller hangs up: the caller's end is closed.
    void hangUp();
    // The door's end of the line reported its end (end of input, EIO).
    bool lineEnded() const { return lineEnded_; }

    // On a TELNET connection: the option commands the door sent, in order.
    const std::vector<TelnetCommand>& telnetCommands() const { return commands_; }

private:
    // Takes the TELNET commands out of `raw` and answers them; the rest is for the screen.
    std::string takeTelnet(std::string_view raw);
    void answer(uint8_t verb, uint8_t option, std::string& replies);
    void sendNow(std::string_view bytes);

    int fd_;
    Door& door_;
    bool telnet_;
    bool lineEnded_ = false;
    // TELNET parsing state between reads.
    enum class State { Data, Iac, Option, Sub, SubIac };
    State state_ = State::Data;
    uint8_t verb_ = 0;
    std::array<bool, 256> weDo_{};    // options this client performs
    std::array<bool, 256> theyDo_{};  // options the door performs
    std::vector<TelnetCommand> commands_;
};

// A connected pair of TCP sockets on 127.0.0.1: {the BBS's end for the door, the caller's end}.
std::pair<int, int> TcpConnection();

// A listening TCP socket on 127.0.0.1 and its port.
std::pair<int, int> TcpListener();
// Accepts one connection within `seconds` while the door's output is drained; -1 on time-out.
int AcceptCaller(int listener, Door& door, double seconds);

// A pseudo-terminal as BBS software makes one for a node: 25 x 80, in the normal (cooked) mode with
// echo. Both ends are close-on-exec; the door gets the slave through DoorOptions::stdioTerminal.
struct NodeTerminal {
    NodeTerminal();
    ~NodeTerminal();
    NodeTerminal(const NodeTerminal&) = delete;
    NodeTerminal& operator=(const NodeTerminal&) = delete;
    termios modes() const;  // the slave's modes now
    int releaseMaster();    // the master, for a Caller to own
    int master = -1;
    int slave = -1;
};

// A virtual serial cable made by socat: two pseudo-terminals in raw mode joined together, reached
// through the links `a` and `b`. The door opens one end, the caller the other.
class SerialCable {
public:
    explicit SerialCable(const std::string& folder);
    ~SerialCable();
    SerialCable(const SerialCable&) = delete;
    SerialCable& operator=(const SerialCable&) = delete;
    bool ready() const { return ready_; }
    const std::string& a() const { return a_; }
    const std::string& b() const { return b_; }
    int openB() const;  // the caller's end, raw, close-on-exec
    void cut();         // the cable is pulled: socat ends and both ends hang up

private:
    std::string a_, b_;
    pid_t pid_ = -1;
    bool ready_ = false;
};

}  // namespace quill::e2e
