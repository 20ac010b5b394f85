// A core message: one piece of work for one of the engine's four worker
// threads, handed over through the router by index. Messages are heap
// objects; sending passes ownership, and the receiving thread (or the
// router, when it cannot deliver) deletes them.
#pragma once

#include "ECoreMsgType.h"
#include "EngineApi.h"
#include "platform/WinTypes.h"

class ENGINE_API CCoreMsg {
public:
    // As a thread index: the client manager's thread.
    static const UINT DEFAULT_THREAD_INDEX = 0xFFFFFFFF;

    CCoreMsg(ECoreMsgType type, WORD status, void* param);
    CCoreMsg(const CCoreMsg& other);
    virtual ~CCoreMsg();
    // One trace record (module 0) with the type's id; nothing while tracing
    // is off or for a type without an id.
    virtual void Trace() const;

    ECoreMsgType GetMsgType() const { return m_type; }
    WORD GetStatus() const { return m_status; }
    void* GetParam() const { return m_param; }
    void SetParam(void* param) { m_param = param; }

    // Hands this message to the worker registered under threadIndex.
    void Send(UINT threadIndex);
    // A plain message built here, to the client manager's, the connection
    // manager's and the GUI Core API's thread. A failed allocation sends
    // nothing.
    static void Send(ECoreMsgType type, WORD status, void* param);
    static void SendCmm(ECoreMsgType type, WORD status, void* param);
    static void SendGUICoreApi(ECoreMsgType type, WORD status, void* param);

protected:
    ECoreMsgType m_type;
    void* m_param;
    WORD m_status;

private:
    CCoreMsg& operator=(const CCoreMsg&);
};
