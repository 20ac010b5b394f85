// Another user asks for access to the user's spot (an update reply's
// notification): who, their nick name (32 bytes at most) and their text
// (255 at most); texts always terminated here.
#pragma once

#include <cstdint>

#include "CapApi.h"
#include "CapFormat.h"

class CAP_API CCapReqAccsNotifIE {
public:
    CCapReqAccsNotifIE();
    // From an element's payload of length bytes; fields beyond it read as 0.
    CCapReqAccsNotifIE(const unsigned char* payload, unsigned length);

    uint32_t GetCNUID() const { return m_userId; }
    const char* GetNickName() const { return m_nickName; }
    const char* GetText() const { return m_text; }

private:
    uint32_t m_userId = 0;
    char m_nickName[NCap::NICK_NAME_SIZE + 1] = {};
    char m_text[NCap::TEXT_MAX + 1] = {};
};
