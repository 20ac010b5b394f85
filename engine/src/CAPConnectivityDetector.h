// The AP connectivity detector: once a second while it is awake it checks
// that the adapter is still on the default access point and still has an
// address. A change of access point is reported at once, a missing address
// after three consecutive checks; either way the detector parks both
// detectors and tells the connection manager (CC2CDetectorsStopped with
// ApChange true).
//
// The thread is not registered with the thread registry: it ends on the
// global exit trigger and touches only objects that live until the process
// ends.
#pragma once

class ITrigger;

namespace NAPConnectivityDetector {

// Results of the AP-change check.
constexpr int AP_UNCHANGED = 0;
constexpr int AP_CHANGED = 1;     // the adapter is on another access point
constexpr int AP_NO_DEFAULT = 2;  // there is no default access point
// Consecutive checks without an address that end the connection.
constexpr int FAILURES_TO_LOSE = 3;
// The wait between two checks.
constexpr unsigned CHECK_PERIOD_MS = 1000;

// AP_UNCHANGED, AP_CHANGED or AP_NO_DEFAULT. A BSSID that cannot be read
// never counts as a change; an empty association (all zeros) does.
int CheckAPChange();
// True while the connection stands; on the third consecutive check without
// an address it records the loss (status lost, last roam reason 1 with its
// time, F1 status 1 on the default access point) and answers false.
bool CheckConnection();
// The thread's loop; returns when the exit trigger is set.
void Run(ITrigger* wakeTrigger);

}  // namespace NAPConnectivityDetector
