// Users with location reply (8025, a four-byte element count): per user its
// id, data and position, and its pictures.
#pragma once

#include "CApUsersDataLocationInfo.h"
#include "CCapUserListRes.h"
#include "CUsersDataLocationInfo.h"

class CAP_API CCapUsersDataLocationRes : public CCapUserListRes<CApUsersDataLocationInfo> {
public:
    CCapUsersDataLocationRes();
    ~CCapUsersDataLocationRes() override;

    UINT GetCNUID(unsigned i) const;
    void StorePics(CUsersDataLocationInfo& record, unsigned i) const;

private:
    void Decode(const unsigned char* payload, unsigned length, CApUsersDataLocationInfo& out) const override;
};
