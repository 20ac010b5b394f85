// The environment and arguments a program is started with: this process's
// environment less a show command of its own starter's (never handed on),
// plus the one given for this program, and the arguments, each vector ended
// by a null. Made before the child exists, so that after a fork the child
// only uses them. The vectors point into this object, the arguments and the
// environment, which must outlive them; the object stays where it was made.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "platform/ChildProcess.h"

extern char** environ;

namespace zuvo::process {

struct SpawnVectors {
    SpawnVectors(const std::vector<std::string>& argv, int showCommand) {
        const std::string showPrefix = std::string(kStartShowVariable) + "=";
        for (char** e = environ; e && *e; ++e)
            if (std::strncmp(*e, showPrefix.c_str(), showPrefix.size()) != 0) env.push_back(*e);
        if (showCommand >= 0) {
            show = showPrefix + std::to_string(showCommand);
            env.push_back(show.data());
        }
        env.push_back(nullptr);
        args.reserve(argv.size() + 1);
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
    }
    SpawnVectors(const SpawnVectors&) = delete;
    SpawnVectors& operator=(const SpawnVectors&) = delete;

    std::string show;
    std::vector<char*> env;
    std::vector<char*> args;
};

}  // namespace zuvo::process
