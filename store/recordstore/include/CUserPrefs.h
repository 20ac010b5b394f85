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
// One instance is shared by the desktop's threads (the SDK's callback
// thread, the GUI thread, the command queue's worker, the community timer
// and sockets), so every member takes the instance's lock and texts are
// handed out as copies: a reader never sees a text while another thread
// assigns it. The lock is a leaf: under it the profile reaches only its
// file, the registry layer and the trace, never the SDK, the model or a
// socket, so a caller may hold its own locks when it calls in.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <utility>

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

    UINT GetUserID() const;
    // Also makes this user's key the current user's registry key.
    void SetUserID(UINT id);
    CZuvoString GetUserNameW() const;
    void SetUserName(const WCHAR* name);
    CZuvoString GetNickName() const;
    void GetNickName(char (&out)[32]) const;
    void SetNickName(const WCHAR* name);
    void SetNickName(const char* name);
    CZuvoString GetPassword() const;
    void SetPassword(const WCHAR* password);
    CZuvoString GetTagLine() const;
    void GetTagLine(char (&out)[64]) const;
    void SetTagLine(const WCHAR* text);
    void SetTagLine(const char* text);
    CZuvoString GetLocation() const;
    // Also keeps the location, in 8-bit form, as the connect record's text.
    void SetLocation(const WCHAR* location);
    BYTE GetGender() const;
    void SetGender(BYTE gender);
    BYTE GetAge() const;
    void SetAge(BYTE age);
    CAcnrInf GetACNRInfo() const;
    void SetACNRInfo(const CAcnrInf& info);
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

    // The bodies of Load and Save, called with m_lock held (SetGuestUser and
    // ClearACNRInfo load or save as one step with their own changes).
    bool LoadLocked(const WCHAR* userName, bool setRegistryPath);
    void SaveLocked(const WCHAR* userName);
    // False when the name gives no usable path (empty, or too long).
    bool SetPrefsPath(const WCHAR* userName);
    static void SetRegistryPath(UINT userId);
    void Reset();
    // One field read or replaced whole under m_lock.
    template <class T>
    T Locked(const T& field) const {
        std::lock_guard<std::mutex> hold(m_lock);
        return field;
    }
    template <class T>
    void SetLocked(T& field, T value) {
        std::lock_guard<std::mutex> hold(m_lock);
        field = std::move(value);
    }

    // Guards every field below and the base's two paths.
    mutable std::mutex m_lock;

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
    std::atomic<bool> m_terminated{false};
};
