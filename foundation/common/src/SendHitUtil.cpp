#include "SendHitUtil.h"

#include "CMachineProperty.h"
#include "CSendHit.h"
#include "NRegEntries.h"

void SendHitUtil::SendURL(ESendHitStep step) { CSendHit::GetInstance().InitiateSendURL(step); }

void SendHitUtil::SendUserBehaviorHit(EPCUserBehaviour behaviour) {
    CSendHit::GetInstance().InitiateUserBehaviorHit(behaviour);
}

void SendHitUtil::SendOfferTracking(const SOfferTrackingInfo* info) {
    CSendHit::GetInstance().InitiateSendOfferTracking(info);
}

bool SendHitUtil::TakeSendTrackHits(const WCHAR* valueName) {
    bool active = false;
    if (valueName) {
        CMachineProperty value(valueName, NRegEntries::APP_PROP_PATH);
        active = static_cast<DWORD>(value) == 1;
        // Written back at once, so that a crash later in the start does not
        // count the steps again at the next one.
        if (active) value.Set(DWORD{0});
    }
    CSendHit::GetInstance().SetActive(active);
    return active;
}
