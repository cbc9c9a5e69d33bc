#include "core/upgrade/upgrade_plan.h"

#include "core/firmware/firmware_summary.h"
#include "core/firmware/loaded_firmware.h"

namespace gimbal {

UpgradePlan::UpgradePlan(int kind, const LoadedFirmware* firmware, int total_packets)
    : kind_(kind) {
    const FirmwareSummary* summary = firmware ? &firmware->summary() : nullptr;
    if (IsSingleImageKind(kind)) {
        // Kind 3: ID3 fetches, ID2 and ID1 report; kind 2: ID2 fetches, ID1 reports.
        single_image_board_ = kind == kKindThreeBoards ? 3 : 2;
        const int shares = kind == kKindThreeBoards ? 3 : 2;
        const double per_packet = (summary ? summary->single.count() : 0) + 1.0;
        for (int stage = kStages - shares; stage < kStages; ++stage)
            stages_[stage] = {.shown = true,
                              .done_at = (total_packets + shares) / shares,
                              .per_packet = per_packet,
                              .shares = static_cast<double>(shares),
                              .span = static_cast<double>(total_packets + shares),
                              .before = static_cast<double>(stage - (kStages - shares))};
    } else if (IsThreeImageKind(kind)) {
        // Each board fetches its own image; board count 1 ends with ID3.
        last_stage_ = kind == kKindImages1 ? 0 : kStages - 1;
        // A board's end packet takes a place on the bar when the file's board
        // count includes the board (ID1 .. IDn).
        const int board_count = kind - kKindImages1 + 1;
        int before = 0;
        for (int stage = 0; stage < kStages; ++stage) {
            const int board = 3 - stage;
            const int count = summary ? static_cast<int>(summary->board[board - 1].count()) : 0;
            stages_[stage] = {
                .shown = true, .done_at = count + 1, .before = static_cast<double>(before)};
            before += count + (board <= board_count ? 1 : 0);
        }
    }
}

UpgradePlan::Route UpgradePlan::RouteFor(int board) const {
    if (board < 1 || board > 3) return {};
    if (!IsSingleImageKind(kind_) && !IsThreeImageKind(kind_)) return {};
    // Kind 3 relays board 1's progress; the board never fetches itself.
    if (board == 1 && kind_ == kKindThreeBoards) return {};
    return {.served = true,
            .stage = 3 - board,
            .single_image = board == single_image_board_,
            .counts_only_if_sent = board == 3};
}

bool UpgradePlan::Shows(int stage) const {
    return stage >= 0 && stage < kStages && stages_[stage].shown;
}

int UpgradePlan::Position(int stage, int packets_done) const {
    const Stage& s = stages_[stage];
    const float x = static_cast<float>(packets_done / s.per_packet);
    const float u = static_cast<float>(static_cast<double>(x) / s.shares * s.span);
    const float w = static_cast<float>(s.before / s.shares * s.span);
    return static_cast<int>(u + w);
}

bool UpgradePlan::BoardDone(int stage, int packets_done) const {
    return Shows(stage) && packets_done == stages_[stage].done_at;
}

}  // namespace gimbal
