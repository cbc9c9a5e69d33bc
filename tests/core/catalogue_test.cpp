// The release catalogue's rules without files or ports: what a document must
// hold, which release a gimbal gets, the key and signature texts.
#include "core/catalogue/catalogue.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/catalogue/catalogue_choice.h"
#include "core/catalogue/catalogue_keys.h"
#include "core/crypto/ed25519.h"

namespace {

using gimbal::Catalogue;
using gimbal::CatalogueRelease;
using gimbal::ReleaseChoiceOutcome;

// The fixed size, hash and kind are also the texts that the bad-field cases below search for, so
// changing a value here means changing those cases. Versions are whole thousandths: 1005 is
// written as "1.005".
CatalogueRelease Release(std::string file, int hardware, int firmware, std::string date) {
    CatalogueRelease r;
    r.file = std::move(file);
    r.size = 1234;
    r.sha256 = std::string(64, 'a');
    r.kind = 0x13;
    r.hardware = hardware;
    r.firmware = firmware;
    r.date = std::move(date);
    r.notes_en = "English";
    r.notes_zh = "中文";
    return r;
}

TEST(CatalogueText, WritesWhatItReadsAndRefusesEachBadField) {
    Catalogue catalogue;
    // The second release brings a negative version: -995 is -1000 + 5 and must be written as
    // "-0.995", keeping its sign although the whole part is zero.
    catalogue.releases = {Release("a/fw.bin", 1005, 2020, "2026-12-18"),
                          Release("b.tuvo", -995, 255, "2026-01-02")};
    // A kind other than the helper's 0x13, so the round trip covers more than one.
    catalogue.releases[1].kind = 2;
    const std::string text = gimbal::CatalogueText(catalogue);
    const gimbal::CatalogueParse parsed = gimbal::ParseCatalogue(text);
    ASSERT_TRUE(parsed.catalogue) << parsed.error;
    // Comparing the texts covers every field the writer puts out, without needing an equality
    // operator on the structs.
    EXPECT_EQ(gimbal::CatalogueText(*parsed.catalogue), text);
    EXPECT_EQ(parsed.catalogue->releases[1].hardware, -995);
    EXPECT_NE(text.find("\"hardware\": \"-0.995\""), std::string::npos) << text;

    struct Case {
        std::string from, to, error;
    };
    // Each case spoils one thing in a text that was just read successfully. The hash case keeps
    // its 64 characters and only turns the last one into a capital, so it is refused for its case
    // and not its length. "1.5" fails because a version needs all three decimals.
    const Case cases[] = {
        {"\"format\": 1", "\"format\": 2", "format 2 is not one this tool reads"},
        {"\"a/fw.bin\"", "\"../fw.bin\"", "not a name inside the catalogue's folder"},
        {"\"a/fw.bin\"", "\"/etc/fw.bin\"", "not a name inside"},
        {"\"a/fw.bin\"", "\"a\\\\fw.bin\"", "not a name inside"},
        {"\"a/fw.bin\"", "\"b.tuvo\"", "lists 'b.tuvo' a second time"},
        {"\"size\": 1234", "\"size\": -1", "\"size\" is not a whole number"},
        {"\"0x13\"", "\"0x14\"", "'0x14' is not a firmware kind"},
        {"\"1.005\"", "\"1.5\"", "\"hardware\" '1.5' is not a version"},
        {"\"2.020\"", "\"2.020x\"", "\"firmware\" '2.020x'"},
        {"\"2026-12-18\"", "\"18.12.2026\"", "\"date\""},
        {std::string(64, 'a'), std::string(63, 'a') + "A", "\"sha256\""},
        {"\"notes\"", "\"remarks\"", "has no \"notes\""},
        {"\"releases\"", "\"files\"", "no \"releases\" list"},
        {"{", "[", "not a JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        std::string changed = text;
        // Only the first match is replaced. Both releases share the size, hash and "notes" key, so
        // those cases spoil the first release and leave the second intact.
        const std::size_t at = changed.find(c.from);
        // Stops when the writer's format no longer contains the searched text; replacing at npos
        // would throw instead.
        ASSERT_NE(at, std::string::npos);
        changed.replace(at, c.from.size(), c.to);
        const gimbal::CatalogueParse bad = gimbal::ParseCatalogue(changed);
        EXPECT_FALSE(bad.catalogue);
        // Matching part of the message shows that the document was refused for the intended reason
        // and not for some other damage.
        EXPECT_NE(bad.error.find(c.error), std::string::npos) << bad.error;
    }
}

TEST(CatalogueChoice, NewestForTheGimbalsHardwareUpToDateOrNone) {
    Catalogue catalogue;
    // The expected winner is neither first nor last in the list. For hardware 1005 the highest
    // firmware wins, and the later date settles the tie at 2020; 2015 loses despite its later
    // date, and 2090 belongs to other hardware.
    catalogue.releases = {Release("old.bin", 1005, 2010, "2026-01-01"),
                          Release("other-hw.bin", 1004, 2090, "2026-01-01"),
                          Release("new.bin", 1005, 2020, "2026-02-01"),
                          Release("new-rebuilt.bin", 1005, 2020, "2026-03-01"),
                          Release("older-later.bin", 1005, 2015, "2026-04-01")};
    struct Case {
        int hardware, firmware;
        bool reinstall;
        ReleaseChoiceOutcome outcome;
        std::string file;
    };
    // An up-to-date answer still carries the newest release, even when the gimbal's own 2030 is
    // above it. Asking for a reinstall turns the same match into an update.
    const Case cases[] = {
        {1005, 2010, false, ReleaseChoiceOutcome::update, "new-rebuilt.bin"},
        {1005, 2020, false, ReleaseChoiceOutcome::up_to_date, "new-rebuilt.bin"},
        {1005, 2030, false, ReleaseChoiceOutcome::up_to_date, "new-rebuilt.bin"},
        {1005, 2020, true, ReleaseChoiceOutcome::update, "new-rebuilt.bin"},
        {1004, 0, false, ReleaseChoiceOutcome::update, "other-hw.bin"},
        {1006, 2010, false, ReleaseChoiceOutcome::no_release, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.hardware) + " " + std::to_string(c.firmware));
        const gimbal::ReleaseChoice choice =
            gimbal::ChooseRelease(catalogue, c.hardware, c.firmware, c.reinstall);
        EXPECT_EQ(choice.outcome, c.outcome);
        // A null release is compared as an empty name, which is what the no_release case expects.
        EXPECT_EQ(choice.release ? choice.release->file : "", c.file);
    }
    EXPECT_EQ(gimbal::DescribeChoice(gimbal::ChooseRelease(catalogue, 1006, 2010), 1006, 2010),
              "hardware 1.006 firmware 2.010: no release for hardware 1.006");
    // What an upgrade does to the gimbal's firmware, whatever asked for it.
    const std::pair<int, std::string> said[] = {
        {2010, "firmware 2.010: update to 2.020"},
        {2020, "firmware 2.020: reinstall 2.020"},
        {2030, "firmware 2.030: downgrade to 2.020"},
    };
    // With reinstall set, all three firmwares are given the same release, so the wording depends
    // only on how the gimbal's version compares with 2020.
    for (const auto& [firmware, text] : said) {
        const std::string line = gimbal::DescribeChoice(
            gimbal::ChooseRelease(catalogue, 1005, firmware, /*reinstall=*/true), 1005, firmware);
        EXPECT_NE(line.find(text), std::string::npos) << line;
    }
    // The reply's doubles land on the file's thousandths.
    EXPECT_EQ(gimbal::VersionFromReply(1 + 5 / 1000.0), gimbal::VersionFromBytes(1, 5));
    // A double cannot hold 2.255 exactly, so cutting off the fraction after scaling could give
    // 2254; the result must be the nearest thousandth.
    EXPECT_EQ(gimbal::VersionFromReply(2 + 255 / 1000.0), 2255);
}

TEST(CatalogueChoice, BytesMustBeTheListedOnes) {
    const std::vector<std::uint8_t> bytes = {1, 2, 3};
    CatalogueRelease release = Release("f.bin", 1005, 2020, "2026-01-01");
    release.size = 3;
    // The helper's size and hash are placeholders, so both are set to match the three bytes before
    // the check can pass.
    release.sha256 = gimbal::ToHex(*gimbal::Sha256(bytes));
    EXPECT_EQ(gimbal::ReleaseBytesFault(release, bytes), "");
    // Same length as the listed file, so the size agrees and only the hash can tell them apart.
    std::vector<std::uint8_t> changed = {1, 2, 4};
    EXPECT_NE(gimbal::ReleaseBytesFault(release, changed).find("has SHA-256"), std::string::npos);
    // Both size and hash are wrong here, and the message must name the size.
    EXPECT_NE(gimbal::ReleaseBytesFault(release, std::vector<std::uint8_t>{1, 2})
                  .find("is 2 bytes, the catalogue says 3"),
              std::string::npos);
}

TEST(CatalogueSignature, KeysRoundTripAndOnlyTheSignedBytesVerify) {
    const auto seed = gimbal::Ed25519NewSeed();
    // The seed is dereferenced from here on, so a failed generation has to end the test.
    ASSERT_TRUE(seed);
    const auto key = gimbal::Ed25519PublicOf(*seed);
    EXPECT_EQ(gimbal::ParseSecretKey(gimbal::SecretKeyText(*seed)), seed);
    EXPECT_EQ(gimbal::ParsePublicKey(gimbal::PublicKeyText(*key)), key);
    // A secret key is not a public one, nor a shortened line.
    EXPECT_FALSE(gimbal::ParsePublicKey(gimbal::SecretKeyText(*seed)));
    // The prefix and its space take 19 characters, so 60 leaves 41 of the 64 hex digits.
    EXPECT_FALSE(gimbal::ParsePublicKey(gimbal::PublicKeyText(*key).substr(0, 60)));

    const std::string text = "{\"format\": 1, \"releases\": []}\n";
    // The signature covers the raw bytes of the text, so spacing and the final newline count too.
    const std::vector<std::uint8_t> message(text.begin(), text.end());
    const auto signature = gimbal::Ed25519Sign(*seed, message);
    ASSERT_TRUE(signature);
    EXPECT_EQ(gimbal::ParseSignature(gimbal::SignatureText(*signature)), signature);
    EXPECT_TRUE(gimbal::Ed25519Verify(*key, message, *signature));
    std::vector<std::uint8_t> changed = message;
    // Flips the lowest bit of the "f" in "format", making it "g"; the length stays the same.
    changed[2] ^= 1;
    EXPECT_FALSE(gimbal::Ed25519Verify(*key, changed, *signature));
    const auto other = gimbal::Ed25519PublicOf(*gimbal::Ed25519NewSeed());
    EXPECT_FALSE(gimbal::Ed25519Verify(*other, message, *signature));
}

// A published vector of the signature scheme (empty message), so a build
// whose library signs differently cannot pass.
TEST(CatalogueSignature, MatchesTheSchemesTestVector) {
    // This line has no final newline, while the key texts written below end with one; the parser
    // takes both forms.
    const auto seed = gimbal::ParseSecretKey(
        "ed25519-secret-key "
        "9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60");
    ASSERT_TRUE(seed);
    EXPECT_EQ(gimbal::PublicKeyText(*gimbal::Ed25519PublicOf(*seed)),
              "ed25519-public-key "
              "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a\n");
    // Ed25519 signatures are deterministic, so the same seed and message give the same 64 bytes
    // and the text can be compared exactly.
    EXPECT_EQ(gimbal::SignatureText(*gimbal::Ed25519Sign(*seed, {})),
              "ed25519-signature "
              "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e06522490155"
              "5fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b\n");
}

}  // namespace
