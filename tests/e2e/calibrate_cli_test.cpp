// `gimbalctl calibrate` as a user runs it: the binary, through the real
// serial code, against a simulated gimbal on a pseudo-terminal (`--port sim`,
// or one this test holds so it can set the readings and silence it).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <stdlib.h>

#include "apps/gimbalctl/command_line.h"
#include "apps/gimbalctl/session.h"
#include "apps/gimbalctl/simulation_options.h"
#include "sim/gimbal_device.h"
#include "sim/simulated_gimbal.h"
#include "tests/kit/held_gimbal.h"
#include "tests/kit/process_runner.h"
#include "tests/support/calibrate_cases.h"

namespace {

using namespace std::chrono_literals;

using gimbal::kit::ProcessRun;

// Runs gimbalctl with `args`, `input` as its standard input (then its end).
ProcessRun Gimbalctl(const std::vector<std::string>& args, const std::string& input = "") {
    char dir_template[] = "/tmp/gimbalctl-e2e-XXXXXX";
    const char* dir = mkdtemp(dir_template);
    if (dir == nullptr) return {};
    gimbal::kit::ProcessRequest request;
    request.argv = {GIMBALCTL_PATH};
    request.argv.insert(request.argv.end(), args.begin(), args.end());
    request.dir = dir;
    request.input = input;
    const ProcessRun run = gimbal::kit::RunProcess(request);
    EXPECT_EQ(run.failure, "");
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return run;
}

int Count(const std::string& text, const std::string& what) {
    int count = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

// A simulated gimbal this test holds, to set its readings or silence it.
class HeldGimbal : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!gimbal_.ok()) GTEST_SKIP() << "no pseudo-terminal: " << gimbal_.reason();
    }
    void Calibration(const std::function<void(gimbal::sim::CalibrationResponder&)>& change) {
        gimbal_.WithDevice(
            [&](gimbal::sim::GimbalDevice& device) { change(device.calibration()); });
    }
    const std::string& path() const { return gimbal_.path(); }

    gimbal::kit::HeldGimbal gimbal_;
};

// Through the binary and a pseudo-terminal: the gimbal's own readings from
// `--port sim`, the others from a gimbal this test holds.
TEST_F(HeldGimbal, PrintsEveryCommandsStatusAndJudgedReadings) {
    for (const gimbal::testing::CalibrateCase& c : gimbal::testing::kCalibrateCases) {
        SCOPED_TRACE(std::string(c.command) + (c.chinese ? " zh" : ""));
        std::vector<std::string> args{"calibrate", "--port", "sim"};
        if (c.set) {
            Calibration([&c](auto& calibration) {
                calibration.readings = {};
                c.set(calibration.readings);
            });
            args[2] = path();
        }
        if (c.chinese) args.insert(args.end(), {"--lang", "zh"});
        args.push_back(c.command);
        const ProcessRun run = Gimbalctl(args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.out);
    }
}

// The simulated gimbal's reading options, as `gimbalctl simulate` takes them.
TEST(CalibrateCli, ReadingOptionsReachTheSimulatedGimbal) {
    // The reason a refused command line gives, or nullopt.
    const auto parse = [](std::vector<std::string> args, gimbal::sim::SimulationOptions& options) {
        args.insert(args.begin(), "simulate");
        const gimbalctl::CommandLine line = gimbalctl::ParseCommandLine(args);
        options = line.simulate.gimbal;
        return line.action == gimbalctl::CommandLine::Action::run ? std::nullopt
                                                                  : std::optional(line.error);
    };
    for (const auto& bad :
         std::vector<std::vector<std::string>>{{"--acc", "1,2"},
                                               {"--acc", "1,2,3,4"},
                                               {"--gyro", "1,,3"},
                                               {"--gyro", "32768,0,0"},
                                               {"--joystick", "1,2,3,4,5"},
                                               {"--versions", "1.5,2.020"},
                                               {"--versions", "256.000,1.000"},
                                               {"--versions", "1.005"},
                                               {"--versions-after-upgrade", "1.005,2.02"}}) {
        gimbal::sim::SimulationOptions options;
        EXPECT_TRUE(parse(bad, options).has_value()) << bad[0] << " " << bad[1];
    }

    gimbal::sim::SimulationOptions options;
    ASSERT_EQ(parse({"--acc", "0,0,1003", "--joystick", "2048,1990,-32768,3950,95,3990",
                     "--versions", "1.255,2.020"},
                    options),
              std::nullopt);
    std::string reason;
    const auto gimbal = gimbal::sim::SimulatedGimbal::Start(options, &reason);
    if (!gimbal) GTEST_SKIP() << "no pseudo-terminal: " << reason;
    const std::pair<const char*, const char*> cases[] = {
        {"read-acc", "Read Acc success\nacc-x 0 ok\nacc-y 0 ok\nacc-z 1003 bad\n"},
        {"joystick-up", "Up calibrate successfully\njoystick-1 -32768 bad\n"},
        {"read-version", "Hardware Ver.:1.255   \nFirmware Ver.:2.020\n"},
    };
    for (const auto& [command, out] : cases) {
        const ProcessRun run = Gimbalctl({"calibrate", "--port", gimbal->path(), command});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, out);
    }
}

TEST_F(HeldGimbal, SilentGimbalEndsWithoutReplyAfterThreeSeconds) {
    Calibration([](auto& calibration) {
        for (int code = 0x34; code <= 0xF4; ++code)
            calibration.unanswered.insert(static_cast<std::uint8_t>(code));
    });
    const ProcessRun run = Gimbalctl({"calibrate", "--port", path(), "read-version"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    // The reply wait's three seconds are timed on the virtual clock
    // (CalibrateCommand.WaitsThreeSecondsThenReportsNoReply).
    EXPECT_EQ(run.err, "gimbalctl: no reply to read-version within 3 s\n");
}

TEST(CalibrateCli, PortThatCannotBeOpenedExitsFour) {
    const ProcessRun run = Gimbalctl({"calibrate", "--port", "/dev/no-such-gimbal", "read-acc"});
    EXPECT_EQ(run.status, 4);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("-----Open serial fail-----"), std::string::npos) << run.err;
}

TEST(CalibrateCli, UsageErrorsExitTwo) {
    const std::vector<std::vector<std::string>> cases = {
        {"calibrate", "read-acc"},
        {"calibrate", "--port", "sim"},
        {"calibrate", "--port", "sim", "spin"},
        {"calibrate", "--port", "sim", "read-acc", "read-version"},
        {"calibrate", "--port", "sim", "--lang", "fr", "read-acc"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args.back());
        const ProcessRun run = Gimbalctl(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind("gimbalctl: ", 0), 0u) << run.err;
    }
}

TEST(CalibrateCli, GuidedJoystickSavesWhenEveryReadingIsInRange) {
    const ProcessRun run = Gimbalctl({"calibrate", "--port", "sim", "joystick"}, "\n\n\n\n\n\n\n");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(Count(run.out, " ok\n"), 6) << run.out;
    const std::string saved = "Save joystick value successfully\n";
    EXPECT_EQ(run.out.substr(run.out.size() - std::min(run.out.size(), saved.size())), saved);
}

// The down reading stays out of range: asked again, kept, and the save refused.
TEST_F(HeldGimbal, GuidedJoystickAsksAgainAndSavesNothingWhenRefused) {
    Calibration([](auto& calibration) { calibration.readings.joystick_down = 3650; });
    // Step 1, middle, up, down, down again, go on, left, right, refuse the save.
    const ProcessRun run =
        Gimbalctl({"calibrate", "--port", path(), "--trace", "joystick"}, "\n\n\n\n\nn\n\n\nn\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(Count(run.out, "joystick-1 3650 bad\nOut of range: expected 3700 to 4100.\n"), 2)
        << run.out;
    EXPECT_NE(run.out.find("Not in range: down."), std::string::npos) << run.out;
    // The trace shows every frame written: two down commands and no save.
    EXPECT_EQ(Count(run.err, "AA 55 06 00 03 37 40 FF"), 2) << run.err;
    EXPECT_EQ(Count(run.err, "AA 55 06 00 03 F4 FD FF"), 0) << run.err;
}

}  // namespace
