// gimbalctl info FILE: loads the file as the Open File button does (its log
// lines on standard output, "File Open Error!" on standard error) and then
// says what the file holds and how it would travel.
#include <cstdio>
#include <ostream>
#include <string>

#include "apps/gimbalctl/cli.h"
#include "apps/gimbalctl/session.h"
#include "core/firmware/firmware_loader.h"

namespace gimbalctl {
namespace {

std::string KindName(int kind) {
    switch (kind) {
        case gimbal::kKindThreeBoards:
            return "3 (one image for ID3, ID2 and ID1)";
        case gimbal::kKindTwoBoards:
            return "2 (one image for ID2 and ID1)";
        case gimbal::kKindImages1:
            return "0x11 (three images, board count 1)";
        case gimbal::kKindImages2:
            return "0x12 (three images, board count 2)";
        case gimbal::kKindImages3:
            return "0x13 (three images, board count 3)";
        default:
            return "0 (illegal)";
    }
}

std::string PlanText(const gimbal::PacketPlan& plan) {
    std::string text = std::to_string(plan.size) + " bytes, " + std::to_string(plan.count()) +
                       (plan.count() == 1 ? " packet" : " packets");
    if (plan.partial == 1)
        text += " (" + std::to_string(plan.full) + " of 1056 and one of " +
                std::to_string(plan.length(plan.full)) + ")";
    if (plan.count() > gimbal::kMaxDataPackets) text += ", more than a one-byte index reaches";
    return text;
}

void PrintSummary(std::ostream& out, const std::string& path, const gimbal::FirmwareSummary& s) {
    char versions[96];
    std::snprintf(versions, sizeof versions, "hardware %.3f, firmware %.3f", s.hardware_version(),
                  s.firmware_version());
    out << "file:       " << path << "\n"
        << "kind:       " << KindName(s.kind) << "\n"
        << "brand:      " << s.brand << "\n"
        << "versions:   " << versions << "\n"
        << "image area: " << s.trailer_offset << " bytes\n";
    if (gimbal::IsSingleImageKind(s.kind)) {
        out << "image:      " << PlanText(s.single) << ", to "
            << (s.kind == gimbal::kKindThreeBoards ? "ID3 (relayed to ID2, ID1)"
                                                   : "ID2 (relayed to ID1)")
            << "\n";
    } else {
        static constexpr const char* kNames[] = {"ID1", "ID2", "ID3"};
        for (int board = 0; board < 3; ++board)
            out << kNames[board] << ":        " << PlanText(s.board[board]) << " from offset "
                << s.board_offset[board] << "\n";
        out << "fetched by: "
            << (s.kind == gimbal::kKindImages1 ? "ID3" : "ID3, then ID2, then ID1") << "\n";
    }
    out << "packets:    " << s.total_packets << " in all, progress 0 to " << s.progress_upper
        << "\n";
}

}  // namespace

int RunInfo(const Args& args, Io& io) {
    CommonOptions options;
    OptionParser parser;
    AddCommonOptions(parser, options, kOptLang);
    std::vector<std::string> operands;
    if (auto reason = parser.Parse(args, &operands)) return UsageError(io, *reason);
    if (operands.size() != 1) return UsageError(io, "info takes one firmware file");

    Session session(io, options);
    if (const int status = session.Start(); status != kExitOk) return status;
    gimbal::MainWindowCore& core = session.core();
    const std::string& path = operands.front();
    const gimbal::FirmwareLoadResult loaded = core.LoadFirmware(path);
    if (loaded.outcome == gimbal::LoadOutcome::illegal ||
        loaded.outcome == gimbal::LoadOutcome::file_error)
        return kExitBadFile;

    io.out << "\n";
    PrintSummary(io.out, path, loaded.summary);
    return loaded.ok() ? kExitOk : kExitBadFile;
}

}  // namespace gimbalctl
