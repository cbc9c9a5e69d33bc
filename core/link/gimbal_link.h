#pragma once
// The link object: the serial port, the transmit buffer, the parser state
// and the loaded firmware. A device session owns one.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/link/frame_parser.h"
#include "core/serial/serial_port.h"

namespace gimbal {

class CGimbalLink {
  public:
    static constexpr int kTxBufferSize = 1200;

    // `port` replaces the real serial port (tests); null builds a _thread_com.
    explicit CGimbalLink(std::unique_ptr<SerialPort> port = nullptr);

    // Opens `port`; on failure the port's last_error() says why.
    bool Open(SerialNotify* window, std::string_view port, int baud);
    void Close();

    // Completes the frame around the payload at buf[4 .. 4 + n) and writes its
    // n + 6 bytes. Returns what write returns (0 on a closed port).
    int SendFrame(std::uint8_t* buf, int payload_len);

    SerialPort& com() { return *m_com; }
    const SerialPort& com() const { return *m_com; }

    // Serial side.
    std::uint8_t m_open = 0;
    std::unique_ptr<SerialPort> m_com;
    std::uint8_t m_txBuffer[kTxBufferSize] = {};
    ParserState m_parser;

    // Loaded firmware (see firmware/firmware_loader.h).
    std::vector<std::uint8_t> m_image;  // the whole file as read
    std::uint32_t m_imageSize = 0;      // image area: file length - 16 or - 32
    std::uint32_t m_fullPackets = 0;
    std::uint32_t m_partialPacket = 0;
    std::uint32_t m_boardSize[3] = {};  // ID1, ID2, ID3
    std::uint32_t m_boardFullPackets[3] = {};
    std::uint32_t m_boardPartial[3] = {};
    // Where each board's plan was taken from; false until a three-image load set it.
    bool m_boardPlanValid = false;
    bool m_singlePlanValid = false;
};

}  // namespace gimbal
