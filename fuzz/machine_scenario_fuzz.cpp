// Scenario files and the machine's state file are read from disk, and profile
// documents come from callers of WlanSetProfile: the scenario up to the
// first zero byte, a profile document after it. Parsing must never read or
// write out of bounds or hang; a bad file is refused with a reason.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ProfileXml.h"
#include "platform/MachineModel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string input(reinterpret_cast<const char*>(data), size);
    size_t zero = input.find('\0');
    zuvo::sim::Model model;
    std::string error;
    if (!zuvo::sim::ParseScenario(input.substr(0, zero), model, error) && error.empty()) __builtin_trap();
    if (zero != std::string::npos) {
        zuvo::sim::ProfileFields fields;
        zuvo::sim::ParseProfile(input.substr(zero + 1), fields);
        zuvo::sim::ProtectKey(input.substr(zero + 1));
    }
    return 0;
}
