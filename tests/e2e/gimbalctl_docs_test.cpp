// The usage, the manual pages and the bash completion name every subcommand
// and option the parser takes: they are checked against the parser itself.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "apps/gimbalctl/cli.h"
#include "apps/gimbalctl/command_line.h"
#include "apps/gimbalctl/generated_docs.h"
#include "core/calibration/commands.h"

namespace {

using gimbalctl::CommandInfo;
using gimbalctl::OptionInfo;

// Reading through rdbuf() leaves the state of `in` untouched, so the check below detects a file
// that could not be opened. It is an EXPECT because ASSERT macros work only in functions returning
// void; after a failure the caller gets an empty string.
std::string Slurp(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    EXPECT_TRUE(in) << path;
    return text.str();
}

std::string Usage() {
    std::ostringstream out;
    gimbalctl::PrintUsage(out);
    return out.str();
}

// Every name the parser knows, and which command it belongs to.
struct Name {
    // Empty for the global options, which belong to no command.
    std::string command;
    std::string name;
};

// Collects names without removing repeats: an option taken by several commands appears once for
// each, and the trace in the test then says which command was being checked. Calibration names are
// filed under "calibrate".
std::vector<Name> ParserNames() {
    std::vector<Name> names;
    for (const CommandInfo& command : gimbalctl::DescribeCommands()) {
        names.push_back({command.name, command.name});
        for (const OptionInfo& option : command.options)
            names.push_back({command.name, option.name});
    }
    for (const OptionInfo& option : gimbalctl::DescribeGlobalOptions())
        names.push_back({"", option.name});
    for (const std::string& calibration : gimbalctl::CalibrationCommandNames())
        names.push_back({"calibrate", calibration});
    return names;
}

TEST(GimbalctlDocs, TheParserKnowsTheDocumentedCommands) {
    std::vector<std::string> commands;
    for (const CommandInfo& command : gimbalctl::DescribeCommands())
        commands.push_back(command.name);
    // The comparison is ordered, so a new, removed or moved command has to be changed here too.
    EXPECT_EQ(commands, (std::vector<std::string>{"ports", "info", "flash", "station", "calibrate",
                                                  "simulate", "catalogue", "check"}));
    // The calibration names are the table's, and the guided one.
    EXPECT_EQ(gimbalctl::CalibrationCommandNames().size(),
              gimbal::CalibrationCommands().size() + 1);
}

TEST(GimbalctlDocs, UsageManPageAndCompletionNameEverything) {
    const std::string usage = Usage();
    const std::string man = gimbalctl::ExpandManPage(Slurp(GIMBALCTL_MAN_SOURCE));
    const std::string completion = gimbalctl::BashCompletion();
    // Placeholders are marked with @, so the expanded page may not contain that character at all,
    // not even in ordinary text.
    EXPECT_EQ(man.find('@'), std::string::npos) << "a placeholder is left";
    for (const Name& name : ParserNames()) {
        SCOPED_TRACE(name.command + " " + name.name);
        // This loop asks only that each name occurs somewhere in the three texts; the loop after
        // it ties options to their own command.
        EXPECT_NE(usage.find(name.name), std::string::npos);
        // The page is roff source, where hyphens are written \-, so the name has to be escaped the
        // same way before the search.
        EXPECT_NE(man.find(gimbalctl::RoffEscape(name.name)), std::string::npos);
        EXPECT_NE(completion.find(name.name), std::string::npos);
    }
    // Each option shows up in its own command's synopsis in the usage.
    for (const CommandInfo& command : gimbalctl::DescribeCommands()) {
        // The line break and two spaces pin the match to the start of a synopsis, and the trailing
        // space keeps a name from matching a longer one that begins with it.
        const std::size_t line = usage.find("\n  " + command.name + " ");
        ASSERT_NE(line, std::string::npos) << command.name;
        // Up to the description: the first line indented by exactly six.
        std::size_t end = line;
        // The pattern is 7 characters long, a line break and six spaces, so end + 7 is the first
        // character after them. If that is another space, the line is a deeper-indented
        // continuation of the synopsis and the search goes on.
        do end = usage.find("\n      ", end + 1);
        while (end != std::string::npos && usage[end + 7] == ' ');
        // If no description follows, end is npos and substr simply stops at the end of the text.
        const std::string synopsis = usage.substr(line, end - line);
        for (const OptionInfo& option : command.options)
            if (option.group != gimbalctl::kFaultGroup) {
                // An option with a value is looked up together with it, in the form "--port PORT".
                // Options of the fault group are left out of this check.
                EXPECT_NE(
                    synopsis.find(option.name + (option.value.empty() ? "" : " " + option.value)),
                    std::string::npos)
                    << command.name << " " << option.name;
            }
    }
}

TEST(GimbalctlDocs, ManPageSynopsisShowsEveryWayToRunIt) {
    const std::string man = gimbalctl::ExpandManPage(Slurp(GIMBALCTL_MAN_SOURCE));
    // Cut at the next heading, so a name that appears only in the description does not count. A
    // page without the first heading makes substr throw std::out_of_range.
    const std::string synopsis = man.substr(man.find(".SH SYNOPSIS"),
                                            man.find(".SH DESCRIPTION") - man.find(".SH SYNOPSIS"));
    // These are fragments of roff source, so hyphens are escaped and one entry spans a line break,
    // with its second port set by an .I macro on the next line.
    for (const char* part : {"gimbalctl station", "\\-\\-port\n.I P2", "\\-\\-report", "\\-\\-lang",
                             "\\-\\-version", "\\-\\-match", "\\-\\-json", "catalogue add",
                             "catalogue sign", "gimbalctl check \\-\\-catalogue"})
        EXPECT_NE(synopsis.find(part), std::string::npos) << part;
}

TEST(GimbalToolDocs, ManPageNamesEveryOption) {
    // Read as it stands, without the ExpandManPage step that the gimbalctl page needs.
    const std::string man = Slurp(GIMBAL_TOOL_MAN);
    for (const char* option : {"\\-\\-simulate", "\\-\\-lang", "\\-\\-help", "\\-\\-version",
                               "\\-\\-catalogue", "\\-\\-trust", "Open Catalogue..."})
        EXPECT_NE(man.find(option), std::string::npos) << option;
}

}  // namespace
