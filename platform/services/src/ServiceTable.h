// One entry of the service table in the machine hive.
#pragma once

#include <string>
#include <vector>

#include "platform/WinTypes.h"

namespace zuvo::services::detail {

struct ServiceEntry {
    std::u16string name;  // as stored (the key's own spelling)
    std::u16string displayName;
    std::u16string imagePath;
    std::u16string loadOrderGroup;
    std::u16string startName;
    std::u16string description;  // empty: none
    std::vector<std::u16string> dependencies;
    DWORD type = 0x10;
    DWORD start = 3;
    DWORD errorControl = 1;
    bool simulated = false;
    DWORD startDelayMs = 0;
};

// Valid names: 1 to 256 characters, no '/' or '\'.
bool ValidServiceName(const std::u16string& name);
// ERROR_SUCCESS, ERROR_SERVICE_DOES_NOT_EXIST or a registry error.
DWORD LoadEntry(const std::u16string& name, ServiceEntry& entry);
DWORD SaveEntry(const ServiceEntry& entry, bool mustBeNew);
DWORD DeleteEntry(const std::u16string& name);

// Splits a command line into its program and arguments: a quoted part keeps
// its spaces; quotes themselves are dropped.
std::vector<std::u16string> SplitCommandLine(const std::u16string& line);

}  // namespace zuvo::services::detail
