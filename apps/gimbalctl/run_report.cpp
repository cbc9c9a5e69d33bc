/*
 * Builds the parts of a run report: the facts of a firmware file, a UTC time stamp and the JSON
 * text for one run. ReportLine joins a run's record with the file facts the caller hands it. The
 * before, after and release keys appear only when the record calls for them.
 */
#include "apps/gimbalctl/run_report.h"

#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>

#include "apps/gimbalctl/cli.h"
#include "apps/gimbalctl/path_checks.h"
#include "core/firmware/firmware_loader.h"
#include "core/firmware/kind_facts.h"
#include "core/firmware/version_text.h"

namespace gimbalctl {

FirmwareFacts DescribeFirmware(const std::string& path, const gimbal::LoadedFirmware& firmware) {
    const gimbal::FirmwareSummary& summary = firmware.summary();
    FirmwareFacts facts;
    facts.path = AbsolutePath(path);
    // Without a digest sha256 stays empty, which ReportLine writes as null.
    if (firmware.sha256()) facts.sha256 = gimbal::ToHex(*firmware.sha256());
    facts.kind = gimbal::KindText(summary.kind);
    facts.hardware = gimbal::VersionText(summary.hardware_version());
    facts.firmware = gimbal::VersionText(summary.firmware_version());
    return facts;
}

std::string UtcTimestamp(std::int64_t seconds_since_epoch) {
    const std::time_t time = static_cast<std::time_t>(seconds_since_epoch);
    std::tm utc{};
#ifdef _WIN32
    // The two platforms take these arguments in opposite order. Both fill the local tm, so no
    // static buffer is shared between calls.
    gmtime_s(&utc, &time);
#else
    gmtime_r(&time, &utc);
#endif
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

std::string ReportLine(const RunRecord& record, const FirmwareFacts& file) {
    // Empty text means unknown: the key stays in the object with null, so a reader can tell it
    // from a real value.
    const auto field = [](const std::string& value) {
        return value.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(value);
    };
    const gimbal::PortIdentity& id = record.device;
    // The ordered type keeps the keys as written here, where the library's default one would sort
    // them. A complete run gets a null reason even if the record holds one. Seconds are rounded to
    // thousandths by adding a half and cutting off: 12.3456 gives 12346.1, then 12346, then
    // 12.346.
    nlohmann::ordered_json line = {
        {"port", record.port},
        {"device",
         {{"vendor_id", field(id.vendor_id)},
          {"product_id", field(id.product_id)},
          {"serial", field(id.serial)},
          {"manufacturer", field(id.manufacturer)},
          {"product", field(id.product)}}},
        {"result", ResultName(record.result)},
        {"reason", record.result == RunResult::complete ? nlohmann::ordered_json(nullptr)
                                                        : field(record.reason)},
        {"exit", ResultExitStatus(record.result)},
        {"seconds",
         static_cast<double>(static_cast<long long>(record.seconds * 1000.0 + 0.5)) / 1000.0},
        {"file", field(file.path)},
        {"sha256", field(file.sha256)},
        {"kind", field(file.kind)},
        {"hardware", field(file.hardware)},
        {"firmware", field(file.firmware)},
        {"started", record.started},
        {"log", record.log},
    };
    // Versions that could not be read come out as null beside their reason, in the same three
    // keys.
    const auto versions = [&field](const GimbalVersions& read) {
        return nlohmann::ordered_json{{"hardware", field(read.hardware)},
                                      {"firmware", field(read.firmware)},
                                      {"reason", field(read.reason)}};
    };
    if (record.before) line["before"] = versions(*record.before);
    if (record.after) line["after"] = versions(*record.after);
    // There are three cases: no key when no catalogue was used, null when one was used but no
    // release was chosen, and otherwise an object.
    if (record.from_catalogue)
        line["release"] = record.release
                              ? nlohmann::ordered_json{{"file", record.release->file},
                                                       {"firmware", record.release->firmware},
                                                       {"sha256", record.release->sha256}}
                              : nlohmann::ordered_json(nullptr);
    // Log lines of the Chinese interface are UTF-8; anything else is replaced, not fatal.
    return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace gimbalctl
