// A C2A notification: what the connection engine did or found, told to an
// application. Created on the heap by its sender and handed over with its
// ownership; the final receiver deletes it through the virtual destructor, so
// that a subclass's payload goes with it.
#pragma once

#include <cstdint>

#include "CommonApi.h"
#include "platform/WinTypes.h"

// The notification numbers; every deliverable compiles them in, never renumber.
enum EC2AMsgType : uint16_t {
    C2A_LoginRes = 0,                          // CC2AMsg; status = the login result
    C2A_RefreshList = 1,                       // CC2AMsg; the access-point list changed
    C2A_PassRetRes = 2,                        // CC2AMsg; status = result of a password retrieval
    C2A_ConToAPInd = 3,                        // CC2AMsg; connected to an access point
    C2A_DisconToAPInd = 4,                     // CC2AMsg; disconnected
    C2A_CPOpenBrowser = 5,                     // CC2AOpenBrowserMsg
    C2A_VerUpdateReq = 6,                      // CC2AVersionUpdateReqMsg
    C2A_CCMPReport = 7,                        // CC2ACCMPReportMsg
    C2A_ServerResReport = 8,                   // CC2AServerResReportMsg
    C2A_DrvResReport = 9,                      // CC2ADrvResReportMsg
    C2A_APReport = 10,                         // CC2AAPReportMsg
    C2A_AutoConnectReport = 11,                // CC2AAutoConnectReportMsg
    C2A_GeneralReport = 12,                    // CC2AGeneralReportMsg
    C2A_DrvResConState = 13,                   // CC2ADrvResConStateMsg
    C2A_HandleAskGotoOptimize = 14,            // CC2AMsg; ask the user to switch to automatic mode
    C2A_RoamFailed = 15,                       // CC2AMsg
    C2A_FoundHotspotGate = 16,                 // CC2AMsg
    C2A_AutoLoginMsg = 17,                     // CC2AAutoLoginMsg
    C2A_HTTPReportMsg = 18,                    // CC2AHTTPReportMsg
    C2A_DownloadMsg = 19,                      // CC2ADownloadReportMsg
    C2A_FailToConnect = 20,                    // CC2AMsg
    C2A_ZuvoStatusChanged = 21,                // CC2AMsg; the engine's status changed
    C2A_ConnectionModeChanged = 22,            // CC2AMsg
    C2A_ShowDisclaimer = 23,                   // CC2ADisclaimerMsg
    C2A_PremiumNotification = 24,              // CC2APremiumNotificationMsg
    C2A_PremiumStatusChangeNotification = 25,  // CC2AMsg; raised by the application logic itself
};

class COMMON_API CC2AMsg {
public:
    CC2AMsg(EC2AMsgType type, unsigned short status);
    CC2AMsg(const CC2AMsg& other);
    virtual ~CC2AMsg();
    // One trace record of the notification's number (with the status for the
    // types that carry one); nothing for untraced types.
    virtual void Trace();

    EC2AMsgType GetMsgType() const { return m_type; }
    unsigned short GetStatus() const { return m_status; }

private:
    CC2AMsg& operator=(const CC2AMsg&);

    EC2AMsgType m_type;

protected:
    // Senders of subclasses may write it; 0 unless they do.
    WORD m_status;
};
