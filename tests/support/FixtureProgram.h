// The command line the programs that are CTest's fixture setups and
// cleanups share: "<verb> [--] DIR [more...]", -h for the usage, any other
// option refused.
#pragma once

#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace zuvo::test {

// Runs a fixture program: the arguments without options go to `accepts`
// (false: the usage is printed and 2 returned), then to `run` with the
// folder (the second argument) made absolute; an exception that escapes
// `run` is printed and gives 1.
inline int RunFixtureProgram(
    const char* program, const char* usage, int argc, char** argv,
    const std::function<bool(const std::vector<std::string>& args)>& accepts,
    const std::function<int(const std::vector<std::string>& args, const std::string& dir)>& run) {
    std::vector<std::string> args;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (options && a == "--") {
            options = false;
        } else if (options && (a == "-h" || a == "--help")) {
            std::printf("%s", usage);
            return 0;
        } else if (options && !a.empty() && a[0] == '-') {
            std::fprintf(stderr, "%s: unknown option %s\n%s", program, a.c_str(), usage);
            return 2;
        } else {
            args.push_back(a);
        }
    }
    if (args.size() < 2 || args[1].empty() || !accepts(args)) {
        std::fprintf(stderr, "%s", usage);
        return 2;
    }
    try {
        return run(args, std::filesystem::absolute(args[1]).lexically_normal().string());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", program, e.what());
        return 1;
    }
}

}  // namespace zuvo::test
