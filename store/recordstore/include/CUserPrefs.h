// The profile of one user of the service's account system: user name,
// password, server user id, nick name and the community connect record,
// each user's in an encrypted, owner-only file in the "Users" folder of the
// desktop user's own folder of the machine (NFileOpers::GetUserFullPath),
// whose name is an encoding of the user name (no name reaches outside the
// folder or shares another's file). Only the desktop keeps profiles; the
// engine uses nothing here but the guest's name and password. Tag line, location, age and gender
// are held in memory only. A built-in guest account always has a profile;
// its password is a machine-hive setting whose default is the value the
// servers expect, and it is never traced.
//
// No lock: users of one instance serialise its loads and saves.
#pragma once

#include <string>

#include "CAcnrInf.h"
#include "CPrefFile.h"
#include "CZuvoString.h"
#include "RecordStoreApi.h"
#include "platform/WinTypes.h"

RECORDSTORE_API extern const WCHAR* const PREFS_FOLDER;    // "Users"
RECORDSTORE_API extern const WCHAR* const PREFS_FILE_EXT;  // ".inf"
RECORDSTORE_API extern const WCHAR* const USER_PROP_PATH;  // "Software\Telvora\Zuvo\UserId%d"
RECORDSTORE_API extern const WORD USER_PREFS_CURRENT_VERSION;
RECORDSTORE_API extern const WORD USER_PREFS_VERSION_0_START;

class RECORDSTORE_API CUserPrefs : protected CPrefFile {
public:
    // The guest account's fixed user name.
    static const WCHAR* const GUEST_USER_NAME;
    // Machine-hive setting (application key) holding the guest password.
    static const WCHAR* const GUEST_PASSWORD_SETTING;
    // The guest password: that setting, or the built-in default.
    static CZuvoString GuestPassword();
    // Code units of each name field in the file, with its terminator.
    static constexpr unsigned NAME_UNITS = 260;
    // Bytes of a profile's plain content.
    static constexpr unsigned FILE_BYTES = 1885;

    static CUserPrefs& GetInstance();
    CUserPrefs();
    virtual ~CUserPrefs();

    // Loads the user's profile; true only when a file was decrypted and read.
    // A missing guest profile is created on the spot. With setRegistryPath
    // the current user's registry key becomes the loaded user's.
    bool Load(const WCHAR* userName, bool setRegistryPath);
    // Saves under userName, or under the held user name when null.
    void Save(const WCHAR* userName);
    void SetGuestUser();
    bool IsGuest() const;
    static bool IsGuest(const WCHAR* name);
    // Zeroes the connect record and saves.
    void ClearACNRInfo();
    void Terminate() { m_terminated = true; }

    UINT GetUserID() const { return m_userId; }
    // Also makes this user's key the current user's registry key.
    void SetUserID(UINT id);
    CZuvoString GetUserNameW() const { return m_userName; }
    void SetUserName(const WCHAR* name) { m_userName = name ? name : u""; }
    CZuvoString GetNickName() const { return m_nickName; }
    void GetNickName(char (&out)[32]) const;
    void SetNickName(const WCHAR* name) { m_nickName = name ? name : u""; }
    void SetNickName(const char* name) { m_nickName = name ? name : ""; }
    CZuvoString GetPassword() const { return m_password; }
    void SetPassword(const WCHAR* password) { m_password = password ? password : u""; }
    CZuvoString GetTagLine() const { return m_tagLine; }
    void GetTagLine(char (&out)[64]) const;
    void SetTagLine(const WCHAR* text) { m_tagLine = text ? text : u""; }
    void SetTagLine(const char* text) { m_tagLine = text ? text : ""; }
    CZuvoString GetLocation() const { return m_location; }
    // Also keeps the location, in 8-bit form, as the connect record's text.
    void SetLocation(const WCHAR* location);
    BYTE GetGender() const { return m_gender; }
    void SetGender(BYTE gender) { m_gender = gender; }
    BYTE GetAge() const { return m_age; }
    void SetAge(BYTE age) { m_age = age; }
    const CAcnrInf& GetACNRInfo() const { return m_acnr; }
    void SetACNRInfo(const CAcnrInf& info) { m_acnr = info; }
    bool IsTerminated() const { return m_terminated; }

    // The current user's community settings (user hive, current user's key).
    static bool IsDoAutoMap();
    static void SetDoAutoMap(BYTE value);
    static bool IsCreditAutoMap();
    static void SetCreditAutoMap(BYTE value);
    static BYTE GetSeenBy();
    static void SetSeenBy(BYTE value);
    static BYTE GetShowFriendsTo();
    static void SetShowFriendsTo(BYTE value);

    // The file name a user name is kept under inside "Users": lower-case
    // ASCII letters, digits and "@-_." stay; every other code unit (upper-case
    // letters, "%" and a leading "." among them) becomes "%" and four
    // upper-case hexadecimal digits, so that no two names share a file even
    // where file names compare without case. Empty for an empty name.
    static std::u16string EncodeFileName(const std::u16string& userName);

private:
    CUserPrefs(const CUserPrefs&);
    CUserPrefs& operator=(const CUserPrefs&);

    // False when the name gives no usable path (empty, or too long).
    bool SetPrefsPath(const WCHAR* userName);
    static void SetRegistryPath(UINT userId);
    void Reset();

    UINT m_userId = 0;
    CZuvoString m_userName;
    CZuvoString m_nickName;
    CZuvoString m_password;
    CZuvoString m_tagLine;
    CZuvoString m_location;
    BYTE m_gender = 0;
    BYTE m_age = 0;
    WORD m_version = 0;
    CAcnrInf m_acnr;
    bool m_terminated = false;
};
