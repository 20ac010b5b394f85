// An automatic hotspot login event for one access point.
#pragma once

#include <cstdint>
#include <string>

#include "CC2AMsg.h"

class COMMON_API CC2AAutoLoginMsg : public CC2AMsg {
public:
    // Kinds of auto-login event; the engine chooses the values (32 bits).
    enum eMessageType : int32_t {};

    CC2AAutoLoginMsg(const std::string& bssid, eMessageType kind);
    CC2AAutoLoginMsg(const CC2AAutoLoginMsg& other);
    ~CC2AAutoLoginMsg() override;
    std::string GetBSSID() const { return m_bssid; }
    eMessageType GetMessageType() const { return m_kind; }

private:
    std::string m_bssid;
    eMessageType m_kind;
};
