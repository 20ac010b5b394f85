// An entry of the desktop's store of users with location: plain data, owned
// by the store. The response's StorePics fills the two picture paths (icon,
// large); whoever frees the entry erases the files.
#pragma once

#include "CApUsersDataLocationInfo.h"
#include "CZuvoString.h"
#include "CapApi.h"

class CAP_API CUsersDataLocationInfo {
public:
    UINT m_aging = 0;
    CZuvoString m_firstPicPath;
    CZuvoString m_secondPicPath;
    CApUsersDataLocationInfo m_info;
    INT m_picCounter = 100;
    UINT m_flag = 1;
};
