// Register user (8021): a new community account. Texts are sent as 8-bit
// text (a character above 255 as '?'), each cut to its field (CapFormat.h).
// The password never reaches a trace and is wiped when the request goes.
#pragma once

#include <string>

#include "CCapReq.h"
#include "CapFormat.h"
#include "platform/WinTypes.h"

class CAP_API CCapRegUsrReq : public CCapReq {
public:
    // Null texts are empty.
    CCapRegUsrReq(const WCHAR* userName, const WCHAR* nickName, const WCHAR* password, const WCHAR* text, BYTE code,
                  EPrivLevel seenBy, EPrivLevel showFriendsTo);
    ~CCapRegUsrReq() override;
    CCapRegUsrReq(const CCapRegUsrReq&) = delete;
    CCapRegUsrReq& operator=(const CCapRegUsrReq&) = delete;

private:
    unsigned BodyLength() const override;
    void WriteBody(CCapWriter& out) const override;
    void TraceFields(char* out, unsigned size) const override;

    std::string m_userName;
    std::string m_nickName;
    char m_password[NCap::PASSWORD_MAX];
    unsigned m_passwordLength;
    std::string m_text;
    BYTE m_code;
    EPrivLevel m_seenBy;
    EPrivLevel m_showFriendsTo;
};
