// The release catalogue in the window, on the virtual clock against the
// simulated gimbal: opened, the port opened, the gimbal's versions read, its
// release put into the Firmware Upgrade page and downloaded by the Download
// button; up to date, no release, a file that is not the listed one, a
// signature that does not verify, and a file opened by hand for other
// hardware.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/catalogue/catalogue.h"
#include "core/catalogue/catalogue_choice.h"
#include "core/catalogue/catalogue_keys.h"
#include "core/crypto/ed25519.h"
#include "core/dialog/calibration_buttons.h"
#include "core/firmware/firmware_loader.h"
#include "sim/gimbal_device.h"
#include "sim/sample_firmware.h"
#include "tests/support/firmware_builder.h"
#include "tests/support/presenter_bench.h"

namespace gimbal {
namespace {

using namespace std::chrono_literals;
using testing::Bytes;
using testing::PresenterBench;
using testing::TempDir;

// The sample files and the expected board images must be made with the same kind, or
// ExpectBoardsHold would compare unrelated bytes.
constexpr int kKind = 0x13;

// Hardware 1.005 firmware 2.010 and 2.020, hardware 1.004 firmware 2.030,
// each file its own bytes, listed in catalogue.json.
class CataloguePanelTest : public ::testing::Test {
  protected:
    // The order matters: the fw directory must exist before AddRelease writes into it, and the
    // catalogue text can only be written once all three releases are collected. The port stays
    // closed, so each test decides whether the port or the catalogue is opened first.
    void SetUp() override {
        std::filesystem::create_directory(dir_.path() / "fw");
        AddRelease(5, 10);
        AddRelease(5, 20);
        AddRelease(4, 30);
        catalogue_path_ = (dir_.path() / "catalogue.json").string();
        WriteCatalogue();
        bench.core->InitMainWindow();
        bench.Attach(device);
        GimbalSays(5, 10);
    }

    // Writes one firmware file and lists it. The release entry is built from the file as the
    // loader reads it back, so its hash and versions describe what is really on disk; a test that
    // wants a mismatch has to change the file afterwards.
    void AddRelease(std::uint8_t hw, std::uint8_t fw) {
        sim::SampleFirmwareOptions options;
        // Only the thousandths are set, the whole parts keep their defaults: hw 5 gives hardware
        // 1.005 and fw 20 gives firmware 2.020.
        options.version[1] = hw;
        options.version[3] = fw;
        // The seed differs for each release, 510, 520 and 430, so the files differ in content and
        // a download of the wrong one would be noticed.
        options.seed = 100u * hw + fw;
        const Bytes bytes = sim::MakeSampleFirmware(kKind, options);
        const std::string name = "fw/hw" + std::to_string(hw) + "-fw" + std::to_string(fw) + ".bin";
        const std::string path = dir_.Write(name, bytes);
        const FirmwareLoadResult loaded = ReadFirmwareFile(path);
        ASSERT_TRUE(loaded.ok());
        CatalogueRelease release = ReleaseOf(name, *loaded.firmware);
        // fw / 10 supplies the last digit of the day, so fw has to stay between 10 and 99 for the
        // date to remain well formed.
        release.date = "2026-12-1" + std::to_string(fw / 10);
        release.notes_en = "Notes for " + std::to_string(fw);
        release.notes_zh = "说明 " + std::to_string(fw);
        catalogue_.releases.push_back(release);
        // Keeps the original bytes in memory, both as the base for altered copies and as the
        // reference for what the boards should hold.
        files_[name] = bytes;
    }
    void WriteCatalogue() {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement. Binary mode keeps the bytes identical to CatalogueText, which the signature
        // test relies on.
        std::ofstream(catalogue_path_, std::ios::binary | std::ios::trunc)
            << CatalogueText(catalogue_);
    }
    // Catalogue names use forward slashes, while the window shows the platform's own separators;
    // make_preferred brings the expected path into that form.
    std::string PathOf(const std::string& name) const {
        return (dir_.path() / name).make_preferred().string();
    }
    // Changes only the thousandths of the versions the simulated gimbal reports. It affects the
    // next version reading, so it must be called before the window asks.
    void GimbalSays(std::uint8_t hw, std::uint8_t fw) {
        device.calibration().readings.hardware_version[1] = hw;
        device.calibration().readings.firmware_version[1] = fw;
    }
    void OpenPort() {
        bench.core->OnBnClickedOpenSerial();
        ASSERT_TRUE(bench.core->device().is_open());
    }
    // Long enough for every question and its retries.
    void Settle() { bench.Advance(std::chrono::milliseconds(5000)); }
    // Matches a whole log entry, not a part of one; a line with extra text around it does not
    // count.
    bool LogHas(const std::string& line) const {
        for (const std::string& entry : bench.view.entries)
            if (entry == line) return true;
        return false;
    }
    std::string LogText() const {
        std::string all;
        for (const std::string& entry : bench.view.entries) all += entry + "\n";
        return all;
    }
    // Starts the upgrade and runs the clock until it is no longer running, for at most ten minutes
    // of bench time. An upgrade that never started is not running either, so callers also check
    // the completion line and the stored images.
    bool Download() {
        bench.core->DownloadFirmware();
        return bench.RunUntil([&] { return !bench.core->upgrade().running(); },
                              std::chrono::duration_cast<sim::Micros>(10min));
    }
    // The three boards each store their own image derived from the one file, so each is compared
    // with the image expected for its number. The reference is the original content in files_, not
    // the file on disk.
    void ExpectBoardsHold(const std::string& name) {
        for (int board = 1; board <= 3; ++board) {
            const auto stored = device.StoredImage(board);
            EXPECT_EQ(Bytes(stored.begin(), stored.end()),
                      sim::ExpectedBoardImage(files_.at(name), kKind, board))
                << "board " << board;
        }
    }

    // Declared first, so it is destroyed last and outlives the bench and the device.
    TempDir dir_;
    // Tests refer to releases by position in the order SetUp adds them: 0 is hardware 1.005 with
    // firmware 2.010, 1 is 1.005 with 2.020, 2 is 1.004 with 2.030.
    Catalogue catalogue_;
    std::string catalogue_path_;
    std::map<std::string, Bytes> files_;
    PresenterBench bench;
    sim::GimbalDevice device;
};

TEST_F(CataloguePanelTest, OpenPortReadsVersionsPutsTheNewestIntoThePageAndDownloadSendsIt) {
    // Opened before the port: nothing to ask yet.
    ASSERT_TRUE(bench.core->OpenCatalogue(catalogue_path_));
    EXPECT_TRUE(LogHas("Catalogue " + catalogue_path_ + ": 3 releases")) << LogText();
    EXPECT_TRUE(
        LogHas("No trusted key is set: the catalogue " + catalogue_path_ + " is used unsigned"));
    // Without the gimbal's versions no release can be chosen, so the page must still be empty at
    // this point.
    EXPECT_EQ(bench.view.path_text, "");

    OpenPort();
    Settle();
    // The gimbal reports hardware 1.005 and firmware 2.010, so 2.020 is the update. Firmware 2.030
    // is higher but belongs to hardware 1.004 and must not be picked. The versions are passed
    // below as thousandths: 1.005 becomes 1005.
    const CatalogueRelease& newest = catalogue_.releases[1];
    // The line gimbalctl prints for the same choice.
    const std::string line =
        DescribeChoice(ReleaseChoice{ReleaseChoiceOutcome::update, &newest}, 1005, 2010);
    EXPECT_TRUE(LogHas(line)) << LogText();
    EXPECT_TRUE(LogHas("notes: Notes for 20"));
    EXPECT_EQ(bench.view.path_text, PathOf("fw/hw5-fw20.bin"));
    // The path on the page and the loaded firmware are separate state, and both must name the
    // chosen file.
    ASSERT_TRUE(bench.core->firmware());
    EXPECT_EQ(bench.core->firmware()->path(), PathOf("fw/hw5-fw20.bin"));
    EXPECT_TRUE(bench.view.boxes.empty());

    // Download, on the firmware page as the user left it, runs the upgrade as ever.
    ASSERT_TRUE(Download());
    EXPECT_TRUE(LogHas(std::string(bench.core->LoadText(StringId::upgrade_complete))));
    ExpectBoardsHold("fw/hw5-fw20.bin");
}

TEST_F(CataloguePanelTest, OpenedWithThePortOpenAsksAtOnceAndSpeaksTheCurrentLanguage) {
    bench.core->SetLanguage(LANG_CHINESE);
    OpenPort();
    // Replaces the 1.005 and 2.010 from SetUp before the catalogue is opened, which is what
    // triggers the question here. The gimbal now already runs the newest release for hardware
    // 1.004.
    GimbalSays(4, 30);
    ASSERT_TRUE(bench.core->OpenCatalogue(catalogue_path_));
    Settle();
    const CatalogueRelease& release = catalogue_.releases[2];
    EXPECT_TRUE(LogHas("硬件 1.004 固件 2.030：已是最新（fw/hw4-fw30.bin，固件 2.030，" +
                       release.date + "，sha256 " + release.sha256 + "）"))
        << LogText();
    EXPECT_TRUE(LogHas("说明：说明 30"));
    // Up to date: nothing is put into the page.
    EXPECT_EQ(bench.view.path_text, "");
    EXPECT_FALSE(bench.core->firmware());
}

TEST_F(CataloguePanelTest, NoReleaseForTheHardwareLoadsNothing) {
    // None of the three releases is for hardware 1.006, so there is nothing to fall back on,
    // however new the firmware of the others is.
    GimbalSays(6, 10);
    bench.core->OpenCatalogue(catalogue_path_);
    OpenPort();
    Settle();
    EXPECT_TRUE(LogHas("hardware 1.006 firmware 2.010: no release for hardware 1.006"))
        << LogText();
    EXPECT_EQ(bench.view.path_text, "");
    EXPECT_FALSE(bench.core->firmware());
}

TEST_F(CataloguePanelTest, AFileThatIsNotTheListedOneIsRefusedWithNothingLoadedOrSent) {
    Bytes changed = files_.at("fw/hw5-fw20.bin");
    // One flipped bit is enough to change the hash. The catalogue is not rewritten, so it still
    // lists the hash of the original file.
    changed[100] ^= 0x01;
    dir_.Write("fw/hw5-fw20.bin", changed);
    bench.core->OpenCatalogue(catalogue_path_);
    OpenPort();
    Settle();
    ASSERT_EQ(bench.view.boxes.size(), 1u) << LogText();
    EXPECT_EQ(bench.view.boxes[0].text,
              "The release's file is not the one the catalogue lists; nothing is loaded.");
    EXPECT_NE(
        bench.view.boxes[0].detail.find("the catalogue says " + catalogue_.releases[1].sha256),
        std::string::npos)
        << bench.view.boxes[0].detail;
    EXPECT_EQ(bench.view.path_text, "");
    EXPECT_FALSE(bench.core->firmware());
}

// The hash was right when the release was put into the page, so this refusal can only come from a
// second check when the download starts.
TEST_F(CataloguePanelTest, AFileChangedAfterItWasChosenIsRefusedAtDownloadBeforeAnyByte) {
    bench.core->OpenCatalogue(catalogue_path_);
    OpenPort();
    Settle();
    ASSERT_EQ(bench.view.path_text, PathOf("fw/hw5-fw20.bin"));
    Bytes changed = files_.at("fw/hw5-fw20.bin");
    changed[5000] ^= 0x80;
    dir_.Write("fw/hw5-fw20.bin", changed);
    // Reading the versions has already written to the port, so the count is taken here and
    // compared later instead of expecting no writes at all.
    const std::size_t writes = bench.port().written.size();
    bench.core->DownloadFirmware();
    Settle();
    ASSERT_EQ(bench.view.boxes.size(), 1u);
    EXPECT_EQ(bench.view.boxes[0].text,
              "The release's file is not the one the catalogue lists; nothing is loaded.");
    // The refusal also withdraws the choice made earlier, so the page no longer names the changed
    // file.
    EXPECT_EQ(bench.view.path_text, "");
    EXPECT_EQ(bench.port().written.size(), writes);
    EXPECT_EQ(device.start_commands(), 0);
}

// Runs three signature cases with a valid key file and then one with a broken key file, all on the
// same unchanged catalogue.
TEST_F(CataloguePanelTest, WithATrustedKeyOnlyACatalogueSignedByItIsOpened) {
    const auto seed = Ed25519NewSeed();
    const auto other = Ed25519NewSeed();
    ASSERT_TRUE(seed && other);
    const std::string key_path = dir_.Write("trusted.pub", {});
    std::ofstream(key_path) << PublicKeyText(*Ed25519PublicOf(*seed));
    // The signature has to cover the exact bytes of the file on disk. SetUp wrote the same
    // CatalogueText, so signing this string is equal to signing the file. The span below only
    // views the string, which therefore has to outlive it.
    const std::string text = CatalogueText(catalogue_);
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    bench.core->SetTrustedKeyPath(key_path);

    struct Case {
        const char* name;
        std::optional<Ed25519Seed> signer;  // none: no signature file
        bool opens;
        std::string box;
    };
    // The case that opens comes last, so the expectation that no catalogue is open after a refusal
    // does not depend on what happens to one opened before.
    const Case cases[] = {
        {"signed by another key", other, false, "The catalogue is refused."},
        {"no signature", std::nullopt, false, "The catalogue is refused."},
        {"signed by the trusted key", seed, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bench.view.boxes.clear();
        // A signature left from the previous case would spoil the one that needs none. Removing a
        // file that does not exist is not an error, so the first pass is fine too.
        std::filesystem::remove(SignaturePathOf(catalogue_path_));
        if (c.signer)
            std::ofstream(SignaturePathOf(catalogue_path_))
                << SignatureText(*Ed25519Sign(*c.signer, bytes));
        EXPECT_EQ(bench.core->OpenCatalogue(catalogue_path_), c.opens);
        EXPECT_EQ(bench.core->catalogue().is_open(), c.opens);
        if (c.opens) {
            EXPECT_TRUE(bench.view.boxes.empty());
            EXPECT_TRUE(LogHas("The catalogue's signature verifies with the trusted key."));
        } else {
            ASSERT_EQ(bench.view.boxes.size(), 1u);
            EXPECT_EQ(bench.view.boxes[0].text, c.box);
            EXPECT_FALSE(bench.view.boxes[0].detail.empty());
        }
    }
    // The log is not cleared between the cases, so this covers all of them: with a key set, the
    // notice about an unsigned catalogue must not appear.
    EXPECT_EQ(LogText().find("unsigned"), std::string::npos);

    // A key file that is not one refuses every catalogue.
    std::ofstream(key_path, std::ios::trunc) << "not a key\n";
    bench.view.boxes.clear();
    // The valid signature from the last case is still in place, so the refusal is due to the key
    // file alone. The path was not set again, which shows that the key is read when a catalogue is
    // opened.
    EXPECT_FALSE(bench.core->OpenCatalogue(catalogue_path_));
    ASSERT_EQ(bench.view.boxes.size(), 1u);
    EXPECT_EQ(bench.view.boxes[0].text, "The trusted key cannot be used; no catalogue is opened.");
    EXPECT_EQ(bench.view.boxes[0].detail, key_path + ": not a public key file");
}

TEST_F(CataloguePanelTest, AFileOpenedByHandForOtherHardwareIsWarnedAboutButStillDownloads) {
    const std::string warning =
        "Warning: this file is for hardware 1.004, the gimbal reports hardware 1.005.";
    // Before the gimbal said its hardware there is nothing to compare with.
    bench.view.next_file = PathOf("fw/hw4-fw30.bin");
    bench.core->OpenFirmwareFile();
    EXPECT_FALSE(LogHas(warning));

    // The Read Version button, no catalogue needed.
    OpenPort();
    // Read Version belongs to the attitude tab. The test returns to tab 0 afterwards, because the
    // download is started from the firmware page.
    bench.core->OnTcnSelchangeTab(kAttitudeTab);
    bench.core->Click(*FindCalibrationCommand("read-version"));
    Settle();
    bench.core->OnTcnSelchangeTab(0);
    // The hardware version is remembered even though no catalogue was opened in this test, and the
    // warning compares against it.
    ASSERT_EQ(bench.core->catalogue().gimbal_hardware(), 1005);

    // The file for the matching hardware comes first and must give no warning. The other comes
    // second and stays loaded, so it is the one downloaded after the loop.
    for (const char* name : {"fw/hw5-fw20.bin", "fw/hw4-fw30.bin"}) {
        // Empties the log so that a warning found below belongs to the file just opened.
        bench.view.entries.clear();
        bench.view.next_file = PathOf(name);
        bench.core->OpenFirmwareFile();
        EXPECT_EQ(LogHas(warning), std::string(name) == "fw/hw4-fw30.bin") << name;
    }
    ASSERT_TRUE(Download());
    EXPECT_TRUE(LogHas(std::string(bench.core->LoadText(StringId::upgrade_complete))));
    ExpectBoardsHold("fw/hw4-fw30.bin");
}

}  // namespace
}  // namespace gimbal
