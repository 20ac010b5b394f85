// Open a page in the browser (a captive portal's page when captive is set).
#pragma once

#include <string>

#include "CC2AMsg.h"
#include "CZuvoString.h"

class COMMON_API CC2AOpenBrowserMsg : public CC2AMsg {
public:
    CC2AOpenBrowserMsg(const std::string& macAddr, const WCHAR* url, bool force, bool captive);
    CC2AOpenBrowserMsg(const CC2AOpenBrowserMsg& other);
    ~CC2AOpenBrowserMsg() override;

    std::string GetMacAddr() const { return m_macAddr; }
    CZuvoString GetURL() const { return m_url; }
    bool GetForce() const { return m_force; }
    bool GetCaptive() const { return m_captive; }

private:
    std::string m_macAddr;
    CZuvoString m_url;
    bool m_force;
    bool m_captive;
};
