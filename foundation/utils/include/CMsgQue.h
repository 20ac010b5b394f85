// A locked first-in first-out queue of messages that can set a trigger while
// messages wait. The producer allocates what a message points to and the
// consumer frees it; messages still queued when the queue goes are dropped
// without touching their data.
#pragma once

#include <deque>
#include <list>

#include "ILock.h"
#include "ITrigger.h"
#include "SMessage.h"
#include "UtilsApi.h"

class UTILS_API CMsgQue {
public:
    CMsgQue();
    // A copy gets the messages, trigger and threshold of the original, and a
    // lock of its own.
    CMsgQue(const CMsgQue& other);
    CMsgQue& operator=(const CMsgQue& other);
    ~CMsgQue();

    // Attaches a trigger (not owned) that AddMsg sets once more than
    // `threshold` messages wait. Call it before the queue is shared.
    void SetMsgTrigger(ITrigger* trigger, int threshold);
    void AddMsg(unsigned int id, void* data);
    // The oldest message, or (0, null) when the queue is empty. Taking the
    // last message resets the trigger.
    SMessage GetMsg();
    // Moves every waiting message, oldest first, to the end of out and resets
    // the trigger: one short hold of the lock for a whole batch, so a reader
    // that drains a busy queue does not contend with its writers per message.
    void TakeAll(std::list<SMessage>& out);
    // The same into a deque; into an empty one the whole queue moves without
    // an allocation.
    void TakeAll(std::deque<SMessage>& out);
    bool IsEmpty();

private:
    // A deque, not a list: a message added costs no allocation of its own
    // (blocks of many messages are allocated at a time), so a producer that
    // adds on one thread while a consumer frees on another rarely reaches
    // the allocator's slow path.
    std::deque<SMessage> m_messages;
    ILock* m_lock;
    ITrigger* m_trigger = nullptr;
    int m_threshold = 0;
};
