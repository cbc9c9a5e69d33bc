// gimbalctl's usage offers on each system what works there: the simulated
// gimbal (`simulate`, `--port sim`) exactly where it starts, and ports named
// as the system names them. Built and run on Linux and, under Wine, as a
// Windows program.
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "apps/gimbalctl/cli.h"
#include "apps/gimbalctl/command_line.h"
#include "sim/simulated_gimbal.h"

namespace {

// The usage with its line breaks and indents as single spaces, so a phrase
// is found wherever the wrapping broke it.
std::string Usage() {
    std::ostringstream out;
    gimbalctl::PrintUsage(out);
    std::string text;
    for (const char c : out.str()) {
        const bool space = c == ' ' || c == '\n';
        if (!space || text.empty() || text.back() != ' ') text.push_back(space ? ' ' : c);
    }
    return text;
}

bool SimulatorStarts() {
    std::string reason;
    const auto gimbal =
        gimbal::sim::SimulatedGimbal::Start(gimbal::sim::SimulationOptions{}, &reason);
    return gimbal != nullptr;
}

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(UsagePerSystem, OffersTheSimulatedGimbalExactlyWhereItRuns) {
    const std::string usage = Usage();
    const bool runs = SimulatorStarts();
    for (const char* offer : {" simulate [--link PATH]", "or sim for a simulated gimbal",
                              "--port sim", "simulate options", "--erase-fail"}) {
        SCOPED_TRACE(offer);
        EXPECT_EQ(Has(usage, offer), runs) << usage;
    }
    bool listed = false;
    for (const gimbalctl::CommandInfo& command : gimbalctl::DescribeCommands())
        listed = listed || command.name == "simulate";
    EXPECT_EQ(listed, runs);
}

TEST(UsagePerSystem, NamesPortsAsTheSystemDoes) {
    const std::string usage = Usage();
#ifdef _WIN32
    for (const char* part : {"port name (COM3)", "--port COM3 firmware.tuvo",
                             "--port COM3 --port COM4", "(default COM*)"})
        EXPECT_TRUE(Has(usage, part)) << part << "\n" << usage;
    EXPECT_FALSE(Has(usage, "/dev/")) << usage;
#else
    for (const char* part :
         {"device path (/dev/ttyUSB0)", "--port /dev/ttyUSB0 firmware.tuvo",
          "(default /dev/ttyUSB* and /dev/ttyACM*)", "simulate --link /tmp/gimbal"})
        EXPECT_TRUE(Has(usage, part)) << part << "\n" << usage;
    for (const char* part : {"COM3", "COM*"}) EXPECT_FALSE(Has(usage, part)) << part;
#endif
}

// Not offered is not forgotten: where the simulated gimbal cannot run,
// asking for it still says why.
TEST(UsagePerSystem, AnUnofferedSimulatorStillSaysWhy) {
    if (SimulatorStarts()) GTEST_SKIP() << "the simulated gimbal runs here";
    std::ostringstream out, err;
    std::istringstream in;
    gimbalctl::Io io{out, err, in, false, false};
    EXPECT_EQ(gimbalctl::Main({"simulate"}, io), gimbalctl::kExitPortError);
    EXPECT_TRUE(Has(err.str(), gimbal::sim::kNoPseudoTerminalText)) << err.str();
}

}  // namespace
