// Register user reply (8021): whether the account was made, and whether the
// name was already registered (both may be set).
#pragma once

#include "CCapServerRes.h"

class CAP_API CCapRegUsrRes : public CCapServerRes {
public:
    CCapRegUsrRes();
    ~CCapRegUsrRes() override;

    bool IsSuccess() const;
    bool IsUsrAlreadyExist() const;

private:
    bool Index() override;
    void ClearIndex() override;

    bool m_success = false;
    bool m_exists = false;
};
