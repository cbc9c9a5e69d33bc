// gimbalctl info [--json] FILE: loads the file as the Open File button does (its log
// lines on standard output, "File Open Error!" on standard error) and then
// says what the file holds and how it would travel.
#include <nlohmann/json.hpp>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "apps/gimbalctl/cli.h"
#include "apps/gimbalctl/command_line.h"
#include "apps/gimbalctl/path_checks.h"
#include "apps/gimbalctl/session.h"
#include "core/firmware/firmware_json.h"
#include "core/firmware/firmware_loader.h"
#include "core/firmware/kind_facts.h"
#include "core/firmware/version_text.h"
#include "core/ops/outcome_table.h"

namespace gimbalctl {
namespace {

std::string PlanText(const gimbal::PacketPlan& plan) {
    std::string text = std::to_string(plan.size) + " bytes, " + std::to_string(plan.count()) +
                       (plan.count() == 1 ? " packet" : " packets");
    if (plan.partial == 1)
        text += " (" + std::to_string(plan.full) + " of 1056 and one of " +
                std::to_string(plan.length(plan.full)) + ")";
    if (plan.count() > gimbal::kMaxDataPackets) text += ", more than a one-byte index reaches";
    return text;
}

std::string BoardList(std::span<const std::string_view> boards, std::string_view between) {
    std::string text;
    for (const std::string_view board : boards) {
        if (!text.empty()) text += between;
        text += board;
    }
    return text;
}

void PrintSummary(std::ostream& out, const std::string& path, const gimbal::FirmwareSummary& s) {
    const std::string versions = "hardware " + gimbal::VersionText(s.hardware_version()) +
                                 ", firmware " + gimbal::VersionText(s.firmware_version());
    out << "file:       " << path << "\n"
        << "kind:       " << gimbal::KindLabel(s.kind) << "\n"
        << "brand:      " << s.brand << "\n"
        << "versions:   " << versions << "\n"
        << "image area: " << s.trailer_offset << " bytes\n";
    if (gimbal::IsSingleImageKind(s.kind)) {
        out << "image:      " << PlanText(s.single) << ", to " << gimbal::SingleImageTarget(s.kind)
            << " (relayed to " << BoardList(gimbal::SingleImageRelays(s.kind), ", ") << ")\n";
    } else {
        for (int board = 0; board < 3; ++board)
            out << gimbal::kImageBoards[board] << ":        " << PlanText(s.board[board])
                << " from offset " << s.board_offset[board] << "\n";
        out << "fetched by: " << BoardList(gimbal::FetchingBoards(s.kind), ", then ") << "\n";
    }
    out << "packets:    " << s.total_packets << " in all, progress 0 to " << s.progress_upper
        << "\n";
}

// A string-table text for the document's `error`: without the line breaks it
// starts with, and with the log box's "\r\n" between its lines, the form the
// document's readers match.
std::string ErrorText(std::string_view text) {
    while (text.starts_with('\n')) text.remove_prefix(1);
    std::string out;
    for (const char c : text) {
        if (c == '\n') out.push_back('\r');
        out.push_back(c);
    }
    return out;
}

}  // namespace

int RunInfo(const InfoOptions& options, Io& io) {
    const bool json = options.json;
    const std::vector<std::string>& operands = options.operands;
    if (operands.size() != 1) return UsageError(io, "info takes one firmware file");

    const std::string& path = operands.front();
    if (const std::string why = FirmwareFileRefusal(path); !why.empty()) {
        io.err << "gimbalctl: " << why << "\n";
        return kExitBadFile;
    }
    Session session(io, options.common);
    if (const int status = session.Start(); status != kExitOk) return status;
    const gimbal::Language language = session.language();
    // The document stands alone on standard output: no log lines around it.
    if (json) session.log().SetPrintLog(false);
    const gimbal::FirmwareLoadResult loaded = session.device().LoadFirmware(path);
    const gimbal::LoadOutcome outcome = loaded.outcome;
    const gimbal::LoadOutcomeRow& row = gimbal::OutcomeRowOf(outcome);
    const std::string error(gimbal::LoadErrorText(outcome, language));
    // A file too large for the protocol is still a firmware file: its facts are shown.
    const bool described =
        outcome == gimbal::LoadOutcome::loaded || outcome == gimbal::LoadOutcome::too_large;
    if (json) {
        nlohmann::ordered_json doc;
        if (!described) {
            doc = {{"file", path}, {"legal", false}, {"error", ErrorText(error)}};
            if (!loaded.reason.empty()) doc["reason"] = loaded.reason;
        } else {
            doc = {{"file", path}};
            gimbal::AppendFirmwareJson(doc, loaded.firmware->summary(),
                                       gimbal::FirmwareJsonShape::info);
            doc["legal"] = loaded.ok();
            if (!error.empty()) doc["error"] = ErrorText(error);
        }
        // A file name is whatever bytes the file system holds.
        io.out << doc.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
        return row.exit_status;
    }
    if (described) {
        io.out << "\n";
        PrintSummary(io.out, path, loaded.firmware->summary());
    }
    return row.exit_status;
}

}  // namespace gimbalctl
