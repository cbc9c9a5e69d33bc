#pragma once
// What a firmware kind says to a reader: its number as the tool writes it,
// and how its images travel between the boards. `gimbalctl info`, the report,
// the catalogue and the web page all take these words from here.
#include <span>
#include <string>
#include <string_view>

namespace gimbal {

// "0x13", "0x03": the form a catalogue and a report compare.
std::string KindText(int kind);
// "0x13 (three images, board count 3)", "3 (one image for ID3, ID2 and ID1)".
std::string KindLabel(int kind);

// A single image goes to one board, which relays it on: kind 3 to ID3
// (relayed to ID2, ID1), kind 2 to ID2 (relayed to ID1).
std::string_view SingleImageTarget(int kind);
std::span<const std::string_view> SingleImageRelays(int kind);
// The boards that fetch their own images of a three-image file, in turn
// (none for a single image).
std::span<const std::string_view> FetchingBoards(int kind);

// The three images of a three-image file are for these boards, in file order.
inline constexpr std::string_view kImageBoards[3] = {"ID1", "ID2", "ID3"};

}  // namespace gimbal
