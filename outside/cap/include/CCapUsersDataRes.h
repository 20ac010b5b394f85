// Users of spots reply (8006): per user its id and data, and its pictures.
#pragma once

#include "CApUserInfo.h"
#include "CCapUserListRes.h"
#include "CUserInfo.h"

class CAP_API CCapUsersDataRes : public CCapUserListRes<CApUserInfo> {
public:
    CCapUsersDataRes();
    ~CCapUsersDataRes() override;

    UINT GetCNUID(unsigned i) const;
    void StorePics(CUserInfo& record, unsigned i) const;

private:
    void Decode(const unsigned char* payload, unsigned length, CApUserInfo& out) const override;
};
