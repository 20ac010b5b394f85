// The hotspot login credentials the user entered for captive portals: one
// element per access point (BSSID), shareable among the access points of one
// unique id. Kept in the encrypted "ZuvoAutoLogin.inf" in the data folder,
// saved after every change (owner-only file) so that a crash loses none.
// Passwords are secrets: never traced.
#pragma once

#include <vector>

#include <list>
#include <string>

#include "CCredentialFile.h"
#include "RecordStoreApi.h"
#include "platform/WinTypes.h"

class ILock;

class RECORDSTORE_API SAutoLoginElement {
public:
    const std::string& GetSsid() const { return m_ssid; }
    void SetSsid(const std::string& v) { m_ssid = v; }
    const std::string& GetBssid() const { return m_bssid; }
    void SetBssid(const std::string& v) { m_bssid = v; }
    const std::string& GetUniqueId() const { return m_uniqueId; }
    void SetUniqueId(const std::string& v) { m_uniqueId = v; }
    const std::string& GetUser() const { return m_user; }
    void SetUser(const std::string& v) { m_user = v; }
    const std::string& GetPassword() const { return m_password; }
    void SetPassword(const std::string& v) { m_password = v; }
    const std::string& GetLogoffURL() const { return m_logoffUrl; }
    void SetLogoffURL(const std::string& v) { m_logoffUrl = v; }
    bool GetShared() const { return m_shared; }
    void SetShared(const bool& v) { m_shared = v; }
    bool GetValid() const { return m_valid; }
    void SetValid(const bool& v) { m_valid = v; }
    bool GetSet() const { return m_set; }
    void SetSet(const bool& v) { m_set = v; }
    // Removed credentials: the user name and password are dropped (their
    // bytes overwritten first) and the element is neither set nor valid.
    void ForgetCredentials();

private:
    std::string m_ssid, m_bssid, m_uniqueId, m_user, m_password, m_logoffUrl;
    bool m_shared = true;
    bool m_valid = false;
    bool m_set = false;
};

class RECORDSTORE_API CAutoLoginData : protected CCredentialFile {
public:
    static const WCHAR* const sm_prefs_file;              // "ZuvoAutoLogin.inf"
    static const WCHAR* const sm_prefs_file_unencrypted;  // "ZuvoAutoLogin.inf.enc"
    static constexpr char sm_bracket_open = '{';
    static constexpr char sm_bracket_close = '}';
    // The maker's own free hotspot network, whose login is given without
    // being stored. Its user and password are settings of the machine hive
    // ("FreeWifiUser", "FreeWifiPassword" under the application key, never
    // written by the product) with the network's published login as default.
    static const std::string sm_zuvo_ssid;
    static const WCHAR* const FREE_WIFI_USER_SETTING;
    static const WCHAR* const FREE_WIFI_PASSWORD_SETTING;

    static CAutoLoginData& GetInstance();
    virtual ~CAutoLoginData();

    // Completes the element from the store (its BSSID, else a shared
    // element of its unique id) and registers its BSSID.
    void SetElement(SAutoLoginElement& element);
    void SetCredentials(const std::string& bssid, const std::string& user, const std::string& password, bool shared);
    void DeleteCredentials(const std::string& bssid);
    bool AreCredentialsSet(const std::string& bssid);
    bool AreCredentialsValid(const std::string& bssid);
    // Copies the element of the BSSID into out, under the store's lock;
    // false (out untouched) when the store holds none. Adds nothing.
    bool FindElement(const std::string& bssid, SAutoLoginElement& out) const;
    // How many elements the store holds.
    size_t GetElementCount() const;
    // The first element of the BSSID takes the valid flag, logoff URL and unique id.
    void UpdateData(const SAutoLoginElement& element);
    // Clears the valid flag of the first element of the BSSID; false when none.
    bool MarkCredentialsStatus(const std::string& bssid, bool status);
    // Writes the elements with credentials; true when the file was replaced.
    bool Save();

private:
    friend class CAutoLoginDataProbe;  // tests make fresh objects per machine root

    CAutoLoginData();
    CAutoLoginData(const CAutoLoginData&);
    CAutoLoginData& operator=(const CAutoLoginData&);

    void SetPath();
    void Load();
    bool LoadAutoLoginData(const std::vector<BYTE>& plain);
    SAutoLoginElement* Find(const std::string& bssid);
    // Saves when the stored credentials changed.
    void SaveLocked();

    ILock* m_lock;
    std::list<SAutoLoginElement> m_elements;
};
