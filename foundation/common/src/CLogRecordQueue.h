// The logger's queue of pending records, in arrival order. The attached
// trigger is set while at least one record waits.
#pragma once

#include <deque>

#include "CLock.h"

class CZuvoString;
class ITrigger;

class CLogRecordQueue {
public:
    void SetTrigger(ITrigger* trigger) { m_trigger = trigger; }
    void AddMsg(CZuvoString* record);
    // The oldest record, or null when none waits.
    CZuvoString* GetMsg();

private:
    CLock m_lock;
    std::deque<CZuvoString*> m_records;
    ITrigger* m_trigger = nullptr;
};
