// A named mutex shared between processes; re-entrant for its owner thread.
#pragma once

#include "ILock.h"
#include "platform/WinTypes.h"

class OSBRIDGE_API IMutex : public ILock {
public:
    ~IMutex() override;
    // Creates or opens the named mutex without taking it; false when the
    // object already holds a handle or none could be had.
    virtual bool Create(const WCHAR* name) = 0;
};
