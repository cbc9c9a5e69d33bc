// The decoder of the gimbal's calibration replies and the status text a reply shows.
#include <cstdio>

#include "core/calibration/calibration_procedure.h"
#include "core/link/frame.h"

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
std::optional<DecodedCalibrationReply> DecodeCalibrationReply(const std::uint8_t* frame) {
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
    decoded.command = FindCalibrationCommand(code, reply.sub_command);
    if (decoded.command != nullptr) reply.status_string = decoded.command->status_string;
    return decoded;
}

std::string CalibrationStatusText(const CalibrationReply& reply, Language language) {
    if (reply.status_string == StringId::none) return {};
    const std::string_view text = LoadString(reply.status_string, language);
    const CalibrationCommand* layout = ReplyLayout(reply.code);
    if (layout == nullptr || layout->data != ReplyData::versions) return std::string(text);
    // StringId::versions is a literal of the table, so its view is terminated.
    char s_TempBuf[64];
    std::snprintf(s_TempBuf, sizeof s_TempBuf, text.data(), reply.hardware_version,
                  reply.firmware_version);
    return s_TempBuf;
}

}  // namespace gimbal
