// The white list (SSID fragments) and the list of other Wi-Fi managers that
// may run on the machine. Both ship beside the program encrypted, with a
// plain custom file that adds entries (read only when trusted).
#pragma once

#include <list>
#include <string>
#include <vector>

#include "CPrefFile.h"
#include "RecordStoreApi.h"
#include "platform/WinTypes.h"

namespace zuvo::fs {
class ProfileContent;
}

class RECORDSTORE_API CWhiteList : protected CPrefFile {
public:
    static const WCHAR* const pszWhiteListFile;       // "ZuvoWhiteList.inf"
    static const WCHAR* const pszWhiteListUnencFile;  // "ZuvoWhiteList.inf.enc"
    static const WCHAR* const pszWhiteListCustFile;   // "WiFiProvidersCustom.inf"
    static const WCHAR* const pszWhiteListSection;    // "WhiteList"
    static const WCHAR* const pszWhiteListCount;      // "Count"
    static const WCHAR* const pszWhiteList;           // "WhiteList%d"

    static CWhiteList& GetInstance();
    virtual ~CWhiteList() = default;

    // Whether an entry occurs anywhere in the SSID (case-sensitive).
    bool InWhiteList(const std::u16string& ssid) const;

protected:
    explicit CWhiteList(const std::u16string& folder);

private:
    friend class CWhiteListProbe;
    CWhiteList(const CWhiteList&);
    CWhiteList& operator=(const CWhiteList&);
    void Load(const std::u16string& folder);
    void ReadList(const zuvo::fs::ProfileContent& ini);

    std::vector<std::u16string> m_entries;
};

struct RECORDSTORE_API SOtherWifiManager {
    std::u16string m_exeName;
    std::u16string m_displayName;
    std::u16string m_serviceName;
};

class RECORDSTORE_API CWifiFile : protected CPrefFile {
public:
    static const WCHAR* const pszManagersFile;       // "ZuvoManagers.inf"
    static const WCHAR* const pszManagersUnencFile;  // "ZuvoManagers.inf.enc"
    static const WCHAR* const pszManagersCustFile;   // "ZuvoManagersCustom.inf"

    // Loads the lists beside the executable.
    CWifiFile();
    // Loads the lists in folder (tests).
    explicit CWifiFile(const std::u16string& folder);
    CWifiFile(const CWifiFile&) = default;
    CWifiFile& operator=(const CWifiFile&) = default;
    virtual ~CWifiFile() = default;

    // Replaces the caller's list with a copy of the managers.
    void GetOtherWifiManagers(std::list<SOtherWifiManager>* out) const;

private:
    void Load(const std::u16string& folder);
    void ReadList(const zuvo::fs::ProfileContent& ini);
    void SetPrefsPath(const std::u16string& folder);

    std::list<SOtherWifiManager> m_managers;
};
