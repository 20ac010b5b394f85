#include "NMeasureAbort.h"

#include "CDatabaseManager.h"
#include "CDetectionManager.h"
#include "CMacAddr.h"
#include "CThreadsMan.h"
#include "EngineTrace.h"
#include "NTriggers.h"
#include "SAPInfo.h"

namespace {

constexpr unsigned FILE_ID = 47;
constexpr unsigned MSG_ABORT =
    8610;  // "%d|": 1 exit, 2 detector parked, 3 another access point, 4 disconnected or idle

bool Abort(int reason) {
    ENGINE_TRACE(LOG_MODULE_WEB_CHECK, FILE_ID, LOG_LEVEL_TRACE, MSG_ABORT, "%d|", reason);
    return true;
}

}  // namespace

bool NMeasureAbort::ShouldAbort(const SAPInfo* ap) {
    if (!ap) return ShouldAbort(CMacAddr());
    return ShouldAbort(ap->MacAddress());
}

bool NMeasureAbort::ShouldAbort(const CMacAddr& ap) {
    if (NTriggers::WaitForTrigger(CThreadsMan::GetInstance().GetExitTrigger(), 1)) return Abort(1);
    if (CDetectionManager::GetInstance().GetInternetDetect().IsStopped()) return Abort(2);
    CDatabaseManager& modes = CDatabaseManager::GetInstance();
    const SAPInfo* current = modes.GetDefaultAP();
    if (!current || ap.IsEmpty() || !(current->MacAddress() == ap)) return Abort(3);
    if (modes.IsDisconnectedMode() || modes.IsIdleMode()) return Abort(4);
    return false;
}
