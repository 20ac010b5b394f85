// Where every C2A notification the engine raises goes. Until the events
// manager exists, a raised message is traced and deleted.
#pragma once

#include "platform/WinTypes.h"

class CC2AMsg;

class CEventsManager {
public:
    static CEventsManager& GetInstance();
    // A plain C2A message of that type and status.
    void RaiseC2A(WORD type, WORD status);
    // A message built by the caller; ownership passes with the call.
    void RaiseC2AMsg(CC2AMsg* msg);

    CEventsManager(const CEventsManager&) = delete;
    CEventsManager& operator=(const CEventsManager&) = delete;

private:
    CEventsManager() = default;
    ~CEventsManager() = default;
};
