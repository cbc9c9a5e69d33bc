#pragma once
// The line a production run leaves behind: one JSON object per port and run,
// appended to the report file (JSON Lines) as soon as that port's run ends,
// so a crash loses no finished line.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "apps/gimbalctl/outcome_table.h"
#include "core/firmware/loaded_firmware.h"
#include "core/ops/outcomes.h"
#include "core/serial/port_discovery.h"

namespace gimbalctl {

// What a report says about the firmware file, worked out once per command.
struct FirmwareFacts {
    std::string path;  // absolute
    std::string sha256;
    std::string kind;      // "0x13"
    std::string hardware;  // the version strings as logged: "1.005"
    std::string firmware;
};

FirmwareFacts DescribeFirmware(const std::string& path, const gimbal::LoadedFirmware& firmware);

// The gimbal's versions read back with the read-version command, as the
// attitude page shows them ("1.005"), or why they could not be read.
struct GimbalVersions {
    std::string hardware;
    std::string firmware;
    std::string reason;  // set when they could not be read
};

// The catalogue's release chosen for a gimbal (with --catalogue).
struct ReleaseFacts {
    std::string file;  // as the catalogue names it
    std::string firmware;
    std::string sha256;
};

struct RunRecord {
    std::string port;
    gimbal::PortIdentity device;  // what the system knows of the port's device
    RunResult result = RunResult::aborted;
    std::string reason;  // why, for any result but complete
    double seconds = 0;
    std::string started;  // UTC, ISO 8601
    std::vector<std::string> log;
    // With --read-versions: before the upgrade and after it ended.
    std::optional<GimbalVersions> before;
    std::optional<GimbalVersions> after;
    // With --catalogue: the release chosen (none when none fits), and the
    // facts of the file this run sent in place of the command's one file.
    bool from_catalogue = false;
    std::optional<ReleaseFacts> release;
    std::optional<FirmwareFacts> file;
};

// "2026-12-16T05:01:24Z"
std::string UtcTimestamp(std::int64_t seconds_since_epoch);

// The report's line for a record, without the line end.
std::string ReportLine(const RunRecord& record, const FirmwareFacts& file);

}  // namespace gimbalctl
