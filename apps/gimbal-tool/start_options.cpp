/*
 * Turns the argument list into StartOptions and answers the cases that need no window.
 * ParseStartOptions walks the arguments from left to right, leaves the two file-valued options to
 * TakeValue, and returns at the first error, help or version. AnswerWithoutWindow then prints what
 * the action asks for and gives an exit status, or nothing for a run, so that the caller can go on
 * to start the window.
 */
#include "apps/gimbal-tool/start_options.h"

#include <cstdio>

#include "core/version.h"

namespace gimbal::gui {
namespace {

StartOptions UsageError(std::string error) {
    // Starts from fresh options, so whatever was parsed before the error is dropped.
    StartOptions options;
    options.action = StartOptions::Action::usage_error;
    options.error = std::move(error);
    return options;
}

bool SetLanguage(std::string_view value, StartOptions* options) {
    // The match is exact and case-sensitive; on failure the language stays as it was.
    if (value == "en")
        options->language = LANG_ENGLISH;
    else if (value == "zh")
        options->language = LANG_CHINESE;
    else
        return false;
    return true;
}

// --NAME VALUE or --NAME=VALUE into `value`; an error text when the value is
// missing or given twice, empty when `arg` is not --NAME at all or was taken.
std::string TakeValue(std::string_view name, const std::vector<std::string_view>& args,
                      std::size_t& i, std::optional<std::string>& value, bool& matched) {
    const std::string_view arg = args[i];
    const std::string option = "--" + std::string(name);
    // The "=" belongs to the prefix test, so --trustX does not pass for --trust and ends up as an
    // unknown option.
    matched = arg == option || arg.starts_with(option + "=");
    if (!matched) return {};
    if (value) return option + " is given twice";
    if (arg == option) {
        if (i + 1 == args.size()) return option + " needs a file";
        // Advancing the caller's index keeps the value from being parsed again as an argument. It
        // is taken even when it starts with a dash.
        value = std::string(args[++i]);
    } else {
        value = std::string(arg.substr(option.size() + 1));
    }
    // Catches both --trust= and an empty separate argument.
    if (value->empty()) return option + " needs a file";
    return {};
}

}  // namespace

StartOptions ParseStartOptions(const std::vector<std::string_view>& args) {
    StartOptions options;
    bool language_given = false;
    bool options_ended = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // A lone "-" counts as a file name, and so does everything after "--": the arguments --
        // -x.bin open the file -x.bin.
        const bool option = !options_ended && arg.size() > 1 && arg.front() == '-';
        if (!option) {
            if (options.file)
                return UsageError("takes one firmware file, not \"" + *options.file + "\" and \"" +
                                  std::string(arg) + "\"");
            options.file = std::string(arg);
            continue;
        }
        bool matched = false;
        // The pointers lead into `options`, so TakeValue stores its result there directly.
        for (auto [name, value] :
             {std::pair{"catalogue", &options.catalogue}, std::pair{"trust", &options.trust}}) {
            if (std::string error = TakeValue(name, args, i, *value, matched); !error.empty())
                return UsageError(std::move(error));
            // TakeValue may have moved `i` on to the value. For --catalogue --trust, a further
            // pass would see the value --trust and take it for an option.
            if (matched) break;
        }
        if (matched) continue;
        if (arg == "--") {
            options_ended = true;
        } else if (arg == "-h" || arg == "--help") {
            // Returning at once makes the order matter: --help --bogus prints the help, while
            // --bogus --help is a usage error.
            options.action = StartOptions::Action::help;
            return options;
        } else if (arg == "-v" || arg == "--version") {
            options.action = StartOptions::Action::version;
            return options;
        } else if (arg == "--simulate") {
            options.simulate = true;
        } else if (arg == "--lang" || arg.starts_with("--lang=")) {
            if (language_given) return UsageError("--lang is given twice");
            language_given = true;
            std::string_view value;
            if (arg == "--lang") {
                if (i + 1 == args.size()) return UsageError("--lang needs a value: en or zh");
                value = args[++i];
            } else {
                // For --lang= this is an empty string, which SetLanguage refuses.
                value = arg.substr(std::string_view("--lang=").size());
            }
            if (!SetLanguage(value, &options))
                return UsageError("--lang takes en or zh, not \"" + std::string(value) + "\"");
        } else {
            return UsageError("unknown option " + std::string(arg));
        }
    }
    return options;
}

// The length test leaves out -h and -v, and the test of the second character leaves out the long
// options such as --lang.
bool HasToolkitOption(const std::vector<std::string_view>& args) {
    for (const std::string_view arg : args) {
        if (arg == "--") return false;
        // The toolkit's options have one dash and a word (-platform, -style).
        if (arg.size() > 2 && arg[0] == '-' && arg[1] != '-') return true;
    }
    return false;
}

std::string StartUsage() {
    return "usage: gimbal-tool [--lang en|zh] [--simulate] [--catalogue CATALOGUE] "
           "[--trust KEY.pub] [FILE]\n"
           "       gimbal-tool -h | --help | -v | --version\n"
           "Firmware upgrade and calibration of the gimbal.\n"
           "\n"
           "  FILE            a firmware file to open at start, as Open File opens it\n"
           "  --lang en|zh    interface language: en (default) or zh\n"
           "  --simulate      add a simulated gimbal to the port list, to try the tool\n"
           "                  without hardware\n"
           "  --catalogue CATALOGUE\n"
           "                  a release catalogue to open at start, as the window menu's\n"
           "                  Open Catalogue item opens it: with the port open, the\n"
           "                  gimbal's release is chosen and put into the Firmware\n"
           "                  Upgrade page\n"
           "  --trust KEY.pub a catalogue must carry a signature that verifies with this\n"
           "                  public key (else the setting catalogue/trustedKey names it;\n"
           "                  with neither, catalogues are used unsigned)\n"
           "  -h, --help      print this help and exit\n"
           "  -v, --version   print the version and exit\n";
}

std::optional<int> AnswerWithoutWindow(const StartOptions& options) {
    switch (options.action) {
        case StartOptions::Action::help:
            std::fputs(StartUsage().c_str(), stdout);
            // Output to stdout is buffered, so a failed write, for instance to a full disk, may
            // show only at the flush; the exit status is then 1.
            return std::fflush(stdout) == 0 ? 0 : 1;
        case StartOptions::Action::version:
            std::printf("gimbal-tool %s\n", kVersion);
            return std::fflush(stdout) == 0 ? 0 : 1;
        case StartOptions::Action::usage_error:
            std::fprintf(stderr, "gimbal-tool: %s\n%s", options.error.c_str(),
                         StartUsage().c_str());
            // Differs from the 1 of a failed print, so a calling script can tell a bad command
            // line apart.
            return 2;
        case StartOptions::Action::run:
            break;
    }
    return std::nullopt;
}

}  // namespace gimbal::gui
