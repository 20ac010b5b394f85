// The subclasses of CC2AMsg: each sets its type and status 0, and frees its
// payload with itself.
#include "CC2AAPReportMsg.h"
#include "CC2AAutoConnectReportMsg.h"
#include "CC2AAutoLoginMsg.h"
#include "CC2ACCMPReportMsg.h"
#include "CC2ADisclaimerMsg.h"
#include "CC2ADownloadReportMsg.h"
#include "CC2ADrvResConStateMsg.h"
#include "CC2ADrvResReportMsg.h"
#include "CC2AGeneralReportMsg.h"
#include "CC2AHTTPReportMsg.h"
#include "CC2AOpenBrowserMsg.h"
#include "CC2APremiumNotificationMsg.h"
#include "CC2AServerResReportMsg.h"
#include "CC2AVersionUpdateReqMsg.h"

CC2AOpenBrowserMsg::CC2AOpenBrowserMsg(const std::string& macAddr, const WCHAR* url, bool force, bool captive)
    : CC2AMsg(C2A_CPOpenBrowser, 0), m_macAddr(macAddr), m_url(url), m_force(force), m_captive(captive) {}
CC2AOpenBrowserMsg::CC2AOpenBrowserMsg(const CC2AOpenBrowserMsg& other) = default;
CC2AOpenBrowserMsg::~CC2AOpenBrowserMsg() = default;

CC2AVersionUpdateReqMsg::CC2AVersionUpdateReqMsg(unsigned flag) : CC2AMsg(C2A_VerUpdateReq, 0), m_flag(flag) {}
CC2AVersionUpdateReqMsg::CC2AVersionUpdateReqMsg(const CC2AVersionUpdateReqMsg& other) = default;
CC2AVersionUpdateReqMsg::~CC2AVersionUpdateReqMsg() = default;

CC2ACCMPReportMsg::CC2ACCMPReportMsg(EReportState state)
    : CC2AMsg(C2A_CCMPReport, 0), m_report(REPORT_TYPE_CCMP, state, 0) {}
CC2ACCMPReportMsg::CC2ACCMPReportMsg(const CC2ACCMPReportMsg& other) = default;
CC2ACCMPReportMsg::~CC2ACCMPReportMsg() = default;

CC2AServerResReportMsg::CC2AServerResReportMsg(EServerResReportType kind)
    : CC2AMsg(C2A_ServerResReport, 0), m_report(kind) {}
CC2AServerResReportMsg::CC2AServerResReportMsg(const CC2AServerResReportMsg& other) = default;
CC2AServerResReportMsg::~CC2AServerResReportMsg() = default;

CC2ADrvResReportMsg::CC2ADrvResReportMsg(EDrvResReportState state) : CC2AMsg(C2A_DrvResReport, 0), m_report(state) {}
CC2ADrvResReportMsg::CC2ADrvResReportMsg(const CC2ADrvResReportMsg& other) = default;
CC2ADrvResReportMsg::~CC2ADrvResReportMsg() = default;

CC2AAPReportMsg::CC2AAPReportMsg() : CC2AMsg(C2A_APReport, 0) {}
CC2AAPReportMsg::CC2AAPReportMsg(const CC2AAPReportMsg& other) = default;
CC2AAPReportMsg::~CC2AAPReportMsg() = default;

CC2AAutoConnectReportMsg::CC2AAutoConnectReportMsg() : CC2AMsg(C2A_AutoConnectReport, 0) {}
CC2AAutoConnectReportMsg::CC2AAutoConnectReportMsg(const CC2AAutoConnectReportMsg& other) = default;
CC2AAutoConnectReportMsg::~CC2AAutoConnectReportMsg() = default;

CC2AGeneralReportMsg::CC2AGeneralReportMsg() : CC2AMsg(C2A_GeneralReport, 0) {}
CC2AGeneralReportMsg::CC2AGeneralReportMsg(const CC2AGeneralReportMsg& other) = default;
CC2AGeneralReportMsg::~CC2AGeneralReportMsg() = default;

CC2ADrvResConStateMsg::CC2ADrvResConStateMsg() : CC2AMsg(C2A_DrvResConState, 0) {}
CC2ADrvResConStateMsg::CC2ADrvResConStateMsg(const CC2ADrvResConStateMsg& other) = default;
CC2ADrvResConStateMsg::~CC2ADrvResConStateMsg() = default;

CC2AAutoLoginMsg::CC2AAutoLoginMsg(const std::string& bssid, eMessageType kind)
    : CC2AMsg(C2A_AutoLoginMsg, 0), m_bssid(bssid), m_kind(kind) {}
CC2AAutoLoginMsg::CC2AAutoLoginMsg(const CC2AAutoLoginMsg& other) = default;
CC2AAutoLoginMsg::~CC2AAutoLoginMsg() = default;

CC2AHTTPReportMsg::CC2AHTTPReportMsg() : CC2AMsg(C2A_HTTPReportMsg, 0) {}
CC2AHTTPReportMsg::CC2AHTTPReportMsg(const CC2AHTTPReportMsg& other) = default;
CC2AHTTPReportMsg::~CC2AHTTPReportMsg() = default;

CC2ADownloadReportMsg::CC2ADownloadReportMsg() : CC2AMsg(C2A_DownloadMsg, 0) {}
CC2ADownloadReportMsg::CC2ADownloadReportMsg(const CC2ADownloadReportMsg& other) = default;
CC2ADownloadReportMsg::~CC2ADownloadReportMsg() = default;

CC2ADisclaimerMsg::CC2ADisclaimerMsg(const std::string& ssid, const std::string& macAddr)
    : CC2AMsg(C2A_ShowDisclaimer, 0), m_ssid(ssid), m_macAddr(macAddr) {}
CC2ADisclaimerMsg::CC2ADisclaimerMsg(const CC2ADisclaimerMsg& other) = default;
CC2ADisclaimerMsg::~CC2ADisclaimerMsg() = default;

CC2APremiumNotificationMsg::CC2APremiumNotificationMsg(const CZuvoString& ssid, ePremiumNotificationType kind)
    : CC2AMsg(C2A_PremiumNotification, 0), m_ssid(ssid), m_kind(kind) {}
CC2APremiumNotificationMsg::CC2APremiumNotificationMsg(const CC2APremiumNotificationMsg& other) = default;
CC2APremiumNotificationMsg::~CC2APremiumNotificationMsg() = default;
