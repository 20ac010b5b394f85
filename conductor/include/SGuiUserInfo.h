// A community user as the desktop's windows show it: one of the users near
// the user, or the owner data of an access point. Held through
// CRefCountPtr<SGuiUserInfo> (the owner data is embedded in its access
// point's record instead).
#pragma once

#include <memory>

#include "CRefCountObj.h"
#include "CSsid.h"
#include "CZuvoString.h"
#include "ConductorApi.h"
#include "platform/WinTypes.h"

// What the desktop hangs on a user record (a picture, for instance); it is
// deleted with the record.
class CONDUCTOR_API CGuiAttachedObject {
public:
    virtual ~CGuiAttachedObject();
};

class CONDUCTOR_API SGuiUserInfo : public CRefCountObj {
public:
    SGuiUserInfo();
    // A copy is a new record: it gets a key of its own and no attached
    // object (which only one record may delete); the count never travels
    // (CRefCountObj). Assignment copies the values and keeps the target's
    // key and attached object.
    SGuiUserInfo(const SGuiUserInfo& other);
    SGuiUserInfo& operator=(const SGuiUserInfo& other);
    ~SGuiUserInfo() override;

    // The record's key in the model's user list and in the desktop's list
    // items: a serial number given when the record is made, never given to
    // another record while the process runs (never 0).
    LONG GetKey() const { return m_key; }

    DWORD m_userId = 0;
    // A one-byte number shown after the name, and the code (0, 1 or other)
    // that selects how it is labelled.
    BYTE m_profileValue = 18;
    BYTE m_profileCode = 0;
    CZuvoString m_nickName;
    // The desktop hides the text "null".
    CZuvoString m_tagLine;
    CZuvoString m_firstPicturePath;
    CZuvoString m_secondPicturePath;
    // 1, 2 and 4 steer the radius filter of the user list.
    int m_relationCode = 0;
    bool m_presence = false;
    bool m_location = false;
    // The network the user is at, shown when both flags above are set.
    CSsid m_ssid;
    DWORD m_extraValue1 = 0;
    DWORD m_extraValue2 = 0;
    double m_lat = 0;
    double m_long = 0;
    // Statute miles from the own position (or a sentinel), and the bearing
    // towards the user in degrees within [0, 360).
    double m_distance = 0;
    double m_bearing = 0;
    std::unique_ptr<CGuiAttachedObject> m_attached;
    bool m_changed = false;

private:
    LONG m_key;
};
