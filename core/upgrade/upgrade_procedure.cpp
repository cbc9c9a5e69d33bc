// The upgrade: Download, the 50 ms tick with its progress steps and watchdog,
// the gimbal's replies and the packet senders. The gimbal sets the pace; the
// host answers each request and pauses receive polling after each answer.
#include "core/upgrade/upgrade_procedure.h"

#include <cstring>

#include "core/device/device_session.h"
#include "core/firmware/firmware_loader.h"
#include "core/link/frame.h"
#include "core/res/string_table.h"
#include "core/runtime/timers.h"
#include "core/upgrade/upgrade_codes.h"

namespace gimbal {
namespace {

using upgrade::kCmdEraseReport;
using upgrade::kCmdPacket;
using upgrade::kCmdRelayProgress;
using upgrade::kCmdStart;
using upgrade::kEraseFailed;
using upgrade::kStartAccepted;

// The erase failure's text for boards ID1 to ID3.
constexpr StringId kEraseFailedText[] = {StringId::id1_erase_failed, StringId::id2_erase_failed,
                                         StringId::id3_erase_failed};

constexpr int kStartBufferSize = 64;
constexpr int kPacketHeader = 5;  // board, code, index, data length (2)
// Board, code and argument: every upgrade reply needs L >= 4 + 3.
constexpr int kReplyLength = 7;

// The plans of the last file read; the kind decides which of them counts.
std::uint32_t SinglePacketCount(const LoadedFirmware* firmware) {
    return firmware ? firmware->summary().single.count() : 0;
}

std::uint32_t BoardPacketCount(const LoadedFirmware* firmware, int board_index) {
    return firmware ? firmware->summary().board[board_index].count() : 0;
}

UpgradeResult Result(UpgradeOutcome outcome) {
    UpgradeResult result;
    result.outcome = outcome;
    return result;
}

UpgradeResult WatchdogResult(UpgradeState state) {
    UpgradeResult result = Result(UpgradeOutcome::watchdog);
    result.state = state;
    return result;
}

}  // namespace

// ------------------------------------------------------------------ download

void UpgradeProcedure::Start() {
    CGimbalLink& link = session_.link();
    m_portWasOpen = link.is_open() ? 1 : 0;
    // Closing and reopening an open port starts the handshake on a clean line.
    if (link.is_open()) session_.Toggle();
    session_.Toggle();
    if (!link.is_open()) {
        UpgradeResult result;
        result.outcome = UpgradeOutcome::port_failed;
        result.reason = link.com().last_error().Describe();
        session_.Notify([&](DeviceListener& l) { l.OnUpgradeEnded(result); });
        return;
    }

    SetState(UpgradeState::handshake);
    m_ticks = 0;
    session_.Notify([](DeviceListener& l) { l.OnUpgradeStarted(); });
    session_.Log(StringId::download_started);
    m_upgradeRunning = 1;
    m_packetsDone = 0;
    m_shownCount = 0;
    m_boardStage = 0;
    furthest_ = -1;
    session_.timers_.SetTimer(TIMER_UPGRADE, timing::kUpgradeTick);
    session_.timers_.SetTimer(TIMER_CONNECT, timing::kConnectTimeout);
    RestartProgressLimit();
}

void UpgradeProcedure::RestartProgressLimit() {
    // A served packet holds the session for its pause; the limit outlasts one.
    session_.timers_.SetTimer(TIMER_NO_PROGRESS,
                              timing::kNoProgressLimit + session_.options_.packet_pause);
}

void UpgradeProcedure::NoteProgress() {
    // Stages follow the boards' order (ID3, ID2, ID1) and a board's index
    // is one byte, so this grows along every run that goes somewhere.
    const int mark = m_boardStage * 257 + m_packetsDone;
    if (mark <= furthest_) return;
    furthest_ = mark;
    if (m_upgradeRunning) RestartProgressLimit();
}

// --------------------------------------------------------------------- ticks

void UpgradeProcedure::UpgradeTick() {
    ProgressThreeBoards();
    ProgressTwoBoards();
    ProgressThreeImages();
    // A progress step may have finished the run.
    if (!m_upgradeRunning) return;

    switch (m_upgradeState) {
        case UpgradeState::handshake:
            if (m_ticks >= timing::kWatchdogTicks) {
                session_.Log(StringId::connection_timeout);
                End(WatchdogResult(m_upgradeState), true);
                return;
            }
            if (m_ticks % timing::kStartCommandEvery == 0) SendStartCommand();
            if (!m_upgradeRunning) return;
            ++m_ticks;
            break;
        case UpgradeState::transfer:
        case UpgradeState::relay:
            if (m_ticks >= timing::kWatchdogTicks) {
                // In the transfer state the gimbal may still be writing a
                // board; the port stays open for it.
                session_.Log(StringId::connection_timeout);
                End(WatchdogResult(m_upgradeState), m_upgradeState == UpgradeState::relay);
                return;
            }
            ++m_ticks;
            break;
        default:
            break;
    }
}

void UpgradeProcedure::ShowProgress(int position) {
    const UpgradeProgress progress{.board = 3 - m_boardStage,
                                   .packets_done = m_packetsDone,
                                   .position = position,
                                   .upper = progress_upper_};
    session_.Notify([&](DeviceListener& l) { l.OnUpgradeProgress(progress); });
}

// The progress formulas keep single-precision rounding: each named value is
// stored as a float, the expressions in between are evaluated in double, so
// the bar stops where the gimbal's own display expects it.
void UpgradeProcedure::ProgressThreeBoards() {
    const LoadedFirmware* firmware = session_.firmware().get();
    const int kind = session_.firmware_kind_;
    if (kind != kKindThreeBoards || m_packetsDone == m_shownCount) return;
    const int c = m_packetsDone;
    m_shownCount = c;
    const int s = m_boardStage;
    const int t = session_.total_packets_;
    const double p1 = static_cast<double>(SinglePacketCount(firmware)) + 1.0;
    const float x = static_cast<float>(c / p1);
    const float u = static_cast<float>(static_cast<double>(x) / 3.0 * (t + 3));
    const float w = static_cast<float>(s / 3.0 * (t + 3));
    ShowProgress(static_cast<int>(u + w));

    if (c != (t + 3) / 3) return;
    switch (s) {
        case 0:
            session_.Log(StringId::id3_upgraded);
            break;
        case 1:
            session_.Log(StringId::id2_upgraded);
            break;
        case 2:
            session_.Log(StringId::id1_upgraded);
            FinishUpgrade();
            break;
        default:
            break;
    }
}

void UpgradeProcedure::ProgressTwoBoards() {
    const LoadedFirmware* firmware = session_.firmware().get();
    if (session_.firmware_kind_ != kKindTwoBoards || m_packetsDone == m_shownCount) return;
    const int c = m_packetsDone;
    m_shownCount = c;
    const int s = m_boardStage;
    const int t = session_.total_packets_;
    const double p1 = static_cast<double>(SinglePacketCount(firmware)) + 1.0;
    const float x = static_cast<float>(c / p1);
    const float u = static_cast<float>(static_cast<double>(x) / 2.0 * (t + 2));
    const float w = static_cast<float>((s - 1) / 2.0 * (t + 2));
    ShowProgress(static_cast<int>(u + w));

    if (c != (t + 2) / 2) return;
    if (s == 1) {
        session_.Log(StringId::id2_upgraded);
    } else if (s == 2) {
        session_.Log(StringId::id1_upgraded);
        FinishUpgrade();
    }
}

void UpgradeProcedure::ProgressThreeImages() {
    const LoadedFirmware* firmware = session_.firmware().get();
    const int kind = session_.firmware_kind_;
    if (!IsThreeImageKind(kind) || m_packetsDone == m_shownCount) return;
    const int c = m_packetsDone;
    m_shownCount = c;
    const int s = m_boardStage;
    const int p1 = static_cast<int>(BoardPacketCount(firmware, 0));
    const int p2 = static_cast<int>(BoardPacketCount(firmware, 1));
    const int p3 = static_cast<int>(BoardPacketCount(firmware, 2));
    int base = 0;
    if (s == 1) {
        base = p3 + (kind == kKindImages3 ? 1 : 0);
    } else if (s == 2) {
        base = p3 + p2 + (kind == kKindImages3 ? 2 : kind == kKindImages2 ? 1 : 0);
    }
    ShowProgress(c + base);

    if (s == 0 && c == p3 + 1) {
        session_.Log(StringId::id3_upgraded);
        if (kind == kKindImages1) FinishUpgrade();
    } else if (s == 1 && c == p2 + 1) {
        session_.Log(StringId::id2_upgraded);
    } else if (s == 2 && c == p1 + 1) {
        session_.Log(StringId::id1_upgraded);
        FinishUpgrade();
    }
}

// ------------------------------------------------------------- stop and end

void UpgradeProcedure::SetState(UpgradeState state) {
    if (m_upgradeState == state) return;
    m_upgradeState = state;
    session_.Notify([&](DeviceListener& l) { l.OnUpgradeStateChanged(state); });
}

void UpgradeProcedure::End(const UpgradeResult& result, bool restore_port) {
    const bool was_running = m_upgradeRunning != 0;
    m_upgradeRunning = 0;
    serve_waits_ = false;
    session_.timers_.KillTimer(TIMER_UPGRADE);
    session_.timers_.KillTimer(TIMER_CONNECT);
    session_.timers_.KillTimer(TIMER_NO_PROGRESS);
    if (restore_port) RestorePort();
    // A reply after the run ended still acts on the port and the controls,
    // but the run's result was told already.
    if (was_running) session_.Notify([&](DeviceListener& l) { l.OnUpgradeEnded(result); });
}

void UpgradeProcedure::OnConnectTimeout() {
    session_.timers_.KillTimer(TIMER_CONNECT);
    SetState(UpgradeState::failed);
    session_.Log(StringId::connection_timeout);
    End(Result(UpgradeOutcome::no_answer), true);
}

void UpgradeProcedure::OnNoProgress() {
    session_.timers_.KillTimer(TIMER_NO_PROGRESS);
    if (!m_upgradeRunning) return;
    session_.Log(StringId::connection_timeout);
    UpgradeResult result = Result(UpgradeOutcome::no_progress);
    result.state = m_upgradeState;
    End(result, true);
}

void UpgradeProcedure::FinishUpgrade() {
    SetState(UpgradeState::complete);
    session_.Log(StringId::upgrade_complete);
    session_.LogTimeStamp();
    End(Result(UpgradeOutcome::complete), true);
}

void UpgradeProcedure::RestorePort() {
    // Only a port that Download opened is closed again; toggling a port that
    // is already closed would open it instead.
    if (m_portWasOpen == 0 && session_.link().is_open()) session_.Toggle();
}

void UpgradeProcedure::OnDeviceLost(std::string reason) {
    if (!m_upgradeRunning) return;
    SetState(UpgradeState::failed);
    UpgradeResult result = Result(UpgradeOutcome::device_lost);
    result.reason = std::move(reason);
    End(result, true);
}

bool UpgradeProcedure::Sent(int written, int expected) {
    if (written == expected) {
        if (session_.HoldWhileQueued()) queued_frame_bytes_ = expected;
        return true;
    }
    EndWithWriteFailure("only " + std::to_string(written < 0 ? 0 : written) + " of " +
                        std::to_string(expected) + " bytes could be written");
    return false;
}

void UpgradeProcedure::EndWithWriteFailure(std::string reason) {
    serve_waits_ = false;
    // The port says whether the device itself went away, on every system.
    const SerialError& error = session_.link().com().last_error();
    if (error.code == SerialErrc::device_lost || session_.hung_up()) {
        session_.OnDeviceGone();
        return;
    }
    if (!m_upgradeRunning) return;
    SetState(UpgradeState::failed);
    session_.Log(StringId::write_failed);
    UpgradeResult result = Result(UpgradeOutcome::write_failed);
    result.reason = std::move(reason);
    if (!error.os_text.empty()) result.reason += ": " + error.os_text;
    End(result, true);
}

bool UpgradeProcedure::OnQueuedWriteTaken() {
    if (!serve_waits_) return false;
    serve_waits_ = false;
    FinishServe();
    return true;
}

void UpgradeProcedure::OnQueuedWriteFailed() {
    EndWithWriteFailure("the serial port did not take all " + std::to_string(queued_frame_bytes_) +
                        " bytes of a frame");
}

// ------------------------------------------------------------------ replies

void UpgradeProcedure::OnUpgradeReply(const std::uint8_t* frame) {
    // A frame too short for board, code and argument carries none of them.
    if (frame::DeclaredLength(frame) < kReplyLength) return;
    const int board = frame[4];
    const std::uint8_t code = frame[5];
    const std::uint8_t argument = frame[6];

    switch (code) {
        case kCmdStart:
            session_.timers_.KillTimer(TIMER_CONNECT);
            if (argument == kStartAccepted) {
                // Accepted again in the transfer: no step forward.
                if (m_upgradeState != UpgradeState::transfer && m_upgradeRunning)
                    RestartProgressLimit();
                SetState(UpgradeState::transfer);
                m_ticks = 0;
            } else if (argument == 1 || argument == 2) {
                SetState(UpgradeState::failed);
                session_.Log(StringId::connection_timeout);
                UpgradeResult result = Result(UpgradeOutcome::refused);
                result.argument = argument;
                End(result, true);
            }
            break;
        case kCmdPacket:
            ServePacketRequest(board, argument);
            break;
        case kCmdRelayProgress:
            if (m_upgradeState != UpgradeState::relay || (board != 1 && board != 2)) break;
            m_ticks = 0;
            m_boardStage = board == 2 ? 1 : 2;
            m_packetsDone = argument + 1;
            NoteProgress();
            break;
        case kCmdEraseReport: {
            if (argument != kEraseFailed) break;
            SetState(UpgradeState::failed);
            if (board >= 1 && board <= 3) session_.Log(kEraseFailedText[board - 1]);
            UpgradeResult result = Result(UpgradeOutcome::erase_failure);
            result.board = board;
            End(result, true);
            break;
        }
        default:
            break;
    }
}

void UpgradeProcedure::ServePacketRequest(int board, std::uint32_t index) {
    if (board == 3 && m_upgradeState != UpgradeState::transfer) return;
    if (board < 1 || board > 3) return;
    const int kind = session_.firmware_kind_;
    // Only the kinds of the routing table are served (an illegal file leaves kind 0).
    if (!IsSingleImageKind(kind) && !IsThreeImageKind(kind)) return;
    // Kind 3 relays board 1's progress; the board never fetches itself.
    if (board == 1 && kind == kKindThreeBoards) return;

    session_.timers_.KillTimer(TIMER_RECEIVE);
    PacketResult result;
    bool count_only_if_sent = false;
    int stage = 0;
    if (board == 3) {
        stage = 0;
        count_only_if_sent = true;
        result = kind == kKindThreeBoards ? SendImagePacket(3, index) : SendBoardPacket(3, index);
    } else if (board == 2) {
        stage = 1;
        result = kind == kKindTwoBoards ? SendImagePacket(2, index) : SendBoardPacket(2, index);
    } else {
        stage = 2;
        result = SendBoardPacket(1, index);
    }
    // A packet that never left is not served: the run has ended already.
    if (result == PacketResult::write_failed) return;
    if (count_only_if_sent && result == PacketResult::out_of_range) {
        session_.StartPacketPause();
        return;
    }
    serve_ = {stage, index};
    // A packet counts as sent when the driver has taken all of it.
    if (session_.write_in_flight()) {
        serve_waits_ = true;
        return;
    }
    FinishServe();
}

void UpgradeProcedure::FinishServe() {
    session_.StartPacketPause();
    m_ticks = 0;
    m_boardStage = serve_.stage;
    m_packetsDone = static_cast<int>(serve_.index) + 1;
    NoteProgress();
}

// ------------------------------------------------------------------ senders

void UpgradeProcedure::SendStartCommand() {
    CGimbalLink& link = session_.link();
    const LoadedFirmware* firmware = session_.firmware().get();
    const int kind = session_.firmware_kind_;
    std::uint8_t sendbuf[kStartBufferSize] = {};
    std::uint8_t* payload = sendbuf + frame::kPayloadOffset;
    payload[0] = 0x00;
    payload[1] = kCmdStart;
    payload[2] = static_cast<std::uint8_t>(kind);
    // Trailer bytes 12..15: the versions of a single image, the ID2 size of
    // a three-image file.
    if (firmware) std::memcpy(payload + 3, firmware->summary().start_bytes, 4);
    int length = 8;
    if (IsThreeImageKind(kind)) {
        for (int board = 0; board < 3; ++board)
            payload[7 + board] =
                static_cast<std::uint8_t>(BoardPacketCount(firmware, board) & 0xFF);
        length = 10;
    } else {
        payload[7] = static_cast<std::uint8_t>(SinglePacketCount(firmware) & 0xFF);
    }
    Sent(link.SendFrame(sendbuf, length), length + frame::kOverhead);
}

// Frames packet `index` of `plan` (bytes of `image` from `base` on) for `board`.
PacketResult UpgradeProcedure::SendPlanPacket(std::span<const std::uint8_t> image,
                                              const PacketPlan& plan, std::uint64_t base, int board,
                                              std::uint32_t index) {
    CGimbalLink& link = session_.link();
    const std::uint32_t count = plan.count();
    if (index > count) return PacketResult::out_of_range;
    const std::uint32_t data_length = index < count ? plan.length(index) : 0;
    // The loader guarantees this; the check keeps any other caller inside the
    // file. An end packet carries no data and reads nothing.
    if (data_length > 0 && base + plan.offset(index) + data_length > image.size())
        return PacketResult::out_of_range;

    std::uint8_t* payload = link.tx_buffer() + frame::kPayloadOffset;
    payload[0] = static_cast<std::uint8_t>(board);
    payload[1] = kCmdPacket;
    payload[2] = static_cast<std::uint8_t>(index);
    payload[3] = static_cast<std::uint8_t>(data_length & 0xFF);
    payload[4] = static_cast<std::uint8_t>(data_length >> 8);
    if (data_length > 0)
        std::memcpy(payload + kPacketHeader, image.data() + base + plan.offset(index), data_length);
    const int payload_length = kPacketHeader + static_cast<int>(data_length);
    if (!Sent(link.SendFrame(link.tx_buffer(), payload_length), payload_length + frame::kOverhead))
        return PacketResult::write_failed;
    return index < count ? PacketResult::data_sent : PacketResult::end_sent;
}

PacketResult UpgradeProcedure::SendImagePacket(int board, std::uint32_t index) {
    const LoadedFirmware* firmware = session_.firmware().get();
    // A request the loaded file cannot answer gets no answer at all: an end
    // packet would tell the board that an empty image is complete.
    const PacketPlan* plan = firmware ? firmware->single_plan() : nullptr;
    if (plan == nullptr) return PacketResult::out_of_range;
    const PacketResult result = SendPlanPacket(firmware->bytes(), *plan, 0, board, index);
    if (result == PacketResult::end_sent && m_upgradeState == UpgradeState::transfer)
        SetState(UpgradeState::relay);
    return result;
}

PacketResult UpgradeProcedure::SendBoardPacket(int board, std::uint32_t index) {
    const LoadedFirmware* firmware = session_.firmware().get();
    const PacketPlan* plan = firmware ? firmware->board_plan(board) : nullptr;
    if (plan == nullptr) return PacketResult::out_of_range;
    return SendPlanPacket(firmware->bytes(), *plan, firmware->board_offset(board), board, index);
}

}  // namespace gimbal
