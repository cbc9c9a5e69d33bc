#include "core/link/gimbal_link.h"

#include "core/link/frame.h"
#include "core/res/string_table.h"
#include "core/shell/view.h"

namespace gimbal {

CGimbalLink::CGimbalLink(std::unique_ptr<SerialPort> port)
    : m_com(port ? std::move(port) : MakeSystemSerialPort()) {}

void CGimbalLink::ToggleOpen(SerialNotify* window, std::string_view port, int baud, View& view) {
    if (m_com->is_open()) {
        m_com->close();
        m_open = 0;
        return;
    }
    if (!m_com->open(port, baud)) {
        const SerialError& error = m_com->last_error();
        if (!error.setup_message.empty()) view.MessageBox({error.setup_message, {}, {}});
        view.MessageBox({std::string(fixed_text::kOpenSerialFail), {}, error.Describe()});
        return;
    }
    m_com->set_notify_window(window);
    m_open = 1;
}

int CGimbalLink::SendFrame(std::uint8_t* buf, int payload_len) {
    const int total = frame::EncodeInPlace(buf, payload_len);
    return m_com->write(buf, total);
}

}  // namespace gimbal
