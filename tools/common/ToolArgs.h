// Command-line arguments of our tools, read the way Linux programs read
// them: "-h" or "--help" asks for the usage, "--" ends the options (every
// argument after it is an operand, even one that begins with '-'), an option
// that takes a value is written "--name VALUE" or "--name=VALUE", and any
// other argument beginning with '-' is an unknown option.
#pragma once

#include <cctype>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace zuvo::tools {

struct ToolArgs {
    bool help = false;
    std::string error;  // non-empty when the arguments are bad; names the argument
    std::vector<std::pair<std::string, std::string>> options;  // name, value, in order
    std::vector<std::string> operands;
};

inline ToolArgs ParseToolArgs(int argc, char** argv, std::initializer_list<const char*> valueOptions = {}) {
    ToolArgs out;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            out.operands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "-h" || arg == "--help") {
            out.help = true;
            continue;
        }
        std::string name = arg, value;
        bool inlineValue = false;
        if (size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            inlineValue = true;
        }
        bool takesValue = false;
        for (const char* known : valueOptions) takesValue = takesValue || name == known;
        if (!takesValue) {
            if (out.error.empty())
                out.error = "unknown option '" + arg + "' (use -- before an operand beginning with -)";
            continue;
        }
        if (!inlineValue) {
            if (i + 1 >= argc) {
                if (out.error.empty()) out.error = "option '" + name + "' needs a value";
                continue;
            }
            value = argv[++i];
        }
        out.options.emplace_back(name, value);
    }
    return out;
}

// For a tool that reads its verbs and options by position: the shared rules
// first. "-h" or "--help" before "--" prints `usage` on standard output and
// gives 0; another argument beginning with '-' before "--" that is not one of
// `valueOptions` (each followed by its value) and not a negative number is
// an unknown option: named with `usage` on standard error, 2. Otherwise the
// first "--" is taken out of argv (argc shrinks) so the tool reads what
// follows as plain operands, and the result is -1.
inline int PrepareToolArgs(const char* tool, int& argc, char** argv, std::initializer_list<const char*> valueOptions,
                           const char* usage) {
    int dashes = argc;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--") {
            dashes = i;
            break;
        }
        if (arg == "-h" || arg == "--help") {
            std::fputs(usage, stdout);
            return 0;
        }
    }
    for (int i = 1; i < dashes; ++i) {
        const char* arg = argv[i];
        if (arg[0] != '-' || arg[1] == 0 || std::isdigit(static_cast<unsigned char>(arg[1]))) continue;
        bool known = false;
        for (const char* option : valueOptions) known = known || std::strcmp(arg, option) == 0;
        if (known) {
            ++i;  // its value, whatever it looks like
            continue;
        }
        std::fprintf(stderr, "%s: unknown option '%s' (use -- before an operand beginning with -)\n", tool, arg);
        std::fputs(usage, stderr);
        return 2;
    }
    if (dashes < argc) {
        for (int i = dashes; i + 1 < argc; ++i) argv[i] = argv[i + 1];
        argv[--argc] = nullptr;
    }
    return -1;
}

}  // namespace zuvo::tools
