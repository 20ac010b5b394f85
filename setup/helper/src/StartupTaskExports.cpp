// The logon task for the script: made or removed through the task
// scheduler's wrapper, with COM and its security set up first.
#include "HelperExports.h"
#include "SetupLog.h"
#include "TaskSchedulerWrapper.h"
#include "platform/Com.h"

namespace {

enum class TaskStep { Add, Remove };

void ChangeStartupTask(TaskStep step) {
    const bool add = step == TaskStep::Add;
    helper::Log(add ? u"AddVistaStartupTask" : u"RemoveVistaStartupTask");
    const HRESULT initialised = CoInitialize(nullptr);
    if (SUCCEEDED(initialised)) {
        helper::Log(add ? u"AddVistaStartupTask COM Init" : u"RemoveVistaStartupTask COM Init");
        const HRESULT security = CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_PKT_PRIVACY,
                                                      RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE, nullptr);
        if (SUCCEEDED(security)) {
            helper::Log(add ? u"AddVistaStartupTask COM SecurityInit" : u"RemoveVistaStartupTask COM SecurityInit");
            helper::TaskSchedulerWrapper wrapper;
            if (add) wrapper.CreateStartupTask();
            else wrapper.RemoveStartupTask();
        }
        CoUninitialize();
    }
}

}  // namespace

extern "C" {

void AddStartupTask() { ChangeStartupTask(TaskStep::Add); }

void RemoveStartupTask() { ChangeStartupTask(TaskStep::Remove); }

}  // extern "C"
