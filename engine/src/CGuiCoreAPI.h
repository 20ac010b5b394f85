// The "GUI Core API" worker: turns the engine core's A2C requests into core
// messages for the other workers. Until it does it deletes each request and
// traces it.
#pragma once

#include "CWorkerThread.h"

class CGuiCoreAPI : public CWorkerThread {
public:
    static CGuiCoreAPI& GetInstance();
    void OnMessage(CCoreMsg* msg) override;

private:
    CGuiCoreAPI();
    ~CGuiCoreAPI() override;
};
