// Extra data a tray notice carries for its result: the base has nothing but
// its virtual destructor; the network-name data answers the result codes
// that name a network.
#pragma once

#include "platform/ui/afx/CString.h"

class CTrayMessageData {
public:
    virtual ~CTrayMessageData() = default;
};

class CSSIDTrayMessageData : public CTrayMessageData {
public:
    explicit CSSIDTrayMessageData(const CString& ssid) : m_ssid(ssid) {}
    CString GetSSID() const { return m_ssid; }

private:
    CString m_ssid;
};
