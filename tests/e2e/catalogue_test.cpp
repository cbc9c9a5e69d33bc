// The release catalogue end to end: gimbalctl makes, checks and signs it,
// and flash, station and check give each simulated gimbal the newest release
// for the hardware it reports, or nothing with the reason.
#include "core/catalogue/catalogue.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "sim/sample_firmware.h"
#include "sim/simulated_gimbal.h"
#include "tests/support/background_process.h"
#include "tests/support/firmware_builder.h"
#include "tests/support/gimbalctl_process.h"

namespace {

using namespace std::chrono_literals;
using gimbal::testing::Background;
using gimbal::testing::Bytes;
using gimbal::testing::Gimbalctl;
using gimbal::testing::HeldGimbal;
using gimbal::testing::Lines;
using gimbal::testing::ProcessRun;
using gimbal::testing::Slurp;
using gimbal::testing::TempDir;
using gimbal::testing::WaitFor;
using nlohmann::json;

// The sample files are built with this kind and the expected board images are worked out with the
// same one. The add test also expects it written out as "0x13".
constexpr int kKind = 0x13;

// One generated file under its two names: `name` is what the catalogue and the report hold, `path`
// is what goes on a command line. `bytes` keeps the contents in memory, so a test can damage the
// file on disk and still know what the original was.
struct Release {
    std::string name;  // relative to the catalogue
    std::string path;
    Bytes bytes;
};

// Firmware 2.010 and 2.020 for hardware 1.004 and 1.005, each its own bytes.
class CatalogueTest : public ::testing::Test {
  protected:
    // Writes the four files but no catalogue: `catalogue_` is just a path until a test runs an
    // add.
    void SetUp() override {
        std::filesystem::create_directory(dir_.path() / "releases");
        for (std::uint8_t hw : {std::uint8_t{4}, std::uint8_t{5}})
            for (std::uint8_t fw : {std::uint8_t{10}, std::uint8_t{20}}) {
                gimbal::sim::SampleFirmwareOptions options;
                // Indexes 1 and 3 hold the last parts of the two versions: 4 and 20 come out as
                // hardware 1.004 and firmware 2.020. The other parts keep their defaults.
                options.version[1] = hw;
                options.version[3] = fw;
                // Gives 410, 420, 510 and 520. With distinct seeds a stored board image tells
                // which release was sent.
                options.seed = 100u * hw + fw;
                Release release;
                // The padding is fixed text, so this fits a one-digit `hw` and a two-digit `fw`.
                release.name =
                    "releases/hw1.00" + std::to_string(hw) + "-fw2.0" + std::to_string(fw) + ".bin";
                release.bytes = gimbal::sim::MakeSampleFirmware(kKind, options);
                release.path = dir_.Write(release.name, release.bytes);
                releases_[{hw, fw}] = release;
            }
        catalogue_ = (dir_.path() / "catalogue.json").string();
    }

    // Takes the last parts of the versions, as in R(4, 20) for hardware 1.004 with firmware 2.020.
    // at() throws for a pair SetUp did not make, where operator[] would quietly add an empty
    // release.
    const Release& R(int hw, int fw) { return releases_.at({hw, fw}); }

    ProcessRun Run(std::vector<std::string> args) { return Gimbalctl(dir_, std::move(args)); }

    // Adds the four releases in one run, with the same notes for each. Tests rely on this order:
    // R(4, 10) becomes the first entry.
    void AddAll() {
        const ProcessRun add =
            Run({"catalogue", "add", catalogue_, R(4, 10).path, R(4, 20).path, R(5, 10).path,
                 R(5, 20).path, "--notes-en", "Steadier pan", "--notes-zh", "平移更稳"});
        ASSERT_EQ(add.status, 0) << add.err;
    }

    // Sets what the simulated gimbal reports about itself, which is what the choice of release
    // depends on: Gimbal(4, 10) is reported as hardware 1.004, firmware 2.010.
    static gimbal::sim::SimulationOptions Gimbal(std::uint8_t hw, std::uint8_t fw) {
        gimbal::sim::SimulationOptions options;
        options.readings.hardware_version[1] = hw;
        options.readings.firmware_version[1] = fw;
        return options;
    }

    // Each board holds exactly `release`'s image for it.
    void ExpectHolds(HeldGimbal& gimbal, const Release& release) {
        for (int board = 1; board <= 3; ++board)
            EXPECT_EQ(gimbal.Stored(board),
                      gimbal::sim::ExpectedBoardImage(release.bytes, kKind, board))
                << release.name << " ID" << board;
    }
    // Relies on a fresh simulated gimbal storing nothing: an image on one of the three boards
    // means that something was sent.
    static void ExpectNothingSent(HeldGimbal& gimbal) {
        for (int board = 1; board <= 3; ++board) EXPECT_TRUE(gimbal.Stored(board).empty());
    }

    TempDir dir_;
    std::map<std::pair<int, int>, Release> releases_;
    std::string catalogue_;
};

TEST_F(CatalogueTest, AddFillsEveryFieldAndCheckVerifiesEveryFile) {
    AddAll();
    const json doc = json::parse(Slurp(catalogue_));
    EXPECT_EQ(doc["format"], 1);
    ASSERT_EQ(doc["releases"].size(), 4u);
    const json& first = doc["releases"][0];
    EXPECT_EQ(first["file"], "releases/hw1.004-fw2.010.bin");
    EXPECT_EQ(first["size"], R(4, 10).bytes.size());
    // Worked out here from the bytes in memory, not read back from the file that gimbalctl hashed.
    EXPECT_EQ(first["sha256"], gimbal::ToHex(*gimbal::Sha256(R(4, 10).bytes)));
    EXPECT_EQ(first["kind"], "0x13");
    EXPECT_EQ(first["hardware"], "1.004");
    EXPECT_EQ(first["firmware"], "2.010");
    // Just the length is compared, ten characters as in YYYY-MM-DD, so the test does not depend on
    // the day it runs.
    EXPECT_EQ(first["date"].get<std::string>().size(), 10u);
    EXPECT_EQ(first["notes"]["en"], "Steadier pan");
    EXPECT_EQ(first["notes"]["zh"], "平移更稳");

    ProcessRun check = Run({"catalogue", "check", catalogue_});
    EXPECT_EQ(check.status, 0) << check.err;

    // One line per fault: a changed byte, a shorter file, a missing file.
    Bytes changed = R(4, 20).bytes;
    // Flipping one bit keeps the size, so the hash alone gives this file away.
    changed[100] ^= 0x01;
    dir_.Write(R(4, 20).name, changed);
    // One byte short. This fault is worded by what the file "is", not by its hash, although its
    // hash no longer matches either.
    dir_.Write(R(5, 10).name, Bytes(R(5, 10).bytes.begin(), R(5, 10).bytes.end() - 1));
    std::filesystem::remove(R(5, 20).path);
    check = Run({"catalogue", "check", catalogue_});
    EXPECT_NE(check.status, 0);
    const std::vector<std::string> faults = Lines(check.err);
    // Exactly three: the untouched R(4, 10) adds no line, and the shortened file gets one line,
    // not one for size and another for hash. The indexes below follow the order of the catalogue.
    ASSERT_EQ(faults.size(), 3u) << check.err;
    EXPECT_NE(faults[0].find("hw1.004-fw2.020.bin has SHA-256"), std::string::npos) << faults[0];
    EXPECT_NE(faults[1].find("hw1.005-fw2.010.bin is"), std::string::npos) << faults[1];
    EXPECT_NE(faults[2].find("hw1.005-fw2.020.bin"), std::string::npos) << faults[2];
}

TEST_F(CatalogueTest, AnIllegalFileIsRefusedWithTheLoadersReasonAndNothingWritten) {
    const ProcessRun first = Run({"catalogue", "add", catalogue_, R(4, 10).path});
    ASSERT_EQ(first.status, 0) << first.err;
    const std::string before = Slurp(catalogue_);
    Bytes junk(400, 0x5A);
    const std::string illegal = dir_.Write("releases/junk.bin", junk);
    // The legal file comes first on purpose. If entries were written as they were accepted, R(4,
    // 20) would already be in the catalogue when junk.bin is refused; comparing the whole text
    // with `before` shows that an add is all or nothing.
    const ProcessRun add = Run({"catalogue", "add", catalogue_, R(4, 20).path, illegal});
    EXPECT_EQ(add.status, 3);
    EXPECT_NE(add.err.find("junk.bin: Error : Illegal file"), std::string::npos) << add.err;
    EXPECT_EQ(Slurp(catalogue_), before);
    // Outside the catalogue's folder: the catalogue could not name it.
    std::filesystem::create_directory(dir_.path() / "elsewhere");
    // This folder is a sibling of releases, so the release lies outside the folder of the new
    // catalogue.
    const std::string elsewhere = (dir_.path() / "elsewhere" / "c.json").string();
    const ProcessRun outside = Run({"catalogue", "add", elsewhere, R(4, 10).path});
    EXPECT_EQ(outside.status, 3);
    EXPECT_NE(outside.err.find("not inside the catalogue's folder"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(elsewhere));
}

// Both gimbals start at 2.010 and are served by one run, yet each must get a different file: the
// hardware version decides, not the firmware alone.
TEST_F(CatalogueTest, FlashGivesEachGimbalTheNewestReleaseForItsHardware) {
    AddAll();
    HeldGimbal old_hardware(Gimbal(4, 10));
    HeldGimbal new_hardware(Gimbal(5, 10));
    const std::string report = (dir_.path() / "report.jsonl").string();
    const ProcessRun run =
        Run({"flash", "--pace", "0", "--catalogue", catalogue_, "--report", report, "--port",
             old_hardware.path(), "--port", new_hardware.path()});
    ASSERT_EQ(run.status, 0) << run.err;
    ExpectHolds(old_hardware, R(4, 20));
    ExpectHolds(new_hardware, R(5, 20));
    // One line per port says what it chose; the list was not signed and is said so once.
    EXPECT_NE(run.out.find(old_hardware.path() + ": hardware 1.004 firmware 2.010: update to "
                                                 "2.020 (releases/hw1.004-fw2.020.bin"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find(new_hardware.path() + ": notes: Steadier pan"), std::string::npos);
    // Equal first and last positions mean at most one mention. They are also equal when there is
    // none, as both are then npos, so the next line is needed to demand at least one.
    EXPECT_EQ(run.err.find("unsigned"), run.err.rfind("unsigned")) << run.err;
    EXPECT_NE(run.err.find("unsigned"), std::string::npos) << run.err;

    // Looked up by port, so the test does not depend on which gimbal finishes first.
    std::map<std::string, json> lines;
    for (const std::string& line : Lines(Slurp(report))) {
        const json parsed = json::parse(line);
        lines[parsed["port"]] = parsed;
    }
    ASSERT_EQ(lines.size(), 2u);
    const json& line = lines[new_hardware.path()];
    EXPECT_EQ(line["result"], "complete");
    EXPECT_EQ(line["release"]["file"], "releases/hw1.005-fw2.020.bin");
    EXPECT_EQ(line["release"]["firmware"], "2.020");
    EXPECT_EQ(line["release"]["sha256"], gimbal::ToHex(*gimbal::Sha256(R(5, 20).bytes)));
    // The hash reported for the run itself must agree with the one copied from the chosen release.
    EXPECT_EQ(line["sha256"], line["release"]["sha256"]);
    EXPECT_EQ(line["hardware"], "1.005");
    EXPECT_EQ(line["before"]["firmware"], "2.010");
    EXPECT_TRUE(line["after"].is_object());
}

TEST_F(CatalogueTest, UpToDateNoReleaseAndReinstallSendOnlyWhatTheyMust) {
    AddAll();
    // `said` is looked for anywhere in standard output. `sent` chooses between a full check of the
    // three boards and a check that they are still empty.
    struct Case {
        std::uint8_t hw, fw;
        std::vector<std::string> extra;
        int status;
        std::string said;
        bool sent;
    };
    // Having nothing newer to send is a success, status 0, while hardware without a release gives
    // 6. With --reinstall the newest release is sent whatever is installed, so 2.030 goes back to
    // 2.020.
    const Case cases[] = {
        {5, 20, {}, 0, "hardware 1.005 firmware 2.020: up to date", false},
        {5, 30, {}, 0, "up to date", false},  // newer than any release: never taken back
        {6, 10, {}, 6, "hardware 1.006 firmware 2.010: no release for hardware 1.006", false},
        {5, 20, {"--reinstall"}, 0, "firmware 2.020: reinstall 2.020", true},
        {5, 30, {"--reinstall"}, 0, "firmware 2.030: downgrade to 2.020", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.hw) + " " + std::to_string(c.fw));
        HeldGimbal gimbal(Gimbal(c.hw, c.fw));
        std::vector<std::string> args = {"flash",    "--pace", "0",          "--catalogue",
                                         catalogue_, "--port", gimbal.path()};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const ProcessRun run = Run(args);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.out.find(c.said), std::string::npos) << run.out;
        // R(5, 20) is fixed here because both rows that send use hardware 1.005. A sending row for
        // other hardware would need its own release.
        if (c.sent)
            ExpectHolds(gimbal, R(5, 20));
        else
            ExpectNothingSent(gimbal);
    }
}

// The catalogue recorded the hash before the change, so comparing the file with it is what stops
// the run. Status 3 with empty boards shows that this happens ahead of the first transfer.
TEST_F(CatalogueTest, AFileChangedAfterAddIsRefusedBeforeAnyByte) {
    AddAll();
    Bytes changed = R(5, 20).bytes;
    changed[2000] ^= 0x80;  // still a legal file of the same size and versions
    dir_.Write(R(5, 20).name, changed);
    HeldGimbal gimbal(Gimbal(5, 10));
    const ProcessRun run =
        Run({"flash", "--pace", "0", "--catalogue", catalogue_, "--port", gimbal.path()});
    EXPECT_EQ(run.status, 3);
    EXPECT_NE(run.err.find("hw1.005-fw2.020.bin has SHA-256"), std::string::npos) << run.err;
    ExpectNothingSent(gimbal);
}

TEST_F(CatalogueTest, ATrustedKeyRequiresASignatureThatVerifies) {
    AddAll();
    const std::string key = (dir_.path() / "maker").string();
    ProcessRun step = Run({"catalogue", "keygen", key});
    ASSERT_EQ(step.status, 0) << step.err;
    // Masks the mode down to one bit: the private key must not be readable by others. Group access
    // is not looked at.
    EXPECT_EQ(std::filesystem::status(key).permissions() & std::filesystem::perms::others_read,
              std::filesystem::perms::none);
    ASSERT_EQ(Run({"catalogue", "keygen", key}).status, 1) << "a key is never overwritten";
    step = Run({"catalogue", "sign", catalogue_, "--key", key});
    ASSERT_EQ(step.status, 0) << step.err;
    ASSERT_EQ(Run({"catalogue", "check", catalogue_, "--trust", key + ".pub"}).status, 0);

    // First the case that must work: with a good signature the flash goes through and the
    // "unsigned" notice is gone.
    HeldGimbal signed_gimbal(Gimbal(4, 10));
    step = Run({"flash", "--pace", "0", "--catalogue", catalogue_, "--trust", key + ".pub",
                "--port", signed_gimbal.path()});
    EXPECT_EQ(step.status, 0) << step.err;
    EXPECT_EQ(step.err.find("unsigned"), std::string::npos) << step.err;
    ExpectHolds(signed_gimbal, R(4, 20));

    const std::string other = (dir_.path() / "other").string();
    ASSERT_EQ(Run({"catalogue", "keygen", other}).status, 0);
    // The signed text is kept so that the cases below can put it back next to its .sig file.
    const std::string good = Slurp(catalogue_);
    std::string altered = good;
    // Changes one letter of the first note. The JSON stays valid and the sizes and hashes of the
    // releases still match, so nothing but the signature can show the change.
    altered.replace(altered.find("Steadier"), 8, "Steadied");
    struct Case {
        std::string name, text, trust;
        bool remove_signature;
    };
    // The order matters: the last case deletes the signature and the loop does not restore it, so
    // a case placed after it would be refused for the wrong reason.
    const Case cases[] = {
        {"changed after signing", altered, key + ".pub", false},
        {"another key", good, other + ".pub", false},
        {"no signature", good, key + ".pub", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written anew for each case, because the first one leaves the altered text behind.
        dir_.Write("catalogue.json", Bytes(c.text.begin(), c.text.end()));
        if (c.remove_signature) std::filesystem::remove(catalogue_ + ".sig");
        HeldGimbal gimbal(Gimbal(4, 10));
        const ProcessRun run = Run({"flash", "--pace", "0", "--catalogue", catalogue_, "--trust",
                                    c.trust, "--port", gimbal.path()});
        EXPECT_EQ(run.status, 3);
        EXPECT_NE(run.err.find("the catalogue is refused"), std::string::npos) << run.err;
        ExpectNothingSent(gimbal);
        EXPECT_NE(Run({"catalogue", "check", catalogue_, "--trust", c.trust}).status, 0);
    }
}

// SIGKILL at seeded moments of an add: the catalogue is always the old one
// or the new one, whole.
TEST_F(CatalogueTest, AnInterruptedAddLeavesAWholeCatalogue) {
    // Starts from two releases. The interrupted add brings two more, so a whole catalogue has
    // either 2 or 4 entries.
    ASSERT_EQ(Run({"catalogue", "add", catalogue_, R(4, 10).path, R(5, 10).path}).status, 0);
    const std::string old_text = Slurp(catalogue_);
    // A fixed seed repeats the same delays on each run. Where the kill lands in the add still
    // depends on the speed of the machine.
    std::mt19937 seeded(28);
    int old_seen = 0;
    int new_seen = 0;
    for (int round = 0; round < 16; ++round) {
        SCOPED_TRACE(round);
        dir_.Write("catalogue.json", Bytes(old_text.begin(), old_text.end()));
        // From 0 to 39,999 microseconds, so just under 40 ms at the longest.
        const auto moment = std::chrono::microseconds(seeded() % 40'000);
        Background add(dir_, {"catalogue", "add", catalogue_, R(4, 20).path, R(5, 20).path});
        std::this_thread::sleep_for(moment);
        // SIGKILL cannot be caught, so the program gets no chance to tidy up.
        add.Signal(SIGKILL);
        // The process must be gone before the catalogue is read, or it could still change the
        // file.
        add.Wait(20s);
        const gimbal::CatalogueParse parsed = gimbal::ParseCatalogue(Slurp(catalogue_));
        ASSERT_TRUE(parsed.catalogue) << parsed.error;
        const std::size_t count = parsed.catalogue->releases.size();
        // Three entries would mean that half of the add got through.
        EXPECT_TRUE(count == 2 || count == 4) << count;
        if (count == 2) {
            // Two entries are not enough: the text must be the old one byte for byte.
            EXPECT_EQ(Slurp(catalogue_), old_text);
            ++old_seen;
        } else {
            ++new_seen;
        }
    }
    // A round adds one to either counter, so the sum is 16. How the rounds split is left open,
    // since it depends on timing.
    EXPECT_EQ(old_seen + new_seen, 16);
}

TEST_F(CatalogueTest, CheckSaysWhatItWouldInstallAndExitsByIt) {
    AddAll();
    struct Case {
        std::uint8_t hw, fw;
        int status;
        std::string said;
    };
    // A script can act on the status alone: 10 for an update, 0 for up to date, 6 for hardware
    // without a release.
    const Case cases[] = {
        {4, 10, 10, "update available: 2.010 -> 2.020"},
        {4, 20, 0, "up to date"},
        {6, 20, 6, "no release for hardware 1.006"},
    };
    for (const Case& c : cases) {
        HeldGimbal gimbal(Gimbal(c.hw, c.fw));
        const ProcessRun run = Run({"check", "--catalogue", catalogue_, "--port", gimbal.path()});
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.out.find("gimbal: hardware 1.00" + std::to_string(c.hw)), std::string::npos)
            << run.out;
        EXPECT_NE(run.out.find(c.said), std::string::npos) << run.out;
        // Holds for the first case too, where an update is available: check reports it and leaves
        // the boards alone.
        ExpectNothingSent(gimbal);
    }
}

TEST_F(CatalogueTest, AStationServesMixedHardwareEachUnitItsOwnRelease) {
    AddAll();
    const std::filesystem::path links = dir_.path() / "links";
    std::filesystem::create_directory(links);
    const std::string report = (dir_.path() / "report.jsonl").string();
    std::vector<std::unique_ptr<gimbal::sim::SimulatedGimbal>> units;
    // The index ties things together: unit i has hardware[i] and the link unit-i. The mixed order
    // 4, 5, 5, 4 makes the station switch releases between units.
    const std::uint8_t hardware[] = {4, 5, 5, 4};
    for (int i = 0; i < 4; ++i) {
        std::string reason;
        units.push_back(gimbal::sim::SimulatedGimbal::Start(
            Gimbal(hardware[i], 10), &reason, (links / ("unit-" + std::to_string(i))).string()));
        ASSERT_NE(units.back(), nullptr) << reason;
    }
    Background station(dir_, {"station", "--match", (links / "unit-*").string(), "--count", "4",
                              "--pace", "0", "--catalogue", catalogue_, "--report", report});
    // The station ends by itself once it has served the four units of --count; 120 s is the limit
    // for the whole batch.
    ASSERT_EQ(station.Wait(120s), 0) << station.err();
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const Release& release = R(hardware[i], 20);
        for (int board = 1; board <= 3; ++board) {
            std::vector<std::uint8_t> stored;
            // The image is copied inside the callback, and the comparison then works on the copy.
            units[i]->WithDevice([&](gimbal::sim::GimbalDevice& device) {
                const auto image = device.StoredImage(board);
                stored.assign(image.begin(), image.end());
            });
            EXPECT_EQ(stored, gimbal::sim::ExpectedBoardImage(release.bytes, kKind, board));
        }
    }
    const std::vector<std::string> lines = Lines(Slurp(report));
    ASSERT_EQ(lines.size(), 4u);
    for (const std::string& text : lines) {
        const json line = json::parse(text);
        const std::string port = line["port"];
        // Takes the unit number from the last character of the port, so "unit-2" gives 2. This
        // needs the report to name the port by its link, and fewer than eleven units.
        const auto i = static_cast<std::size_t>(port.back() - '0');
        EXPECT_EQ(line["release"]["file"], R(hardware[i], 20).name) << port;
    }
}

}  // namespace
