#include "CRuntimeDatabase.h"

#include "platform/Registry.h"

#include "CConfiguration.h"
#include "CCoreInit.h"
#include "CLogger.h"
#include "CMachineProperty.h"
#include "NRegEntries.h"
#include "NTimeMan.h"
#include "TraceIds.h"

namespace {
constexpr unsigned FILE_ID = NRecordStoreTrace::FILE_RUNTIME_DATABASE;
constexpr unsigned MSG_PROFILE_DIFFERS = 4141;
constexpr unsigned MSG_SCAN_FREQUENCY_ZERO = 4142;
constexpr unsigned MSG_USER_NAME_REFUSED = 4143;

// The fifteen connection preferences in the order of their registry values.
enum EPref {
    AUTO_OTHER,
    AUTO_ACCEPT,
    AUTO_CREDENTIALS,
    DETECT_ACCEPT,
    DETECT_CREDENTIALS,
    STORE_CREDENTIALS,
    MANUAL_CONNECT,
    MANUAL_OBTAIN,
    AUTO_CONNECT,
    AUTO_OBTAIN,
    DISCONNECT,
    AUTO_HTTP_FIRST,
    AUTO_HTTP,
    MANUAL_HTTP,
    HTTP_DELAY,
    PREF_COUNT
};

const WCHAR* const PREF_NAMES[PREF_COUNT] = {
    u"Auto other",
    u"Auto accept terms",
    u"Auto credentials",
    u"Detect accept terms",
    u"Detect credentials",
    u"Store credentials",
    u"Manual connect timeout",
    u"Manual obtain timeout",
    u"Auto connect timeout",
    u"Auto obtain timeout",
    u"Disconnect timeout",
    u"Auto http detect first timeout",
    u"Auto http detect timeout",
    u"Manual http detect timeout",
    u"Http delay timeout",
};

void TraceDiffers(long value, long core) {
    if (value == core) return;
    CLogger& logger = CLogger::GetInstance();
    if (logger.IsEnabled())
        logger.LogTrace(LOG_MODULE_GENERAL, FILE_ID, __LINE__, LOG_LEVEL_WARNING, MSG_PROFILE_DIFFERS, "%d|%d|",
                        static_cast<int>(value), static_cast<int>(core));
}
}  // namespace

CRuntimeDatabase& CRuntimeDatabase::GetInstance() {
    static CRuntimeDatabase instance;
    return instance;
}

CRuntimeDatabase::CRuntimeDatabase() : m_lastRoamTime(NTimeMan::GetMilliSecSinceBoot()) {
    m_measurementSnapshots.emplace_back();
    m_measurementParams = &m_measurementSnapshots.back();
    m_profileSnapshots.emplace_back();
    m_networkProfile = &m_profileSnapshots.back();
}

bool CRuntimeDatabase::Config(const CCoreInit& init) {
    SetMeasurementParams(init.m_measurementParams, false);
    SetNetworkProfile(init.m_netProf, false);
    return true;
}

void CRuntimeDatabase::SetMeasurementParams(const CMeasurementParams& params, bool check) {
    const CMeasurementParams* stored;
    {
        std::lock_guard<std::mutex> hold(m_textLock);
        m_measurementSnapshots.push_back(params);
        stored = &m_measurementSnapshots.back();
        m_measurementParams = stored;
    }
    if (check) stored->Check();
}

void CRuntimeDatabase::SetNetworkProfile(const CNetProf& profile, bool warn) {
    if (warn) {
        TraceDiffers(profile.GetCcmpRetries(), CNetProf::CORE_CCMP_RETRIES);
        TraceDiffers(profile.GetTopologyFrequency(), CNetProf::CORE_TOPOLOGY_FREQUENCY);
        TraceDiffers(profile.GetScanFrequency(), CNetProf::CORE_SCAN_FREQUENCY);
        TraceDiffers(profile.GetMaxTopologyResults(), CNetProf::CORE_MAX_TOPOLOGY_RESULTS);
        TraceDiffers(profile.GetCcmpTimeout(), CNetProf::CORE_CCMP_TIMEOUT);
    }
    CNetProf stored = profile;
    if (stored.GetScanFrequency() == 0) {
        // Kept: what a frequency of 0 means is the engine's concern.
        CLogger& logger = CLogger::GetInstance();
        if (logger.IsEnabled())
            logger.LogTrace(LOG_MODULE_GENERAL, FILE_ID, __LINE__, LOG_LEVEL_ERROR, MSG_SCAN_FREQUENCY_ZERO, "");
    }
    if (stored.GetTopologyFrequency() < CNetProf::CORE_TOPOLOGY_FREQUENCY)
        stored.SetTopologyFrequency(CNetProf::CORE_TOPOLOGY_FREQUENCY);
    std::lock_guard<std::mutex> hold(m_textLock);
    m_profileSnapshots.push_back(stored);
    m_networkProfile = &m_profileSnapshots.back();
}

void CRuntimeDatabase::LoadPrefSetting() {
    const DWORD defaults[PREF_COUNT] = {
        CConfiguration::GetDefAutoConnectToOther(),
        CConfiguration::GetDefAutoConnectToAccept(),
        CConfiguration::GetDefAutoConnectToCredentials(),
        CConfiguration::GetDefAutoDetectAccept(),
        CConfiguration::GetDefAutoDetectCredentials(),
        0,
        30,
        90,
        5,
        30,
        10,
        20,
        60,
        120,
        5,
    };
    DWORD values[PREF_COUNT];
    for (int i = 0; i < PREF_COUNT; ++i)
        values[i] = CMachineProperty(PREF_NAMES[i], defaults[i], false, NRegEntries::APP_PROP_PATH);
    // A time-out out of its range (0 would stop every connection; a huge
    // one would never end a wait) is not used: it reads as its default.
    for (int i = MANUAL_CONNECT; i < PREF_COUNT; ++i)
        if (!IsPrefTimeoutInRange(static_cast<LONG>(values[i]))) values[i] = defaults[i];
    // A flag is on only for exactly 1.
    m_autoOther = values[AUTO_OTHER] == 1;
    m_autoAccept = values[AUTO_ACCEPT] == 1;
    m_autoCredentials = values[AUTO_CREDENTIALS] == 1;
    m_detectAccept = values[DETECT_ACCEPT] == 1;
    m_detectCredentials = values[DETECT_CREDENTIALS] == 1;
    m_storeCredentials = values[STORE_CREDENTIALS] == 1;
    m_manualConnectTimeout = static_cast<LONG>(values[MANUAL_CONNECT]);
    m_manualObtainTimeout = static_cast<LONG>(values[MANUAL_OBTAIN]);
    m_autoConnectTimeout = static_cast<LONG>(values[AUTO_CONNECT]);
    m_autoObtainTimeout = static_cast<LONG>(values[AUTO_OBTAIN]);
    m_disconnectTimeout = static_cast<LONG>(values[DISCONNECT]);
    m_autoHttpDetectFirstTimeout = static_cast<LONG>(values[AUTO_HTTP_FIRST]);
    m_autoHttpDetectTimeout = static_cast<LONG>(values[AUTO_HTTP]);
    m_manualHttpDetectTimeout = static_cast<LONG>(values[MANUAL_HTTP]);
    m_httpDelayTimeout = static_cast<LONG>(values[HTTP_DELAY]);
}

void CRuntimeDatabase::SetPrefSetting() {
    const DWORD values[PREF_COUNT] = {
        m_autoOther ? 1u : 0u,
        m_autoAccept ? 1u : 0u,
        m_autoCredentials ? 1u : 0u,
        m_detectAccept ? 1u : 0u,
        m_detectCredentials ? 1u : 0u,
        m_storeCredentials ? 1u : 0u,
        static_cast<DWORD>(m_manualConnectTimeout.load()),
        static_cast<DWORD>(m_manualObtainTimeout.load()),
        static_cast<DWORD>(m_autoConnectTimeout.load()),
        static_cast<DWORD>(m_autoObtainTimeout.load()),
        static_cast<DWORD>(m_disconnectTimeout.load()),
        static_cast<DWORD>(m_autoHttpDetectFirstTimeout.load()),
        static_cast<DWORD>(m_autoHttpDetectTimeout.load()),
        static_cast<DWORD>(m_manualHttpDetectTimeout.load()),
        static_cast<DWORD>(m_httpDelayTimeout.load()),
    };
    // One save is one transaction: a process killed during it leaves the
    // earlier set whole, never part of each.
    zuvo::registry::WritingTogether save(HKEY_LOCAL_MACHINE);
    for (int i = 0; i < PREF_COUNT; ++i) CMachineProperty(PREF_NAMES[i], values[i], true, NRegEntries::APP_PROP_PATH);
    save.Commit();
}

const char* CRuntimeDatabase::GetReqPassUserName() const {
    thread_local char copy[REQ_PASS_USER_NAME_BYTES];
    std::lock_guard<std::mutex> hold(m_textLock);
    std::copy(m_reqPassUserName, m_reqPassUserName + REQ_PASS_USER_NAME_BYTES, copy);
    return copy;
}

void CRuntimeDatabase::SetReqPassUserName(const WCHAR* const& name) {
    char narrowed[REQ_PASS_USER_NAME_BYTES] = {};
    unsigned n = 0;
    bool fits = true;
    for (const WCHAR* p = name ? name : u""; *p && fits; ++p, ++n) {
        fits = n < REQ_PASS_USER_NAME_BYTES - 1 && *p < 256;
        if (fits) narrowed[n] = static_cast<char>(*p);
    }
    if (!fits) {
        CLogger& logger = CLogger::GetInstance();
        if (logger.IsEnabled())
            logger.LogTrace(LOG_MODULE_GENERAL, FILE_ID, __LINE__, LOG_LEVEL_WARNING, MSG_USER_NAME_REFUSED, "");
        return;
    }
    std::lock_guard<std::mutex> hold(m_textLock);
    std::copy(narrowed, narrowed + REQ_PASS_USER_NAME_BYTES, m_reqPassUserName);
}

std::string CRuntimeDatabase::CopyText(const std::string& field) const {
    std::lock_guard<std::mutex> hold(m_textLock);
    return field;
}

void CRuntimeDatabase::SetText(std::string& field, const std::string& value) {
    std::lock_guard<std::mutex> hold(m_textLock);
    field = value;
}

std::string CRuntimeDatabase::GetOtherWifiManager() const { return CopyText(m_otherWifiManager); }
void CRuntimeDatabase::SetOtherWifiManager(const std::string& value) { SetText(m_otherWifiManager, value); }
std::string CRuntimeDatabase::GetAutoLoginBssid() const { return CopyText(m_autoLoginBssid); }
void CRuntimeDatabase::SetAutoLoginBssid(const std::string& value) { SetText(m_autoLoginBssid, value); }
std::string CRuntimeDatabase::GetOpenBrowserUrl() const { return CopyText(m_openBrowserUrl); }
void CRuntimeDatabase::SetOpenBrowserUrl(const std::string& value) { SetText(m_openBrowserUrl, value); }
std::string CRuntimeDatabase::GetOpenBrowserMac() const { return CopyText(m_openBrowserMac); }
void CRuntimeDatabase::SetOpenBrowserMac(const std::string& value) { SetText(m_openBrowserMac, value); }
std::string CRuntimeDatabase::GetConfirmationSSID() const { return CopyText(m_confirmationSsid); }
void CRuntimeDatabase::SetConfirmationSSID(const std::string& value) { SetText(m_confirmationSsid, value); }
std::string CRuntimeDatabase::GetConfirmationMac() const { return CopyText(m_confirmationMac); }
void CRuntimeDatabase::SetConfirmationMac(const std::string& value) { SetText(m_confirmationMac, value); }

bool CRuntimeDatabase::IsNoNeedToShowDisclaimer(const std::string& name) const {
    std::lock_guard<std::mutex> hold(m_textLock);
    return m_noDisclaimer.count(name) != 0;
}

void CRuntimeDatabase::SetNoNeedToShowDisclaimer(const std::string& name) {
    std::lock_guard<std::mutex> hold(m_textLock);
    m_noDisclaimer.insert(name);
}

CZuvoString CRuntimeDatabase::GetPremiumSSID() const {
    std::lock_guard<std::mutex> hold(m_textLock);
    return m_premiumSsid;
}

void CRuntimeDatabase::SetPremiumSSID(const CZuvoString& value) {
    std::lock_guard<std::mutex> hold(m_textLock);
    m_premiumSsid = value;
}
