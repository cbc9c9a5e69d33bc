/*
 * Writes and reads the one-line key and signature files through a single pair of templates,
 * HexLine and ParseHexLine. The public functions only fix the word and the byte count, so a file
 * of one kind is refused by the parsers of the others.
 */
#include "core/catalogue/catalogue_keys.h"

#include <array>
#include <cstdint>

namespace gimbal {
namespace {

template <std::size_t N>
std::string HexLine(std::string_view word, const std::array<std::uint8_t, N>& bytes) {
    // The high nibble goes first, so 0xa7 is written "a7"; ParseHexLine relies on that order.
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text(word);
    text += ' ';
    for (std::uint8_t byte : bytes) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0F];
    }
    return text + "\n";
}

// Takes upper case too, though HexLine writes lower case only; -1 marks any other character.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

template <std::size_t N>
std::optional<std::array<std::uint8_t, N>> ParseHexLine(std::string_view word,
                                                        std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    // The length must match exactly: for a signature 17 + 1 + 128 = 146 characters, for either key
    // 18 + 1 + 64 = 83. It is tested before the separator is indexed, and it keeps the digit loop
    // below within the text.
    if (!text.starts_with(word) || text.size() != word.size() + 1 + 2 * N ||
        text[word.size()] != ' ')
        return std::nullopt;
    text.remove_prefix(word.size() + 1);
    std::array<std::uint8_t, N> bytes{};
    for (std::size_t i = 0; i < N; ++i) {
        const int high = HexDigit(text[2 * i]);
        const int low = HexDigit(text[2 * i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        // "a7" gives 10 * 16 + 7 = 167.
        bytes[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return bytes;
}

}  // namespace

std::string SecretKeyText(const Ed25519Seed& seed) {
    return HexLine(kSecretKeyWord, seed);
}

std::string PublicKeyText(const Ed25519PublicKey& key) {
    return HexLine(kPublicKeyWord, key);
}

std::string SignatureText(const Ed25519Signature& signature) {
    return HexLine(kSignatureWord, signature);
}

std::optional<Ed25519Seed> ParseSecretKey(std::string_view text) {
    return ParseHexLine<32>(kSecretKeyWord, text);
}

std::optional<Ed25519PublicKey> ParsePublicKey(std::string_view text) {
    return ParseHexLine<32>(kPublicKeyWord, text);
}

std::optional<Ed25519Signature> ParseSignature(std::string_view text) {
    return ParseHexLine<64>(kSignatureWord, text);
}

std::string SignaturePathOf(const std::string& catalogue_path) {
    return catalogue_path + ".sig";
}

}  // namespace gimbal
