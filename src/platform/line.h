// The caller's line as Linux hands it to a door: a descriptor to wait on, bytes out, bytes in,
// hang-up, close. The door's serial-port operations (terminal/line_io.h) sit on top of it.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace quill {

class Line {
public:
    virtual ~Line() = default;
    // A descriptor that becomes readable when bytes (or a hang-up) may be waiting; -1 for none.
    virtual int pollFd() const = 0;
    // Sends every byte in order. Once the caller is gone the bytes are dropped quietly.
    virtual void send(std::string_view bytes) = 0;
    // Some or all of the bytes the caller has sent that wait now; "" when none. Never blocks.
    virtual std::string receive() = 0;
    // True once the caller is gone: hang-up, end of input, a failed write, a closed connection.
    virtual bool hungUp() = 0;
    // Gives the line back as it was found (terminal modes, port settings). Safe to call twice.
    virtual void close() = 0;
};

// The line of a local session: nothing is opened, sent or received.
class NullLine : public Line {
public:
    int pollFd() const override { return -1; }
    void send(std::string_view) override {}
    std::string receive() override { return {}; }
    bool hungUp() override { return false; }
    void close() override {}
};

// How the BBS hands the caller over, settled at start-up from the command line, the drop file and
// the configuration.
struct LineRequest {
    enum class Kind {
        StandardIo,  // the caller is on the door's standard input and output
        Socket,      // an inherited, connected TCP socket
        Connect,     // a TCP port on this machine that the door connects to
        Serial,      // a serial port device
    };
    Kind kind = Kind::StandardIo;
    int handle = -1;       // Socket: the inherited descriptor
    std::string host;      // Connect: the host ("127.0.0.1" when empty)
    int port = 0;          // Connect: the TCP port
    std::string device;    // Serial: the device path (/dev/ttyS0 ...)
    bool telnet = false;   // Socket, Connect: the stream still carries TELNET commands
};

// Opens the caller's line. Returns null when a line on standard input/output is asked for and
// there is none (the stand-in for a FOSSIL driver that does not answer); throws RunTimeError (57
// line I/O error, 53 device not found) when any other line cannot be opened.
using LineFactory = std::function<std::unique_ptr<Line>(const LineRequest&)>;

}  // namespace quill
