// The resource compiler of zuvo-rc: reads string tables (.tsv) and resource
// scripts and makes the resources of one bundle.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/ResourceBundle.h"

namespace zuvo::rc {

class Compiler {
public:
    // Adds the resources of one source file (host path); false with `error`
    // ("file:line: reason") on the first fault.
    bool AddFile(const std::string& path);
    // Adds a string table or script given as text (`name` for messages;
    // relative paths are taken from `folder`).
    bool AddStrings(const std::string& text, const std::string& name);
    bool AddScript(const std::string& text, const std::string& name, const std::string& folder);
    // The bundle of everything added; false with `error` for an id given twice.
    bool Finish(std::string& bundle);
    const std::string& Error() const { return error_; }

private:
    bool Fail(const std::string& where, int line, const std::string& why);
    bool Add(res::ResKey type, res::ResKey name, std::string data, const std::string& where, int line);

    std::vector<res::NewResource> resources_;
    // Strings by id until Finish groups them into blocks of 16.
    std::vector<std::pair<unsigned, std::u16string>> strings_;
    std::string error_;
};

// The C++ source that registers a bundle as the program's own resources.
std::string ProgramSource(const std::string& bundle);

}  // namespace zuvo::rc
