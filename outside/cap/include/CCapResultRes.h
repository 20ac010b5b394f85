// The replies that only say whether the server accepted the request (set
// user profile 8023, user message 8017, confirm notifications 8015, confirm
// user messages 8020): one result element, which must be 0; any other
// value refuses the reply, so that the request counts as failed.
#pragma once

#include "CCapServerRes.h"

class CAP_API CCapResultRes : public CCapServerRes {
public:
    ~CCapResultRes() override;

protected:
    CCapResultRes();

private:
    bool Index() override;
    void ClearIndex() override;
};

class CAP_API CCapSetUsrProfRes : public CCapResultRes {
public:
    CCapSetUsrProfRes();
    ~CCapSetUsrProfRes() override;
};

class CAP_API CCapUserMessageRes : public CCapResultRes {
public:
    CCapUserMessageRes();
    ~CCapUserMessageRes() override;
};

class CAP_API CCapRetrConfRes : public CCapResultRes {
public:
    CCapRetrConfRes();
    ~CCapRetrConfRes() override;
};

class CAP_API CCapConfMsgNotifRes : public CCapResultRes {
public:
    CCapConfMsgNotifRes();
    ~CCapConfMsgNotifRes() override;
};
