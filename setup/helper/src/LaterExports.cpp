// The exports of campaign values, connectivity, usage hits, the set-up
// download, the removal of an earlier installation and the adapter's repair.
// Not built yet: each logs so and answers its failure value, so a script
// that calls it goes on as after a failure.
#include "HelperExports.h"
#include "SetupLog.h"

namespace {
void NotBuilt(const char* name) { helper::Log(u"%S: not built", name); }
}  // namespace

extern "C" {

int ParseFileName() {
    NotBuilt("ParseFileName");
    return 0;
}

void ReadCookies() { NotBuilt("ReadCookies"); }

bool IsConnectedToInternet() {
    NotBuilt("IsConnectedToInternet");
    return false;
}

void LaunchURLifConnected() { NotBuilt("LaunchURLifConnected"); }

int DownloadSetupExe() {
    NotBuilt("DownloadSetupExe");
    return 0;
}

bool SendUrl() {
    NotBuilt("SendUrl");
    return false;
}

bool SendUrlBeforeDownload() {
    NotBuilt("SendUrlBeforeDownload");
    return false;
}

bool SendUrlAfterDownload() {
    NotBuilt("SendUrlAfterDownload");
    return false;
}

void SendUinstallHit() { NotBuilt("SendUinstallHit"); }

int RemoveZuvoInstallShield() {
    NotBuilt("RemoveZuvoInstallShield");
    return 0;
}

int RemoveZuvoItems() {
    NotBuilt("RemoveZuvoItems");
    return 0;
}

int RestoreWzcOptions() {
    NotBuilt("RestoreWzcOptions");
    return 0;
}

// 2: no adapter record was found, so nothing was disabled.
int ExecuteProcessRepair(const char*, const char*, int) {
    NotBuilt("ExecuteProcessRepair");
    return 2;
}

}  // extern "C"
