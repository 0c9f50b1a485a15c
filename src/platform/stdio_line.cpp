#include "platform/stdio_line.h"

#include <unistd.h>

#include "platform/signals.h"
#include "platform/socket_line.h"

namespace quill {

StdioLine::StdioLine(int inFd, int outFd)
    : in_(inFd),
      out_(outFd),
      writeKind_(IsSocketDescriptor(outFd) ? WriteKind::Socket : WriteKind::Shared),
      inIsSocket_(IsSocketDescriptor(inFd)) {
    if (::isatty(in_) && ::tcgetattr(in_, &saved_) == 0) {
        termios raw = saved_;
        // Flow control (IXON, IXOFF) stays as the BBS set it.
        raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL);
        raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
        raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
        raw.c_cflag |= CS8;
        // Reads happen only after poll() reports bytes, so one byte is always there; a read
        // that returns 0 then means the end of input, never "nothing yet".
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        haveSaved_ = ::tcsetattr(in_, TCSANOW, &raw) == 0;
    }
}

StdioLine::~StdioLine() { close(); }

int StdioLine::pollFd() const { return closed_ || gone_ ? -1 : in_; }

void StdioLine::send(std::string_view bytes) {
    if (closed_ || gone_) return;
    if (WriteAll(out_, bytes, writeKind_, stallLimit_) == WriteResult::Gone) gone_ = true;
}

std::string StdioLine::receive() {
    std::string bytes;
    if (closed_ || gone_) return bytes;
    if (ReadWaiting(in_, inIsSocket_, bytes) == ReadResult::Gone) gone_ = true;
    return bytes;
}

bool StdioLine::hungUp() {
    if (!closed_ && !gone_ && PollSaysHungUp(in_, inIsSocket_)) gone_ = true;
    return gone_ || HangupRequested();
}

void StdioLine::close() {
    if (closed_) return;
    closed_ = true;
    // TCSANOW: waiting for the output to drain could wait for ever on a caller who is gone.
    if (haveSaved_) ::tcsetattr(in_, TCSANOW, &saved_);
}

}  // namespace quill
