// Command-line arguments of our tools, read the way Linux programs read
// them: "-h" or "--help" asks for the usage, "--" ends the options (every
// argument after it is an operand, even one that begins with '-'), an option
// that takes a value is written "--name VALUE" or "--name=VALUE", and any
// other argument beginning with '-' is an unknown option.
#pragma once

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

}  // namespace zuvo::tools
