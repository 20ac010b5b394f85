// A Wi-Fi profile to create. Holds the network key: never traced in the clear.
#pragma once

#include "CEncKey.h"
#include "CSsid.h"
#include "CommonApi.h"
#include "WiFiEnums.h"

class COMMON_API CA2CCreateProfile {
public:
    CA2CCreateProfile(const CSsid& ssid, const CEncKey& key, const EEncType& encType, const EAuthMode& authMode,
                      const ERouterType& routerType);
    CA2CCreateProfile(const CA2CCreateProfile& other);
    CA2CCreateProfile& operator=(const CA2CCreateProfile& other);
    CSsid& GetSsid() { return m_ssid; }
    CEncKey& GetEncKey() { return m_key; }
    EEncType& GetEncType() { return m_encType; }
    EAuthMode& GetAuthMode() { return m_authMode; }
    ERouterType& GetRouterType() { return m_routerType; }

private:
    CSsid m_ssid;
    CEncKey m_key;
    EEncType m_encType;
    EAuthMode m_authMode;
    ERouterType m_routerType;
};
