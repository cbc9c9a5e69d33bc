#pragma once
// The firmware upgrade: Download, the 50 ms tick with its progress steps and
// watchdog, the gimbal's replies and the packet senders. The gimbal sets the
// pace; the host answers each request. The procedure owns its state and ends
// every run with one typed result, told to the session's listeners.
#include <cstdint>
#include <span>
#include <string>

#include "core/firmware/packet_plan.h"
#include "core/ops/outcomes.h"
#include "core/upgrade/upgrade_host.h"
#include "core/upgrade/upgrade_plan.h"

namespace gimbal {

// Result of a packet sender.
enum class PacketResult { data_sent, end_sent, out_of_range, write_failed };

class UpgradeProcedure {
  public:
    explicit UpgradeProcedure(UpgradeHost& host) : host_(host) {}
    UpgradeProcedure(const UpgradeProcedure&) = delete;
    UpgradeProcedure& operator=(const UpgradeProcedure&) = delete;

    // For a file just loaded: reopens the port and starts the handshake. A
    // run that cannot start ends at once with its reason.
    void Start();
    void UpgradeTick();
    void OnConnectTimeout();
    // TIMER_NO_PROGRESS: the gimbal kept the run alive without going further.
    void OnNoProgress();
    // A verified frame while replies go to the upgrade.
    void OnUpgradeReply(const std::uint8_t* frame);
    void SendStartCommand();
    PacketResult SendImagePacket(int board, std::uint32_t index);
    PacketResult SendBoardPacket(int board, std::uint32_t index);
    void FinishUpgrade();
    void RestorePort();
    // The device went away: a running upgrade ends with device_lost at once.
    void OnDeviceLost(std::string reason);
    // A frame that waited in the port's queue was taken by the driver (true
    // when it answered a packet request, whose pause has started), or given
    // up (the write time-out, a system error).
    bool OnQueuedWriteTaken();
    void OnQueuedWriteFailed();

    bool running() const { return m_upgradeRunning != 0; }
    UpgradeState state() const { return m_upgradeState; }
    int ticks() const { return m_ticks; }
    int packets_done() const { return m_packetsDone; }
    int board_stage() const { return m_boardStage; }
    // The loaded file's progress bar range (0 .. upper).
    void SetProgressUpper(int upper) { progress_upper_ = upper; }

  private:
    void SetState(UpgradeState state);
    // Stops the run: its timers, the port if asked (closed again when the run
    // opened it), and tells the listeners once. Does not touch the state (the
    // watchdog keeps it).
    void End(const UpgradeResult& result, bool restore_port);
    // A frame that could not be handed over whole ends the run. A frame
    // still queued counts as sent when the driver takes it.
    bool Sent(int written, int expected);
    void EndWithWriteFailure(std::string reason);
    void ServePacketRequest(int board, std::uint32_t index);
    // The steps after a served packet has left: the counters and the pause.
    void FinishServe();
    // A packet served or a report taken moves the run to `packets_done` of
    // `stage`'s board.
    void StepTo(int stage, int packets_done);
    // The tick shows only the latest step, and more than one can come
    // between two ticks (frames read in one batch, a request served at once
    // without a pause): a step not yet shown that finished a board is shown
    // before another replaces it, so that no board's line is lost.
    void ShowFinishedBoard(int next_stage, int next_done);
    // Boards go in order and the gimbal moves on only from a finished board:
    // a board before `stage` whose line is missing (its last report read
    // behind another frame and dropped) is logged now.
    void LogPassedBoards(int stage);
    bool StepUnshown() const {
        return m_packetsDone != m_shownCount || m_boardStage != shown_stage_;
    }
    // A packet served or a report taken: restarts the overall limit when it
    // goes beyond the furthest one so far.
    void NoteProgress();
    void RestartProgressLimit();
    // Shows a packet served or a report taken since the last tick, and logs
    // the board it finished.
    void ShowStep(const UpgradePlan& plan);
    UpgradePlan Plan() const;
    void ShowProgress(int position);
    PacketResult SendPlanPacket(std::span<const std::uint8_t> image, const PacketPlan& plan,
                                std::uint64_t base, int board, std::uint32_t index);

    UpgradeHost& host_;
    UpgradeState m_upgradeState = UpgradeState::idle;
    int m_ticks = 0;
    int m_boardStage = 0;
    int m_packetsDone = 0;
    int m_shownCount = 0;
    // The stage of the step last shown: a board's last count can equal the
    // count last shown of the board before it (one packet each, or the
    // reports between them lost), and it must still show.
    int shown_stage_ = 0;
    unsigned logged_boards_ = 0;  // bit per stage: its line is logged this run
    std::uint8_t m_portWasOpen = 0;
    int m_upgradeRunning = 0;
    int progress_upper_ = 0;
    int furthest_ = -1;  // the furthest stage and packet of this run, as NoteProgress counts
    // The packet request whose answer waits for the driver.
    struct Serve {
        int stage = 0;
        std::uint32_t index = 0;
    };
    Serve serve_{};
    bool serve_waits_ = false;
    int queued_frame_bytes_ = 0;  // the size of the frame the driver has yet to take
};

}  // namespace gimbal
