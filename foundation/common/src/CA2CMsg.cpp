#include "CA2CMsg.h"

#include "CLogger.h"

namespace {

constexpr unsigned FILE_ID = 267;

// Message id of each request's trace record, indexed by type - A2C_LoginReq;
// 0 for the types that are not traced.
constexpr unsigned TRACE_IDS[] = {
    891,  // A2C_LoginReq
    892,  // A2C_PassRetReq
    893,  // A2C_CancelLoginReq
    894,  // A2C_DisconnectReq
    895,  // A2C_SelAPConReq
    896,  // A2C_ConnectReq
    897,  // A2C_LogoutReq
    0,    // A2C_ManualModeReq
    898,  // A2C_SetLogsReq
    0,    // A2C_RestartDriverReq
    0,    // A2C_RestartEngineReq
    899,  // A2C_IdleModeReq
    900,  // A2C_ForceTopologyReq
    901,  // A2C_DisclaimerReq
};
static_assert(sizeof TRACE_IDS / sizeof TRACE_IDS[0] == A2C_DisclaimerReq - A2C_LoginReq + 1);

}  // namespace

CA2CMsg::CA2CMsg(EA2CMsgType type, void* payload) : m_type(type), m_payload(payload) {}
CA2CMsg::CA2CMsg(const CA2CMsg& other) = default;
CA2CMsg::~CA2CMsg() = default;

void CA2CMsg::Trace() {
    if (m_type < A2C_LoginReq || m_type > A2C_DisclaimerReq) return;
    unsigned messageId = TRACE_IDS[m_type - A2C_LoginReq];
    if (!messageId) return;
    CLogger& logger = CLogger::GetInstance();
    if (logger.IsEnabled()) logger.LogTrace(LOG_MODULE_GENERAL, FILE_ID, __LINE__, LOG_LEVEL_TRACE, messageId, "");
}
