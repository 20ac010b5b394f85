// One server transaction: sends one AO to the Server Resource, guards it with
// a rescue timer and turns the Server Resource's answer into the result. Its
// operations run on the client manager's thread, each under the
// transaction's lock; a closed (cancelled) transaction ignores everything
// but still deletes what is handed to it.
#pragma once

#include <cstdint>
#include <map>
#include <utility>

#include "platform/WinTypes.h"

class CAOReqBase;
class CAOResBase;
class CTransParamReqBase;
class CTransParamResBase;
class ILock;

class CTransaction {
public:
    CTransaction();
    virtual ~CTransaction();
    CTransaction(const CTransaction&) = delete;
    CTransaction& operator=(const CTransaction&) = delete;

    virtual void Start(CTransParamReqBase* request) = 0;
    virtual void OnAOResponse(CAOResBase* response) = 0;
    virtual void OnAOTimeout(uint32_t aoType) = 0;
    // Closes the transaction; true when its result had not been posted.
    virtual bool Cancel();

    void SendAO(uint32_t threadIndex, CAOReqBase* ao);
    void CancelAO(uint32_t aoType, bool killTimer);
    // Takes the response (deleted here).
    void HandleAOResponse(CAOResBase* response);
    void HandleAOTimeout(uint32_t aoType);
    // Takes the result: posted, or deleted when the request is sent again.
    void Deliver(CTransParamResBase* result);

    CTransParamReqBase* GetRequest() const { return m_request; }
    bool IsDone() const { return m_bDone; }

protected:
    // AO type -> (timer id, thread index).
    std::map<uint32_t, std::pair<int32_t, uint32_t>> m_activeAOs;
    uint32_t m_currentAO = 0;
    CTransParamReqBase* m_request = nullptr;
    ILock* m_pLock;
    bool m_bClosed = false;
    bool m_bDone = false;
};

class CServerRequestTransaction : public CTransaction {
public:
    void Start(CTransParamReqBase* request) override;
    void OnAOResponse(CAOResBase* response) override;
    void OnAOTimeout(uint32_t aoType) override;
    bool Cancel() override;
};
