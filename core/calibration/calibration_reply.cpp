// Message 2032 (a page hands its command to the main window) and the decoder
// of the gimbal's calibration replies into the two pages.
#include <cstdio>

#include "core/calibration/calibration_procedure.h"
#include "core/link/frame.h"
#include "core/link/gimbal_link.h"
#include "core/shell/messages.h"
#include "core/shell/timers.h"
#include "core/shell/view.h"

namespace gimbal {
namespace {

// The code sits at offset 5, so a frame needs this length field to carry one.
constexpr int kCodeLength = 6;

int Int16At(const std::uint8_t* frame, int offset) {
    return static_cast<std::int16_t>(frame[offset] | (frame[offset + 1] << 8));
}

}  // namespace

// A reply shorter than its code's fields carries no values: it is ignored as
// a whole rather than decoded from bytes that belong to no field.
std::optional<DecodedCalibrationReply> DecodeCalibrationReply(const std::uint8_t* frame,
                                                              int current_tab) {
    const int length = frame::DeclaredLength(frame);
    if (length < kCodeLength) return std::nullopt;
    const std::uint8_t code = frame[5];
    const CalibrationCommand* layout = ReplyLayout(code);
    if (layout == nullptr || length < layout->reply_length) return std::nullopt;

    DecodedCalibrationReply decoded;
    decoded.layout = layout;
    CalibrationReply& reply = decoded.reply;
    reply.board = frame[4];
    reply.code = code;
    if (layout->echoes_parameter) reply.sub_command = frame[6];
    for (int i = 0; i < layout->reading_count; ++i)
        reply.readings[static_cast<std::size_t>(i)] = Int16At(frame, layout->first_reading + 2 * i);
    reply.reading_count = layout->reading_count;
    if (layout->data == ReplyData::versions) {
        reply.hardware_version = frame[7] + frame[6] / 1000.0;
        reply.firmware_version = frame[9] + frame[8] / 1000.0;
    }

    // CMD_ACC's other sub-commands fill the boxes and show no text.
    const CalibrationCommand* command = FindCalibrationCommand(code, reply.sub_command);
    decoded.command = command;
    if (command == nullptr) return decoded;
    decoded.status_page = command->page;
    if (command->other_tab_status == 0 || current_tab == command->tab) {
        reply.status_string = command->status_string;
    } else if (current_tab == kAttitudeTab || current_tab == kJoystickTab) {
        decoded.status_page = command->page == Page::Setting ? Page::CalibrBotton : Page::Setting;
        reply.status_string = command->other_tab_status;
    }
    return decoded;
}

std::string CalibrationStatusText(const CalibrationReply& reply, Language language) {
    if (reply.status_string == 0) return {};
    const std::string_view text = LoadString(reply.status_string, language);
    const CalibrationCommand* layout = ReplyLayout(reply.code);
    if (layout == nullptr || layout->data != ReplyData::versions) return std::string(text);
    // String 143 is a literal of the table, so its view is terminated.
    char s_TempBuf[64];
    std::snprintf(s_TempBuf, sizeof s_TempBuf, text.data(), reply.hardware_version,
                  reply.firmware_version);
    return s_TempBuf;
}

void CalibrationProcedure::OnSendCommand(std::uint8_t* send_buf, int payload_len) {
    if (link_.m_open == 0) {
        view_.MessageBox({std::string(fixed_text::kOpenPortFirst), {}, {}});
        if (send_buf != nullptr && payload_len >= 2) {
            const std::uint8_t code = send_buf[frame::kPayloadOffset + 1];
            Notify([&](CoreListener& l) {
                l.OnCalibrationFailed(code, CalibrationOutcome::port_closed);
            });
        }
        return;
    }
    // The frame is completed inside the sender's buffer; refuse what cannot fit.
    if (send_buf == nullptr || payload_len < 0 || payload_len > kSendBufSize - frame::kOverhead)
        return;
    link_.SendFrame(send_buf, payload_len);
}

void CalibrationProcedure::OnCalibrationReply(const std::uint8_t* frame, int current_tab) {
    const std::optional<DecodedCalibrationReply> decoded =
        DecodeCalibrationReply(frame, current_tab);
    if (!decoded) return;
    const CalibrationReply& reply = decoded->reply;
    if (reply.status_string != 0)
        view_.SetControlText(decoded->status_page, idc::Status,
                             CalibrationStatusText(reply, language_));
    for (int i = 0; i < reply.reading_count; ++i) {
        const auto at = static_cast<std::size_t>(i);
        view_.SetDlgItemInt(decoded->layout->page, decoded->layout->boxes[at], reply.readings[at]);
    }
    // The reply that a timed request waits for ends either wait: the decoder
    // does not look at which one is outstanding.
    if (decoded->command != nullptr && decoded->command->pending != 0) EndTimedRequest();
    Notify([&](CoreListener& l) { l.OnCalibrationReply(reply); });
}

}  // namespace gimbal
