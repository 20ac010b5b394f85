// A service's status record is a file of the machine root's services folder
// (or of its run folder for the simulated machine's services), read by every
// caller of the service manager: a damaged or short file must read as no
// record, and a whole one of any values must give a status without reading
// past it. The input is the file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "ServiceStatusFile.h"
#include "support/FuzzRoot.h"

namespace sd = zuvo::services::detail;

namespace {
std::string g_programPath, g_simulatedPath;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zuvo::fuzz::FuzzRoot::Path();
    g_programPath = sd::StatusPath(u"FuzzService", false, true);
    g_simulatedPath = sd::StatusPath(u"FuzzSimulated", true, true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const bool simulated = size > 0 && (data[0] & 1);
    const std::string& path = simulated ? g_simulatedPath : g_programPath;
    zuvo::fuzz::FuzzRoot::WriteHostFile(path, data, size);
    const std::u16string name = simulated ? u"FuzzSimulated" : u"FuzzService";
    sd::StatusRecord record{};
    sd::ReadStatus(name, simulated, record);
    uint32_t pid = 0;
    sd::EffectiveStatus(name, SERVICE_WIN32_OWN_PROCESS, simulated, &pid);
    return 0;
}
