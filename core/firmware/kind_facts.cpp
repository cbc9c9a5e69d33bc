/*
 * Maps a kind number to the words shown for it and to the boards its images pass through. The
 * boards come from constant tables, so the returned spans stay valid after the call.
 */
#include "core/firmware/kind_facts.h"

#include <cstdio>

#include "core/firmware/firmware_summary.h"

namespace gimbal {
namespace {

constexpr std::string_view kRelaysOfId3[] = {"ID2", "ID1"};
constexpr std::string_view kRelaysOfId2[] = {"ID1"};
constexpr std::string_view kFetchId3[] = {"ID3"};
constexpr std::string_view kFetchAll[] = {"ID3", "ID2", "ID1"};

}  // namespace

std::string KindText(int kind) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%02x", static_cast<unsigned>(kind));
    return text;
}

std::string KindLabel(int kind) {
    // The single-image kinds have always been written as plain numbers.
    const std::string number = kind >= 0x10 ? KindText(kind) : std::to_string(kind);
    return number + " (" + std::string(KindDescription(kind)) + ")";
}

// Anything but kind 3 gives ID2, so check IsSingleImageKind before asking.
std::string_view SingleImageTarget(int kind) {
    return kind == kKindThreeBoards ? "ID3" : "ID2";
}

std::span<const std::string_view> SingleImageRelays(int kind) {
    if (kind == kKindThreeBoards) return kRelaysOfId3;
    return kRelaysOfId2;
}

// Only the single-image kinds give an empty span, so the caller must rule out an illegal kind
// first.
std::span<const std::string_view> FetchingBoards(int kind) {
    if (IsSingleImageKind(kind)) return {};
    if (kind == kKindImages1) return kFetchId3;
    return kFetchAll;
}

}  // namespace gimbal
