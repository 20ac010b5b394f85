// The "GUI Core API" worker (router index 3): turns the engine core's A2C
// requests into the core messages of the workers that do the work.
#pragma once

#include "CWorkerThread.h"

class CA2CMsg;

class CGuiCoreAPI : public CWorkerThread {
public:
    static CGuiCoreAPI& GetInstance();
    // Core message 0 carries an A2C request; other types are ignored. The
    // message is deleted.
    void OnMessage(CCoreMsg* msg) override;
    // Translates one request and deletes it, with the payloads it owns
    // (the access point of 104, the answer of 113).
    void HandleA2C(CA2CMsg* a2c);

private:
    CGuiCoreAPI();
    ~CGuiCoreAPI() override;
};
