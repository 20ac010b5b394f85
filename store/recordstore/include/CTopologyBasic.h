// Identity, security, portal and category facts of one access point: the
// first member of the access-point record. A plain value: copies copy every
// field; nothing here is locked (the record's owner locks).
#pragma once

#include "ApEnums.h"
#include "CIPAddr.h"
#include "CMacAddr.h"
#include "CSsid.h"
#include "CZuvoString.h"
#include "RecordStoreApi.h"
#include "WiFiEnums.h"
#include "platform/WinTypes.h"

class RECORDSTORE_API CTopologyBasic {
public:
    CTopologyBasic();

    UINT64 GetCNRID() const { return m_cnrId; }
    void SetCNRID(const UINT64& value) { m_cnrId = value; }
    const CSsid& GetCNRSSID() const { return m_ssid; }
    void SetCNRSSID(const CSsid& value) { m_ssid = value; }
    const CMacAddr& GetMacAddress() const { return m_bssid; }
    void SetMacAddress(const CMacAddr& value) { m_bssid = value; }
    ERouterType GetNetworkBand() const { return m_networkBand; }
    void SetNetworkBand(const ERouterType& value) { m_networkBand = value; }
    EEncType GetAPEncryptType() const { return m_encryptType; }
    void SetAPEncryptType(const EEncType& value) { m_encryptType = value; }
    BYTE GetEncryptionKey() const { return m_encryptionKey; }
    void SetEncryptionKey(const BYTE& value) { m_encryptionKey = value; }
    WORD GetAccessability() const { return m_accessibility; }
    void SetAccessability(const WORD& value) { m_accessibility = value; }
    const CIPAddr& GetDefaultGW() const { return m_defaultGateway; }
    void SetDefaultGW(const CIPAddr& value) { m_defaultGateway = value; }
    const CIPAddr& GetDNS() const { return m_dns; }
    void SetDNS(const CIPAddr& value) { m_dns = value; }
    const CIPAddr& GetSubnetMask() const { return m_subnetMask; }
    void SetSubnetMask(const CIPAddr& value) { m_subnetMask = value; }
    const CMacAddr& GetRouterMacAddress() const { return m_routerMac; }
    void SetRouterMacAddress(const CMacAddr& value) { m_routerMac = value; }
    EServiceType GetServiceType() const { return m_serviceType; }
    void SetServiceType(const EServiceType& value) { m_serviceType = value; }
    EApCategory GetAPCategory() const { return m_category; }
    void SetAPCategory(const EApCategory& value) { m_category = value; }
    EApCost GetAPPayType() const { return m_payType; }
    void SetAPPayType(const EApCost& value) { m_payType = value; }
    EApLoginType GetAPLoginType() const { return m_loginType; }
    void SetAPLoginType(const EApLoginType& value) { m_loginType = value; }
    DWORD GetRetrieveCacheFlag() const { return m_retrieveCacheFlag; }
    void SetRetrieveCacheFlag(const DWORD& value) { m_retrieveCacheFlag = value; }

    bool IsEncrypted() const { return m_encryptType != ENC_TYPE_NONE; }
    bool IsHotspotGate() const { return m_serviceType == SERVICE_TYPE_CAPTIVE_PORTAL; }
    // "NO_MEASURE", "" (1), "NO_INTERNET", "INTERNET", else "NOT_DEFINED".
    CZuvoString AccessibilityToString() const;
    // "None", "Enc", "Wep", "WPA", "WPA2", else "Unknown".
    CZuvoString EncryptionToString() const;
    // One trace record of the fields (level 3, only while tracing is on).
    void Print() const;

private:
    UINT64 m_cnrId;
    CSsid m_ssid;
    CMacAddr m_bssid;
    ERouterType m_networkBand;
    EEncType m_encryptType;
    BYTE m_encryptionKey;
    WORD m_accessibility;
    CIPAddr m_defaultGateway;
    CIPAddr m_dns;
    CIPAddr m_subnetMask;
    CMacAddr m_routerMac;
    EServiceType m_serviceType;
    EApCategory m_category;
    EApCost m_payType;
    EApLoginType m_loginType;
    DWORD m_retrieveCacheFlag;
};
