#pragma once
// SHA-256 of a firmware file for the run reports. Self-contained because the
// Windows cross build has no cryptography library to link.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace gimbalctl {

class Sha256 {
  public:
    Sha256();
    void Update(const std::uint8_t* bytes, std::size_t count);
    // The digest; the object must not be updated afterwards.
    std::array<std::uint8_t, 32> Finish();

  private:
    void Block(const std::uint8_t* block);

    std::array<std::uint32_t, 8> state_;
    std::array<std::uint8_t, 64> buffer_{};
    std::size_t buffered_ = 0;
    std::uint64_t total_ = 0;
};

// Lower-case hex digest of `count` bytes.
std::string Sha256Hex(const std::uint8_t* bytes, std::size_t count);

}  // namespace gimbalctl
