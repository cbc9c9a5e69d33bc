// The upgrade: Download, the 50 ms tick with its progress steps and watchdog,
// the gimbal's replies and the packet senders. The gimbal sets the pace; the
// host answers each request and pauses receive polling after each answer.
#include <cstring>

#include "core/firmware/firmware_loader.h"
#include "core/link/frame.h"
#include "core/shell/main_window_core.h"
#include "core/shell/messages.h"
#include "core/upgrade/upgrade_codes.h"

namespace gimbal {
namespace {

enum UpgradeState : int {
    kStateIdle = 0,
    kStateHandshake = 1,
    kStateTransfer = 2,
    kStateRelay = 3,
    kStateFailed = 9,
    kStateComplete = 10,
};

using upgrade::kCmdEraseReport;
using upgrade::kCmdPacket;
using upgrade::kCmdRelayProgress;
using upgrade::kCmdStart;
using upgrade::kEraseFailed;
using upgrade::kStartAccepted;

constexpr int kStringEmptyPath = 108;
constexpr int kStringStarted = 109;
constexpr int kStringId1Done = 110;
constexpr int kStringId2Done = 111;
constexpr int kStringId3Done = 112;
constexpr int kStringComplete = 113;
constexpr int kStringTimeout = 114;
constexpr int kStringEraseFailedId1 = 117;

constexpr int kStartBufferSize = 64;
constexpr int kPacketHeader = 5;  // board, code, index, data length (2)

// The single image's plan, or none when the loaded file did not set it.
PacketPlan SinglePlan(const CGimbalLink& link) {
    if (!link.m_singlePlanValid) return {};
    return {link.m_imageSize, link.m_fullPackets, link.m_partialPacket};
}

std::uint32_t SinglePacketCount(const CGimbalLink& link) {
    return link.m_fullPackets + link.m_partialPacket;
}

std::uint32_t BoardPacketCount(const CGimbalLink& link, int board_index) {
    return link.m_boardFullPackets[board_index] + link.m_boardPartial[board_index];
}

}  // namespace

// ------------------------------------------------------------- firmware page

void MainWindowCore::OpenFirmwareFile() {
    std::string path;
    if (!view_.ChooseFirmwareFile(fixed_text::kFirmwareFilter, &path)) return;
    m_pLink->m_firmwarePath = path;
    view_.SetPathText(path);
    LoadFirmwareFile(*m_pLink, view_, log_, m_firmwareKind, m_totalPackets);
}

void MainWindowCore::DownloadFirmware() {
    const std::string file_name = view_.PathText();
    if (file_name.empty()) {
        view_.MessageBox({std::string(LoadText(kStringEmptyPath)), {}, {}});
        return;
    }
    if (LoadFirmwareFile(*m_pLink, view_, log_, m_firmwareKind, m_totalPackets) !=
        LoadOutcome::loaded)
        return;

    m_portWasOpen = m_pLink->m_open;
    // Closing and reopening an open port starts the handshake on a clean line.
    if (m_pLink->m_open == 1) OnBnClickedOpenSerial();
    OnBnClickedOpenSerial();
    if (m_pLink->m_open != 1) return;

    CGimbalLink& link = *m_pLink;
    link.m_upgradeState = kStateHandshake;
    link.m_ticks = 0;
    view_.SetProgressPos(0);
    view_.EnableControl(Page::Main, idc::OpenSerial, false);
    view_.EnableControl(Page::Main, idc::TabControl, false);
    log_.AppendLog(LoadText(kStringStarted));
    m_upgradeRunning = 1;
    link.m_packetsDone = 0;
    m_shownCount = 0;
    link.m_boardStage = 0;
    view_.SetProgressPos(0);
    timers_.SetTimer(TIMER_UPGRADE, timing::kUpgradeTick);
    timers_.SetTimer(TIMER_CONNECT, timing::kConnectTimeout);
}

// --------------------------------------------------------------------- ticks

void MainWindowCore::UpgradeTick() {
    ProgressThreeBoards();
    ProgressTwoBoards();
    ProgressThreeImages();

    CGimbalLink& link = *m_pLink;
    switch (link.m_upgradeState) {
        case kStateHandshake:
            if (link.m_ticks >= timing::kWatchdogTicks) {
                StopUpgrade(true);
                return;
            }
            if (link.m_ticks % timing::kStartCommandEvery == 0) SendStartCommand();
            ++link.m_ticks;
            break;
        case kStateTransfer:
        case kStateRelay:
            if (link.m_ticks >= timing::kWatchdogTicks) {
                // In the transfer state the gimbal may still be writing a
                // board; the port stays open for it.
                StopUpgrade(link.m_upgradeState == kStateRelay);
                return;
            }
            ++link.m_ticks;
            break;
        default:
            break;
    }
}

// The progress formulas keep the single-precision rounding of the bar's
// original arithmetic: each named value is stored as a float, the
// expressions in between are evaluated in double.
void MainWindowCore::ProgressThreeBoards() {
    const CGimbalLink& link = *m_pLink;
    if (m_firmwareKind != kKindThreeBoards || link.m_packetsDone == m_shownCount) return;
    const int c = link.m_packetsDone;
    m_shownCount = c;
    const int s = link.m_boardStage;
    const int t = m_totalPackets;
    const double p1 = static_cast<double>(SinglePacketCount(link)) + 1.0;
    const float x = static_cast<float>(c / p1);
    const float u = static_cast<float>(static_cast<double>(x) / 3.0 * (t + 3));
    const float w = static_cast<float>(s / 3.0 * (t + 3));
    view_.SetProgressPos(static_cast<int>(u + w));

    if (c != (t + 3) / 3) return;
    switch (s) {
        case 0:
            log_.AppendLog(LoadText(kStringId3Done));
            break;
        case 1:
            log_.AppendLog(LoadText(kStringId2Done));
            break;
        case 2:
            log_.AppendLog(LoadText(kStringId1Done));
            FinishUpgrade();
            break;
        default:
            break;
    }
}

void MainWindowCore::ProgressTwoBoards() {
    const CGimbalLink& link = *m_pLink;
    if (m_firmwareKind != kKindTwoBoards || link.m_packetsDone == m_shownCount) return;
    const int c = link.m_packetsDone;
    m_shownCount = c;
    const int s = link.m_boardStage;
    const int t = m_totalPackets;
    const double p1 = static_cast<double>(SinglePacketCount(link)) + 1.0;
    const float x = static_cast<float>(c / p1);
    const float u = static_cast<float>(static_cast<double>(x) / 2.0 * (t + 2));
    const float w = static_cast<float>((s - 1) / 2.0 * (t + 2));
    view_.SetProgressPos(static_cast<int>(u + w));

    if (c != (t + 2) / 2) return;
    if (s == 1) {
        log_.AppendLog(LoadText(kStringId2Done));
    } else if (s == 2) {
        log_.AppendLog(LoadText(kStringId1Done));
        FinishUpgrade();
    }
}

void MainWindowCore::ProgressThreeImages() {
    const CGimbalLink& link = *m_pLink;
    if (!IsThreeImageKind(m_firmwareKind) || link.m_packetsDone == m_shownCount) return;
    const int c = link.m_packetsDone;
    m_shownCount = c;
    const int s = link.m_boardStage;
    const int p1 = static_cast<int>(BoardPacketCount(link, 0));
    const int p2 = static_cast<int>(BoardPacketCount(link, 1));
    const int p3 = static_cast<int>(BoardPacketCount(link, 2));
    int base = 0;
    if (s == 1) {
        base = p3 + (m_firmwareKind == kKindImages3 ? 1 : 0);
    } else if (s == 2) {
        base = p3 + p2 +
               (m_firmwareKind == kKindImages3   ? 2
                : m_firmwareKind == kKindImages2 ? 1
                                                 : 0);
    }
    view_.SetProgressPos(c + base);

    if (s == 0 && c == p3 + 1) {
        log_.AppendLog(LoadText(kStringId3Done));
        if (m_firmwareKind == kKindImages1) FinishUpgrade();
    } else if (s == 1 && c == p2 + 1) {
        log_.AppendLog(LoadText(kStringId2Done));
    } else if (s == 2 && c == p1 + 1) {
        log_.AppendLog(LoadText(kStringId1Done));
        FinishUpgrade();
    }
}

// ------------------------------------------------------------- stop and end

void MainWindowCore::OnConnectTimeout() {
    timers_.KillTimer(TIMER_CONNECT);
    m_pLink->m_upgradeState = kStateFailed;
    log_.AppendLog(LoadText(kStringTimeout));
    m_upgradeRunning = 0;
    view_.EnableControl(Page::Main, idc::OpenSerial, true);
    view_.EnableControl(Page::Main, idc::TabControl, true);
    RestorePort();
}

// The watchdog's stop: the state stays as it was.
void MainWindowCore::StopUpgrade(bool restore_port) {
    m_upgradeRunning = 0;
    view_.EnableControl(Page::Main, idc::OpenSerial, true);
    view_.EnableControl(Page::Main, idc::TabControl, true);
    if (restore_port) RestorePort();
    log_.AppendLog(LoadText(kStringTimeout));
}

void MainWindowCore::FinishUpgrade() {
    m_pLink->m_upgradeState = kStateComplete;
    log_.AppendLog(LoadText(kStringComplete));
    log_.AppendTimeStamp();
    m_upgradeRunning = 0;
    view_.EnableControl(Page::Main, idc::OpenSerial, true);
    view_.EnableControl(Page::Main, idc::TabControl, true);
    RestorePort();
}

void MainWindowCore::RestorePort() {
    // Only a port that Download opened is closed again; toggling a port that
    // is already closed would open it instead.
    if (m_portWasOpen == 0 && m_pLink->m_open == 1) OnBnClickedOpenSerial();
}

// ------------------------------------------------------------------ replies

void MainWindowCore::OnUpgradeReply(const std::uint8_t* frame) {
    CGimbalLink& link = *m_pLink;
    const int board = frame[4];
    const std::uint8_t code = frame[5];
    const std::uint8_t argument = frame[6];

    switch (code) {
        case kCmdStart:
            timers_.KillTimer(TIMER_CONNECT);
            if (argument == kStartAccepted) {
                link.m_upgradeState = kStateTransfer;
                link.m_ticks = 0;
            } else if (argument == 1 || argument == 2) {
                link.m_upgradeState = kStateFailed;
                log_.AppendLog(LoadText(kStringTimeout));
                m_upgradeRunning = 0;
                view_.EnableControl(Page::Main, idc::OpenSerial, true);
                view_.EnableControl(Page::Main, idc::TabControl, true);
                RestorePort();
            }
            break;
        case kCmdPacket:
            ServePacketRequest(board, argument);
            break;
        case kCmdRelayProgress:
            if (link.m_upgradeState != kStateRelay || (board != 1 && board != 2)) break;
            link.m_ticks = 0;
            link.m_boardStage = board == 2 ? 1 : 2;
            link.m_packetsDone = argument + 1;
            break;
        case kCmdEraseReport:
            if (argument != kEraseFailed) break;
            link.m_upgradeState = kStateFailed;
            m_upgradeRunning = 0;
            view_.EnableControl(Page::Main, idc::OpenSerial, true);
            view_.EnableControl(Page::Main, idc::TabControl, true);
            RestorePort();
            if (board >= 1 && board <= 3)
                log_.AppendLog(LoadText(kStringEraseFailedId1 + board - 1));
            break;
        default:
            break;
    }
}

void MainWindowCore::ServePacketRequest(int board, std::uint32_t index) {
    CGimbalLink& link = *m_pLink;
    if (board == 3 && link.m_upgradeState != kStateTransfer) return;
    if (board < 1 || board > 3) return;
    // Only the kinds of the routing table are served (an illegal file leaves kind 0).
    if (!IsSingleImageKind(m_firmwareKind) && !IsThreeImageKind(m_firmwareKind)) return;
    // Kind 3 relays board 1's progress; the board never fetches itself.
    if (board == 1 && m_firmwareKind == kKindThreeBoards) return;

    timers_.KillTimer(TIMER_RECEIVE);
    PacketResult result;
    bool count_only_if_sent = false;
    int stage = 0;
    if (board == 3) {
        stage = 0;
        count_only_if_sent = true;
        result = m_firmwareKind == kKindThreeBoards ? SendImagePacket(3, index)
                                                    : SendBoardPacket(3, index);
    } else if (board == 2) {
        stage = 1;
        result = m_firmwareKind == kKindTwoBoards ? SendImagePacket(2, index)
                                                  : SendBoardPacket(2, index);
    } else {
        stage = 2;
        result = SendBoardPacket(1, index);
    }

    // The gimbal needs a quiet line while it writes the packet: polling and
    // reading pause, what arrives meanwhile waits in the driver. A timer ends
    // the pause so the window never blocks.
    if (options_.packet_pause.count() > 0) {
        receive_paused_ = true;
        timers_.SetTimer(TIMER_PACKET_PAUSE, options_.packet_pause);
    } else {
        EndPacketPause();
    }

    if (count_only_if_sent && result == PacketResult::out_of_range) return;
    link.m_ticks = 0;
    link.m_boardStage = stage;
    link.m_packetsDone = static_cast<int>(index) + 1;
}

// ------------------------------------------------------------------ senders

void MainWindowCore::SendStartCommand() {
    const CGimbalLink& link = *m_pLink;
    std::uint8_t sendbuf[kStartBufferSize] = {};
    std::uint8_t* payload = sendbuf + frame::kPayloadOffset;
    payload[0] = 0x00;
    payload[1] = kCmdStart;
    payload[2] = static_cast<std::uint8_t>(m_firmwareKind);
    // Trailer bytes 12..15: the versions of a single image, the ID2 size of
    // a three-image file.
    const std::uint64_t trailer_bytes = static_cast<std::uint64_t>(link.m_imageSize) + 12;
    if (trailer_bytes + 4 <= link.m_image.size())
        std::memcpy(payload + 3, link.m_image.data() + trailer_bytes, 4);
    int length = 8;
    if (IsThreeImageKind(m_firmwareKind)) {
        for (int board = 0; board < 3; ++board)
            payload[7 + board] = static_cast<std::uint8_t>(BoardPacketCount(link, board) & 0xFF);
        length = 10;
    } else {
        payload[7] = static_cast<std::uint8_t>(SinglePacketCount(link) & 0xFF);
    }
    m_pLink->SendFrame(sendbuf, length);
}

namespace {

// Frames packet `index` of `plan` (image bytes from `base` on) for `board`.
PacketResult SendPlanPacket(CGimbalLink& link, const PacketPlan& plan, std::uint64_t base,
                            int board, std::uint32_t index) {
    const std::uint32_t count = plan.count();
    if (index > count) return PacketResult::out_of_range;
    const std::uint32_t data_length = index < count ? plan.length(index) : 0;
    // The loader guarantees this; the check keeps any other caller inside the
    // file. An end packet carries no data and reads nothing.
    if (data_length > 0 && base + plan.offset(index) + data_length > link.m_image.size())
        return PacketResult::out_of_range;

    std::uint8_t* payload = link.m_txBuffer + frame::kPayloadOffset;
    payload[0] = static_cast<std::uint8_t>(board);
    payload[1] = kCmdPacket;
    payload[2] = static_cast<std::uint8_t>(index);
    payload[3] = static_cast<std::uint8_t>(data_length & 0xFF);
    payload[4] = static_cast<std::uint8_t>(data_length >> 8);
    if (data_length > 0)
        std::memcpy(payload + kPacketHeader, link.m_image.data() + base + plan.offset(index),
                    data_length);
    link.SendFrame(link.m_txBuffer, kPacketHeader + static_cast<int>(data_length));
    return index < count ? PacketResult::data_sent : PacketResult::end_sent;
}

}  // namespace

PacketResult MainWindowCore::SendImagePacket(int board, std::uint32_t index) {
    CGimbalLink& link = *m_pLink;
    // A request the loaded file cannot answer gets no answer at all: an end
    // packet would tell the board that an empty image is complete.
    if (!link.m_singlePlanValid) return PacketResult::out_of_range;
    const PacketResult result = SendPlanPacket(link, SinglePlan(link), 0, board, index);
    if (result == PacketResult::end_sent && link.m_upgradeState == kStateTransfer)
        link.m_upgradeState = kStateRelay;
    return result;
}

PacketResult MainWindowCore::SendBoardPacket(int board, std::uint32_t index) {
    CGimbalLink& link = *m_pLink;
    if (board < 1 || board > 3 || !link.m_boardPlanValid) return PacketResult::out_of_range;
    const int i = board - 1;
    std::uint64_t base = 0;
    for (int before = 0; before < i; ++before) base += link.m_boardSize[before];
    const PacketPlan plan{link.m_boardSize[i], link.m_boardFullPackets[i], link.m_boardPartial[i]};
    return SendPlanPacket(link, plan, base, board, index);
}

}  // namespace gimbal
