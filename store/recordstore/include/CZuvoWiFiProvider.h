// The Wi-Fi providers (hotspot operators) whose spots a user logs in to with
// one account: links, balance rules and spots with their user-name
// decorations. Read from the encrypted "WiFiProviders.inf" beside the
// program and the plain "WiFiProvidersCustom.inf" (trusted files only).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "CPrefFile.h"
#include "RecordStoreApi.h"
#include "platform/WinTypes.h"

struct RECORDSTORE_API CProviderLiteralConstants {
    static const WCHAR* const pszUserPlaceHolder;  // "%USER%"
    static const WCHAR* const pszPwdPlaceHolder;   // "%PASS%"
};

namespace zuvo::fs {
class ProfileContent;
}

class RECORDSTORE_API IWiFiProviderData {
public:
    IWiFiProviderData() = default;
    IWiFiProviderData(const IWiFiProviderData&) = default;
    IWiFiProviderData& operator=(const IWiFiProviderData&) = default;
    virtual ~IWiFiProviderData() = default;
    virtual std::u16string GetCreateAccountLink() const = 0;
    virtual std::u16string GetForgotPwdLink() const = 0;
    virtual std::u16string GetRechargeLink() const = 0;
    virtual std::u16string GetSupportLink() const = 0;
    virtual std::u16string GetBalanceLink() const = 0;
    virtual std::u16string GetAccountLink() const = 0;
    virtual std::u16string GetBalanceData(const std::u16string& page) const = 0;
    virtual std::string GetLoginUser(const std::string& spotSsid, const std::string& user) const = 0;
    virtual bool IsSpotExist(const std::u16string& ssid) const = 0;
};

class RECORDSTORE_API CProviderSpot {
public:
    enum EDecoration : int { DECORATION_NONE = 0, DECORATION_PREFIX = 1, DECORATION_SUFFIX = 2 };

    std::u16string m_ssid;
    std::string m_decoration;
    int m_mode = DECORATION_NONE;
};

class RECORDSTORE_API CProviderData : public IWiFiProviderData {
public:
    std::u16string GetCreateAccountLink() const override { return m_createAccountLink; }
    std::u16string GetForgotPwdLink() const override { return m_forgotPwdLink; }
    std::u16string GetRechargeLink() const override { return m_rechargeLink; }
    std::u16string GetSupportLink() const override { return m_supportLink; }
    std::u16string GetBalanceLink() const override { return m_balanceLink; }
    std::u16string GetAccountLink() const override { return m_accountLink; }
    // Empty here; a provider with a balance parser of its own overrides it.
    std::u16string GetBalanceData(const std::u16string&) const override { return {}; }
    // The user name with the spot's prefix or suffix, unless it already
    // contains that text.
    std::string GetLoginUser(const std::string& spotSsid, const std::string& user) const override;
    bool IsSpotExist(const std::u16string& ssid) const override { return m_spots.count(ssid) != 0; }

    void SetCreateAccountLink(const std::u16string& v) { m_createAccountLink = v; }
    void SetForgotPwdLink(const std::u16string& v) { m_forgotPwdLink = v; }
    void SetRechargeLink(const std::u16string& v) { m_rechargeLink = v; }
    void SetSupportLink(const std::u16string& v) { m_supportLink = v; }
    void SetBalanceLink(const std::u16string& v) { m_balanceLink = v; }
    void SetAccountLink(const std::u16string& v) { m_accountLink = v; }
    void SetBalanceTag(const std::u16string& v) { m_balanceTag = v; }
    void SetBalancePrefix(const std::u16string& v) { m_balancePrefix = v; }
    void SetBalanceSuffix(const std::u16string& v) { m_balanceSuffix = v; }
    void SetDefaultSpotPrefix(const std::u16string& v) { m_defaultSpotPrefix = v; }
    void SetDefaultSpotSuffix(const std::u16string& v) { m_defaultSpotSuffix = v; }
    void SetSpots(const std::map<std::u16string, CProviderSpot>& spots) { m_spots = spots; }
    // The hosts that may receive this provider's credentials, from the
    // list's "LoginHosts" value: host names, or ".suffix" forms that admit
    // every host under that domain, separated by commas. Without the value
    // no host is listed and the credentials are never sent.
    void SetLoginHosts(const std::u16string& list);
    // Whether host (a bare host name, no port) is one of the login hosts;
    // ASCII letters compare without case.
    bool IsLoginHost(const std::string& host) const;

protected:
    std::u16string m_createAccountLink, m_forgotPwdLink, m_rechargeLink, m_supportLink, m_balanceLink, m_accountLink;
    std::u16string m_balanceTag, m_balancePrefix, m_balanceSuffix, m_defaultSpotPrefix, m_defaultSpotSuffix;
    std::map<std::u16string, CProviderSpot> m_spots;
    std::vector<std::string> m_loginHosts;  // lower case; ".suffix" or a whole name
};

// The default provider: finds the balance inside a tag of its page.
class RECORDSTORE_API CTrustiveProviderData : public CProviderData {
public:
    std::u16string GetBalanceData(const std::u16string& page) const override;

private:
    std::u16string GetTagContents(const std::u16string& page) const;
};

class RECORDSTORE_API IWiFiProvider {
public:
    virtual ~IWiFiProvider() = default;
    virtual IWiFiProviderData* GetProviderData(const std::u16string& name) = 0;
};

class RECORDSTORE_API CZuvoWiFiProvider : public IWiFiProvider, protected CPrefFile {
public:
    static const WCHAR* const pszWiFiProviderFile;       // "WiFiProviders.inf"
    static const WCHAR* const pszWiFiProviderFileUnenc;  // "WiFiProviders.inf.enc"
    static const WCHAR* const pszWiFiProviderCustFile;   // "WiFiProvidersCustom.inf"
    static const WCHAR* const pszWiFiProvidersSection;   // "WiFiProviders"
    static const WCHAR* const pszWiFiProviderCount;      // "Count"
    static const WCHAR* const pszWiFiProvider;           // "Provider%d"
    static const WCHAR* const pszWiFiCreateAccountLink;  // "CreateAccountLink"
    static const WCHAR* const pszWiFiLoginHosts;         // "LoginHosts"

    static CZuvoWiFiProvider& GetInstance();
    ~CZuvoWiFiProvider() override;

    IWiFiProviderData* GetProviderData(const std::u16string& name) override;
    // The first provider, in name order, that has the SSID as a spot.
    bool GetProvider(const std::u16string& ssid, std::u16string& name) const;
    // Whether the provider's list names host as a login host (a provider
    // that is not listed has none).
    bool IsLoginHost(const std::u16string& provider, const std::string& host) const;

protected:
    // Lists beside the executable.
    CZuvoWiFiProvider();
    // Lists in folder (tests).
    explicit CZuvoWiFiProvider(const std::u16string& folder);

private:
    friend class CZuvoWiFiProviderProbe;
    CZuvoWiFiProvider(const CZuvoWiFiProvider&);
    CZuvoWiFiProvider& operator=(const CZuvoWiFiProvider&);
    void Load(const std::u16string& folder);
    void ReadList(const zuvo::fs::ProfileContent& ini);

    std::map<std::u16string, CProviderData*> m_providers;
};

class RECORDSTORE_API CWiFiProviderFactory {
public:
    CWiFiProviderFactory() = delete;
    static IWiFiProvider* GetWiFiProviderFactory();
    static std::u16string GetDefaultProvider();
};
