// gimbalctl-docs: writes the files the build makes from gimbalctl's command
// line: `completion OUT` the bash completion, `man IN OUT` a manual page with
// its lists filled in.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "apps/gimbalctl/generated_docs.h"

namespace {

bool Write(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    out.close();
    if (out) return true;
    std::cerr << "gimbalctl-docs: cannot write " << path << "\n";
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "completion" && argc == 3)
        return Write(argv[2], gimbalctl::BashCompletion()) ? 0 : 1;
    if (mode == "man" && argc == 4) {
        std::ifstream in(argv[2], std::ios::binary);
        std::ostringstream source;
        source << in.rdbuf();
        if (!in) {
            std::cerr << "gimbalctl-docs: cannot read " << argv[2] << "\n";
            return 1;
        }
        return Write(argv[3], gimbalctl::ExpandManPage(source.str())) ? 0 : 1;
    }
    std::cerr << "usage: gimbalctl-docs completion OUT | man IN OUT\n";
    return 2;
}
