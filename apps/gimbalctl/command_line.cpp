/*
 * Declares gimbalctl's subcommands and options on a CLI11 parser and turns an argument list into
 * an action to take or a one-line error. Declare builds the whole tree and binds each option to a
 * field of the CommandLine it is given, so parsing fills that object through the Apply callbacks.
 * ParseCommandLine runs the parser, then judges the leftover words itself. The describing
 * functions build the same tree on throwaway objects and read it without parsing. The callbacks
 * hold references, so the bound objects must stay alive while the parser can still call them.
 */
#include "apps/gimbalctl/command_line.h"

#include <cstdlib>
#include <functional>
#include <limits>
#include <string_view>
#include <utility>

#include "apps/gimbalctl/option_declarer.h"
#include "apps/gimbalctl/port_watcher.h"
#include "apps/gimbalctl/system_help.h"
#include "core/calibration/commands.h"
#include "core/version.h"

namespace gimbalctl {
namespace {

using Apply = Declarer::Apply;

// Returns a check that stores the value only when it has text; an empty one leaves `out` as it was
// and gives, for example, "empty port name". `out` is held by reference and must outlive the
// parser, while `what` is moved into the lambda because the argument is gone once this returns.
Apply NonEmpty(std::string& out, std::string what) {
    return [&out, what = std::move(what)](const std::string& value) -> std::optional<std::string> {
        if (value.empty()) return "empty " + what;
        out = value;
        return std::nullopt;
    };
}

// `set` runs only after the number has passed the range check, so a refused value changes nothing.
// With max 60000, the word abc gives "expected milliseconds from 0 to 60000, not 'abc'".
Apply Milliseconds(std::function<void(std::chrono::milliseconds)> set, long long max) {
    return [set = std::move(set), max](const std::string& value) -> std::optional<std::string> {
        const auto ms = ParseInteger(value, 0, max);
        if (!ms)
            return "expected milliseconds from 0 to " + std::to_string(max) + ", not '" + value +
                   "'";
        set(std::chrono::milliseconds(*ms));
        return std::nullopt;
    };
}

// The --port help names this system's ports, and the simulated gimbal only
// where it runs.
std::string PortHelp() {
    const SystemHelp& system = ThisSystemHelp();
    std::string help = std::string(system.port_kind) + " (" + std::string(system.port) + ")";
    if (system.simulator) help += ", or sim for a simulated gimbal";
    return help;
}

std::string MatchHelp() {
    std::string defaults;
    const std::vector<std::string> patterns = DefaultPortPatterns();
    // Joins the patterns as a sentence would: a, b and c for three, a and b for two. The test for
    // the first comes before the test for the last, so a single pattern, which is both, gets no
    // separator.
    for (std::size_t i = 0; i < patterns.size(); ++i)
        defaults += (i == 0 ? "" : i + 1 == patterns.size() ? " and " : ", ") + patterns[i];
    return "the ports to watch (default " + defaults + ")";
}

// For the subcommands that talk to one gimbal; flash declares its own --port because it gathers
// several.
void DeclarePort(Declarer& d, CommonOptions& common) {
    d.Value("--port", "PORT", PortHelp(), NonEmpty(common.port, "port name"))->required();
}

void DeclareLanguage(Declarer& d, CommonOptions& common) {
    d.Value("--lang", "en|zh", "language of the log and status texts (default en)",
            [&common](const std::string& value) -> std::optional<std::string> {
                if (value == "en")
                    common.language = gimbal::LANG_ENGLISH;
                else if (value == "zh")
                    common.language = gimbal::LANG_CHINESE;
                else
                    return "expected en or zh, not '" + value + "'";
                return std::nullopt;
            });
}

void DeclareTrace(Declarer& d, CommonOptions& common) {
    // Read while declaring, so before any argument is seen. Both the variable and the flag can
    // only turn tracing on, so their order does not matter; a value other than exactly 1 leaves
    // the setting alone.
    const char* env = std::getenv("GIMBAL_TRACE");
    if (env != nullptr && std::string_view(env) == "1") common.trace = true;
    d.Flag("--trace", "hex dump of every frame on standard error (also GIMBAL_TRACE=1)",
           [&common] { common.trace = true; });
}

void DeclarePace(Declarer& d, CommonOptions& common) {
    d.Value("--pace", "MS", "pause after each served packet (default 150)",
            Milliseconds([&common](std::chrono::milliseconds ms) { common.pace = ms; }, 60'000));
}

void DeclareReport(Declarer& d, std::string& report, bool& read_versions) {
    d.Value("--report", "FILE", "append a JSON line per port and run to FILE",
            NonEmpty(report, "report path"));
    d.Flag("--read-versions",
           "read the gimbal's versions before and after the upgrade into the report",
           [&read_versions] { read_versions = true; });
}

void DeclareTrust(Declarer& d, std::string& trust) {
    d.Value("--trust", "KEY.pub",
            "the catalogue's signature (CATALOGUE.sig) must verify with this public key",
            NonEmpty(trust, "key path"));
}

// Shared by flash and station, where the catalogue is optional because a firmware file can be
// named instead.
void DeclareCatalogueChoice(Declarer& d, CatalogueChoiceOptions& choice) {
    d.Value("--catalogue", "CATALOGUE",
            "give each gimbal the newest release for its hardware from this catalogue",
            NonEmpty(choice.catalogue, "catalogue path"));
    DeclareTrust(d, choice.trust);
    d.Flag("--reinstall", "install the chosen release even when the gimbal has it",
           [&choice] { choice.reinstall = true; });
}

void DeclareJson(Declarer& d, bool& json) {
    d.Flag("--json", "one JSON document instead of the text", [&json] { json = true; });
}

// One row per subcommand: its name, what it does, and how it runs.
struct Subcommand {
    // Owned by the parent CLI::App, so a row is valid only as long as that App lives.
    CLI::App* app;
    // A plain function pointer, so the lambdas stored here cannot capture anything; they get the
    // parsed options through their argument.
    int (*run)(const CommandLine&, Io&);
};

// Adds everything to `app` and returns the rows in declaration order. The callbacks keep
// references to `line` and `refusal`, so both must outlive the parsing. Nothing is parsed here,
// which is what lets the describing functions call it too.
std::vector<Subcommand> Declare(CLI::App& app, CommandLine& line,
                                std::optional<std::string>& refusal) {
    // The parser-wide settings come before the first add_subcommand because CLI11 copies them into
    // a subcommand when it is created; set later, they would reach the parent alone. This one
    // keeps a word that begins with a slash from being read as an option on Windows, as it is not
    // elsewhere.
    app.allow_windows_style_options(false);
    // Unknown words are said in our own one line, not the parser's.
    app.allow_extras();
    // One subcommand: after it, a word such as "station" is an operand (a
    // file may have that name), not a second subcommand.
    app.require_subcommand(0, 1);
    app.set_help_flag("-h,--help", "this text");
    app.set_version_flag("--version", std::string("gimbalctl ") + GIMBAL_VERSION_STRING,
                         "the tool's version");
    std::vector<Subcommand> subcommands;

    {
        CLI::App* sub = app.add_subcommand("ports", "list the serial ports and what they are");
        Declarer d(*sub, refusal);
        DeclareJson(d, line.ports.json);
        // The lambda hands the runner just its own part of the CommandLine, so a runner never sees
        // another subcommand's options.
        subcommands.push_back(
            {sub, [](const CommandLine& l, Io& io) { return RunPorts(l.ports, io); }});
    }
    {
        CLI::App* sub = app.add_subcommand("info", "show what a firmware file holds");
        Declarer d(*sub, refusal);
        DeclareJson(d, line.info.json);
        DeclareLanguage(d, line.info.common);
        d.Operands(line.info.operands, "FILE");
        subcommands.push_back(
            {sub, [](const CommandLine& l, Io& io) { return RunInfo(l.info, io); }});
    }
    {
        CLI::App* sub = app.add_subcommand(
            "flash", "upgrade the gimbal's firmware; with several ports, several gimbals at once");
        Declarer d(*sub, refusal);
        FlashOptions& flash = line.flash;
        // Values add up in the order given: --port a --port b leaves ports holding a and b, and
        // common.port holding a. A name given twice is kept twice here.
        d.Value(
             "--port", "PORT", PortHelp(),
             [&flash](const std::string& value) -> std::optional<std::string> {
                 if (value.empty()) return "empty port name";
                 flash.ports.push_back(value);
                 if (flash.ports.size() == 1) flash.common.port = value;
                 return std::nullopt;
             },
             true)
            ->required();
        DeclarePace(d, flash.common);
        DeclareLanguage(d, flash.common);
        DeclareTrace(d, flash.common);
        DeclareReport(d, flash.report, flash.read_versions);
        DeclareCatalogueChoice(d, flash.choice);
        d.Operands(flash.operands, "FILE");
        subcommands.push_back(
            {sub, [](const CommandLine& l, Io& io) { return RunFlash(l.flash, io); }});
    }
    {
        CLI::App* sub = app.add_subcommand("station", "upgrade every port that appears");
        Declarer d(*sub, refusal);
        StationOptions& station = line.station;
        // With no --match the list stays empty, which stands for the default patterns; they are
        // not filled in here.
        d.Value(
            "--match", "GLOB", MatchHelp(),
            [&station](const std::string& value) -> std::optional<std::string> {
                if (value.empty()) return "empty pattern";
                station.patterns.push_back(value);
                return std::nullopt;
            },
            true);
        d.Value("--count", "N", "end after N units",
                [&station](const std::string& value) -> std::optional<std::string> {
                    // Assigned before the test, so a refused value leaves the count empty. The
                    // upper bound is the largest int although the field is a long long, so an
                    // accepted count also fits an int. Zero is refused: leaving the option out is
                    // how to run without a limit.
                    station.count = ParseInteger(value, 1, std::numeric_limits<int>::max());
                    if (!station.count)
                        return "expected a number of units from 1, not '" + value + "'";
                    return std::nullopt;
                });
        // The field stays unset when the option is absent, so the default can be told from an
        // explicit 0, which is accepted. The ceiling of 600000 ms is ten minutes.
        d.Value("--settle", "MS", "try a port that does not open again for MS (default 3000)",
                Milliseconds([&station](std::chrono::milliseconds ms) { station.settle = ms; },
                             600'000));
        DeclarePace(d, station.common);
        DeclareLanguage(d, station.common);
        DeclareTrace(d, station.common);
        DeclareReport(d, station.report, station.read_versions);
        DeclareCatalogueChoice(d, station.choice);
        d.Operands(station.operands, "FILE");
        subcommands.push_back(
            {sub, [](const CommandLine& l, Io& io) { return RunStation(l.station, io); }});
    }
    {
        CLI::App* sub = app.add_subcommand("calibrate", "send one calibration command");
        Declarer d(*sub, refusal);
        DeclarePort(d, line.calibrate.common);
        DeclareLanguage(d, line.calibrate.common);
        DeclareTrace(d, line.calibrate.common);
        DeclareJson(d, line.calibrate.json);
        d.Operands(line.calibrate.operands, "COMMAND");
        subcommands.push_back(
            {sub, [](const CommandLine& l, Io& io) { return RunCalibrate(l.calibrate, io); }});
    }
    {
        CLI::App* sub = app.add_subcommand("simulate", "run a simulated gimbal");
        Declarer d(*sub, refusal);
        d.Value("--link", "PATH", "make PATH a symbolic link to the device",
                NonEmpty(line.simulate.link, "link path"));
        // Set after --link is declared, so that only the options that follow carry the fault
        // group, by which Describe tells them apart.
        d.SetGroup(std::string(kFaultGroup));
        DeclareFaultOptions(d, line.simulate.gimbal);
        subcommands.push_back(
            {sub, [](const CommandLine& l, Io& io) { return RunSimulate(l.simulate, io); }});
        // simulate takes no operands: collected only to be refused by name.
        d.Operands(line.simulate.operands, "");
        // Where it cannot run it still says why, but is not offered.
        if (!ThisSystemHelp().simulator) sub->group("");
    }
    {
        CLI::App* sub = app.add_subcommand(
            "catalogue", "make, check and sign a release catalogue: add, check, keygen, sign");
        Declarer d(*sub, refusal);
        CatalogueOptions& catalogue = line.catalogue;
        // Notes are free text, so unlike the path options an empty value is accepted.
        d.Value("--notes-en", "TEXT", "add: the release notes in English",
                [&catalogue](const std::string& value) -> std::optional<std::string> {
                    catalogue.notes_en = value;
                    return std::nullopt;
                });
        d.Value("--notes-zh", "TEXT", "add: the release notes in Chinese",
                [&catalogue](const std::string& value) -> std::optional<std::string> {
                    catalogue.notes_zh = value;
                    return std::nullopt;
                });
        d.Value("--key", "SECRET", "sign: the secret key file",
                NonEmpty(catalogue.key, "key path"));
        DeclareTrust(d, catalogue.trust);
        d.Operands(catalogue.operands, "ACTION");
        subcommands.push_back(
            {sub, [](const CommandLine& l, Io& io) { return RunCatalogue(l.catalogue, io); }});
    }
    {
        CLI::App* sub = app.add_subcommand(
            "check", "read the gimbal's versions and say what the catalogue would install");
        Declarer d(*sub, refusal);
        DeclarePort(d, line.check.common);
        // Declared on its own rather than through DeclareCatalogueChoice: here the catalogue is
        // required, and --reinstall would mean nothing to a command that installs nothing.
        d.Value("--catalogue", "CATALOGUE", "the release catalogue",
                NonEmpty(line.check.choice.catalogue, "catalogue path"))
            ->required();
        DeclareTrust(d, line.check.choice.trust);
        DeclareLanguage(d, line.check.common);
        DeclareTrace(d, line.check.common);
        subcommands.push_back(
            {sub, [](const CommandLine& l, Io& io) { return RunCheck(l.check, io); }});
        d.Operands(line.check.operands, "");
    }
    // "gimbalctl help" as well as --help; not listed.
    app.add_subcommand("help")->group("");
    // The help subcommand has no row in this list, so ParseCommandLine has to ask the parser for
    // it by name.
    return subcommands;
}

// The parser's words name the option in their own way; ours say it in one line.
std::string Reason(const CLI::ParseError& error, const CLI::App* command) {
    const std::string what = error.what();
    const std::string required = " is required";
    // For flash without a port, "--port is required" is cut to "--port" and becomes "flash needs
    // --port PORT". The option lookup returns null when the cut text names no option, and the
    // error then falls through to the later tests.
    if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr && command != nullptr &&
        what.ends_with(required)) {
        const std::string name = what.substr(0, what.size() - required.size());
        if (const CLI::Option* option = command->get_option_no_throw(name))
            return command->get_name() + " needs " + name + " " + option->get_type_name();
    }
    // A value missing at the end reads like "--port: 1 required PORT missing"; the part before the
    // colon is the option's name, giving "option '--port' needs a value".
    if (const auto colon = what.find(": "); what.starts_with("--") && colon != std::string::npos &&
                                            what.find(" required ", colon) != std::string::npos)
        return "option '" + what.substr(0, colon) + "' needs a value";
    // Raised when a flag is given a value, as in --json=x. The name may come without its dashes,
    // so json is put back to --json before it is shown.
    const std::string override = " was given a disallowed flag override";
    if (what.ends_with(override)) {
        std::string name = what.substr(0, what.size() - override.size());
        if (!name.starts_with("-")) name = "--" + name;
        return "option '" + name + "' takes no value";
    }
    return what;
}

}  // namespace

// `line` starts with Action::error, so an early return that sets only the error text is already a
// refusal. Callers must look at the action first: after help, version or an error, some option
// fields may have been filled. `line` and `refusal` are declared before `app` so that they outlive
// the callbacks that refer to them.
CommandLine ParseCommandLine(const Args& args) {
    CommandLine line;
    std::optional<std::string> refusal;
    CLI::App app("gimbalctl", "gimbalctl");
    const std::vector<Subcommand> subcommands = Declare(app, line, refusal);
    // At most one row can match, as the parser takes at most one subcommand. It is also called
    // after a parse error, when the subcommand may have been entered or not, so null is a normal
    // answer.
    const auto chosen = [&]() -> const Subcommand* {
        for (const Subcommand& sub : subcommands)
            if (sub.app->parsed()) return &sub;
        return nullptr;
    };
    try {
        // This overload of parse wants the words last first, and it consumes the vector it is
        // given. Working on a reversed copy leaves `args` whole for the --version check below.
        std::vector<std::string> reversed(args.rbegin(), args.rend());
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        // CLI11 reports help by throwing, and does so before it checks required options, so "flash
        // --help" works without a --port.
        line.action = CommandLine::Action::help;
        return line;
    } catch (const CLI::CallForVersion&) {
        // The parser answers at the flag; what else was given would be ignored.
        for (const std::string& word : args) {
            // A repeated --version is harmless and passes; "--version ports" is refused, naming
            // ports.
            if (word == "--version") continue;
            line.error = "--version takes no operand, not '" + word + "'";
            return line;
        }
        line.action = CommandLine::Action::version;
        return line;
    } catch (const CLI::ParseError& error) {
        const Subcommand* sub = chosen();
        // The text from a value's own check goes first, because it says what was expected; the
        // parser's error is reworded only when there is no such text.
        line.error = refusal ? *refusal : Reason(error, sub ? sub->app : nullptr);
        return line;
    }
    // Asked before the rows are searched, since help is not among them and would otherwise end as
    // "no command given". Words after help are not looked at.
    if (app.got_subcommand("help")) {
        line.action = CommandLine::Action::help;
        return line;
    }
    const Subcommand* sub = chosen();
    if (sub == nullptr) {
        // With no subcommand found, the first leftover word is taken for a mistyped one: "flsh
        // fw.bin" gives "unknown command 'flsh'".
        const std::vector<std::string> rest = app.remaining();
        line.error = rest.empty() ? "no command given" : "unknown command '" + rest.front() + "'";
        return line;
    }
    // Set before the leftovers are judged because the operand message below begins with it.
    line.command = sub->app->get_name();
    // Extras are allowed in the parser, so what it could not place has to be refused here or it
    // would be silently ignored. The first such word decides the message.
    for (const std::string& word : sub->app->remaining()) {
        if (word == "--") continue;  // the mark itself
        if (word.starts_with("-")) {
            // Only the name is shown: --prt=x is cut to --prt. Without an equals sign, find
            // returns npos and substr keeps the whole word.
            line.error = "unknown option '" + word.substr(0, word.find('=')) + "'";
            return line;
        }
        line.error = line.command + " takes no operand, not '" + word + "'";
        return line;
    }
    // Words the parent parser kept rather than the subcommand, such as --x=1 in "--x=1 ports". The
    // subcommand's own leftovers are reported ahead of them.
    if (const std::vector<std::string> before = app.remaining(); !before.empty()) {
        line.error = "unknown option '" + before.front().substr(0, before.front().find('=')) + "'";
        return line;
    }
    // The one place that sets Action::run, together with the function to call, so `run` is
    // non-null exactly when the action asks for it.
    line.action = CommandLine::Action::run;
    line.run = sub->run;
    return line;
}

namespace {

// Prefers the first long name, which CLI11 stores without dashes: "-h,--help" is described as
// --help. An option with no long name falls back to the parser's own form.
OptionInfo Describe(const CLI::Option& option) {
    OptionInfo info;
    const std::vector<std::string>& names = option.get_lnames();
    info.name = names.empty() ? option.get_name() : "--" + names.front();
    // Zero expected items marks a flag, whose value text stays empty.
    if (option.get_items_expected_max() != 0) info.value = option.get_type_name();
    info.description = option.get_description();
    info.required = option.get_required();
    // Repeatability is read from the option's group. An option has one group, so it cannot be both
    // repeatable and among the faults; other group names are not passed on.
    info.repeatable = option.get_group() == kRepeatableGroup;
    if (option.get_group() == kFaultGroup) info.group = kFaultGroup;
    return info;
}

}  // namespace

// `line` and `refusal` exist only to give the options something to bind to. The rows point into
// `app`, so the strings are copied out before it goes.
std::vector<CommandInfo> DescribeCommands() {
    CommandLine line;
    std::optional<std::string> refusal;
    CLI::App app("gimbalctl", "gimbalctl");
    std::vector<CommandInfo> commands;
    for (const Subcommand& sub : Declare(app, line, refusal)) {
        if (sub.app->get_group().empty()) continue;  // not offered here
        CommandInfo command{sub.app->get_name(), sub.app->get_description(), {}, {}};
        for (const CLI::Option* option : sub.app->get_options()) {
            // Each subcommand has its own copy of the help flag; it is left out here because
            // DescribeGlobalOptions lists it once. An option with an empty group is hidden.
            if (option == sub.app->get_help_ptr() || option->get_group().empty()) continue;
            // A positional is the subcommand's operand, so its label goes into `operand` and not
            // into the option list.
            if (!option->nonpositional()) {
                command.operand = option->get_type_name();
                continue;
            }
            command.options.push_back(Describe(*option));
        }
        commands.push_back(std::move(command));
    }
    return commands;
}

std::vector<OptionInfo> DescribeGlobalOptions() {
    CommandLine line;
    std::optional<std::string> refusal;
    CLI::App app("gimbalctl", "gimbalctl");
    // Called for what it does to `app`; the rows are not needed. The parent's get_options does not
    // include the options of its subcommands.
    Declare(app, line, refusal);
    std::vector<OptionInfo> options;
    for (const CLI::Option* option : app.get_options()) options.push_back(Describe(*option));
    return options;
}

std::vector<std::string> CalibrationCommandNames() {
    std::vector<std::string> names;
    for (const gimbal::CalibrationCommand& command : gimbal::CalibrationCommands())
        names.emplace_back(command.name);
    // Added by hand because the guided procedure is not in the command table. emplace_back is
    // needed since a string_view does not convert to a string implicitly.
    names.emplace_back(kGuidedJoystick);
    return names;
}

}  // namespace gimbalctl
