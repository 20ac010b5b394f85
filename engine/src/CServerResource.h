// The "Server Resource" worker: runs the server exchanges one at a time.
// Until its exchanges exist it takes its messages and traces them.
#pragma once

#include "CWorkerThread.h"

class CServerResource : public CWorkerThread {
public:
    static CServerResource& GetInstance();
    void OnMessage(CCoreMsg* msg) override;
    // Asks the running exchange to give up (the login, password-retrieval and
    // connect transactions start with it).
    void CancelCurrentRequest(bool cancel);

private:
    CServerResource();
    ~CServerResource() override;
};
