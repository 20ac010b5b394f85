#include "CMsgQue.h"

#include "CAutoLock.h"
#include "CClassFactory.h"

namespace {
ILock* NewLock() { return dynamic_cast<ILock*>(CClassFactory::GetInterface(EInterfaceType::Lock)); }
}  // namespace

CMsgQue::CMsgQue() : m_lock(NewLock()) {}

CMsgQue::CMsgQue(const CMsgQue& other) : m_lock(NewLock()) {
    CAutoLock hold(other.m_lock);
    m_messages = other.m_messages;
    m_trigger = other.m_trigger;
    m_threshold = other.m_threshold;
}

CMsgQue& CMsgQue::operator=(const CMsgQue& other) {
    if (this == &other) return *this;
    std::deque<SMessage> copy;
    {
        CAutoLock hold(other.m_lock);
        copy = other.m_messages;
    }
    CAutoLock hold(m_lock);
    m_messages.swap(copy);
    m_trigger = other.m_trigger;
    m_threshold = other.m_threshold;
    return *this;
}

CMsgQue::~CMsgQue() { delete m_lock; }

void CMsgQue::SetMsgTrigger(ITrigger* trigger, int threshold) {
    m_trigger = trigger;
    m_threshold = threshold;
}

void CMsgQue::AddMsg(unsigned int id, void* data) {
    CAutoLock hold(m_lock);
    m_messages.emplace_back(id, data);
    // Compared as unsigned numbers: a negative threshold never sets the trigger.
    if (m_trigger && m_messages.size() > static_cast<unsigned int>(m_threshold)) m_trigger->Set();
}

SMessage CMsgQue::GetMsg() {
    CAutoLock hold(m_lock);
    if (m_messages.empty()) return SMessage();
    SMessage head = m_messages.front();
    m_messages.pop_front();
    if (m_messages.empty() && m_trigger) m_trigger->Reset();
    return head;
}

void CMsgQue::TakeAll(std::list<SMessage>& out) {
    CAutoLock hold(m_lock);
    if (m_messages.empty()) return;
    out.insert(out.end(), m_messages.begin(), m_messages.end());
    m_messages.clear();
    if (m_trigger) m_trigger->Reset();
}

void CMsgQue::TakeAll(std::deque<SMessage>& out) {
    CAutoLock hold(m_lock);
    if (m_messages.empty()) return;
    if (out.empty()) out.swap(m_messages);
    else {
        out.insert(out.end(), m_messages.begin(), m_messages.end());
        m_messages.clear();
    }
    if (m_trigger) m_trigger->Reset();
}

bool CMsgQue::IsEmpty() {
    CAutoLock hold(m_lock);
    return m_messages.empty();
}
