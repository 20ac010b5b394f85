// An A2C request: one command from the engine's programming interface to the
// connection engine, posted on the heap to the engine's request thread, which
// deletes it through the virtual destructor. The envelope never owns its
// payload: the request's handler disposes of it.
#pragma once

#include <cstdint>

#include "CommonApi.h"

// The request numbers; every deliverable compiles them in, never renumber.
enum EA2CMsgType : uint16_t {
    A2C_LoginReq = 100,          // log in with the engine's pending CA2CLoginReq; no payload
    A2C_PassRetReq = 101,        // ask the service to send the user's password; no payload
    A2C_CancelLoginReq = 102,    // cancel a login in progress; no payload
    A2C_DisconnectReq = 103,     // leave the current access point; no payload
    A2C_SelAPConReq = 104,       // connect to one access point; payload: heap CA2CSelAPConReq
    A2C_ConnectReq = 105,        // connect in automatic mode; no payload
    A2C_LogoutReq = 106,         // log out; no payload
    A2C_ManualModeReq = 107,     // switch to manual mode; no payload
    A2C_SetLogsReq = 108,        // tracing on (non-null payload value) or off (null)
    A2C_RestartDriverReq = 109,  // restart the Wi-Fi driver object; no payload
    A2C_RestartEngineReq = 110,  // restart the engine; no payload
    A2C_IdleModeReq = 111,       // switch to idle mode; no payload
    A2C_ForceTopologyReq = 112,  // send a topology report now; no payload
    A2C_DisclaimerReq = 113,     // the user's answer to a disclaimer; payload: heap CA2CDisclaimer
};

class COMMON_API CA2CMsg {
public:
    CA2CMsg(EA2CMsgType type, void* payload);
    CA2CMsg(const CA2CMsg& other);
    virtual ~CA2CMsg();
    // One trace record of the request's number (nothing for untraced types).
    virtual void Trace();

    EA2CMsgType GetMsgType() const { return m_type; }
    void* GetGUIParam() const { return m_payload; }

private:
    CA2CMsg& operator=(const CA2CMsg&);

    EA2CMsgType m_type;
    void* m_payload;
};
