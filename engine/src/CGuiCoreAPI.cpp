#include "CGuiCoreAPI.h"

#include <new>

#include "CA2CDisclaimer.h"
#include "CA2CMsg.h"
#include "CA2CSelAPConReq.h"
#include "CC2CAPConReq.h"
#include "CC2CDisclaimer.h"
#include "CC2CForceTopology.h"
#include "CCoreMsg.h"
#include "CCoreMsgRouter.h"
#include "ConnectionMgr.h"
#include "EngineTrace.h"

namespace {

constexpr unsigned FILE_ID = NEngineTrace::FILE_GUI_CORE_API;
constexpr unsigned MSG_A2C = 418;          // "%d|" A2C type
constexpr unsigned MSG_A2C_UNKNOWN = 419;  // error "%d|": unknown type, or a request without its payload

// What an A2C request becomes.
enum class EA2CAction : uint8_t {
    Nothing,        // accepted, no work
    Plain,          // a plain core message of that type
    SetLogs,        // the payload pointer itself is the on/off value
    ConnectAP,      // CC2CAPConReq from the CA2CSelAPConReq payload
    ForceTopology,  // CC2CForceTopology
    Disclaimer,     // CC2CDisclaimer from the CA2CDisclaimer payload
};

struct SA2CEntry {
    EA2CAction action;
    ECoreMsgType coreType;
    UINT thread;          // router index of the worker that does the work
    bool prepareCommand;  // the connection manager drops its running work first
};

constexpr UINT CLIENT_MANAGER = CCoreMsgRouter::CLIENT_MANAGER_INDEX;
constexpr UINT SERVER_RESOURCE = CCoreMsgRouter::SERVER_RESOURCE_INDEX;
constexpr UINT CONNECTION_MANAGER = CCoreMsgRouter::CONNECTION_MANAGER_INDEX;

// Indexed by the A2C type minus 100.
constexpr SA2CEntry A2C_TABLE[] = {
    {EA2CAction::Plain, CORE_MSG_LOGIN, CLIENT_MANAGER, false},              // 100 login
    {EA2CAction::Plain, CORE_MSG_RETRIEVE_PASSWORD, CLIENT_MANAGER, false},  // 101 retrieve password
    {EA2CAction::Plain, CORE_MSG_CANCEL_LOGIN, CLIENT_MANAGER, false},       // 102 cancel login
    {EA2CAction::Plain, CORE_MSG_DISCONNECT, CONNECTION_MANAGER, true},      // 103 disconnect
    {EA2CAction::ConnectAP, CORE_MSG_CONNECT_AP, CONNECTION_MANAGER, true},  // 104 connect to an AP
    {EA2CAction::Plain, CORE_MSG_CONNECT_AUTO, CONNECTION_MANAGER, true},    // 105 connect automatically
    {EA2CAction::Nothing, CORE_MSG_A2C_REQUEST, CLIENT_MANAGER, false},      // 106 logout
    {EA2CAction::Plain, CORE_MSG_MANUAL_MODE, CONNECTION_MANAGER, true},     // 107 manual mode
    {EA2CAction::SetLogs, CORE_MSG_SET_LOGS, CLIENT_MANAGER, false},         // 108 logs on or off
    {EA2CAction::Plain, CORE_MSG_RESTART_DRIVER, CONNECTION_MANAGER, true},  // 109 restart the driver
    // A restart of the engine lets a running scan or connection finish.
    {EA2CAction::Plain, CORE_MSG_RESTART_ENGINE, CONNECTION_MANAGER, false},         // 110 restart the engine
    {EA2CAction::Plain, CORE_MSG_IDLE_MODE, CONNECTION_MANAGER, true},               // 111 idle mode
    {EA2CAction::ForceTopology, CORE_MSG_FORCE_TOPOLOGY, SERVER_RESOURCE, false},    // 112 topology report now
    {EA2CAction::Disclaimer, CORE_MSG_DISCLAIMER_ANSWER, CONNECTION_MANAGER, true},  // 113 disclaimer answer
};
constexpr unsigned FIRST_A2C = A2C_LoginReq;
constexpr unsigned A2C_COUNT = sizeof A2C_TABLE / sizeof A2C_TABLE[0];

}  // namespace

CGuiCoreAPI& CGuiCoreAPI::GetInstance() {
    static CGuiCoreAPI* instance = new CGuiCoreAPI;
    return *instance;
}

CGuiCoreAPI::CGuiCoreAPI() : CWorkerThread(u"GUI Core API") {}

CGuiCoreAPI::~CGuiCoreAPI() = default;

void CGuiCoreAPI::OnMessage(CCoreMsg* msg) {
    if (msg->GetMsgType() == CORE_MSG_A2C_REQUEST) HandleA2C(static_cast<CA2CMsg*>(msg->GetParam()));
    delete msg;
}

void CGuiCoreAPI::HandleA2C(CA2CMsg* a2c) {
    if (!a2c) return;
    const unsigned type = a2c->GetMsgType();
    ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_ID, LOG_LEVEL_TRACE, MSG_A2C, "%d|", static_cast<int>(type));
    if (type < FIRST_A2C || type - FIRST_A2C >= A2C_COUNT) {
        ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_ID, LOG_LEVEL_ERROR, MSG_A2C_UNKNOWN, "%d|", static_cast<int>(type));
        delete a2c;
        return;
    }
    const SA2CEntry& entry = A2C_TABLE[type - FIRST_A2C];
    void* payload = a2c->GetGUIParam();
    CCoreMsg* core = nullptr;
    switch (entry.action) {
    case EA2CAction::Nothing: break;
    case EA2CAction::Plain: core = new (std::nothrow) CCoreMsg(entry.coreType, 0, nullptr); break;
    case EA2CAction::SetLogs:
        // Never dereferenced: null turns tracing off (status 1), anything else on.
        core = new (std::nothrow) CCoreMsg(entry.coreType, payload ? 0 : 1, nullptr);
        break;
    case EA2CAction::ForceTopology: core = new (std::nothrow) CC2CForceTopology(); break;
    case EA2CAction::ConnectAP: {
        // The request's payload is this handler's to delete once copied.
        auto* request = static_cast<CA2CSelAPConReq*>(payload);
        if (request) core = new (std::nothrow) CC2CAPConReq(request->GetMacAddr());
        delete request;
        break;
    }
    case EA2CAction::Disclaimer: {
        auto* answer = static_cast<CA2CDisclaimer*>(payload);
        if (answer)
            core = new (std::nothrow)
                CC2CDisclaimer(answer->GetMacAddr(), answer->GetDisclaimer(), answer->GetDisconnect());
        delete answer;
        break;
    }
    }
    const bool needsPayload = entry.action == EA2CAction::ConnectAP || entry.action == EA2CAction::Disclaimer;
    if (needsPayload && !payload)
        ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_ID, LOG_LEVEL_ERROR, MSG_A2C_UNKNOWN, "%d|", static_cast<int>(type));
    // A core message that could not be allocated drops the request.
    if (core) {
        if (entry.prepareCommand) ConnectionMgr::GetInstance().PrepareForCommand();
        core->Send(entry.thread);
    }
    delete a2c;
}
