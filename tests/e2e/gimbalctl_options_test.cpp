// gimbalctl's option handling and the pieces of its production runs that need
// no gimbal: the report line, the digest of the file, the port patterns.
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "apps/gimbalctl/cli.h"
#include "apps/gimbalctl/command_line.h"
#include "apps/gimbalctl/port_watcher.h"
#include "apps/gimbalctl/run_report.h"
#include "apps/gimbalctl/session.h"
#include "core/version.h"

namespace {

struct CallResult {
    int status;
    std::string out;
    std::string err;
};

// Runs the program's Main inside the test process with string streams in place of the console. The
// input is empty, so anything that reads it meets the end at once. The texts are taken only after
// Main has returned.
CallResult Call(const gimbalctl::Args& args) {
    std::ostringstream out;
    std::ostringstream err;
    std::istringstream in;
    gimbalctl::Io io{out, err, in};
    const int status = gimbalctl::Main(args, io);
    return {status, out.str(), err.str()};
}

TEST(Options, HelpOnEveryCommand) {
    for (const char* command : {"ports", "info", "flash", "calibrate", "simulate", "station"}) {
        SCOPED_TRACE(command);
        // Help has to win over missing arguments: "flash --help" has neither a port nor a file and
        // still returns 0.
        const CallResult run = Call({command, "--help"});
        EXPECT_EQ(run.status, 0);
        // rfind with position 0 tests for a prefix, so nothing may be printed ahead of the usage.
        EXPECT_EQ(run.out.rfind("usage: gimbalctl", 0), 0u) << run.out;
        EXPECT_NE(run.out.find(std::string("  ") + command), std::string::npos);
    }
}

TEST(Options, VersionIsTheProjects) {
    const CallResult run = Call({"--version"});
    EXPECT_EQ(run.status, 0);
    // The version is joined by the compiler to the literals around it, so the macro must expand to
    // a string literal.
    EXPECT_EQ(run.out, "gimbalctl " GIMBAL_VERSION_STRING "\n");
}

TEST(Options, BadOptionsSayWhyInOneLineAndShowTheUsage) {
    struct Case {
        gimbalctl::Args args;
        // The first line of standard error without its "gimbalctl: " prefix, compared in full.
        std::string reason;
    };
    // An empty argument list is a case of its own, and so is an option whose value is missing
    // because it comes last. Repeating an option is refused even when both values agree, as with
    // "--lang en --lang en".
    const Case cases[] = {
        {{"flash", "--port", "sim", "--bogus", "f.bin"}, "unknown option '--bogus'"},
        {{"flash", "--port", "sim", "f.bin", "--pace"}, "option '--pace' needs a value"},
        {{"flash", "--port", "sim", "--pace", "fast", "f.bin"},
         "option '--pace': expected milliseconds from 0 to 60000, not 'fast'"},
        {{"flash", "--trace=1", "--port", "sim", "f.bin"}, "option '--trace' takes no value"},
        {{"station", "--count", "0", "f.bin"},
         "option '--count': expected a number of units from 1, not '0'"},
        {{"station", "--match"}, "option '--match' needs a value"},
        {{"station"}, "station takes one firmware file"},
        {{"info", "--lang", "fr", "f.bin"}, "option '--lang': expected en or zh, not 'fr'"},
        {{"flash", "f.bin"}, "flash needs --port PORT"},
        {{"calibrate", "read-acc"}, "calibrate needs --port PORT"},
        {{}, "no command given"},
        {{"bogus", "--port", "sim"}, "unknown command 'bogus'"},
        {{"--bogus", "ports"}, "unknown option '--bogus'"},
        {{"ports", "x"}, "ports takes no operand, not 'x'"},
        {{"simulate", "--seed", "-1"},
         "option '--seed': expected a whole number from 0 to 4294967295, not '-1'"},
        // One value given twice: which one the user meant is not ours to guess.
        {{"calibrate", "--port", "a", "--port", "b", "read-acc"},
         "option '--port' given more than once"},
        {{"flash", "--port", "a", "--report", "r1", "--report", "r2", "f.bin"},
         "option '--report' given more than once"},
        {{"station", "--count", "2", "--count=3", "f.bin"},
         "option '--count' given more than once"},
        {{"info", "--lang", "en", "--lang", "en", "f.bin"}, "option '--lang' given more than once"},
        {{"--version", "extra"}, "--version takes no operand, not 'extra'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        const CallResult run = Call(c.args);
        EXPECT_EQ(run.status, 2);
        // Takes the text up to the first line break, so extra words after the reason would fail
        // the comparison.
        EXPECT_EQ(run.err.substr(0, run.err.find('\n')), "gimbalctl: " + c.reason);
        // The leading line break shows that the usage follows on a later line and does not replace
        // the reason.
        EXPECT_NE(run.err.find("\nusage: gimbalctl"), std::string::npos);
        // A usage error leaves standard output empty, so a script that captures it gets nothing to
        // misread.
        EXPECT_EQ(run.out, "");
    }
}

TEST(Options, RepeatedValuesKeepTheirOrderAndOperandsMayComeAnywhere) {
    // Both spellings of a value are mixed here, "--port b" and "--port=a", with a file between
    // them. After "--" everything is an operand, so the second "--port" and "-x" are kept as plain
    // names.
    const gimbalctl::CommandLine line = gimbalctl::ParseCommandLine(
        {"flash", "--port", "b", "one", "--port=a", "--trace", "--", "--port", "-x"});
    ASSERT_EQ(line.action, gimbalctl::CommandLine::Action::run) << line.error;
    EXPECT_EQ(line.command, "flash");
    EXPECT_EQ(line.flash.ports, (std::vector<std::string>{"b", "a"}));
    // The single port of the common options is the first one given, b, not the last.
    EXPECT_EQ(line.flash.common.port, "b");
    EXPECT_TRUE(line.flash.common.trace);
    EXPECT_EQ(line.flash.operands, (std::vector<std::string>{"one", "--port", "-x"}));

    // A file may be named like a subcommand.
    const gimbalctl::CommandLine info = gimbalctl::ParseCommandLine({"info", "station"});
    ASSERT_EQ(info.action, gimbalctl::CommandLine::Action::run) << info.error;
    EXPECT_EQ(info.command, "info");
    EXPECT_EQ(info.info.operands, (std::vector<std::string>{"station"}));
}

TEST(RunReport, OneParsableLineWithEveryField) {
    // The exit field is never set here, so the 1 expected below has to come from the result,
    // erase_failure.
    gimbalctl::RunRecord record;
    record.port = "/dev/ttyUSB0";
    record.result = gimbalctl::RunResult::erase_failure;
    record.seconds = 12.3456;
    // 1,797,397,284 seconds are 20,803 whole days and 18,084 seconds. The remainder is 05:01:24,
    // and the days lead to 16 December 2026, all in UTC.
    record.started = gimbalctl::UtcTimestamp(1'797'397'284);
    // An empty entry, quotation marks and characters outside ASCII, each of which must come back
    // unchanged after the JSON escaping.
    record.log = {"", "line \"quoted\"", "-----ID3 升级完成-----"};
    gimbalctl::FirmwareFacts file{"a b.bin", std::string(64, 'f'), "0x13", "1.005", "2.010"};
    const std::string line = gimbalctl::ReportLine(record, file);
    // A report holds one record per line, so a line break inside the record would split it into
    // two pieces that cannot be parsed.
    EXPECT_EQ(line.find('\n'), std::string::npos);
    const nlohmann::json parsed = nlohmann::json::parse(line);
    EXPECT_EQ(parsed["port"], "/dev/ttyUSB0");
    EXPECT_EQ(parsed["result"], "erase-failure");
    EXPECT_EQ(parsed["exit"], 1);
    // Seconds are rounded to three decimals: 12.3456 becomes 12.346.
    EXPECT_DOUBLE_EQ(parsed["seconds"].get<double>(), 12.346);
    EXPECT_EQ(parsed["file"], "a b.bin");
    EXPECT_EQ(parsed["kind"], "0x13");
    EXPECT_EQ(parsed["hardware"], "1.005");
    EXPECT_EQ(parsed["firmware"], "2.010");
    EXPECT_EQ(parsed["started"], "2026-12-16T05:01:24Z");
    EXPECT_EQ(parsed["log"], record.log);
}

TEST(PortPattern, MatchesWholeNames) {
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    // A star stands for any run of characters, even none, so "/dev/ttyUSB*" accepts "/dev/ttyUSB";
    // a question mark stands for exactly one, so "ttyUSB?" cannot cover the two digits of 12. For
    // "*a*b" on "xaab" the first star takes x and the second takes the other a. "xab c" fails
    // because text is left after the b.
    const Case cases[] = {
        {"/dev/ttyUSB*", "/dev/ttyUSB0", true},
        {"/dev/ttyUSB*", "/dev/ttyUSB", true},
        {"/dev/ttyUSB*", "/dev/ttyACM0", false},
        {"/dev/ttyUSB?", "/dev/ttyUSB12", false},
        {"COM*", "COM10", true},
        {"*a*b", "xaab", true},
        {"*a*b", "xab c", false},
        {"ttyUSB0", "ttyUSB0", true},
        {"ttyUSB0", "/dev/ttyUSB0", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gimbalctl::MatchesPattern(c.pattern, c.name), c.matches)
            << c.pattern << " " << c.name;
}

}  // namespace
