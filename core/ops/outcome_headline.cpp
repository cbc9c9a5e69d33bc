/*
 * Picks the short ending of an upgrade in the asked language: HeadlineOf maps the outcome to an
 * English and Chinese pair, and OutcomeHeadline returns one of the two. It keeps no state.
 */
#include "core/ops/outcome_headline.h"

namespace gimbal {
namespace {

// Both views point at string literals, which live as long as the program, so OutcomeHeadline may
// return one after its local Headline is gone.
struct Headline {
    std::string_view english;
    std::string_view chinese;
};

// A switch, so that an outcome added without its headline fails the build.
Headline HeadlineOf(UpgradeOutcome outcome) {
    // Keep this free of a default case: one would take in a new outcome and silence the compiler's
    // warning about the gap.
    switch (outcome) {
        case UpgradeOutcome::complete:
            return {"Upgrade complete", "升级完成"};
        case UpgradeOutcome::refused:
            return {"The gimbal refused the upgrade", "云台拒绝升级"};
        case UpgradeOutcome::no_answer:
            return {"The gimbal did not answer", "云台无应答"};
        case UpgradeOutcome::watchdog:
            return {"The upgrade stopped: no progress for 21 s", "升级停止：21 秒无进展"};
        case UpgradeOutcome::erase_failure:
            return {"A board failed to erase its flash", "有主板擦除闪存失败"};
        case UpgradeOutcome::device_lost:
            return {"The gimbal went away during the upgrade", "升级过程中云台已断开"};
        case UpgradeOutcome::port_failed:
            return {"The port could not be opened", "串口无法打开"};
        case UpgradeOutcome::no_file:
            return {"No firmware file chosen", "未选择固件文件"};
        case UpgradeOutcome::file_unreadable:
            return {"The file could not be read", "无法读取文件"};
        case UpgradeOutcome::illegal_file:
            return {"The file is not a firmware file of this gimbal", "此文件不是本云台的固件文件"};
        case UpgradeOutcome::too_many_packets:
            return {"The file is too large to upgrade", "固件文件太大，无法升级"};
        case UpgradeOutcome::write_failed:
            return {"A frame could not be written", "无法写入数据帧"};
        case UpgradeOutcome::no_progress:
            return {"The upgrade stopped: the gimbal went no further for 60 s",
                    "升级停止：云台 60 秒无进展"};
    }
    // Reached only by a value that is no enumerator, such as a bad cast; both headlines are then
    // empty.
    return {};
}

}  // namespace

std::string_view OutcomeHeadline(UpgradeOutcome outcome, Language language) {
    const Headline headline = HeadlineOf(outcome);
    // A language other than Chinese gets English.
    return language == Language::Chinese ? headline.chinese : headline.english;
}

}  // namespace gimbal
