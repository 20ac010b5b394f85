// The Wi-Fi provider list, the white list and the Wi-Fi managers list.
#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "CLogger.h"
#include "CWhiteList.h"
#include "CZuvoWiFiProvider.h"
#include "NFileOpers.h"
#include "NTrustedFiles.h"
#include "TraceIds.h"
#include "platform/PrivateProfile.h"

const WCHAR* const CProviderLiteralConstants::pszUserPlaceHolder = u"%USER%";
const WCHAR* const CProviderLiteralConstants::pszPwdPlaceHolder = u"%PASS%";

const WCHAR* const CZuvoWiFiProvider::pszWiFiProviderFile = u"WiFiProviders.inf";
const WCHAR* const CZuvoWiFiProvider::pszWiFiProviderFileUnenc = u"WiFiProviders.inf.enc";
const WCHAR* const CZuvoWiFiProvider::pszWiFiProviderCustFile = u"WiFiProvidersCustom.inf";
const WCHAR* const CZuvoWiFiProvider::pszWiFiProvidersSection = u"WiFiProviders";
const WCHAR* const CZuvoWiFiProvider::pszWiFiProviderCount = u"Count";
const WCHAR* const CZuvoWiFiProvider::pszWiFiProvider = u"Provider%d";
const WCHAR* const CZuvoWiFiProvider::pszWiFiCreateAccountLink = u"CreateAccountLink";
const WCHAR* const CZuvoWiFiProvider::pszWiFiLoginHosts = u"LoginHosts";

const WCHAR* const CWhiteList::pszWhiteListFile = u"ZuvoWhiteList.inf";
const WCHAR* const CWhiteList::pszWhiteListUnencFile = u"ZuvoWhiteList.inf.enc";
const WCHAR* const CWhiteList::pszWhiteListCustFile = u"WiFiProvidersCustom.inf";
const WCHAR* const CWhiteList::pszWhiteListSection = u"WhiteList";
const WCHAR* const CWhiteList::pszWhiteListCount = u"Count";
const WCHAR* const CWhiteList::pszWhiteList = u"WhiteList%d";

const WCHAR* const CWifiFile::pszManagersFile = u"ZuvoManagers.inf";
const WCHAR* const CWifiFile::pszManagersUnencFile = u"ZuvoManagers.inf.enc";
const WCHAR* const CWifiFile::pszManagersCustFile = u"ZuvoManagersCustom.inf";

namespace {
const WCHAR* const DEFAULT_PROVIDER = u"Trustive";
constexpr unsigned MANAGER_MESSAGE = 1162;
// "%s|": a "LoginHosts" entry that is not a host name or ".suffix" (skipped).
constexpr unsigned MSG_BAD_LOGIN_HOST = 4241;

std::u16string Join(const std::u16string& folder, const WCHAR* name) {
    std::u16string path = folder;
    if (!path.empty() && path.back() != u'\\') path += u'\\';
    return path + name;
}

std::u16string WithIndex(const WCHAR* prefix, int index) {
    std::u16string key = prefix;
    for (char c : std::to_string(index)) key += static_cast<WCHAR>(c);
    return key;
}

// An ini file read once, its values taken as the product's ini reader
// gives them: at most 255 characters, and numbers below 0 read as 0.
class CIni {
public:
    explicit CIni(const zuvo::fs::ProfileContent& content) : m_content(content) {}
    std::u16string Text(const WCHAR* section, const std::u16string& key) const {
        std::u16string value;
        if (!m_content.Value(section, key, value)) return {};
        if (value.size() > MAX_VALUE_CHARS) value.resize(MAX_VALUE_CHARS);
        return value;
    }
    int Number(const WCHAR* section, const std::u16string& key) const {
        int n = static_cast<int>(m_content.Int(section, key, 0));
        return n < 0 ? 0 : n;
    }

private:
    static constexpr size_t MAX_VALUE_CHARS = 255;
    const zuvo::fs::ProfileContent& m_content;
};

// The ini content of a decrypted list; the plain bytes are wiped. Lists are
// decrypted in memory, never into a plain copy on disk, which readers in
// other processes would share and delete under each other.
zuvo::fs::ProfileContent ContentOf(std::vector<BYTE>& plain) {
    zuvo::fs::ProfileContent content(std::string_view(reinterpret_cast<const char*>(plain.data()), plain.size()));
    std::fill(plain.begin(), plain.end(), BYTE{0});
    return content;
}

// The plain custom list beside the shipped one, when it may be trusted.
bool ReadCustom(const std::u16string& path, zuvo::fs::ProfileContent& content) {
    return NTrustedFiles::IsTrustedPlainFile(path.c_str()) && zuvo::fs::ProfileContent::Read(path.c_str(), content);
}

// The ini file's entries are bounded by what a file can hold, whatever its
// count says: an absent key ends nothing but reads empty.
constexpr int MAX_ENTRIES = 10000;

std::string Narrow(const std::u16string& text) {
    std::string out;
    for (WCHAR c : text) out += static_cast<char>(c & 0xFF);
    return out;
}

std::u16string ExecutableFolder() { return NFileOpers::GetInstallExecutablePath(); }

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

std::string LowerAscii(std::string text) {
    for (char& c : text) c = LowerAscii(c);
    return text;
}

// A login-host entry or a host asked about: ASCII letters, digits, '-' and
// '.' only. Anything else (a port, a user part, a space inside, a character
// beyond ASCII) would compare unlike the host a request really reaches, so
// it is never listed and never matches.
bool IsHostText(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
        if (!ok) return false;
    }
    return true;
}
}  // namespace

void CProviderData::SetLoginHosts(const std::u16string& list) {
    m_loginHosts.clear();
    size_t pos = 0;
    while (pos <= list.size()) {
        size_t end = list.find(u',', pos);
        if (end == std::u16string::npos) end = list.size();
        std::u16string item = list.substr(pos, end - pos);
        pos = end + 1;
        while (!item.empty() && (item.front() == u' ' || item.front() == u'\t')) item.erase(0, 1);
        while (!item.empty() && (item.back() == u' ' || item.back() == u'\t')) item.pop_back();
        bool narrow = std::all_of(item.begin(), item.end(), [](WCHAR c) { return c < 0x80; });
        std::string host = narrow ? LowerAscii(Narrow(item)) : std::string();
        // A lone "." would admit every host: not a usable entry.
        if (!IsHostText(host) || host == "." || host.find("..") != std::string::npos) {
            CLogger& logger = CLogger::GetInstance();
            if (logger.IsEnabled())
                logger.LogTrace(LOG_MODULE_GENERAL, NRecordStoreTrace::FILE_PROVIDERS, __LINE__, LOG_LEVEL_WARNING,
                                MSG_BAD_LOGIN_HOST, "%s|", Narrow(item).c_str());
            continue;
        }
        m_loginHosts.push_back(host);
    }
}

bool CProviderData::IsLoginHost(const std::string& host) const {
    if (!IsHostText(host)) return false;
    const std::string name = LowerAscii(host);
    for (const std::string& entry : m_loginHosts) {
        if (entry.front() == '.') {
            // ".example.net" admits hosts under that domain, not the bare
            // domain itself.
            if (name.size() > entry.size() && name.compare(name.size() - entry.size(), entry.size(), entry) == 0)
                return true;
        } else if (name == entry) {
            return true;
        }
    }
    return false;
}

std::string CProviderData::GetLoginUser(const std::string& spotSsid, const std::string& user) const {
    std::u16string ssid;
    for (char c : spotSsid) ssid += static_cast<WCHAR>(static_cast<unsigned char>(c));
    auto found = m_spots.find(ssid);
    if (found == m_spots.end()) return user;
    const CProviderSpot& spot = found->second;
    if (spot.m_mode == CProviderSpot::DECORATION_NONE || user.find(spot.m_decoration) != std::string::npos) return user;
    return spot.m_mode == CProviderSpot::DECORATION_PREFIX ? spot.m_decoration + user : user + spot.m_decoration;
}

std::u16string CTrustiveProviderData::GetTagContents(const std::u16string& page) const {
    std::u16string open = u"<" + m_balanceTag + u">", close = u"</" + m_balanceTag + u">";
    size_t start = page.find(open);
    if (start == std::u16string::npos) return {};
    size_t end = page.find(close, start);
    if (end == std::u16string::npos) return {};
    start += open.size();
    return end > start ? page.substr(start, end - start) : std::u16string();
}

std::u16string CTrustiveProviderData::GetBalanceData(const std::u16string& page) const {
    std::u16string contents = GetTagContents(page);
    if (contents.empty()) return {};
    size_t start = contents.find(m_balancePrefix);
    if (start == std::u16string::npos) return {};
    start += m_balancePrefix.size();
    size_t end = contents.find(m_balanceSuffix, start);
    if (end == std::u16string::npos) return {};
    return contents.substr(start, end - start);
}

CZuvoWiFiProvider& CZuvoWiFiProvider::GetInstance() {
    static CZuvoWiFiProvider instance;
    return instance;
}

CZuvoWiFiProvider::CZuvoWiFiProvider() { Load(ExecutableFolder()); }

CZuvoWiFiProvider::CZuvoWiFiProvider(const std::u16string& folder) { Load(folder); }

CZuvoWiFiProvider::~CZuvoWiFiProvider() {
    for (auto& [name, provider] : m_providers) delete provider;
}

void CZuvoWiFiProvider::Load(const std::u16string& folder) {
    UsePassPhrase(NPassPhrases::PASS_PHRASE_COMMON);
    m_encryptedPath = Join(folder, pszWiFiProviderFile).c_str();
    std::vector<BYTE> plain;
    if (NFileOpers::FileExists(m_encryptedPath.c_str()) && DecryptToMemory(plain)) ReadList(ContentOf(plain));
    zuvo::fs::ProfileContent custom;
    if (ReadCustom(Join(folder, pszWiFiProviderCustFile), custom)) ReadList(custom);
}

void CZuvoWiFiProvider::ReadList(const zuvo::fs::ProfileContent& content) {
    CIni ini(content);
    int count = std::min(ini.Number(pszWiFiProvidersSection, pszWiFiProviderCount), MAX_ENTRIES);
    for (int i = 0; i < count; ++i) {
        std::u16string name = ini.Text(pszWiFiProvidersSection, WithIndex(u"Provider", i));
        if (name.empty()) continue;
        const WCHAR* section = name.c_str();
        std::u16string texts[11];
        const WCHAR* const keys[11] = {u"CreateAccountLink", u"ForgotPasswordLink", u"RechargeLink",
                                       u"SupportLink",       u"BalanceLink",        u"AccountLink",
                                       u"BalanceTag",        u"BalancePrefix",      u"BalanceSuffix",
                                       u"DefaultSpotPrefix", u"DefaultSpotSuffix"};
        for (int t = 0; t < 11; ++t) texts[t] = ini.Text(section, keys[t]);
        std::map<std::u16string, CProviderSpot> spots;
        int spotCount = std::min(ini.Number(section, u"NumSpots"), MAX_ENTRIES);
        for (int j = 0; j < spotCount; ++j) {
            CProviderSpot spot;
            spot.m_ssid = ini.Text(section, WithIndex(u"Spot", j));
            if (spot.m_ssid.empty()) continue;
            std::u16string prefix = ini.Text(section, WithIndex(u"SpotPrefix", j));
            std::u16string suffix = ini.Text(section, WithIndex(u"SpotSuffix", j));
            // The spot's own decoration first, then the provider's default.
            if (!prefix.empty()) spot.m_decoration = Narrow(prefix), spot.m_mode = CProviderSpot::DECORATION_PREFIX;
            else if (!suffix.empty())
                spot.m_decoration = Narrow(suffix), spot.m_mode = CProviderSpot::DECORATION_SUFFIX;
            else if (!texts[9].empty())
                spot.m_decoration = Narrow(texts[9]), spot.m_mode = CProviderSpot::DECORATION_PREFIX;
            else if (!texts[10].empty())
                spot.m_decoration = Narrow(texts[10]), spot.m_mode = CProviderSpot::DECORATION_SUFFIX;
            spots[spot.m_ssid] = spot;
        }
        CProviderData* provider = name == DEFAULT_PROVIDER ? new CTrustiveProviderData : new CProviderData;
        provider->SetCreateAccountLink(texts[0]);
        provider->SetForgotPwdLink(texts[1]);
        provider->SetRechargeLink(texts[2]);
        provider->SetSupportLink(texts[3]);
        provider->SetBalanceLink(texts[4]);
        provider->SetAccountLink(texts[5]);
        provider->SetBalanceTag(texts[6]);
        provider->SetBalancePrefix(texts[7]);
        provider->SetBalanceSuffix(texts[8]);
        provider->SetDefaultSpotPrefix(texts[9]);
        provider->SetDefaultSpotSuffix(texts[10]);
        provider->SetSpots(spots);
        // Read whole: the ini reader's 255-character cut could leave a
        // shortened name that matches another host.
        std::u16string loginHosts;
        if (content.Value(section, pszWiFiLoginHosts, loginHosts)) provider->SetLoginHosts(loginHosts);
        CProviderData*& slot = m_providers[name];
        delete slot;
        slot = provider;
    }
}

IWiFiProviderData* CZuvoWiFiProvider::GetProviderData(const std::u16string& name) {
    auto found = m_providers.find(name);
    return found == m_providers.end() ? nullptr : found->second;
}

bool CZuvoWiFiProvider::GetProvider(const std::u16string& ssid, std::u16string& name) const {
    for (const auto& [providerName, provider] : m_providers) {
        if (provider->IsSpotExist(ssid)) {
            name = providerName;
            return true;
        }
    }
    return false;
}

bool CZuvoWiFiProvider::IsLoginHost(const std::u16string& provider, const std::string& host) const {
    auto found = m_providers.find(provider);
    return found != m_providers.end() && found->second->IsLoginHost(host);
}

IWiFiProvider* CWiFiProviderFactory::GetWiFiProviderFactory() { return &CZuvoWiFiProvider::GetInstance(); }

std::u16string CWiFiProviderFactory::GetDefaultProvider() { return DEFAULT_PROVIDER; }

CWhiteList& CWhiteList::GetInstance() {
    static CWhiteList instance(ExecutableFolder());
    return instance;
}

CWhiteList::CWhiteList(const std::u16string& folder) { Load(folder); }

void CWhiteList::Load(const std::u16string& folder) {
    m_entries.clear();
    UsePassPhrase(NPassPhrases::PASS_PHRASE_COMMON);
    m_encryptedPath = Join(folder, pszWhiteListFile).c_str();
    std::vector<BYTE> plain;
    if (NFileOpers::FileExists(m_encryptedPath.c_str()) && DecryptToMemory(plain)) ReadList(ContentOf(plain));
    zuvo::fs::ProfileContent custom;
    if (ReadCustom(Join(folder, pszWhiteListCustFile), custom)) ReadList(custom);
}

void CWhiteList::ReadList(const zuvo::fs::ProfileContent& content) {
    CIni ini(content);
    int count = std::min(ini.Number(pszWhiteListSection, pszWhiteListCount), MAX_ENTRIES);
    for (int i = 0; i < count; ++i) {
        std::u16string entry = ini.Text(pszWhiteListSection, WithIndex(u"WhiteList", i));
        if (!entry.empty()) m_entries.push_back(entry);
    }
}

bool CWhiteList::InWhiteList(const std::u16string& ssid) const {
    for (const std::u16string& entry : m_entries)
        if (ssid.find(entry) != std::u16string::npos) return true;
    return false;
}

CWifiFile::CWifiFile() { Load(ExecutableFolder()); }

CWifiFile::CWifiFile(const std::u16string& folder) { Load(folder); }

void CWifiFile::SetPrefsPath(const std::u16string& folder) {
    m_encryptedPath = Join(folder, pszManagersFile).c_str();
    m_plainPath = NFileOpers::GetFullPath(pszManagersUnencFile);
}

void CWifiFile::Load(const std::u16string& folder) {
    m_managers.clear();
    UsePassPhrase(NPassPhrases::PASS_PHRASE_COMMON);
    SetPrefsPath(folder);
    std::vector<BYTE> plain;
    if (NFileOpers::FileExists(m_encryptedPath.c_str()) && DecryptToMemory(plain)) ReadList(ContentOf(plain));
    zuvo::fs::ProfileContent custom;
    if (ReadCustom(Join(folder, pszManagersCustFile), custom)) ReadList(custom);
}

void CWifiFile::ReadList(const zuvo::fs::ProfileContent& content) {
    CIni ini(content);
    const WCHAR* section = u"OtherWifiManagers";
    int count = std::min(ini.Number(section, u"Num"), MAX_ENTRIES);
    CLogger& logger = CLogger::GetInstance();
    for (int i = 0; i < count; ++i) {
        SOtherWifiManager manager;
        manager.m_exeName = ini.Text(section, WithIndex(u"OtherWifiManager", i));
        manager.m_displayName = ini.Text(section, WithIndex(u"OtherWifiManagerDesc", i));
        manager.m_serviceName = ini.Text(section, WithIndex(u"OtherWifiManagerService", i));
        if (manager.m_exeName.empty() || manager.m_displayName.empty()) continue;
        m_managers.push_back(manager);
        if (logger.IsEnabled())
            logger.LogTrace(LOG_MODULE_GENERAL, NRecordStoreTrace::FILE_WIFI_MANAGERS, __LINE__, LOG_LEVEL_TRACE,
                            MANAGER_MESSAGE, "%S|%S|%S|", manager.m_exeName.c_str(), manager.m_displayName.c_str(),
                            manager.m_serviceName.c_str());
    }
}

void CWifiFile::GetOtherWifiManagers(std::list<SOtherWifiManager>* out) const {
    if (out) *out = m_managers;
}
