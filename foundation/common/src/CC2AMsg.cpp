#include "CC2AMsg.h"

#include "CLogger.h"

namespace {

constexpr unsigned FILE_ID = 269;

struct STraceEntry {
    unsigned messageId;
    bool withStatus;  // the status goes into the record as one field
};

// Indexed by the notification's type; types from 25 up are not traced.
constexpr STraceEntry TRACE_TABLE[] = {
    {903, true},   // C2A_LoginRes
    {904, true},   // C2A_RefreshList
    {905, true},   // C2A_PassRetRes
    {906, true},   // C2A_ConToAPInd
    {907, false},  // C2A_DisconToAPInd
    {909, false},  // C2A_CPOpenBrowser
    {910, false},  // C2A_VerUpdateReq
    {914, false},  // C2A_CCMPReport
    {915, false},  // C2A_ServerResReport
    {916, false},  // C2A_DrvResReport
    {911, true},   // C2A_APReport
    {912, true},   // C2A_AutoConnectReport
    {913, true},   // C2A_GeneralReport
    {927, false},  // C2A_DrvResConState
    {908, false},  // C2A_HandleAskGotoOptimize
    {917, false},  // C2A_RoamFailed
    {918, false},  // C2A_FoundHotspotGate
    {919, false},  // C2A_AutoLoginMsg
    {920, false},  // C2A_HTTPReportMsg
    {921, false},  // C2A_DownloadMsg
    {922, false},  // C2A_FailToConnect
    {923, false},  // C2A_ZuvoStatusChanged
    {924, false},  // C2A_ConnectionModeChanged
    {925, false},  // C2A_ShowDisclaimer
    {926, false},  // C2A_PremiumNotification
};
static_assert(sizeof TRACE_TABLE / sizeof TRACE_TABLE[0] == C2A_PremiumStatusChangeNotification);

}  // namespace

CC2AMsg::CC2AMsg(EC2AMsgType type, unsigned short status) : m_type(type), m_status(status) {}
CC2AMsg::CC2AMsg(const CC2AMsg& other) = default;
CC2AMsg::~CC2AMsg() = default;

void CC2AMsg::Trace() {
    if (m_type >= C2A_PremiumStatusChangeNotification) return;
    const STraceEntry& entry = TRACE_TABLE[m_type];
    CLogger& logger = CLogger::GetInstance();
    if (!logger.IsEnabled()) return;
    if (entry.withStatus)
        logger.LogTrace(LOG_MODULE_GENERAL, FILE_ID, __LINE__, LOG_LEVEL_TRACE, entry.messageId, "%u|",
                        static_cast<unsigned>(m_status));
    else logger.LogTrace(LOG_MODULE_GENERAL, FILE_ID, __LINE__, LOG_LEVEL_TRACE, entry.messageId, "");
}
