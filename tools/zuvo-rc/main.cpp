// zuvo-rc: compiles resource sources into a resource bundle (or, with
// --cpp, into a C++ source that registers the bundle as the program's own
// resources). Sources ending in ".tsv" are string tables; any other source
// is a resource script. Paths are host paths.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "Compiler.h"

namespace {

void Usage(FILE* to) {
    std::fprintf(to,
                 "usage: zuvo-rc [--cpp] -o OUTPUT [--] SOURCE...\n"
                 "Compiles string tables (.tsv: id, a tab, the text; escapes \\t \\n \\r \\\\ \\uXXXX) and\n"
                 "resource scripts (MENU, DIALOG, BITMAP, ICON, FILE TYPE, STRINGTABLE) into a bundle.\n"
                 "  --cpp      write a C++ source that registers the bundle as the program's resources\n"
                 "  -o OUTPUT  the file written (replaced whole, never left half written)\n"
                 "  -h, --help this text; -- ends the options\n"
                 "Exit codes: 0 done, 1 a source is faulty (file:line: reason), 2 usage, 3 output.\n");
}

}  // namespace

int main(int argc, char** argv) {
    bool cpp = false;
    std::string output;
    std::vector<std::string> sources;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (!options) {
            sources.push_back(a);
        } else if (a == "--") {
            options = false;
        } else if (a == "--cpp") {
            cpp = true;
        } else if (a == "-o" && i + 1 < argc) {
            output = argv[++i];
        } else if (a == "-h" || a == "--help") {
            Usage(stdout);
            return 0;
        } else if (!a.empty() && a[0] == '-') {
            std::fprintf(stderr, "zuvo-rc: unknown option %s\n", a.c_str());
            Usage(stderr);
            return 2;
        } else {
            sources.push_back(a);
        }
    }
    if (output.empty() || sources.empty()) {
        Usage(stderr);
        return 2;
    }
    zuvo::rc::Compiler compiler;
    for (const std::string& s : sources) {
        if (!compiler.AddFile(s)) {
            std::fprintf(stderr, "zuvo-rc: %s\n", compiler.Error().c_str());
            return 1;
        }
    }
    std::string bundle;
    if (!compiler.Finish(bundle)) {
        std::fprintf(stderr, "zuvo-rc: %s\n", compiler.Error().c_str());
        return 1;
    }
    std::string content = cpp ? zuvo::rc::ProgramSource(bundle) : bundle;
    std::string temp = output + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        if (!out.flush()) {
            std::fprintf(stderr, "zuvo-rc: cannot write %s\n", temp.c_str());
            std::remove(temp.c_str());
            return 3;
        }
    }
    if (std::rename(temp.c_str(), output.c_str()) != 0) {
        std::fprintf(stderr, "zuvo-rc: cannot write %s\n", output.c_str());
        std::remove(temp.c_str());
        return 3;
    }
    return 0;
}
