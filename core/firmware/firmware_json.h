#pragma once
// A loaded firmware file's facts as JSON members, written once for every
// document that describes one. The documents put their own envelope (the
// file's name, whether it is legal, the error) around these members.
#include <nlohmann/json.hpp>

#include "core/firmware/firmware_summary.h"

namespace gimbal {

// The two published shapes differ in three places only; both are contracts.
enum class FirmwareJsonShape {
    // `gimbalctl info --json`: kind_text carries the kind's number, a single
    // image is board "all" with the board it goes "to", and the fetch order
    // sits under "plan".
    info,
    // The web page's load result: kind_text is the description alone, a single
    // image is named by the board it goes to, the fetch order is at the top.
    page,
};

// Appends kind, kind_text, brand, hardware, firmware, image_area, images and
// the fetch plan (fetched_by, packets, progress_upper) to `doc`.
void AppendFirmwareJson(nlohmann::ordered_json& doc, const FirmwareSummary& summary,
                        FirmwareJsonShape shape);

}  // namespace gimbal
