// The notices about premium spots and a failed connection, and the user's
// standing answer to the premium-spot question.
//
// The answer lives in the machine hive ("ConnectToPremium", and for "not
// now" its end "ConnectToPremiumTime"), where the engine reads it; only a
// process that may write the machine hive (root or the machine root's
// owner) writes it there. Every process also keeps the user's answer under
// the same names in the user hive, and the desktop honours it itself, so a
// member's answer counts for that member even where the machine's value is
// not theirs to set.
#pragma once

#include "platform/WinTypes.h"

class CString;

// Each shows only while the application has a main window (the owner of
// the answer) and sets the current notice type first.
// Type 8: "Premium Hotspot %s is available." with "Yes, take me online"
// (code 5) and "No, thanks" (code 6, also its time-out).
void ShowPremiumAvailableNotice(const CString& ssid);
// Type 10: "Connect to spot" (code 7), "Always connect to premium spots"
// (code 9), "No thanks" (code 8, also its time-out).
void ShowPremiumOfferNotice(const CString& ssid);
// Type 9: "Could not connect to %s" for 10 s.
void ShowConnectFailedNotice(const CString& ssid);

// The answers: 1 always connect, 2 not now (until "ConnectToPremiumTime"),
// 3 this time. Writes the user's copy and, where the process may, the
// machine's; returns value - 2.
int SetAlwaysConnectToPremium(DWORD value);
// The user's answer, else the machine's (0 when neither is set).
DWORD GetAlwaysConnectToPremium();

// What to do with a premium spot now, by the standing answer.
enum class EPremiumStanding {
    Ask,      // show the notice
    Connect,  // "always": connect at once, without the notice
    Decline,  // "not now" and its time has not come: no notice
};
EPremiumStanding GetPremiumStanding();
