#pragma once
// The line a production run leaves behind: one JSON object per port and run,
// appended to the report file (JSON Lines) and flushed as soon as that port's
// run ends, so a crash loses no finished line.
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/firmware/loaded_firmware.h"
#include "core/ops/outcomes.h"

namespace gimbalctl {

// What a report says about the firmware file, worked out once per command.
struct FirmwareFacts {
    std::string path;
    std::string sha256;
    std::string kind;      // "0x13"
    std::string hardware;  // the version strings as logged: "1.005"
    std::string firmware;
};

FirmwareFacts DescribeFirmware(const std::string& path, const gimbal::LoadedFirmware& firmware);

// How one port's run ended, in the report's words.
enum class RunResult {
    complete,
    refused,
    timeout,
    erase_failure,
    device_lost,
    open_failed,
    aborted
};

std::string_view RunResultName(RunResult result);
RunResult RunResultOf(const gimbal::UpgradeResult& result);
// The exit status a one-port flash would have had.
int ExitStatusOf(RunResult result);

struct RunRecord {
    std::string port;
    RunResult result = RunResult::aborted;
    double seconds = 0;
    std::string started;  // UTC, ISO 8601
    std::vector<std::string> log;
};

// "2026-12-16T05:01:24Z"
std::string UtcTimestamp(std::int64_t seconds_since_epoch);

// The report's line for a record, without the line end.
std::string ReportLine(const RunRecord& record, const FirmwareFacts& file);

class ReportWriter {
  public:
    // Opens `path` for appending; `error()` says why when it cannot.
    explicit ReportWriter(const std::string& path);
    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }
    // Appends the record's line and flushes it; false when the write failed.
    bool Append(const RunRecord& record, const FirmwareFacts& file);

  private:
    std::ofstream out_;
    bool ok_ = false;
    std::string error_;
};

}  // namespace gimbalctl
