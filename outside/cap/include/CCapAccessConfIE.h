// Another user answered the user's access request (an update reply's
// notification): who, their nick name (32 bytes at most, terminated here)
// and whether access was granted.
#pragma once

#include <cstdint>

#include "CapApi.h"
#include "CapFormat.h"

class CAP_API CCapAccessConfIE {
public:
    CCapAccessConfIE();
    // From an element's payload of length bytes; fields beyond it read as 0.
    CCapAccessConfIE(const unsigned char* payload, unsigned length);

    uint32_t GetCNUID() const { return m_userId; }
    const char* GetNickName() const { return m_nickName; }
    bool IsConf() const { return m_granted; }

private:
    uint32_t m_userId = 0;
    char m_nickName[NCap::NICK_NAME_SIZE + 1] = {};
    bool m_granted = false;
};
