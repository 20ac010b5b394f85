#include "CClientPrefs.h"

#include <algorithm>
#include <memory>

#include "CClassFactory.h"
#include "CLogger.h"
#include "CMachineProperty.h"
#include "CSendHit.h"
#include "ISystemInformation.h"
#include "LittleEndian.h"
#include "NFileOpers.h"
#include "NRegEntries.h"
#include "UsageTraceIds.h"
#include "WideField.h"

const WORD CLIENT_PREFS_VERSION1 = 1;
const WORD CLIENT_PREFS_VERSION2 = 2;
const WORD CLIENT_PREFS_CURRENT_VERSION = 2;

const WCHAR* const CClientPrefs::PREFS_FILE = u"ZuvoClient.inf";
const WCHAR* const CClientPrefs::PREFS_FILE_UNENCRYPTED = u"ZuvoClient.inf.enc";

namespace {
constexpr unsigned FILE_ID = NUsageTrace::FILE_CLIENT_PREFS;
// The load record has an id of its own: 935 already names the DNS cache
// file's record, and a reader of the log tells records apart by id alone.
constexpr unsigned MSG_LOAD = 4233;
constexpr unsigned MSG_SAVE = 1136;
constexpr unsigned MSG_REGISTRY_ID = 1137;
constexpr unsigned MSG_SAVE_FAILED = 1138;

void Trace(LogTraceDebugLevel level, unsigned message) {
    CLogger& logger = CLogger::GetInstance();
    if (logger.IsEnabled()) logger.LogTrace(LOG_MODULE_GENERAL, FILE_ID, __LINE__, level, message, "");
}

DWORD MachineDword(const WCHAR* name) { return CMachineProperty(name, NRegEntries::APP_PROP_PATH); }

unsigned TracedMachineDword(const WCHAR* name) {
    DWORD value = MachineDword(name);
    CLogger& logger = CLogger::GetInstance();
    if (logger.IsEnabled())
        logger.LogTrace(LOG_MODULE_GENERAL, FILE_ID, __LINE__, LOG_LEVEL_TRACE, MSG_REGISTRY_ID, "%S|%u|", name,
                        static_cast<unsigned>(value));
    return value;
}

bool MachineText(const WCHAR* name, WCHAR* buffer, unsigned chars) {
    if (!buffer || chars == 0) return false;
    CMachineProperty value(name, NRegEntries::APP_PROP_PATH);
    return value.GetStr(buffer, chars);
}

void PutBytes(std::vector<BYTE>& out, const char* bytes, unsigned n) {
    out.insert(out.end(), reinterpret_cast<const BYTE*>(bytes), reinterpret_cast<const BYTE*>(bytes) + n);
}

bool IsVista() {
    std::unique_ptr<ISystemInformation> info(
        static_cast<ISystemInformation*>(CClassFactory::GetInterface(EInterfaceType::SystemInformation)));
    return info && info->IsWindowsVista();
}
}  // namespace

CClientPrefs& CClientPrefs::GetInstance() {
    static CClientPrefs instance;
    return instance;
}

CClientPrefs::CClientPrefs() : m_version(CLIENT_PREFS_CURRENT_VERSION), m_osVersion(IsVista() ? 1 : 0) {
    UsePassPhrase(NPassPhrases::PASS_PHRASE_COMMON);
    // The file holds the private access points' keys.
    KeepToOwner();
    SetPaths();
}

CClientPrefs::~CClientPrefs() { ClearPrivateAPMap(); }

void CClientPrefs::SetPaths() {
    m_encryptedPath = NFileOpers::GetFullPath(PREFS_FILE);
    m_plainPath = NFileOpers::GetFullPath(PREFS_FILE_UNENCRYPTED);
}

void CClientPrefs::Load() {
    Trace(LOG_LEVEL_TRACE, MSG_LOAD);
    SetPaths();
    ClearPrivateAPMap();
    std::vector<BYTE> plain;
    if (!NFileOpers::FileExists(m_encryptedPath.c_str()) || !DecryptToMemory(plain)) return;
    Parse(plain);
    std::fill(plain.begin(), plain.end(), BYTE{0});
}

void CClientPrefs::Parse(const std::vector<BYTE>& plain) {
    NLittleEndian::CReader in(plain);
    WORD version = m_version;
    if (!in.Get(version)) return;
    m_version = version;
    unsigned clientId = m_clientId;
    if (in.Get(clientId)) {
        // A machine that never finished a registration registers again.
        if (MachineDword(NRegEntries::PROP_FORCE_REGISTRATION) == 0) clientId = 0;
        m_clientId = clientId;
    }
    unsigned storedSwVersion = 0;
    in.Get(storedSwVersion);  // the running program's version stays
    in.Get(m_featureBitmap);
    SetSystemInformationCNC(m_clientId);
    NWideField::Get(in, m_lastUserName, NAME_UNITS);

    DWORD count = 0;
    if (!in.Get(count)) return;
    // A damaged count reads no further than the records the file holds.
    DWORD present = static_cast<DWORD>(in.Left() / PRIVATE_AP_RECORD_BYTES);
    DWORD records = std::min(count, present);
    for (DWORD i = 0; i < records; ++i) {
        CPrivateAPInfo entry;
        BYTE prioritized = 0;
        in.Get(entry.m_id);
        in.Get(prioritized);
        in.GetBytes(static_cast<char*>(entry.m_ssid), CSsid::BUFFER_SIZE);
        in.GetBytes(static_cast<char*>(entry.m_mac), CMacAddr::BUFFER_SIZE);
        in.GetBytes(static_cast<char*>(entry.m_key), CEncKey::BUFFER_SIZE);
        entry.m_prioritized = prioritized != 0;
        AddPrivateAP(entry.m_id, entry.m_ssid, entry.m_mac, entry.m_key, entry.m_prioritized);
    }
    if (records < count) return;  // the rest of the file is not where its fields belong
    if (m_version >= CLIENT_PREFS_VERSION1) {
        unsigned storedOsVersion = 0;
        in.Get(storedOsVersion);  // the running system's value stays
        in.Get(m_verUpdateDays);
        BYTE notify = m_notifyNewVersion ? 1 : 0;
        if (in.Get(notify)) m_notifyNewVersion = notify != 0;
    }
    if (m_version >= CLIENT_PREFS_VERSION2) in.Get(m_userId);
}

void CClientPrefs::Save() {
    Trace(LOG_LEVEL_TRACE, MSG_SAVE);
    SetPaths();
    std::vector<BYTE> plain;
    NLittleEndian::Put<WORD>(plain, CLIENT_PREFS_CURRENT_VERSION);
    NLittleEndian::Put<DWORD>(plain, m_clientId);
    NLittleEndian::Put<DWORD>(plain, m_swVersion);
    NLittleEndian::Put<DWORD>(plain, m_featureBitmap);
    NWideField::Put(plain, m_lastUserName, NAME_UNITS);
    NLittleEndian::Put<DWORD>(plain, static_cast<DWORD>(m_privateAPs.size()));
    for (const auto& [mac, entry] : m_privateAPs) {
        NLittleEndian::Put<UINT64>(plain, entry->m_id);
        NLittleEndian::Put<BYTE>(plain, entry->m_prioritized ? 1 : 0);
        PutBytes(plain, entry->m_ssid, CSsid::BUFFER_SIZE);
        PutBytes(plain, entry->m_mac, CMacAddr::BUFFER_SIZE);
        PutBytes(plain, entry->m_key, CEncKey::BUFFER_SIZE);
    }
    NLittleEndian::Put<DWORD>(plain, m_osVersion);
    NLittleEndian::Put<DWORD>(plain, m_verUpdateDays);
    NLittleEndian::Put<BYTE>(plain, m_notifyNewVersion ? 1 : 0);
    NLittleEndian::Put<DWORD>(plain, m_userId);

    bool saved = EncryptFromMemory(plain.data(), static_cast<DWORD>(plain.size()));
    std::fill(plain.begin(), plain.end(), BYTE{0});
    if (!saved) Trace(LOG_LEVEL_ERROR, MSG_SAVE_FAILED);
    m_version = CLIENT_PREFS_CURRENT_VERSION;
}

void CClientPrefs::SetClientID(unsigned id) {
    m_clientId = id;
    SetSystemInformationCNC(id);
}

void CClientPrefs::SetSystemInformationCNC(unsigned id) {
    std::unique_ptr<ISystemInformation> info(
        static_cast<ISystemInformation*>(CClassFactory::GetInterface(EInterfaceType::SystemInformation)));
    if (info) info->SetCNC(id);
    CSendHit::GetInstance().SetCNC(id);
    CMachineProperty(NRegEntries::PROP_CLIENT_ID, NRegEntries::APP_PROP_PATH).Set(static_cast<DWORD>(id));
}

void CClientPrefs::ClearPrivateAPMap() {
    for (auto& [mac, entry] : m_privateAPs) delete entry;
    m_privateAPs.clear();
}

void CClientPrefs::AddPrivateAP(UINT64 id, const CSsid& ssid, const CMacAddr& mac, const CEncKey& key,
                                bool prioritized) {
    CSsid removed;
    RemovePrivateAP(mac, removed);
    auto* entry = new CPrivateAPInfo;
    entry->m_id = id;
    entry->m_ssid = ssid;
    entry->m_mac = mac;
    entry->m_key = key;
    entry->m_prioritized = prioritized;
    m_privateAPs[mac] = entry;
}

bool CClientPrefs::IsPrivateAP(const CMacAddr& mac, bool* prioritized) const {
    auto it = m_privateAPs.find(mac);
    if (it == m_privateAPs.end()) return false;
    if (prioritized) *prioritized = it->second->m_prioritized;
    return true;
}

bool CClientPrefs::GetPrioritized(const CMacAddr& mac, bool& prioritized) const {
    prioritized = false;
    return IsPrivateAP(mac, &prioritized);
}

bool CClientPrefs::GetPrivateAPKey(const CMacAddr& mac, CEncKey& key) const {
    auto it = m_privateAPs.find(mac);
    if (it == m_privateAPs.end()) return false;
    key = it->second->m_key;
    return true;
}

CPrivateAPInfo* CClientPrefs::GetPrivateAPEntry(const CMacAddr& mac) {
    auto it = m_privateAPs.find(mac);
    return it == m_privateAPs.end() ? nullptr : it->second;
}

bool CClientPrefs::RemovePrivateAP(UINT64 id, CSsid& ssid) {
    for (auto it = m_privateAPs.begin(); it != m_privateAPs.end(); ++it) {
        if (it->second->m_id != id) continue;
        ssid = it->second->m_ssid;
        delete it->second;
        m_privateAPs.erase(it);
        return true;
    }
    return false;
}

bool CClientPrefs::RemovePrivateAP(const CMacAddr& mac, CSsid& ssid) {
    auto it = m_privateAPs.find(mac);
    if (it == m_privateAPs.end()) return false;
    bool prioritized = it->second->m_prioritized;
    if (!prioritized) ssid = it->second->m_ssid;
    delete it->second;
    m_privateAPs.erase(it);
    return !prioritized;
}

bool CClientPrefs::SetPrioritized(const UINT64& id, bool prioritized) {
    for (auto& [mac, entry] : m_privateAPs) {
        if (entry->m_id != id) continue;
        entry->m_prioritized = prioritized;
        return true;
    }
    return false;
}

unsigned CClientPrefs::GetCampaignID() { return TracedMachineDword(NRegEntries::PROP_CAMPAIGN_ID); }
unsigned CClientPrefs::GetChannelID() { return TracedMachineDword(NRegEntries::PROP_CHANNEL_ID); }
unsigned char CClientPrefs::IsCampaignExist() {
    return static_cast<unsigned char>(MachineDword(NRegEntries::PROP_CAMPAIGN_EXISTS) & 0xFF);
}
void CClientPrefs::SetCampaignExist(unsigned char exists) {
    CMachineProperty(NRegEntries::PROP_CAMPAIGN_EXISTS, NRegEntries::APP_PROP_PATH).Set(static_cast<DWORD>(exists));
}
unsigned CClientPrefs::GetKeywordID() { return MachineDword(NRegEntries::PROP_KEYWORD_ID); }
unsigned CClientPrefs::GetCreativeID() { return MachineDword(NRegEntries::PROP_CREATIVE_ID); }
unsigned CClientPrefs::GetLandingPageID() { return MachineDword(NRegEntries::PROP_LAND_PAGE_ID); }
bool CClientPrefs::GetReferingUrl(WCHAR* buffer, unsigned chars) {
    return MachineText(NRegEntries::PROP_REF_URL, buffer, chars);
}
bool CClientPrefs::GetDownloadDate(WCHAR* buffer, unsigned chars) {
    return MachineText(NRegEntries::PROP_DOWNLOAD_DATE, buffer, chars);
}
unsigned CClientPrefs::GetCNC() { return MachineDword(NRegEntries::PROP_CLIENT_ID); }
bool CClientPrefs::GetDefDisplayDisclaimer() { return MachineDword(NRegEntries::PROP_DEF_DISPLAY_DISCLAIMER_VAL) == 1; }
bool CClientPrefs::GetDefOfferToolbar() { return MachineDword(NRegEntries::PROP_DEF_OFFER_TOOLBAR_VAL) == 1; }
bool CClientPrefs::GetDefDisplayPopups() { return MachineDword(NRegEntries::PROP_DEF_DISPLAY_POPUPS_VAL) == 1; }
