/*
 * Plays the caller's terminal program against a running Door. Caller reads the caller's end of the
 * line without blocking and strips TELNET commands when asked, answering them as a client would.
 * The remaining bytes go to the Terminal screen, and the door's own output is drained on every
 * pump. The helpers after it make the lines a BBS hands over: a TCP pair or listener on loopback,
 * a node pseudo-terminal, and two pseudo-terminals joined by a child socat process.
 */
#include "caller.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace quill::e2e {

namespace {

// Seconds on the steady clock, so deadlines are not moved by changes to the wall clock.
double Now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

constexpr uint8_t kIac = 255, kSb = 250, kSe = 240, kWill = 251, kWont = 252, kDo = 253, kDont = 254;
constexpr uint8_t kEcho = 1, kSga = 3, kNaws = 31;

void Reply(std::string& out, uint8_t verb, uint8_t option) {
    out += static_cast<char>(kIac);
    out += static_cast<char>(verb);
    out += static_cast<char>(option);
}

}  // namespace

// ---- Caller -------------------------------------------------------------------------------

Caller::Caller(int fd, Door& door, bool telnet)
    : Terminal(Screen::Encoding::Cp437), fd_(fd), door_(door), telnet_(telnet) {
    // Non-blocking, so pump can read until EAGAIN and send can notice a full line and pump
    // meanwhile.
    fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
    // Close-on-exec, so doors started later do not inherit the caller's end.
    fcntl(fd_, F_SETFD, FD_CLOEXEC);
    // Replies the screen owes the door go out at once, without waiting on a full line.
    screen_.onAnswer([this](std::string_view a) { sendNow(a); });
}

Caller::~Caller() { hangUp(); }

void Caller::hangUp() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
}

size_t Caller::unread() const {
    int n = 0;
    // Returns 0 once hung up or when FIONREAD fails.
    return fd_ >= 0 && ioctl(fd_, FIONREAD, &n) == 0 && n > 0 ? static_cast<size_t>(n) : 0;
}

void Caller::sendNow(std::string_view bytes) {
    if (fd_ < 0) return;
    while (!bytes.empty()) {
        ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        // On a pseudo-terminal or serial line send fails with ENOTSOCK, so the same bytes go
        // through write instead.
        if (n < 0 && errno == ENOTSOCK) n = ::write(fd_, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return;  // full or gone: an answer is never worth waiting for
        }
    }
}

void Caller::send(std::string_view bytes) {
    // Gives up after 60 seconds even if bytes remain, so a door that never reads cannot hang the
    // test.
    const double deadline = Now() + 60;
    while (fd_ >= 0 && !bytes.empty() && Now() < deadline) {
        ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == ENOTSOCK) n = ::write(fd_, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<size_t>(n));
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            pump(20);  // the door reads only as fast as it gets to it; meanwhile read what it says
        } else {
            return;  // the door's end has gone
        }
    }
}

void Caller::pump(int ms) {
    pollfd p[2];
    nfds_t n = 0;
    // A line that has ended would report readable at once, so it is left out and poll really waits
    // ms. Without it, poll is skipped when no descriptor remains.
    if (fd_ >= 0 && !lineEnded_) p[n++] = pollfd{fd_, POLLIN, 0};
    if (door_.pollFd() >= 0) p[n++] = pollfd{door_.pollFd(), POLLIN, 0};
    if (n > 0) poll(p, n, ms);
    if (fd_ >= 0 && !lineEnded_) {
        char buf[8192];
        for (;;) {
            ssize_t got = ::read(fd_, buf, sizeof buf);
            if (got > 0) {
                std::string_view raw(buf, static_cast<size_t>(got));
                if (telnet_) {
                    received(raw, takeTelnet(raw));
                } else {
                    received(raw, raw);
                }
                continue;
            }
            if (got < 0 && errno == EINTR) continue;
            // End of input, or an error such as EIO on a pseudo-terminal master whose slave
            // closed, marks the line ended. Reads stop from then on.
            if (got == 0 || (got < 0 && errno != EAGAIN)) lineEnded_ = true;
            break;
        }
    }
    // The door's own output is drained without waiting, so the door never blocks writing it.
    door_.pump(0);
}

std::string Caller::takeTelnet(std::string_view raw) {
    std::string shown, replies;
    for (char ch : raw) {
        const auto b = static_cast<uint8_t>(ch);
        // state_ survives between reads. An IAC at the end of one read followed by WILL ECHO at
        // the start of the next is still taken as one command.
        switch (state_) {
            case State::Data:
                if (b == kIac) state_ = State::Iac;
                else shown += ch;
                break;
            case State::Iac:
                if (b == kIac) {
                    shown += ch;
                    state_ = State::Data;
                } else if (b >= kWill) {
                    verb_ = b;
                    state_ = State::Option;
                } else {
                    // Other two-byte commands are dropped; SB starts a subnegotiation.
                    state_ = b == kSb ? State::Sub : State::Data;
                }
                break;
            case State::Option:
                commands_.push_back(TelnetCommand{verb_, b});
                answer(verb_, b, replies);
                state_ = State::Data;
                break;
            case State::Sub:
                if (b == kIac) state_ = State::SubIac;
                break;
            case State::SubIac:
                // Only IAC SE ends the subnegotiation; IAC followed by anything else returns to
                // skipping. Its bytes never reach the screen.
                state_ = b == kSe ? State::Data : State::Sub;
                break;
        }
    }
    // All answers from one read go out together, without waiting.
    if (!replies.empty()) sendNow(replies);
    return shown;
}

// As a client program does: the server may echo and suppress go-ahead, this side suppresses
// go-ahead and reports its window size; anything else is refused. Only changes are answered.
void Caller::answer(uint8_t verb, uint8_t option, std::string& replies) {
    const bool toUs = verb == kDo || verb == kDont;
    const bool on = verb == kDo || verb == kWill;
    // DO and DONT refer to options this side performs, WILL and WONT to the door's. Example: DO
    // NAWS with weDo_ false sets it true and replies WILL NAWS plus the window-size report. A
    // second DO NAWS finds it true and gets no answer.
    bool& state = toUs ? weDo_[option] : theyDo_[option];
    const bool agree = toUs ? (option == kSga || option == kNaws) : (option == kEcho || option == kSga);
    if (on && !state) {
        state = agree;
        Reply(replies, toUs ? (agree ? kWill : kWont) : (agree ? kDo : kDont), option);
        // The fixed window-size subnegotiation follows WILL NAWS in the same reply.
        if (agree && toUs && option == kNaws) replies += std::string("\xFF\xFA\x1F\x00\x50\x00\x19\xFF\xF0", 9);
    } else if (!on && state) {
        state = false;
        Reply(replies, toUs ? kWont : kDont, option);
    }
}

// ---- Connections --------------------------------------------------------------------------

std::pair<int, int> TcpListener() {
    // Port 0 lets the kernel pick a free port, which getsockname then reads back.
    int l = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (l < 0) throw std::runtime_error("socket failed");
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t len = sizeof a;
    if (bind(l, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(l, 4) != 0 ||
        getsockname(l, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        close(l);
        throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    return {l, ntohs(a.sin_port)};
}

int AcceptCaller(int listener, Door& door, double seconds) {
    const double deadline = Now() + seconds;
    // Stops early once the door has ended, since nobody will connect.
    while (Now() < deadline && !door.exited()) {
        pollfd p[2] = {{listener, POLLIN, 0}, {door.pollFd(), POLLIN, 0}};
        // A door without a poll descriptor gives -1 here, and poll ignores negative entries.
        poll(p, 2, 50);
        if (p[0].revents & POLLIN) return accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        // The door's output is drained meanwhile, so it is not stuck writing while it tries to
        // connect.
        door.pump(0);
    }
    return -1;
}

std::pair<int, int> TcpConnection() {
    auto [listener, port] = TcpListener();
    int caller = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    // On loopback the connection completes against the listen backlog before accept is called.
    if (caller < 0 || connect(caller, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(listener);
        throw std::runtime_error("cannot connect to 127.0.0.1");
    }
    int bbs = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    // The listener is not needed once the one connection is accepted.
    close(listener);
    if (bbs < 0) throw std::runtime_error("accept failed");
    return {bbs, caller};
}

NodeTerminal::NodeTerminal() {
    winsize ws{};
    // The window size is set before the door opens the terminal.
    ws.ws_row = 25;
    ws.ws_col = 80;
    if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) throw std::runtime_error("openpty failed");
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);
}

NodeTerminal::~NodeTerminal() {
    if (master >= 0) close(master);
    if (slave >= 0) close(slave);
}

termios NodeTerminal::modes() const {
    termios t{};
    // If tcgetattr fails, the modes come back zeroed.
    tcgetattr(slave, &t);
    return t;
}

int NodeTerminal::releaseMaster() {
    int m = master;
    // master becomes -1, so the destructor leaves the released descriptor to its new owner.
    master = -1;
    return m;
}

SerialCable::SerialCable(const std::string& folder) : a_(folder + "ttyA"), b_(folder + "ttyB") {
    std::string left = "pty,raw,echo=0,link=" + a_;
    std::string right = "pty,raw,echo=0,link=" + b_;
    std::vector<char*> argv{const_cast<char*>("/usr/bin/socat"), left.data(), right.data(), nullptr};
    pid_ = fork();
    if (pid_ < 0) return;
    if (pid_ == 0) {
        // The child's output is sent to /dev/null, so socat does not write into the test's output.
        int null = open("/dev/null", O_RDWR);
        if (null >= 0) {
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
        }
        execv(argv[0], argv.data());
        // _exit runs no parent cleanup in the forked child when exec fails.
        _exit(127);
    }
    const double deadline = Now() + 10;
    struct stat st {};
    // Waits up to 10 seconds for both links to appear. If socat exits first, pid_ becomes -1 and
    // ready_ stays false.
    while (Now() < deadline) {
        if (stat(a_.c_str(), &st) == 0 && stat(b_.c_str(), &st) == 0) {
            ready_ = true;
            return;
        }
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

SerialCable::~SerialCable() { cut(); }

int SerialCable::openB() const {
    // O_NOCTTY keeps the test from gaining a controlling terminal; the end is then set raw.
    int fd = open(b_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0) {
        termios t{};
        tcgetattr(fd, &t);
        cfmakeraw(&t);
        tcsetattr(fd, TCSANOW, &t);
    }
    return fd;
}

void SerialCable::cut() {
    // Guards a failed fork, a socat that already ended and a second call.
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    // Reaps socat, so its links are gone once cut returns.
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

}  // namespace quill::e2e
