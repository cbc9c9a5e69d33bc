/*
 * Opens, closes and writes one serial port, completing each outgoing frame inside the buffer that
 * holds its payload, so SendFrame changes the caller's buffer.
 */
#include "core/link/gimbal_link.h"

#include "core/link/frame.h"

namespace gimbal {

CGimbalLink::CGimbalLink(std::unique_ptr<SerialPort> port)
    : m_com(port ? std::move(port) : MakeSystemSerialPort()) {}

bool CGimbalLink::Open(SerialNotify* window, std::string_view port, int baud) {
    if (!m_com->open(port, baud)) return false;
    // A failed open has returned before the window is attached.
    m_com->set_notify_window(window);
    m_open = 1;
    return true;
}

void CGimbalLink::Close() {
    m_com->close();
    m_open = 0;
}

int CGimbalLink::SendFrame(std::uint8_t* buf, int payload_len) {
    const int total = frame::EncodeInPlace(buf, payload_len);
    return m_com->write(buf, total);
}

}  // namespace gimbal
