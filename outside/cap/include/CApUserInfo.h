// What the community server tells about a user of a spot or the owner of an
// access point (the users-of-spots and access-point-owners replies). Texts
// are 8-bit and always NUL-terminated here.
#pragma once

#include "CapApi.h"
#include "CapFormat.h"
#include "platform/WinTypes.h"

struct CAP_API CApUserInfo {
    UINT m_userId = 0;
    char m_nickName[NCap::NICK_NAME_SIZE + 1] = {};
    BYTE m_profileCode = 0;
    char m_tagLine[NCap::TAG_LINE_SIZE + 1] = {};
    BYTE m_profileValue = 0;
    // The access point this user owns (the knowledge base's id); 0 for a
    // user of a spot.
    UINT64 m_apId = 0;
    // Not sent by the server: the desktop's stores keep their own category
    // of the entry here.
    BYTE m_category = 0;
};
