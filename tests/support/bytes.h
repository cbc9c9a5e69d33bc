#pragma once
// Byte strings as the tests build frames and streams from pieces.
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace gimbal::testing {

using ByteString = std::vector<std::uint8_t>;

// The pieces one after another.
inline ByteString Cat(std::initializer_list<ByteString> parts) {
    ByteString all;
    for (const ByteString& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

}  // namespace gimbal::testing
