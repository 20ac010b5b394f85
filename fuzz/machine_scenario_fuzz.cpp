// Scenario files and the machine's state file are read from disk, and profile
// documents come from callers of WlanSetProfile: the scenario up to the
// first zero byte, a profile document after it, both parsed in memory (the
// file layer is the unit tests'). Parsing must never read or write out of
// bounds or hang; a bad file is refused with a reason; and the state file
// written for an accepted scenario reads back as the same machine.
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
    if (!zuvo::sim::ParseScenario(input.substr(0, zero), model, error)) {
        if (error.empty()) __builtin_trap();
    } else {
        zuvo::sim::Model again;
        const std::string text = zuvo::sim::StateFileText(model);
        if (!zuvo::sim::ParseScenario(text, again, error) || zuvo::sim::StateFileText(again) != text) __builtin_trap();
    }
    if (zero != std::string::npos) {
        zuvo::sim::ProfileFields fields;
        zuvo::sim::ParseProfile(input.substr(zero + 1), fields);
        zuvo::sim::ProtectKey(input.substr(zero + 1));
    }
    return 0;
}
