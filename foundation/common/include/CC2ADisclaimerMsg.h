// Ask the user to accept an access point's terms.
#pragma once

#include <string>

#include "CC2AMsg.h"

class COMMON_API CC2ADisclaimerMsg : public CC2AMsg {
public:
    CC2ADisclaimerMsg(const std::string& ssid, const std::string& macAddr);
    CC2ADisclaimerMsg(const CC2ADisclaimerMsg& other);
    ~CC2ADisclaimerMsg() override;
    std::string GetSSID() const { return m_ssid; }
    std::string GetMacAddr() const { return m_macAddr; }

private:
    std::string m_ssid;
    std::string m_macAddr;
};
