#pragma once
// The gimbal's side of an upgrade, played by a test frame by frame on a
// stepped bench: its frames go into the port, and what the host wrote in
// answer is read back as packets.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "core/link/frame.h"
#include "core/upgrade/upgrade_codes.h"
#include "tests/support/device_bench.h"
#include "tests/support/firmware_builder.h"

namespace gimbal::testing {

inline constexpr std::uint8_t kStart = upgrade::kCmdStart;
inline constexpr std::uint8_t kRequest = upgrade::kCmdPacket;
inline constexpr std::uint8_t kReport = upgrade::kCmdRelayProgress;
inline constexpr std::uint8_t kErase = upgrade::kCmdEraseReport;

// A frame's payload: what lies between its header and its checksum.
inline Bytes Payload(const Bytes& frame) {
    return Bytes(frame.begin() + 4, frame.end() - 2);
}

// The payload of the packet `index` of `board` that carries `length` bytes
// of `file` from `offset`.
inline Bytes PacketPayload(int board, int index, const Bytes& file, std::size_t offset,
                           std::size_t length) {
    Bytes p{static_cast<std::uint8_t>(board), kRequest, static_cast<std::uint8_t>(index),
            static_cast<std::uint8_t>(length & 0xFF), static_cast<std::uint8_t>(length >> 8)};
    p.insert(p.end(), file.begin() + static_cast<std::ptrdiff_t>(offset),
             file.begin() + static_cast<std::ptrdiff_t>(offset + length));
    return p;
}

class UpgradeGimbal {
  public:
    explicit UpgradeGimbal(SteppedBench& bench) : bench_(bench) {}

    // The gimbal's frame; then enough time for it to be read and for the
    // pause after a served packet to end.
    void Send(int board, std::uint8_t code, int argument,
              std::chrono::milliseconds wait = std::chrono::milliseconds(200)) {
        bench_.port().Deliver(frame::Encode(
            {static_cast<std::uint8_t>(board), code, static_cast<std::uint8_t>(argument)}));
        bench_.Advance(wait);
    }
    // Asks for packet `index` of `board` and returns what the host wrote (empty: nothing).
    Bytes Request(int board, int index) {
        const std::vector<Bytes>& written = bench_.port().written;
        const std::size_t before = written.size();
        Send(board, kRequest, index);
        // Start commands may go out meanwhile; only packets answer a request.
        std::vector<Bytes> packets;
        for (std::size_t i = before; i < written.size(); ++i)
            if (written[i][5] == kRequest) packets.push_back(written[i]);
        if (packets.empty()) return {};
        EXPECT_EQ(packets.size(), 1u);
        EXPECT_EQ(packets[0], frame::Encode(Payload(packets[0]))) << "a well-formed frame";
        return Payload(packets[0]);
    }
    // Start commands the host has written so far.
    int StartCommands() const {
        int n = 0;
        for (const Bytes& frame : bench_.port().written)
            n += frame.size() > 5 && frame[5] == kStart;
        return n;
    }

  private:
    SteppedBench& bench_;
};

}  // namespace gimbal::testing
