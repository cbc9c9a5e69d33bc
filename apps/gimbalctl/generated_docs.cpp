/*
 * Builds two texts from the descriptions of the command line: a Bash completion script and the
 * filled-in manual page. Because both read DescribeCommands and CalibrationCommandNames, a new
 * command or option shows up in them without an edit here, unless its value or operand needs its
 * own kind of completion. BashCompletion collects the arms of two shell case statements and sets
 * them into a fixed frame; ExpandManPage replaces placeholders in the page it is given.
 */
#include "apps/gimbalctl/generated_docs.h"

#include <cctype>
#include <set>
#include <vector>

#include "apps/gimbalctl/command_line.h"
#include "apps/gimbalctl/system_help.h"

namespace gimbalctl {
namespace {

// What a firmware file may be called.
constexpr std::string_view kFirmwarePattern = "@(bin|tuvo|1tuvo|2tuvo|3tuvo)";

// The completion lists go to compgen -W, which splits at spaces, so a word with a space in it
// would be offered as two.
std::string Join(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
    return text;
}

// A value named "a|b" is one of those words.
std::vector<std::string> Choices(const std::string& value) {
    // Empty when there is no bar, which tells the caller that the value is no list of choices. For
    // "on|off" the bar is at 2: "on" is taken, start moves to 3, and the rest, "off", is added
    // after the loop.
    std::vector<std::string> words;
    if (value.find('|') == std::string::npos) return words;
    std::size_t start = 0;
    for (std::size_t bar; (bar = value.find('|', start)) != std::string::npos; start = bar + 1)
        words.push_back(value.substr(start, bar - start));
    words.push_back(value.substr(start));
    return words;
}

// Each search starts again at the front, so `with` must not contain the placeholder, or the loop
// would not end. A text without the placeholder stays as it is.
void Replace(std::string& text, std::string_view placeholder, const std::string& with) {
    for (std::size_t at; (at = text.find(placeholder)) != std::string::npos;)
        text.replace(at, placeholder.size(), with);
}

}  // namespace

std::string RoffEscape(std::string_view text) {
    std::string out;
    for (const char c : text) {
        // In roff a backslash begins an escape and a bare dash may be set as a hyphen, which would
        // spoil option names copied from the page: "--help" becomes "\-\-help".
        if (c == '-' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

std::string BashCompletion() {
    const std::vector<CommandInfo> commands = DescribeCommands();
    std::vector<std::string> names;
    for (const CommandInfo& command : commands) names.push_back(command.name);
    std::vector<std::string> globals;
    for (const OptionInfo& option : DescribeGlobalOptions()) globals.push_back(option.name);

    // Each value option once: what its value completes to.
    std::string values;
    std::set<std::string> seen;
    std::vector<std::string> files;
    std::vector<std::string> free;
    for (const CommandInfo& command : commands) {
        for (const OptionInfo& option : command.options) {
            // Flags take no value and get no arm. An option that several commands share gets a
            // single arm, made from the first command that has it, so its value must mean the same
            // in all of them.
            if (option.value.empty() || !seen.insert(option.name).second) continue;
            if (const std::vector<std::string> choices = Choices(option.value); !choices.empty())
                values += "        " + option.name + ")\n            COMPREPLY=($(compgen -W \"" +
                          Join(choices) + "\" -- \"$cur\"))\n            return\n            ;;\n";
            else if (option.value == "PORT")
                values += "        " + option.name +
                          ")\n            local ports\n"
                          "            ports=$(gimbalctl ports 2>/dev/null | cut -d' ' -f1)\n"
                          "            COMPREPLY=($(compgen -W \"" +
                          std::string(ThisSystemHelp().simulator ? "sim " : "") +
                          "$ports\" -- \"$cur\"))\n"
                          "            return\n            ;;\n";
            else if (option.value == "FILE" || option.value == "PATH" ||
                     option.value == "CATALOGUE" || option.value == "SECRET" ||
                     option.value == "KEY.pub")
                files.push_back(option.name);
            else
                free.push_back(option.name);
        }
    }
    const auto alternatives = [](const std::vector<std::string>& options) {
        std::string text;
        for (const std::string& option : options) text += (text.empty() ? "" : " | ") + option;
        return text;
    };
    // Skipped when there are no such options, since an arm without a pattern would be a syntax
    // error in the script.
    if (!files.empty())
        values += "        " + alternatives(files) +
                  ")\n            _filedir\n            return\n            ;;\n";
    // These values cannot be guessed, so their arm only returns; without it the script would go on
    // and offer options where a value belongs.
    if (!free.empty())
        values += "        " + alternatives(free) + ")\n            return\n            ;;\n";

    std::string per_command;
    for (const CommandInfo& command : commands) {
        std::vector<std::string> options;
        for (const OptionInfo& option : command.options) options.push_back(option.name);
        options.push_back("--help");
        per_command += "        " + command.name + ")\n";
        const std::string list = "COMPREPLY=($(compgen -W \"" + Join(options) + "\" -- \"$cur\"))";
        if (command.operand.empty()) {
            per_command += "            " + list + "\n";
        } else {
            // Operands other than COMMAND get firmware files, and ACTION is then replaced just
            // below. Bash counts words from 0, so in "gimbalctl catalogue s" the word being typed
            // has cword 2 and completes to an action; later words complete to files.
            std::string operand = command.operand == "COMMAND"
                                      ? "COMPREPLY=($(compgen -W \"" +
                                            Join(CalibrationCommandNames()) + "\" -- \"$cur\"))"
                                      : "_filedir '" + std::string(kFirmwarePattern) + "'";
            // catalogue ACTION: the action first, then files.
            if (command.operand == "ACTION")
                operand =
                    "if ((cword == 2)); then\n                    COMPREPLY=($(compgen -W "
                    "\"add check keygen sign\" -- \"$cur\"))\n                else\n"
                    "                    _filedir\n                fi";
            // A leading dash decides between the command's options and its operand.
            per_command += "            if [[ $cur == -* ]]; then\n                " + list +
                           "\n            else\n                " + operand + "\n            fi\n";
        }
        per_command += "            ;;\n";
    }

    // The arms on the previous word come first, as an option's value takes precedence over
    // everything else. While the first word is typed cword is 1, so `command` stays empty and the
    // command names and global options are offered.
    return "# Bash completion for gimbalctl, made from its command line at build time.\n"
           "\n"
           "_gimbalctl() {\n"
           "    local cur prev words cword\n"
           "    _init_completion || return\n"
           "\n"
           "    case $prev in\n" +
           values +
           "    esac\n"
           "\n"
           "    # gimbalctl COMMAND [OPTIONS]: the command comes first.\n"
           "    local command=\"\"\n"
           "    ((cword > 1)) && command=${words[1]}\n"
           "\n"
           "    case $command in\n"
           "        \"\")\n"
           "            COMPREPLY=($(compgen -W \"" +
           Join(names) + " " + Join(globals) +
           "\" -- \"$cur\"))\n"
           "            ;;\n" +
           per_command +
           "    esac\n"
           "} &&\n"
           "    complete -F _gimbalctl gimbalctl\n";
}

std::string ExpandManPage(std::string_view source) {
    std::string page(source);

    // Needs at least one name, because of back(). Three names a, b and c give ".BR a ,", ".BR b
    // ,", "or" and ".B c"; .BR sets the name bold and the comma after it in roman, with no space
    // between.
    const std::vector<std::string> names = CalibrationCommandNames();
    std::string list;
    for (std::size_t i = 0; i + 1 < names.size(); ++i)
        list += ".BR " + RoffEscape(names[i]) + " ,\n";
    list += "or\n.B " + RoffEscape(names.back());
    Replace(page, "@CALIBRATION_COMMANDS@", list);

    std::string faults;
    for (const CommandInfo& command : DescribeCommands()) {
        for (const OptionInfo& option : command.options) {
            if (option.group != kFaultGroup) continue;
            faults += ".TP\n";
            // .BI joins its arguments without a space, so the quoted value brings its own: an
            // option --x with value N becomes .BI \-\-x " N".
            if (option.value.empty())
                faults += ".B " + RoffEscape(option.name) + "\n";
            else
                faults +=
                    ".BI " + RoffEscape(option.name) + " \" " + RoffEscape(option.value) + "\"\n";
            std::string text = option.description;
            // The cast to unsigned char matters, as toupper is undefined for negative values. An
            // empty description has no first letter to change.
            if (!text.empty())
                text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
            // Closes the description with a full stop, except after "...", which would otherwise
            // end in four dots.
            faults += RoffEscape(text) + (text.ends_with("...") ? "\n" : ".\n");
        }
    }
    // The last line end is dropped, as in the command list above, so the page itself decides what
    // follows the placeholder.
    if (!faults.empty()) faults.pop_back();
    Replace(page, "@SIMULATE_OPTIONS@", faults);
    return page;
}

}  // namespace gimbalctl
