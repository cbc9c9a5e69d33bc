// gimbalctl.exe: the arguments arrive as UTF-16 (a firmware file in a folder
// named 固件 keeps its name) and go on as UTF-8, the tool's text everywhere;
// the console is told that the output is UTF-8, so Chinese log lines show.
#include <iostream>
#include <string>

#include <io.h>
#include <windows.h>

#include "apps/gimbalctl/cli.h"

namespace {

std::string Utf8(const wchar_t* text) {
    const int count = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (count <= 1) return {};
    std::string out(static_cast<std::size_t>(count), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), count, nullptr, nullptr);
    out.pop_back();  // the terminating zero
    return out;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    SetConsoleOutputCP(CP_UTF8);
    SetConsoleCP(CP_UTF8);
    gimbalctl::Args args;
    for (int i = 1; i < argc; ++i) args.push_back(Utf8(argv[i]));
    gimbalctl::Io io{std::cout, std::cerr, std::cin, _isatty(_fileno(stderr)) != 0,
                     _isatty(_fileno(stdin)) != 0};
    return gimbalctl::Main(args, io);
}
