// Connect reply (8022): whether the community session opened and whether it
// is the guest account's; the user's profile, which StoreUsrPrefs puts into
// the current user's profile and community settings; the connect record
// (Write); the user's picture; and the transaction parameters, which
// SetAppNetProf puts into CAppNetProf.
#pragma once

#include "CCapServerRes.h"

struct CAcnrInf;
struct CCapImgIE;

class CAP_API CCapConRes : public CCapServerRes {
public:
    CCapConRes();
    ~CCapConRes() override;

    // True also for a reply that was not verified.
    bool IsFailed() const;
    bool IsGuestUser() const;
    // Nick name, tag line, location, gender and age into
    // CUserPrefs::GetInstance(); the privacy levels and auto-map settings
    // into the current user's settings. Nothing without a profile.
    void StoreUsrPrefs() const;
    // The connect record, or an empty record when the reply has none.
    void Write(CAcnrInf& out) const;
    // The picture element (its picture fits it), or null.
    const CCapImgIE* GetCapImgIE() const;
    // Nothing without the element.
    void SetAppNetProf() const;

private:
    bool Index() override;
    void ClearIndex() override;

    bool m_failed = true;
    bool m_guest = false;
    const unsigned char* m_profile = nullptr;
    const unsigned char* m_netProfile = nullptr;
    const unsigned char* m_acnr = nullptr;
    const CCapImgIE* m_picture = nullptr;
};
