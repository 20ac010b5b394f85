// What the community server tells about a user near the user (the
// users-with-location reply and the sender of a user message). Texts are
// 8-bit and always NUL-terminated here.
#pragma once

#include "CapApi.h"
#include "CapFormat.h"
#include "platform/WinTypes.h"

struct CAP_API CApUsersDataLocationInfo {
    UINT m_userId = 0;
    char m_nickName[NCap::NICK_NAME_SIZE + 1] = {};
    BYTE m_profileCode = 0;
    char m_tagLine[NCap::TAG_LINE_SIZE + 1] = {};
    BYTE m_profileValue = 0;
    double m_latitude = 0;   // degrees
    double m_longitude = 0;  // degrees
    UINT m_extra1 = 0;
    UINT m_extra2 = 0;
    INT m_relation = 0;
    INT m_presence = 0;  // 1: online
    INT m_location = 0;  // 1: the position is known
    BYTE m_ssid[NCap::SSID_SIZE] = {};
    // Not sent by the server: the desktop's stores keep their own category
    // of the entry here.
    BYTE m_category = 0;
};
