// An entry of the desktop's stores of access-point owners and users of
// spots: plain data, owned by the store. The responses' StorePics fills the
// two picture paths (icon, large); whoever frees the entry erases the files.
#pragma once

#include "CApUserInfo.h"
#include "CZuvoString.h"
#include "CapApi.h"

class CAP_API CUserInfo {
public:
    UINT m_aging = 0;
    CZuvoString m_firstPicPath;
    CZuvoString m_secondPicPath;
    CApUserInfo m_info;
};
