// Set user profile (8023): the user's password (which lets the server
// accept the change) and the profile: nick name, tag line, location,
// gender, age, the two privacy levels, the two auto-map settings and the
// share percentage (100 unless set). The password never reaches a trace and
// is wiped when the request goes.
#pragma once

#include <string>

#include "CCapReq.h"
#include "CapFormat.h"
#include "platform/WinTypes.h"

class CUserPrefs;

class CAP_API CCapSetUsrProfReq : public CCapReq {
public:
    CCapSetUsrProfReq();
    ~CCapSetUsrProfReq() override;
    CCapSetUsrProfReq(const CCapSetUsrProfReq&) = delete;
    CCapSetUsrProfReq& operator=(const CCapSetUsrProfReq&) = delete;

    // The profile's fields and password, with the current user's community
    // settings (privacy levels, auto-map settings).
    void LoadUsrPrefs(CUserPrefs& prefs);
    // The current user's profile (CUserPrefs::GetInstance) with this password.
    void LoadUsrPrefs(const WCHAR* password);
    void SetSharePercentage(BYTE percentage);

private:
    unsigned BodyLength() const override;
    void WriteBody(CCapWriter& out) const override;
    void TraceFields(char* out, unsigned size) const override;
    void SetPassword(const WCHAR* password);

    char m_password[NCap::PASSWORD_MAX] = {};
    unsigned m_passwordLength = 0;
    std::string m_nickName;
    std::string m_tagLine;
    std::string m_location;
    BYTE m_gender = 0;
    BYTE m_age = 0;
    BYTE m_seenBy = 0;
    BYTE m_showFriendsTo = 0;
    BYTE m_autoMap = 0;
    BYTE m_creditAutoMap = 0;
    BYTE m_sharePercentage = 100;
};
