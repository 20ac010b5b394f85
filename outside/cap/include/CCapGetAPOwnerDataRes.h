// Access-point owners reply (8007): per access point its id, its owner's
// data and the owner's pictures.
#pragma once

#include "CApUserInfo.h"
#include "CCapUserListRes.h"
#include "CUserInfo.h"

class CAP_API CCapGetAPOwnerDataRes : public CCapUserListRes<CApUserInfo> {
public:
    CCapGetAPOwnerDataRes();
    ~CCapGetAPOwnerDataRes() override;

    unsigned GetNumAPS() const;
    UINT64 GetCNRID(unsigned i) const;
    void StorePics(CUserInfo& record, unsigned i) const;

private:
    void Decode(const unsigned char* payload, unsigned length, CApUserInfo& out) const override;
};
