// The usage hits as free functions over the CSendHit sender.
#pragma once

#include "CommonApi.h"
#include "EPCUserBehaviour.h"
#include "ESendHitStep.h"
#include "SOfferTrackingInfo.h"
#include "platform/WinTypes.h"

namespace SendHitUtil {
// The step hit, from a thread of its own, when the sender is active.
COMMON_API void SendURL(ESendHitStep step);
// The user-behaviour hit, from a thread of its own.
COMMON_API void SendUserBehaviorHit(EPCUserBehaviour behaviour);
// The offer hit; takes over info (allocated with new). Null sends nothing.
COMMON_API void SendOfferTracking(const SOfferTrackingInfo* info);

// Step hits count once per installation: reads the machine-hive DWORD
// valueName under the application key (CSendHit::REG_SEND_TRACK_HITS_ENG or
// _UI); exactly 1 makes the sender active and is written back as 0, anything
// else (also no value) makes it inactive and is left alone. Returns whether
// the sender is now active.
COMMON_API bool TakeSendTrackHits(const WCHAR* valueName);
}  // namespace SendHitUtil
