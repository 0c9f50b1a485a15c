// The caller on the door's standard input and output, as Linux BBS software runs native doors:
// a terminal there is put into raw mode for the session and given back as it was found.
#pragma once
#include <termios.h>

#include <chrono>

#include "platform/descriptor_io.h"
#include "platform/line.h"

namespace quill {

class StdioLine : public Line {
public:
    StdioLine(int inFd, int outFd);
    ~StdioLine() override;
    StdioLine(const StdioLine&) = delete;
    StdioLine& operator=(const StdioLine&) = delete;

    int pollFd() const override;
    void send(std::string_view bytes) override;
    std::string receive() override;
    bool hungUp() override;
    void close() override;

    void setStallLimit(std::chrono::milliseconds limit) { stallLimit_ = limit; }

private:
    int in_;
    int out_;
    WriteKind writeKind_;
    bool inIsSocket_;
    bool haveSaved_ = false;
    termios saved_{};
    bool gone_ = false;
    bool closed_ = false;
    std::chrono::milliseconds stallLimit_ = kDefaultStallLimit;
};

}  // namespace quill
