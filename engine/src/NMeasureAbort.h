// Whether the work on a connection (a check or a measurement) is to stop:
// the engine stops, the internet detector was parked, the access point is no
// longer the default one, or the engine went to disconnected or idle mode.
// Each true answer is traced with its reason.
#pragma once

struct SAPInfo;
class CMacAddr;

namespace NMeasureAbort {
bool ShouldAbort(const SAPInfo* ap);
// The same for the access point of that BSSID (the record may be gone).
bool ShouldAbort(const CMacAddr& ap);
}  // namespace NMeasureAbort
