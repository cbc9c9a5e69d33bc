// The upgrade: Download, the 50 ms tick with its progress steps and watchdog,
// the gimbal's replies and the packet senders. The gimbal sets the pace; the
// host answers each request and pauses receive polling after each answer.
#include "core/upgrade/upgrade_procedure.h"

#include <cstring>

#include "core/firmware/firmware_summary.h"
#include "core/firmware/loaded_firmware.h"
#include "core/link/frame.h"
#include "core/res/string_table.h"
#include "core/runtime/timers.h"
#include "core/runtime/timing.h"
#include "core/upgrade/upgrade_codes.h"
#include "core/upgrade/upgrade_plan.h"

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
// A board's last packet, by stage: ID3, ID2, ID1.
constexpr StringId kBoardUpgradedText[] = {StringId::id3_upgraded, StringId::id2_upgraded,
                                           StringId::id1_upgraded};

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
    CGimbalLink& link = host_.link();
    m_portWasOpen = link.is_open() ? 1 : 0;
    // Closing and reopening an open port starts the handshake on a clean line.
    if (link.is_open()) host_.TogglePort();
    host_.TogglePort();
    if (!link.is_open()) {
        UpgradeResult result;
        result.outcome = UpgradeOutcome::port_failed;
        result.reason = link.com().last_error().Describe();
        host_.TellUpgradeEnded(result);
        return;
    }

    SetState(UpgradeState::handshake);
    m_ticks = 0;
    host_.TellUpgradeStarted();
    host_.Log(StringId::download_started);
    m_upgradeRunning = 1;
    m_packetsDone = 0;
    m_shownCount = 0;
    shown_stage_ = 0;
    logged_boards_ = 0;
    m_boardStage = 0;
    furthest_ = -1;
    host_.timers().SetTimer(TIMER_UPGRADE, timing::kUpgradeTick);
    host_.timers().SetTimer(TIMER_CONNECT, timing::kConnectTimeout);
    RestartProgressLimit();
}

void UpgradeProcedure::RestartProgressLimit() {
    // A served packet holds the session for its pause; the limit outlasts one.
    host_.timers().SetTimer(TIMER_NO_PROGRESS, timing::kNoProgressLimit + host_.packet_pause());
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
    // A served packet or a relay report shows on the tick after it, once its
    // pause is over; then the plan says whether it finished the run.
    if (StepUnshown()) {
        const UpgradePlan plan = Plan();
        ShowStep(plan);
        if (plan.RunDone(m_boardStage, m_packetsDone)) {
            FinishUpgrade();
            return;
        }
    }

    switch (m_upgradeState) {
        case UpgradeState::handshake:
            if (m_ticks >= timing::kWatchdogTicks) {
                host_.Log(StringId::connection_timeout);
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
                host_.Log(StringId::connection_timeout);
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
    host_.TellUpgradeProgress(progress);
}

void UpgradeProcedure::ShowStep(const UpgradePlan& plan) {
    if (!plan.Shows(m_boardStage)) return;
    m_shownCount = m_packetsDone;
    shown_stage_ = m_boardStage;
    ShowProgress(plan.Position(m_boardStage, m_packetsDone));
    if (!plan.BoardDone(m_boardStage, m_packetsDone)) return;
    logged_boards_ |= 1u << m_boardStage;
    host_.Log(kBoardUpgradedText[m_boardStage]);
}

UpgradePlan UpgradeProcedure::Plan() const {
    return UpgradePlan(host_.firmware_kind(), host_.loaded_firmware(), host_.total_packets());
}

// ------------------------------------------------------------- stop and end

void UpgradeProcedure::SetState(UpgradeState state) {
    if (m_upgradeState == state) return;
    m_upgradeState = state;
    host_.TellUpgradeState(state);
}

void UpgradeProcedure::End(const UpgradeResult& result, bool restore_port) {
    const bool was_running = m_upgradeRunning != 0;
    m_upgradeRunning = 0;
    serve_waits_ = false;
    host_.timers().KillTimer(TIMER_UPGRADE);
    host_.timers().KillTimer(TIMER_CONNECT);
    host_.timers().KillTimer(TIMER_NO_PROGRESS);
    if (restore_port) RestorePort();
    // A late reply ends a run that has ended already: it may still close the
    // port, but the result was told once.
    if (was_running) host_.TellUpgradeEnded(result);
}

void UpgradeProcedure::OnConnectTimeout() {
    host_.timers().KillTimer(TIMER_CONNECT);
    SetState(UpgradeState::failed);
    host_.Log(StringId::connection_timeout);
    End(Result(UpgradeOutcome::no_answer), true);
}

void UpgradeProcedure::OnNoProgress() {
    host_.timers().KillTimer(TIMER_NO_PROGRESS);
    if (!m_upgradeRunning) return;
    host_.Log(StringId::connection_timeout);
    UpgradeResult result = Result(UpgradeOutcome::no_progress);
    result.state = m_upgradeState;
    End(result, true);
}

void UpgradeProcedure::FinishUpgrade() {
    SetState(UpgradeState::complete);
    host_.Log(StringId::upgrade_complete);
    host_.LogTimeStamp();
    End(Result(UpgradeOutcome::complete), true);
}

void UpgradeProcedure::RestorePort() {
    // Only a port that Download opened is closed again; toggling a port that
    // is already closed would open it instead.
    if (m_portWasOpen == 0 && host_.link().is_open()) host_.TogglePort();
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
        if (host_.HoldWhileQueued()) queued_frame_bytes_ = expected;
        return true;
    }
    EndWithWriteFailure("only " + std::to_string(written < 0 ? 0 : written) + " of " +
                        std::to_string(expected) + " bytes could be written");
    return false;
}

void UpgradeProcedure::EndWithWriteFailure(std::string reason) {
    serve_waits_ = false;
    // The port says whether the device itself went away, on every system.
    const SerialError& error = host_.link().com().last_error();
    if (error.code == SerialErrc::device_lost || host_.hung_up()) {
        host_.OnDeviceGone();
        return;
    }
    if (!m_upgradeRunning) return;
    SetState(UpgradeState::failed);
    host_.Log(StringId::write_failed);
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
            host_.timers().KillTimer(TIMER_CONNECT);
            if (argument == kStartAccepted) {
                // Accepted again in the transfer: no step forward.
                if (m_upgradeState != UpgradeState::transfer && m_upgradeRunning)
                    RestartProgressLimit();
                SetState(UpgradeState::transfer);
                m_ticks = 0;
            } else if (argument == 1 || argument == 2) {
                SetState(UpgradeState::failed);
                host_.Log(StringId::connection_timeout);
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
            StepTo(board == 2 ? 1 : 2, argument + 1);
            break;
        case kCmdEraseReport: {
            if (argument != kEraseFailed) break;
            SetState(UpgradeState::failed);
            if (board >= 1 && board <= 3) host_.Log(kEraseFailedText[board - 1]);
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
    const UpgradePlan::Route route = Plan().RouteFor(board);
    if (!route.served) return;

    host_.timers().KillTimer(TIMER_RECEIVE);
    const PacketResult result =
        route.single_image ? SendImagePacket(board, index) : SendBoardPacket(board, index);
    // A packet that never left is not served: the run has ended already.
    if (result == PacketResult::write_failed) return;
    if (route.counts_only_if_sent && result == PacketResult::out_of_range) {
        host_.StartPacketPause();
        return;
    }
    serve_ = {route.stage, index};
    // A packet counts as sent when the driver has taken all of it.
    if (host_.write_in_flight()) {
        serve_waits_ = true;
        return;
    }
    FinishServe();
}

void UpgradeProcedure::FinishServe() {
    // The step is taken before the pause starts: a pause of 0 reads on at
    // once, and the next request may be served inside it.
    StepTo(serve_.stage, static_cast<int>(serve_.index) + 1);
    // The step may have completed the run and closed the port: nothing to pause.
    if (host_.link().is_open()) host_.StartPacketPause();
}

void UpgradeProcedure::StepTo(int stage, int packets_done) {
    ShowFinishedBoard(stage, packets_done);
    LogPassedBoards(stage);
    m_ticks = 0;
    m_boardStage = stage;
    m_packetsDone = packets_done;
    NoteProgress();
}

void UpgradeProcedure::LogPassedBoards(int stage) {
    if (!m_upgradeRunning) return;
    const UpgradePlan plan = Plan();
    for (int passed = 0; passed < stage && passed < UpgradePlan::kStages; ++passed) {
        if (!plan.Shows(passed) || (logged_boards_ & (1u << passed)) != 0) continue;
        logged_boards_ |= 1u << passed;
        host_.Log(kBoardUpgradedText[passed]);
    }
}

void UpgradeProcedure::ShowFinishedBoard(int next_stage, int next_done) {
    if (!m_upgradeRunning || !StepUnshown()) return;
    if (next_stage == m_boardStage && next_done == m_packetsDone) return;  // a repeat
    const UpgradePlan plan = Plan();
    if (!plan.BoardDone(m_boardStage, m_packetsDone)) return;
    ShowStep(plan);
    if (plan.RunDone(m_boardStage, m_packetsDone)) FinishUpgrade();
}

// ------------------------------------------------------------------ senders

void UpgradeProcedure::SendStartCommand() {
    CGimbalLink& link = host_.link();
    const LoadedFirmware* firmware = host_.loaded_firmware();
    const int kind = host_.firmware_kind();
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
    CGimbalLink& link = host_.link();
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
    const LoadedFirmware* firmware = host_.loaded_firmware();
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
    const LoadedFirmware* firmware = host_.loaded_firmware();
    const PacketPlan* plan = firmware ? firmware->board_plan(board) : nullptr;
    if (plan == nullptr) return PacketResult::out_of_range;
    return SendPlanPacket(firmware->bytes(), *plan, firmware->board_offset(board), board, index);
}

}  // namespace gimbal
