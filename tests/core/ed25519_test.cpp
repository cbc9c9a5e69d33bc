// Ed25519 against the scheme's published vectors. Every build runs them (the
// Windows one under Wine), so a key or signature made by one build is known
// to be good in the other.
#include "core/crypto/ed25519.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace gimbal {
namespace {

std::vector<std::uint8_t> FromHex(const std::string& hex) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

template <std::size_t N>
std::array<std::uint8_t, N> Array(const std::string& hex) {
    const std::vector<std::uint8_t> bytes = FromHex(hex);
    std::array<std::uint8_t, N> out{};
    if (bytes.size() == N) std::copy(bytes.begin(), bytes.end(), out.begin());
    return out;
}

struct Vector {
    std::string seed;
    std::string key;
    std::string message;
    std::string signature;
};

const Vector kVectors[] = {
    {"9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60",
     "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
     "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e06522490155"
     "5fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b"},
    {"4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb",
     "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
     "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da"
     "085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00"},
    {"c5aa8df43f9f837bedb7442f31dcb7b166d38535076f094b85ce3a2e0b4458f7",
     "fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "af82",
     "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac"
     "18ff9b538d16f290ae67f760984dc6594a7c15e9716ed28dc027beceea1ec40a"},
};

TEST(Ed25519, PublishedVectorsMakeAndVerify) {
    ASSERT_TRUE(Ed25519Available());
    for (const Vector& v : kVectors) {
        SCOPED_TRACE(v.key.substr(0, 8));
        const auto seed = Array<32>(v.seed);
        const auto key = Array<32>(v.key);
        const auto signature = Array<64>(v.signature);
        const std::vector<std::uint8_t> message = FromHex(v.message);

        EXPECT_EQ(Ed25519PublicOf(seed), key);
        EXPECT_EQ(Ed25519Sign(seed, message), signature);
        EXPECT_TRUE(Ed25519Verify(key, message, signature));
        // Any bit of the signature, the key or the message changed is refused.
        for (std::size_t at : {std::size_t{0}, std::size_t{31}, std::size_t{32}, std::size_t{63}}) {
            auto bad = signature;
            bad[at] ^= 0x01;
            EXPECT_FALSE(Ed25519Verify(key, message, bad)) << "signature byte " << at;
        }
        auto other_key = key;
        other_key[5] ^= 0x40;
        EXPECT_FALSE(Ed25519Verify(other_key, message, signature));
        std::vector<std::uint8_t> longer = message;
        longer.push_back(0);
        EXPECT_FALSE(Ed25519Verify(key, longer, signature));
    }
}

// S + L (the group order) is the same point arithmetic, but a second valid
// encoding would let anyone make a different signature file for the same
// catalogue; both builds must refuse it alike.
TEST(Ed25519, RefusesASignatureWhoseScalarIsNotReduced) {
    ASSERT_TRUE(Ed25519Available());
    const Vector& v = kVectors[0];
    auto signature = Array<64>(v.signature);
    const auto order = Array<32>(
        "edd3f55c1a631258d69cf7a2def9de14"
        "00000000000000000000000000000010");
    unsigned carry = 0;
    for (std::size_t i = 0; i < 32; ++i) {
        const unsigned sum = signature[32 + i] + order[i] + carry;
        signature[32 + i] = static_cast<std::uint8_t>(sum);
        carry = sum >> 8;
    }
    ASSERT_EQ(carry, 0u);
    EXPECT_FALSE(Ed25519Verify(Array<32>(v.key), {}, signature));
}

}  // namespace
}  // namespace gimbal
