// The firmware file's digest, against the published test vectors.
#include "core/crypto/sha256.h"

#include <string>

#include <gtest/gtest.h>

#include "core/firmware/firmware_loader.h"

namespace gimbal {
namespace {

// The span borrows the string's buffer without copying it, so the string must outlive every use of
// the span. In Hex the message lives through the whole Sha256 call.
std::span<const std::uint8_t> AsBytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A missing digest becomes "(none)", which can never equal 64 hex digits, so a failed hash shows
// as an ordinary mismatch and an empty optional is never dereferenced.
std::string Hex(const std::string& message) {
    const std::optional<Sha256Digest> digest = Sha256(AsBytes(message));
    return digest ? ToHex(*digest) : "(none)";
}

TEST(Sha256, PublishedVectors) {
    struct Case {
        std::string message;
        std::string digest;
    };
    // SHA-256 pads with one 0x80 byte and an 8-byte length. 55 + 1 + 8 = 64 fills a single block
    // exactly, 56 pushes the length into a second block, and 64 is followed by a block of padding
    // alone.
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1'000'000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        // 55, 56 and 64 bytes: the length field's boundaries.
        {std::string(55, 'x'), "d5e285683cd4efc02d021a5c62014694958901005d6f71e89e0989fac77e4072"},
        {std::string(56, 'x'), "04c26261370ee7541549d16dee320c723e3fd14671e66a099afe0a377c16888e"},
        {std::string(64, 'x'), "7ce100971f64e7001e8fe5a51973ecdfe1ced42befe7ee8d5fd6219506b5393c"},
    };
    for (const Case& c : cases) {
        // Eight characters and the size identify a case, such as "xxxxxxxx x55", without printing
        // the million-byte message on a failure.
        SCOPED_TRACE(c.message.substr(0, 8) + " x" + std::to_string(c.message.size()));
        EXPECT_EQ(Hex(c.message), c.digest);
    }
}

// A loaded firmware carries the digest of its bytes, whatever they hold.
TEST(Sha256, OfTheLoadedBytes) {
    const std::string text = "abc";
    const FirmwareLoadResult loaded =
        LoadFirmwareBytes("x.bin", std::vector<std::uint8_t>(text.begin(), text.end()));
    // Asserted, not expected: the lines below dereference the pointer and then the optional.
    ASSERT_NE(loaded.firmware, nullptr);
    ASSERT_TRUE(loaded.firmware->sha256().has_value());
    EXPECT_EQ(ToHex(*loaded.firmware->sha256()), Hex(text));
}

}  // namespace
}  // namespace gimbal
