#pragma once
// What an upgrade sends for a file's kind, and what the bar shows on the way.
// Boards go in stages: ID3 (stage 0), then ID2 (1), then ID1 (2). A board
// fetches its packets itself or, behind the one that fetches a single image,
// reports how far it has written.
#include <cstdint>

namespace gimbal {

class LoadedFirmware;

class UpgradePlan {
  public:
    static constexpr int kStages = 3;

    // Where a packet request of a board is answered from.
    struct Route {
        bool served = false;  // false: the request gets no answer at all
        int stage = 0;
        bool single_image = false;  // the single image, else the board's own image
        // A packet that is not sent counts for nothing (board 3), where for
        // the other boards the request alone moves the run on.
        bool counts_only_if_sent = false;
    };

    // The plan for a file of `kind` (the last file read; null before any),
    // with `total_packets` from its last successful load.
    UpgradePlan(int kind, const LoadedFirmware* firmware, int total_packets);

    Route RouteFor(int board) const;
    // Whether `stage` shows on the bar; a stage outside the plan does not.
    bool Shows(int stage) const;
    // The bar's position with `packets_done` of `stage`'s board.
    int Position(int stage, int packets_done) const;
    // `packets_done` finish the board of `stage`.
    bool BoardDone(int stage, int packets_done) const;
    // `packets_done` finish the board of `stage`, and it is the run's last.
    bool RunDone(int stage, int packets_done) const {
        return stage == last_stage_ && BoardDone(stage, packets_done);
    }

  private:
    // The bar in single precision, as the gimbal's own display has it:
    // float(float(done / per_packet) / shares * span) + float(before / shares * span).
    // A three-image stage counts packets as they are (per_packet, shares and
    // span 1; before: the packets of the stages before it).
    struct Stage {
        bool shown = false;
        int done_at = 0;
        double per_packet = 1;
        double shares = 1;
        double span = 1;
        double before = 0;
    };

    int kind_ = 0;
    int single_image_board_ = 0;  // 3 (kind 3) or 2 (kind 2); 0 for three images
    int last_stage_ = kStages - 1;
    Stage stages_[kStages];
};

}  // namespace gimbal
