// Read access to the debug ini "Zuvo.ini" in the data folder: a plain
// settings file for testing and support that the system only reads. The
// three SSID lists and the category overrides of section "Debug" are read
// once, at the first GetInstance; the two Read operations go to the file at
// every call. A file not owned by the service's user or root, or writable by
// others, reads as absent.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "RecordStoreApi.h"
#include "platform/WinTypes.h"

class IConfFile;

// A category override: the values are taken from the file as numbers,
// without a range test; a type or information class of 0 means "compute as
// usual".
struct RECORDSTORE_API SDebugAPCategory {
    INT m_apType = 0;     // EApType
    INT m_apInfo = 0;     // EApInfo
    INT m_category = 0;   // EApCategory
    INT m_loginType = 0;  // EApLoginType
    INT m_cost = 0;       // EApCost
};

class RECORDSTORE_API CZuvoIni {
public:
    static constexpr const WCHAR* FILE_NAME = u"Zuvo.ini";
    // Keys of a list are its prefix followed by 0 to 99.
    static constexpr int MAX_LIST_ENTRIES = 100;
    // The longest SSID word of an override.
    static constexpr unsigned MAX_CATEGORY_SSID_CHARS = 126;
    // Characters of the buffer the text Read fills (terminator included).
    static constexpr unsigned READ_BUFFER_CHARS = 257;

    static CZuvoIni& GetInstance();
    virtual ~CZuvoIni();

    int Read(const WCHAR* section, const WCHAR* key, int defaultValue);
    // Copies the value, or the default, into a buffer of READ_BUFFER_CHARS
    // characters; returns its length.
    int Read(const WCHAR* section, const WCHAR* key, WCHAR* buffer, const WCHAR* defaultText);

    // Whether an entry of the list is "All" or the SSID, without regard to
    // ASCII case; an empty list matches nothing.
    bool IsDebugAP(const WCHAR* ssid) const;
    bool IsDebugAPDontConnect(const WCHAR* ssid) const;
    bool IsDebugAPMapIt(const WCHAR* ssid) const;
    int GetDebugAPSize() const { return static_cast<int>(m_debugAP.size()); }
    int GetDebugAPDontConnectSize() const { return static_cast<int>(m_debugAPDontConnect.size()); }
    int GetDebugAPMapIt() const { return static_cast<int>(m_debugAPMapIt.size()); }
    // The override stored for exactly this SSID (case kept); false when none.
    bool GetDebugCategory(const WCHAR* ssid, SDebugAPCategory& out) const;

private:
    friend class CZuvoIniProbe;  // tests read fixture files through fresh objects

    CZuvoIni();
    CZuvoIni(const CZuvoIni&);
    CZuvoIni& operator=(const CZuvoIni&);

    bool IsTrusted() const;
    void InitReadDebugAP();
    void ReadDebugAP(const WCHAR* prefix, std::vector<std::u16string>& list);
    void ReadDebugCategory();
    // "SSID type category login cost info", blanks or '/' between; false when
    // fewer than six items read.
    static bool ParseDebugCategory(const std::u16string& value, std::u16string& ssid, SDebugAPCategory& out);
    static bool Matches(const std::vector<std::u16string>& list, const WCHAR* ssid);

    IConfFile* m_file = nullptr;
    std::vector<std::u16string> m_debugAP;
    std::vector<std::u16string> m_debugAPDontConnect;
    std::vector<std::u16string> m_debugAPMapIt;
    std::map<std::u16string, SDebugAPCategory> m_categories;
};
