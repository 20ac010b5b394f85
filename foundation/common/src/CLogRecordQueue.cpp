#include "CLogRecordQueue.h"

#include "ITrigger.h"

void CLogRecordQueue::AddMsg(CZuvoString* record) {
    m_lock.Lock();
    m_records.push_back(record);
    if (m_trigger) m_trigger->Set();
    m_lock.Unlock();
}

CZuvoString* CLogRecordQueue::GetMsg() {
    m_lock.Lock();
    CZuvoString* record = nullptr;
    if (!m_records.empty()) {
        record = m_records.front();
        m_records.pop_front();
        if (m_records.empty() && m_trigger) m_trigger->Reset();
    }
    m_lock.Unlock();
    return record;
}
