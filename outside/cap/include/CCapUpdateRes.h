// Update reply (8018): the users list (read directly through
// GetIEPointer(NCap::IE_USERS_LIST); its count always matches its ids), the
// key stamps, and the notifications: spots available, access requests and
// answers, notes and the login-twice notice (all confirmed through the
// pending-messages element), and user messages with their senders and the
// senders' pictures (i-th with i-th). Indexes beyond a count answer null, 0
// or eNoteGeneral.
#pragma once

#include <vector>

#include "CCapAccessConfIE.h"
#include "CCapReqAccsNotifIE.h"
#include "CCapServerRes.h"
#include "CCapUserMessageNotificationIE.h"
#include "CapFormat.h"

struct CCapImgIE;
struct CCapPendingMsgsIE;
struct CCapUsersDataLocationResIE;

class CAP_API CCapUpdateRes : public CCapServerRes {
public:
    CCapUpdateRes();
    ~CCapUpdateRes() override;

    bool HasNotifs() const;
    const CCapPendingMsgsIE* GetPendingMsgIE() const;
    bool HasMessageNotifications() const;
    unsigned GetNumUserMessageNotifications() const;
    const CCapUserMessageNotificationIE* GetUserMessageNotificationIE(unsigned i) const;
    const CCapUsersDataLocationResIE* GetUsersDataLocationResIE(unsigned i) const;
    const CCapImgIE* GetImgIE(unsigned i) const;
    unsigned GetNumSpotAvl() const;
    UINT64 GetSpotAvlCNRID(unsigned i) const;
    unsigned GetNumReqAccs() const;
    const CCapReqAccsNotifIE* GetAccsNotifIE(unsigned i) const;
    unsigned GetNumAccsConf() const;
    const CCapAccessConfIE* GetAccsConfIE(unsigned i) const;
    unsigned GetNumNotes() const;
    ENoteType GetNoteType(unsigned i) const;
    bool HasLoginTwiceNotif() const;
    UINT64 GetPrivateKeysTimeStamp() const;
    UINT64 GetPublicKeysTimeStamp() const;

private:
    bool Index() override;
    void ClearIndex() override;

    const CCapPendingMsgsIE* m_pending = nullptr;
    std::vector<CCapUserMessageNotificationIE> m_messages;
    std::vector<const CCapUsersDataLocationResIE*> m_senders;
    std::vector<const CCapImgIE*> m_pictures;
    std::vector<CCapReqAccsNotifIE> m_requests;
    std::vector<CCapAccessConfIE> m_answers;
    const unsigned char* m_spots = nullptr;
    unsigned m_spotCount = 0;
    const unsigned char* m_notes = nullptr;
    unsigned m_noteCount = 0;
    bool m_loginTwice = false;
    UINT64 m_privateStamp = 0;
    UINT64 m_publicStamp = 0;
};
