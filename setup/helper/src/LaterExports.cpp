// The exports of the removal of an earlier installation and the
// Wireless Zero Configuration options. Not built yet: each logs so and answers its failure value, so a script
// that calls it goes on as after a failure.
#include "HelperExports.h"
#include "SetupLog.h"

namespace {
void NotBuilt(const char* name) { helper::Log(u"%S: not built", name); }
}  // namespace

extern "C" {

int RemoveZuvoInstallShield() {
    NotBuilt("RemoveZuvoInstallShield");
    return 0;
}

int RestoreWzcOptions() {
    NotBuilt("RestoreWzcOptions");
    return 0;
}

}  // extern "C"
