#pragma once
// gimbalctl run as a user runs it, for the end-to-end tests: the binary in a
// child process (GIMBALCTL_PATH), and a simulated gimbal the test holds so it
// can read what the boards stored.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "sim/gimbal_device.h"
#include "sim/sample_firmware.h"
#include "tests/kit/held_gimbal.h"
#include "tests/kit/process_runner.h"
#include "tests/support/firmware_builder.h"

namespace gimbal::testing {

using kit::Lines;
using kit::ProcessRun;
using kit::Slurp;

// Runs gimbalctl with `args`; standard output to a file, standard error to a
// file or, with `err_on_terminal`, to a pseudo-terminal read as it goes.
inline ProcessRun Gimbalctl(const TempDir& dir, std::vector<std::string> args,
                            bool err_on_terminal = false) {
    kit::ProcessRequest request;
    request.argv = std::move(args);
    request.argv.insert(request.argv.begin(), GIMBALCTL_PATH);
    request.dir = dir.path();
    request.err_on_terminal = err_on_terminal;
    ProcessRun run = kit::RunProcess(request);
    EXPECT_EQ(run.failure, "");
    return run;
}

// A simulated gimbal this test holds; a test fails when none can start.
class HeldGimbal : public kit::HeldGimbal {
  public:
    explicit HeldGimbal(sim::SimulationOptions options = {}) : kit::HeldGimbal(std::move(options)) {
        EXPECT_TRUE(ok()) << reason();
    }
};

inline std::string SampleFile(const TempDir& dir, int kind) {
    return dir.Write("sample" + std::string(gimbal::sim::SampleFirmwareSuffix(kind)),
                     gimbal::sim::MakeSampleFirmware(kind));
}

}  // namespace gimbal::testing
