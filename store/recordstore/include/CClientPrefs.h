// The identity the service's servers gave this installation (client, user
// and session ids), the last user who logged in, the private access points
// and a few client settings, kept in the encrypted "ZuvoClient.inf" in the
// data folder (owner-only: it holds access-point keys). The static getters
// read the installer's values in the machine hive.
//
// No lock of its own: callers serialise Load, Save and the private-map
// operations.
#pragma once

#include <map>
#include <vector>

#include "CPrefFile.h"
#include "CPrivateAPInfo.h"
#include "CZuvoString.h"
#include "RecordStoreApi.h"
#include "platform/WinTypes.h"

RECORDSTORE_API extern const WORD CLIENT_PREFS_VERSION1;
RECORDSTORE_API extern const WORD CLIENT_PREFS_VERSION2;
RECORDSTORE_API extern const WORD CLIENT_PREFS_CURRENT_VERSION;

class RECORDSTORE_API CClientPrefs : protected CPrefFile {
public:
    using TPrivateAPMap = std::map<CMacAddr, CPrivateAPInfo*>;

    static const WCHAR* const PREFS_FILE;              // "ZuvoClient.inf"
    static const WCHAR* const PREFS_FILE_UNENCRYPTED;  // "ZuvoClient.inf.enc"
    // The program's own version as a decimal number (3.9.3.0).
    static constexpr unsigned SOFTWARE_VERSION = 3930;
    // Bytes of one private access point in the file.
    static constexpr unsigned PRIVATE_AP_RECORD_BYTES = 111;
    // Code units of the last user name's field (with its terminator).
    static constexpr unsigned NAME_UNITS = 260;

    static CClientPrefs& GetInstance();
    virtual ~CClientPrefs();

    // Reads the file; a missing, undecryptable or short file leaves the
    // fields it does not reach as they were.
    void Load();
    // Writes every field as the current version; nothing when the file
    // cannot be written.
    void Save();

    unsigned GetClientID() const { return m_clientId; }
    // Also hands the id to the places that report it.
    void SetClientID(unsigned id);
    unsigned GetSessionID() const { return m_sessionId; }
    void SetSessionID(unsigned id) { m_sessionId = id; }
    unsigned GetUserID() const { return m_userId; }
    void SetUserID(unsigned id) { m_userId = id; }
    CZuvoString GetLastUserName() const { return m_lastUserName; }
    void SetLastUserName(const WCHAR* name) { m_lastUserName = name ? name : u""; }
    unsigned GetSWVer() const { return m_swVersion; }
    unsigned GetOSVer() const { return m_osVersion; }
    unsigned GetFeatureBitmap() const { return m_featureBitmap; }
    void SetFeatureBitmap(unsigned bits) { m_featureBitmap = bits; }
    bool GetNotifyNewVersion() const { return m_notifyNewVersion; }
    void SetNotifyNewVersion(bool notify) { m_notifyNewVersion = notify; }
    unsigned GetVerUpdateDays() const { return m_verUpdateDays; }
    void SetVerUpdateDays(unsigned days) { m_verUpdateDays = days; }
    // The format version of the file last read (the current one before any).
    WORD GetVersion() const { return m_version; }

    // Replaces any entry of this MAC.
    void AddPrivateAP(UINT64 id, const CSsid& ssid, const CMacAddr& mac, const CEncKey& key, bool prioritized);
    bool IsPrivateAP(const CMacAddr& mac, bool* prioritized) const;
    bool GetPrioritized(const CMacAddr& mac, bool& prioritized) const;
    bool GetPrivateAPKey(const CMacAddr& mac, CEncKey& key) const;
    CPrivateAPInfo* GetPrivateAPEntry(const CMacAddr& mac);
    TPrivateAPMap& GetPrivateAPMap() { return m_privateAPs; }
    // Removes the first entry in map order with this id, its SSID copied out.
    bool RemovePrivateAP(UINT64 id, CSsid& ssid);
    // Removes the entry; true (SSID copied out) only when it was not prioritized.
    bool RemovePrivateAP(const CMacAddr& mac, CSsid& ssid);
    bool SetPrioritized(const UINT64& id, bool prioritized);

    static unsigned GetCampaignID();
    static unsigned GetChannelID();
    static unsigned char IsCampaignExist();
    static void SetCampaignExist(unsigned char exists);
    static unsigned GetKeywordID();
    static unsigned GetCreativeID();
    static unsigned GetLandingPageID();
    static bool GetReferingUrl(WCHAR* buffer, unsigned chars);
    static bool GetDownloadDate(WCHAR* buffer, unsigned chars);
    static unsigned GetCNC();
    static bool GetDefDisplayDisclaimer();
    static bool GetDefOfferToolbar();
    static bool GetDefDisplayPopups();

private:
    friend class CClientPrefsProbe;  // tests make fresh objects per machine root

    CClientPrefs();
    CClientPrefs(const CClientPrefs&);
    CClientPrefs& operator=(const CClientPrefs&);

    void SetPaths();
    void Parse(const std::vector<BYTE>& plain);
    void ClearPrivateAPMap();
    static void SetSystemInformationCNC(unsigned id);

    unsigned m_sessionId = 0;
    WORD m_version;
    unsigned m_clientId = 0;
    unsigned m_swVersion = SOFTWARE_VERSION;
    unsigned m_osVersion = 0;
    unsigned m_featureBitmap = 0;
    CZuvoString m_lastUserName;
    TPrivateAPMap m_privateAPs;
    unsigned m_verUpdateDays = 7;
    bool m_notifyNewVersion = true;
    unsigned m_userId = 0;
};
