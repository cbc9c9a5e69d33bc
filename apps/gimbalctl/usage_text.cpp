// The usage, made from the parser's declaration and the calibration command
// table, so that it lists exactly what the parser takes.
#include <algorithm>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "apps/gimbalctl/cli.h"
#include "apps/gimbalctl/command_line.h"
#include "apps/gimbalctl/system_help.h"

namespace gimbalctl {
namespace {

// Prints the complete help text to a stream. PrintUsage asks for the commands with their options,
// prints a synopsis for each, merges the options by name with the fault options kept apart, and
// ends with examples fitted to the running system and fixed text. Synopsis and OptionLine build
// their entries as strings and leave the line breaking to Wrap, which has to be told the column
// its text starts in. Widths are counted in bytes.
constexpr std::size_t kWidth = 79;
constexpr std::size_t kNameColumn = 20;

// Words joined by spaces, a line broken before it grows past kWidth; the
// following lines start with `indent` spaces.
std::string Wrap(const std::vector<std::string>& words, std::size_t first, std::size_t indent) {
    std::string text;
    // `first` stands for what the caller puts ahead of the text on the same line; Wrap counts it
    // but does not print it.
    std::size_t column = first;
    for (const std::string& word : words) {
        // The 1 is the joining space, so a line may fill all 79 columns: at column 70 a word of 8
        // letters still fits and one of 9 starts a new line. No word is split, so an overlong one
        // runs past the edge.
        if (!text.empty() && column + 1 + word.size() > kWidth) {
            text += "\n" + std::string(indent, ' ');
            column = indent;
        } else if (!text.empty()) {
            text += ' ';
            ++column;
        }
        text += word;
        column += word.size();
    }
    return text;
}

std::string Synopsis(const CommandInfo& command) {
    std::vector<std::string> words{command.name};
    bool faults = false;
    for (const OptionInfo& option : command.options) {
        // Fault options collapse into one bracketed group name, placed where the first of them
        // stands; PrintUsage lists them singly further down.
        if (option.group == kFaultGroup) {
            if (!faults) words.push_back("[" + std::string(kFaultGroup) + "]");
            faults = true;
            continue;
        }
        // An option and its value form one word, so that Wrap cannot part them.
        std::string word = option.name + (option.value.empty() ? "" : " " + option.value);
        if (!option.required) word = "[" + word + "]";
        // The dots must follow the bracket: an optional option reads [--port X]... and a required
        // one --port X...
        if (option.repeatable) word += "...";
        words.push_back(word);
    }
    if (!command.operand.empty()) words.push_back(command.operand);
    // Later lines align with the first word after the name: for `flash` that is 2 spaces + 5
    // letters + 1 space = 8.
    return "  " + Wrap(words, 2, 3 + command.name.size());
}

std::string OptionLine(const OptionInfo& option, const std::string& scope) {
    std::string name = "  " + option.name + (option.value.empty() ? "" : " " + option.value);
    std::vector<std::string> words;
    std::istringstream description((scope.empty() ? "" : scope + ": ") + option.description);
    // Reading word by word drops the description's own spacing, so Wrap can fill the lines anew.
    for (std::string word; description >> word;) words.push_back(word);
    const std::string text = Wrap(words, kNameColumn, kNameColumn);
    // Keeps at least two spaces before the description: 18 characters, indent included, leave 2,
    // while 19 put the description on the next line. This also keeps the unsigned subtraction
    // below from wrapping round.
    if (name.size() + 1 >= kNameColumn) return name + "\n" + std::string(kNameColumn, ' ') + text;
    return name + std::string(kNameColumn - name.size(), ' ') + text;
}

}  // namespace

void PrintUsage(std::ostream& out) {
    const std::vector<CommandInfo> commands = DescribeCommands();
    out << "usage: gimbalctl COMMAND [OPTIONS]\n\ncommands:\n";
    // Descriptions go out as they are, not through Wrap, so their length sets the line length.
    for (const CommandInfo& command : commands)
        out << Synopsis(command) << "\n      " << command.description << "\n";

    std::vector<std::string> names = CalibrationCommandNames();
    // The mark goes to whichever name comes last, so the order of the table matters and it must
    // not be empty. As part of the name it cannot be wrapped away from it.
    names.back() += " (guided)";
    out << "\ncalibration commands:\n  " << Wrap(names, 2, 2) << "\n";

    // Each option once, with the commands it belongs to when it is not common.
    std::vector<OptionInfo> options;
    // The map sorts by name; `options` beside it keeps the order of declaration for printing.
    std::map<std::string, std::vector<std::string>> users;
    std::vector<OptionInfo> faults;
    for (const CommandInfo& command : commands) {
        for (const OptionInfo& option : command.options) {
            if (option.group == kFaultGroup) {
                faults.push_back(option);
                continue;
            }
            // The lookup creates an empty entry for a new name, so this test has to come before
            // the push below. Where commands share a name, the first one's value and description
            // are shown.
            if (users[option.name].empty()) options.push_back(option);
            users[option.name].push_back(command.name);
        }
    }
    out << "\noptions:\n";
    for (const OptionInfo& option : options) {
        const std::vector<std::string>& by = users[option.name];
        std::string scope;
        // One or two users are named, as in `flash, station: ...`; from three on the option counts
        // as common and gets no prefix.
        if (by.size() <= 2)
            for (const std::string& name : by) scope += (scope.empty() ? "" : ", ") + name;
        out << OptionLine(option, scope) << "\n";
    }
    for (const OptionInfo& option : DescribeGlobalOptions()) out << OptionLine(option, "") << "\n";

    if (!faults.empty()) {
        out << "\nsimulate options (faults are seeded, so a run repeats):\n";
        for (const OptionInfo& option : faults) out << OptionLine(option, "") << "\n";
    }

    // With this system's port names, and the simulated gimbal where it runs.
    const SystemHelp& system = ThisSystemHelp();
    const std::string port(system.port);
    out << "\nexamples:\n"
           "  gimbalctl ports\n"
           "  gimbalctl info firmware.tuvo\n"
           "  gimbalctl flash --port "
        << port << " firmware.tuvo\n  gimbalctl flash --port " << port << " --port "
        << system.second_port << " --report runs.jsonl firmware.tuvo\n"
        << "  gimbalctl calibrate --port " << port << " read-acc\n";
    if (system.simulator)
        out << "  gimbalctl calibrate --port sim read-version\n"
               "  gimbalctl simulate --link "
            << system.link << "\n";

    // The statuses and limits from here on are written by hand and broken by hand, so a change to
    // the behaviour they describe needs a change here too.
    out << "\n"
           "exit status: 0 done, 1 failed or no reply, 2 usage, 3 bad firmware file,\n"
           "             4 port cannot be opened; with several ports and for the\n"
           "             station: 0 all complete, 1 otherwise, 3 bad firmware file;\n"
           "             5 all else went well but the report, standard output or\n"
           "             standard error could not be written;\n"
           "             with --catalogue: 6 no release for the gimbal's hardware,\n"
           "             3 a release file that is not the listed one or a refused\n"
           "             catalogue; check: 0 up to date, 10 an update is available\n"
           "limits: an upgrade that goes no further for 60 s ends as no-progress (1);\n"
           "        a firmware file over 807872 bytes is judged by its trailer, unread";
    // The text above stops without a newline so that this can continue the list; the newline that
    // opens the next block ends the line in both cases.
    if (!system.never_ports.empty())
        out << ";\n        " << system.never_ports << " are never ports (4)";
    out << "\n"
           "flash and station: a first interrupt, terminate or hang-up lets the running\n"
           "upgrades end, a second aborts them; a closed output stops no upgrade.\n"
           "\n"
           "catalogue actions:\n"
           "  catalogue add CATALOGUE FILE... [--notes-en TEXT] [--notes-zh TEXT]\n"
           "  catalogue check CATALOGUE [--trust KEY.pub]\n"
           "  catalogue keygen [NAME]     NAME and NAME.pub (default catalogue-key)\n"
           "  catalogue sign CATALOGUE --key SECRET    writes CATALOGUE.sig\n";
}

}  // namespace gimbalctl
