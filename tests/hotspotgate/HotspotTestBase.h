// Every hotspot test: a fresh machine root, a page-dump collector bound to
// it, and a sleeper that records the gateway delays instead of waiting them.
#pragma once

#include <cstdint>
#include <vector>

#include "CPortalDumpCollector.h"
#include "CWISPrSession.h"
#include "ISleep.h"
#include "MachineRootFixture.h"

namespace zuvo::test {

class RecordingSleep : public ISleep {
public:
    static std::vector<uint32_t>& Slept() {
        static std::vector<uint32_t> slept;
        return slept;
    }
    static ISleep* Make() { return new RecordingSleep(); }
    void Sleep(uint32_t seconds) override { Slept().push_back(seconds); }
};

class HotspotTest : public MachineRootTest {
protected:
    void SetUp() override {
        CPortalDumpCollector::Restart();
        RecordingSleep::Slept().clear();
        CWISPrSession::SetSleeperFactory(&RecordingSleep::Make);
    }
    void TearDown() override {
        CWISPrSession::SetSleeperFactory(nullptr);
        CWISPrSession::SetLoginTimeLimit(0);
        CPortalDumpCollector::Restart();
    }
};

}  // namespace zuvo::test
