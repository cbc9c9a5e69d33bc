/*
 * Turns a firmware summary into JSON members in one of two shapes. AppendFirmwareJson writes into
 * the caller's document and takes the image list from ImagesJson, which gives one entry for a
 * single-image kind and three otherwise, each built by ImageJson from a packet plan. The ordered
 * JSON type keeps insertion order, so the order of the assignments is the order of the output.
 */
#include "core/firmware/firmware_json.h"

#include "core/firmware/kind_facts.h"
#include "core/firmware/version_text.h"

namespace gimbal {
namespace {

using Json = nlohmann::ordered_json;

Json Boards(std::span<const std::string_view> boards) {
    Json list = Json::array();
    for (const std::string_view board : boards) list.push_back(board);
    return list;
}

Json ImageJson(std::string_view board, std::uint32_t offset, const PacketPlan& plan) {
    // Packets count from 0, so the last is count() - 1; a plan without packets reports a last
    // length of 0.
    return {{"board", board},
            {"offset", offset},
            {"size", plan.size},
            {"packets", plan.count()},
            {"full_packets", plan.full},
            {"last_packet", plan.count() == 0 ? 0u : plan.length(plan.count() - 1)},
            {"fits_one_byte_index", plan.count() <= kMaxDataPackets}};
}

Json ImagesJson(const FirmwareSummary& s, FirmwareJsonShape shape) {
    Json images = Json::array();
    if (IsSingleImageKind(s.kind)) {
        const std::string_view target = SingleImageTarget(s.kind);
        Json image = ImageJson(shape == FirmwareJsonShape::info ? "all" : target, 0, s.single);
        if (shape == FirmwareJsonShape::info) image["to"] = target;
        image["relayed_to"] = Boards(SingleImageRelays(s.kind));
        images.push_back(image);
        return images;
    }
    for (int board = 0; board < 3; ++board)
        images.push_back(ImageJson(kImageBoards[board], s.board_offset[board], s.board[board]));
    return images;
}

}  // namespace

void AppendFirmwareJson(Json& doc, const FirmwareSummary& s, FirmwareJsonShape shape) {
    doc["kind"] = KindText(s.kind);
    doc["kind_text"] =
        shape == FirmwareJsonShape::info ? KindLabel(s.kind) : std::string(KindDescription(s.kind));
    doc["brand"] = s.brand;
    doc["hardware"] = VersionText(s.hardware_version());
    doc["firmware"] = VersionText(s.firmware_version());
    doc["image_area"] = s.trailer_offset;
    doc["images"] = ImagesJson(s, shape);
    // Either a new nested object or `doc` itself, so the lines below serve both shapes. In the
    // info shape, adding members to `doc` while this reference is in use could move the nested
    // object and leave it dangling.
    Json& plan = shape == FirmwareJsonShape::info ? (doc["plan"] = Json::object()) : doc;
    plan["fetched_by"] = Boards(FetchingBoards(s.kind));
    plan["packets"] = s.total_packets;
    plan["progress_upper"] = s.progress_upper;
}

}  // namespace gimbal
