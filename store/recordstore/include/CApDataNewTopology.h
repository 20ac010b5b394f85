// The service's full record of one access point, filled by the engine from a
// topology answer; the access-point record then copies the server's values
// into its working parts.
#pragma once

#include "CApAddressInformation.h"
#include "CMacAddr.h"
#include "RecordStoreApi.h"
#include "platform/WinTypes.h"

class RECORDSTORE_API CApDataNewTopology : public CApAddressInformation {
public:
    // Buffer capacities, terminator included. The client address keeps one
    // character less than its buffer holds, as the server's field allows.
    static constexpr unsigned DNS_CHARS = 33;
    static constexpr unsigned CLIENT_IP_CHARS = 33;
    static constexpr unsigned CLIENT_IP_KEPT = 31;
    static constexpr unsigned WISPR_ID_CHARS = 129;
    static constexpr unsigned DESCRIPTION_CHARS = 65;
    static constexpr unsigned NAME_CHARS = 65;
    static constexpr unsigned ORGANIZATION_CHARS = 65;
    static constexpr unsigned EXTERNAL_IP_CHARS = 33;
    static constexpr unsigned URL_CHARS = 256;

    CApDataNewTopology() { Nullify(); }
    ~CApDataNewTopology() { Nullify(); }
    CApDataNewTopology(const CApDataNewTopology&) = default;
    CApDataNewTopology& operator=(const CApDataNewTopology&) = default;

    void SetCNR(const UINT64& value) { m_cnr = value; }
    UINT64 GetCNR() const { return m_cnr; }
    void SetMacAddr(const CMacAddr& value) { m_bssid = value; }
    void GetMacAddr(CMacAddr& out) const { out = m_bssid; }
    CMacAddr GetMacAddr() const { return m_bssid; }
    void SetSysQuality(const WORD& value) { m_sysQuality = value; }
    WORD GetSysQuality() const { return m_sysQuality; }
    void SetAccessibilty(const WORD& value) { m_accessibility = value; }
    WORD GetAccessibilty() const { return m_accessibility; }
    void SetDNS(const WCHAR* text, unsigned length);
    const WCHAR* GetDNS() const { return m_dns; }
    void SetClientIpAddr(const WCHAR* text, unsigned length);
    const WCHAR* GetClientIpAddr() const { return m_clientIp; }
    void SetWiFiDevConnected(const INT& value) { m_wifiDevConnected = value; }
    INT GetWiFiDevConnected() const { return m_wifiDevConnected; }
    void SetConnectTimeIp(const INT& value) { m_connectTimeIp = value; }
    INT GetConnectTimeIp() const { return m_connectTimeIp; }
    void SetConnectTimeInternet(const INT& value) { m_connectTimeInternet = value; }
    INT GetConnectTimeInternet() const { return m_connectTimeInternet; }
    void SetConnectedUsers(const INT& value) { m_connectedUsers = value; }
    INT GetConnectedUsers() const { return m_connectedUsers; }
    void SetBandwidth(const INT& value) { m_bandwidth = value; }
    INT GetBandwidth() const { return m_bandwidth; }
    void SetFreshness(const INT64& value) { m_freshness = value; }
    INT64 GetFreshness() const { return m_freshness; }
    void SetServiceType(const INT& value) { m_serviceType = value; }
    INT GetServiceType() const { return m_serviceType; }
    void SetLoginType(const INT& value) { m_loginType = value; }
    INT GetLoginType() const { return m_loginType; }
    void SetPayType(const INT& value) { m_payType = value; }
    INT GetPayType() const { return m_payType; }
    void SetProtocolType(const INT& value) { m_protocolType = value; }
    INT GetProtocolType() const { return m_protocolType; }
    void SetWISPrNetworkId(const WCHAR* text, unsigned length);
    const WCHAR* GetWISPrNetworkId() const { return m_wisprNetworkId; }
    void SetLatitude(const double& value) { m_latitude = value; }
    double GetLatitude() const { return m_latitude; }
    void SetLongitude(const double& value) { m_longitude = value; }
    double GetLongitude() const { return m_longitude; }
    void SetMapType(const INT& value) { m_mapType = value; }
    INT GetMapType() const { return m_mapType; }
    void SetMapperCNU(const INT& value) { m_mapperCnu = value; }
    INT GetMapperCNU() const { return m_mapperCnu; }
    void SetCategory(const INT& value) { m_category = value; }
    INT GetCategory() const { return m_category; }
    void SetApDescription(const WCHAR* text, unsigned length);
    const WCHAR* GetApDescription() const { return m_description; }
    void SetApName(const WCHAR* text, unsigned length);
    const WCHAR* GetApName() const { return m_name; }
    void SetOrganization(const WCHAR* text, unsigned length);
    const WCHAR* GetOrganization() const { return m_organization; }
    void SetExterntalIp(const WCHAR* text, unsigned length);
    const WCHAR* GetExterntalIp() const { return m_externalIp; }
    void SetApURL(const WCHAR* text, unsigned length);
    const WCHAR* GetApURL() const { return m_url; }
    void SetUpdatedOnResponse() { m_updatedOnResponse = true; }
    bool GetUpdatedOnResponse() const { return m_updatedOnResponse; }
    void ResetUpdateFlag() { m_updatedOnResponse = false; }

protected:
    // Empties every text, the postal ones included.
    void Nullify();

private:
    UINT64 m_cnr = 0;
    CMacAddr m_bssid;
    WORD m_sysQuality = 0;
    WORD m_accessibility = 0;
    WCHAR m_dns[DNS_CHARS];
    WCHAR m_clientIp[CLIENT_IP_CHARS];
    INT m_wifiDevConnected = 0;
    INT m_connectTimeIp = 0;
    INT m_connectTimeInternet = 0;
    INT m_connectedUsers = 0;
    INT m_bandwidth = 0;
    INT64 m_freshness = 0;
    INT m_serviceType = 0;
    INT m_loginType = 0;
    INT m_payType = 0;
    INT m_protocolType = 0;
    WCHAR m_wisprNetworkId[WISPR_ID_CHARS];
    double m_latitude = 0.0;
    double m_longitude = 0.0;
    INT m_mapType = 0;
    INT m_mapperCnu = 0;
    INT m_category = 0;
    WCHAR m_description[DESCRIPTION_CHARS];
    WCHAR m_name[NAME_CHARS];
    WCHAR m_organization[ORGANIZATION_CHARS];
    WCHAR m_externalIp[EXTERNAL_IP_CHARS];
    WCHAR m_url[URL_CHARS];
    bool m_updatedOnResponse = false;
};
