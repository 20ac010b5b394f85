// Exports still being built: each logs so and answers its failure value.
#include "HelperExports.h"
#include "SetupLog.h"

namespace {
void NotBuilt(const char* name) { helper::Log(u"%S: not built", name); }
}  // namespace

extern "C" {

int ExecuteProcess(const char*, const char*, int) {
    NotBuilt("ExecuteProcess");
    return 0;
}
int ExecuteProcessEx(const char*, const char*, int) {
    NotBuilt("ExecuteProcessEx");
    return 0;
}
int IsLastProcessFinished() {
    NotBuilt("IsLastProcessFinished");
    return 1;
}
int IsWindowsVista() {
    NotBuilt("IsWindowsVista");
    return 0;
}
void RunZuvo() { NotBuilt("RunZuvo"); }
int HidePreinstaller() {
    NotBuilt("HidePreinstaller");
    return 0;
}
int FinishPreinstaller() {
    NotBuilt("FinishPreinstaller");
    return 0;
}
void RefreshDesktop() {}
int CloseZuvoGracefully() {
    NotBuilt("CloseZuvoGracefully");
    return 0;
}
int CloseZuvoBrutally() {
    NotBuilt("CloseZuvoBrutally");
    return 0;
}
int StartZuvoService() {
    NotBuilt("StartZuvoService");
    return 0;
}
int StopZuvoService() {
    NotBuilt("StopZuvoService");
    return 0;
}
void AddStartupTask() { NotBuilt("AddStartupTask"); }
void RemoveStartupTask() { NotBuilt("RemoveStartupTask"); }
int RegisterZuvoPath() {
    NotBuilt("RegisterZuvoPath");
    return 0;
}
int UnRegisterZuvoPath() {
    NotBuilt("UnRegisterZuvoPath");
    return 0;
}

}  // extern "C"
