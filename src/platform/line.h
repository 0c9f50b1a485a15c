// The caller's line: the seven operations of the serial-port layer the door relies on.
#pragma once
#include <cstdint>
#include <string_view>

namespace quill {

class Line {
public:
    virtual ~Line() = default;
    // Port 0 opens nothing. With `fossil`, `answer` receives 0x1954 when the driver answered.
    virtual void openPort(int16_t port, int16_t& answer, int dataBits, int parity, int32_t speed, int flowControl,
                          bool fossil) = 0;
    // 1: a lost carrier never raises an error inside the layer.
    virtual void setCarrierPolicy(int policy) = 0;
    // Sends every byte in order; bytes are dropped once the carrier is lost.
    virtual void sendText(std::string_view bytes) = 0;
    virtual bool byteReady() = 0;
    virtual uint8_t readByte() = 0;  // only after byteReady()
    virtual bool carrierLost() = 0;  // false when no port was opened
    virtual void closePort() = 0;
    // A descriptor that becomes readable when a byte may be waiting (or the line drops); -1 for none.
    virtual int pollFd() const = 0;
};

// The line of a local session: nothing is opened, sent or received.
class NullLine : public Line {
public:
    void openPort(int16_t, int16_t&, int, int, int32_t, int, bool) override {}
    void setCarrierPolicy(int) override {}
    void sendText(std::string_view) override {}
    bool byteReady() override { return false; }
    uint8_t readByte() override { return 0; }
    bool carrierLost() override { return false; }
    void closePort() override {}
    int pollFd() const override { return -1; }
};

}  // namespace quill
