/*
 * Holds the constant tables that say how an upgrade, a run, a calibration command and a firmware
 * load can end, with the lookups that read them. Each table is indexed by the value of its enum,
 * and static_asserts stop the build when rows and values fall out of step. OutcomeRowOf and
 * ResultRowOf return a row; the name, text and headline functions take a field from it, and
 * UpgradeResultOf turns a load's ending into an upgrade's. Returned rows stay valid for the whole
 * run.
 */
#include "core/ops/outcome_table.h"

#include <cstddef>

namespace gimbal {
namespace {

// The text is gimbalctl's sentence with its details; the headline is what the
// web page shows under its progress bar, in the page's language.
// clang-format off
constexpr UpgradeOutcomeRow kOutcomes[] = {
    {UpgradeOutcome::complete, "complete", RunResult::complete, 0, "",
     {"Upgrade complete", "升级完成"}},
    {UpgradeOutcome::refused, "refused", RunResult::refused, 1,
     "the gimbal refused the upgrade (answer {answer})",
     {"The gimbal refused the upgrade", "云台拒绝升级"}},
    {UpgradeOutcome::no_answer, "no-answer", RunResult::timeout, 1,
     "the gimbal did not answer the start command within 5 s",
     {"The gimbal did not answer", "云台无应答"}},
    {UpgradeOutcome::watchdog, "watchdog", RunResult::timeout, 1,
     "no progress for 21 s during {state}",
     {"The upgrade stopped: no progress for 21 s", "升级停止：21 秒无进展"}},
    {UpgradeOutcome::erase_failure, "erase-failure", RunResult::erase_failure, 1,
     "board ID{board} could not erase its flash",
     {"A board failed to erase its flash", "有主板擦除闪存失败"}},
    {UpgradeOutcome::device_lost, "device-lost", RunResult::device_lost, 1,
     "the gimbal was disconnected during the upgrade",
     {"The gimbal went away during the upgrade", "升级过程中云台已断开"}},
    {UpgradeOutcome::port_failed, "port-failed", RunResult::open_failed, 4,
     "the serial port could not be opened", {"The port could not be opened", "串口无法打开"}},
    // The file is checked before any port is touched: a run meets these only
    // when that check was skipped.
    {UpgradeOutcome::no_file, "no-file", RunResult::aborted, 3, "no firmware file was chosen",
     {"No firmware file chosen", "未选择固件文件"}},
    {UpgradeOutcome::file_unreadable, "file-unreadable", RunResult::aborted, 3,
     "the firmware file could not be read", {"The file could not be read", "无法读取文件"}},
    {UpgradeOutcome::illegal_file, "illegal-file", RunResult::aborted, 3,
     "the file is not a firmware file for this gimbal",
     {"The file is not a firmware file of this gimbal", "此文件不是本云台的固件文件"}},
    {UpgradeOutcome::too_many_packets, "too-many-packets", RunResult::aborted, 3,
     "the file is too large to upgrade: an image needs more than 255 packets, or the file "
     "is larger than 807872 bytes",
     {"The file is too large to upgrade", "固件文件太大，无法升级"}},
    // The gimbal stopped taking bytes within the write time-out.
    {UpgradeOutcome::write_failed, "write-failed", RunResult::timeout, 1,
     "a packet could not be written to the serial port",
     {"A frame could not be written", "无法写入数据帧"}},
    // Requests or relay reports that keep the watchdog quiet but never finish.
    {UpgradeOutcome::no_progress, "no-progress", RunResult::no_progress, 1,
     "the gimbal kept the upgrade going for 60 s without progress during {state}",
     {"The upgrade stopped: the gimbal went no further for 60 s", "升级停止：云台 60 秒无进展"}},
};
// clang-format on

constexpr RunResultRow kResults[] = {
    {RunResult::complete, "complete", 0},
    {RunResult::refused, "refused", 1},
    {RunResult::timeout, "timeout", 1},
    {RunResult::erase_failure, "erase-failure", 1},
    {RunResult::device_lost, "device-lost", 1},
    {RunResult::open_failed, "open-failed", 4},
    // Stopped by the operator, or never started for a reason of its own.
    {RunResult::aborted, "aborted", 1},
    {RunResult::no_progress, "no-progress", 1},
    // A catalogue's choice: nothing to send, nothing fits the hardware, the
    // release's file is not the one listed, the versions could not be read.
    {RunResult::up_to_date, "up-to-date", 0},
    {RunResult::no_release, "no-release", 6},
    {RunResult::release_refused, "release-refused", 3},
    {RunResult::no_versions, "no-versions", 1},
};

// The exit statuses keep to the upgrade table's scale: 1 when the gimbal gave no reply or went
// away, 4 when the port was closed. {command} stays in the text for the reader of the row to fill
// in.
constexpr CalibrationOutcomeRow kCalibrationOutcomes[] = {
    {CalibrationOutcome::reply, "reply", 0, ""},
    {CalibrationOutcome::no_reply, "no-reply", 1, "no reply to {command} within 3 s"},
    {CalibrationOutcome::device_lost, "device-lost", 1,
     "the gimbal went away before it answered {command}"},
    {CalibrationOutcome::port_closed, "port-closed", 4, "the serial port is not open"},
};

// loaded has neither a string id nor a fixed text, which makes its error text empty. The last
// column is the ending an upgrade reports for such a file, so too_large becomes too_many_packets.
constexpr LoadOutcomeRow kLoadOutcomes[] = {
    {LoadOutcome::loaded, "loaded", 0, StringId::none, "", UpgradeOutcome::complete},
    {LoadOutcome::illegal, "illegal", 3, StringId::illegal_file, "", UpgradeOutcome::illegal_file},
    {LoadOutcome::too_large, "too-large", 3, StringId::file_too_large, "",
     UpgradeOutcome::too_many_packets},
    {LoadOutcome::file_error, "file-error", 3, StringId::none, fixed_text::kFileOpenError,
     UpgradeOutcome::file_unreadable},
};

// Checks that row i holds the enum value i, for a table of any row type: key points to the member
// that holds the enum, and N is deduced from the array. It can't notice a row missing from the
// end, so the static_asserts that use it add a length test.
template <typename Row, typename Key, std::size_t N>
constexpr bool Indexed(const Row (&rows)[N], Key Row::*key) {
    for (std::size_t i = 0; i < N; ++i)
        if (static_cast<std::size_t>(rows[i].*key) != i) return false;
    return true;
}
// no_versions is 11, so 12 rows are needed. The length tests name the last value of the enum: a
// value added after it must take its place here, or its lookup would read past the table.
static_assert(Indexed(kResults, &RunResultRow::result) &&
                  std::size(kResults) == static_cast<std::size_t>(RunResult::no_versions) + 1,
              "one row per run result, in the order of RunResult");
static_assert(Indexed(kCalibrationOutcomes, &CalibrationOutcomeRow::outcome) &&
                  std::size(kCalibrationOutcomes) ==
                      static_cast<std::size_t>(CalibrationOutcome::port_closed) + 1,
              "one row per calibration outcome, in the order of CalibrationOutcome");
static_assert(Indexed(kLoadOutcomes, &LoadOutcomeRow::outcome) &&
                  std::size(kLoadOutcomes) == static_cast<std::size_t>(LoadOutcome::file_error) + 1,
              "one row per load outcome, in the order of LoadOutcome");

// Indexed by the outcome's value: the order is checked here, once.
constexpr bool InOrder() {
    // This table has a check of its own because an empty headline in either language must fail the
    // build too.
    for (std::size_t i = 0; i < std::size(kOutcomes); ++i)
        if (static_cast<std::size_t>(kOutcomes[i].outcome) != i ||
            kOutcomes[i].headline.english.empty() || kOutcomes[i].headline.chinese.empty())
            return false;
    return std::size(kOutcomes) == static_cast<std::size_t>(UpgradeOutcome::no_progress) + 1;
}
static_assert(InOrder(), "one row per outcome with its headline, in the order of UpgradeOutcome");

}  // namespace

// The overloads are told apart by the enum's type, and each indexes its own table. The value isn't
// range-checked, so it must be a declared one. For example, no_answer has the value 2 and gives
// the third row.
const UpgradeOutcomeRow& OutcomeRowOf(UpgradeOutcome outcome) {
    return kOutcomes[static_cast<std::size_t>(outcome)];
}

std::span<const UpgradeOutcomeRow> OutcomeRows() {
    return kOutcomes;
}

const RunResultRow& ResultRowOf(RunResult result) {
    return kResults[static_cast<std::size_t>(result)];
}

// Coarser than OutcomeName: an upgrade that ended in write_failed has the result timeout, so this
// gives "timeout" where OutcomeName gives "write-failed".
std::string_view ResultName(RunResult result) {
    return ResultRowOf(result).name;
}

const CalibrationOutcomeRow& OutcomeRowOf(CalibrationOutcome outcome) {
    return kCalibrationOutcomes[static_cast<std::size_t>(outcome)];
}

const LoadOutcomeRow& OutcomeRowOf(LoadOutcome outcome) {
    return kLoadOutcomes[static_cast<std::size_t>(outcome)];
}

// Translates through the load table's last column; argument, state and board keep their defaults,
// as no upgrade ran. An illegal file gives illegal_file with an empty reason. For a loaded file,
// complete means that the load raised no objection, not that an upgrade finished.
UpgradeResult UpgradeResultOf(const FirmwareLoadResult& load) {
    UpgradeResult result;
    result.outcome = OutcomeRowOf(load.outcome).upgrade_outcome;
    if (load.outcome == LoadOutcome::file_error) result.reason = load.reason;
    return result;
}

std::string_view LoadErrorText(LoadOutcome outcome, Language language) {
    const LoadOutcomeRow& row = OutcomeRowOf(outcome);
    // file_error reads the same in both languages, since its row has a fixed text; illegal and
    // too_large go through the string table.
    return row.string_id == StringId::none ? row.fixed_text : LoadString(row.string_id, language);
}

std::string_view OutcomeHeadline(UpgradeOutcome outcome, Language language) {
    const OutcomeHeadlineText& headline = OutcomeRowOf(outcome).headline;
    // English is the fallback for a language other than Chinese.
    return language == Language::Chinese ? headline.chinese : headline.english;
}

std::string_view OutcomeName(UpgradeOutcome outcome) {
    return OutcomeRowOf(outcome).name;
}

}  // namespace gimbal
