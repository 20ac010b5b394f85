// A premium access point needs the user's attention.
#pragma once

#include <cstdint>

#include "CC2AMsg.h"
#include "CZuvoString.h"

// Kinds of premium notification; the data store chooses the values (32 bits).
enum ePremiumNotificationType : int32_t {};

class COMMON_API CC2APremiumNotificationMsg : public CC2AMsg {
public:
    CC2APremiumNotificationMsg(const CZuvoString& ssid, ePremiumNotificationType kind);
    CC2APremiumNotificationMsg(const CC2APremiumNotificationMsg& other);
    ~CC2APremiumNotificationMsg() override;
    CZuvoString GetSSID() const { return m_ssid; }
    ePremiumNotificationType GetNotificationType() const { return m_kind; }

private:
    CZuvoString m_ssid;
    ePremiumNotificationType m_kind;
};
