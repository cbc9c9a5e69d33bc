#pragma once
// The link object: the serial port, the transmit buffer and the parser
// state. A device session owns one. The loaded firmware lives apart (firmware/loaded_firmware.h) so
// that one load can serve several ports.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/link/frame_parser.h"
#include "core/serial/serial_port.h"

namespace gimbal {

class CGimbalLink {
  public:
    static constexpr int kTxBufferSize = 1200;

    // `port` replaces the real serial port (tests); null builds the system one.
    explicit CGimbalLink(std::unique_ptr<SerialPort> port = nullptr);

    // Opens `port`; on failure the port's last_error() says why.
    bool Open(SerialNotify* window, std::string_view port, int baud);
    void Close();

    // Completes the frame around the payload at buf[4 .. 4 + n) and writes its
    // n + 6 bytes. Returns what write returns (0 on a closed port).
    int SendFrame(std::uint8_t* buf, int payload_len);

    SerialPort& com() { return *m_com; }
    const SerialPort& com() const { return *m_com; }
    bool is_open() const { return m_open == 1; }
    // The transmit buffer frames are built in; a payload starts at byte 4.
    std::uint8_t* tx_buffer() { return m_txBuffer; }
    ParserState& parser() { return m_parser; }

  private:
    std::uint8_t m_open = 0;
    std::unique_ptr<SerialPort> m_com;
    std::uint8_t m_txBuffer[kTxBufferSize] = {};
    ParserState m_parser;
};

}  // namespace gimbal
