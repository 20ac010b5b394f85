// For engine tests that change the operating modes or the default access
// point themselves while the engine runs: the connection manager's
// automatic work is held (as while a user command is on its way), so that
// its evaluations neither act on the test's records nor undo its changes.
#pragma once

#include <gtest/gtest.h>

#include "CCoreMsg.h"
#include "CDetectionManager.h"
#include "ConnectionMgr.h"
#include "EngineRunner.h"
#include "ITrigger.h"

namespace zuvo::test {

// Returns once the connection manager has finished whatever it was doing:
// its next evaluation, asked for after the hold, has been held.
inline void HoldConnectionManager(EngineRunner& engine) {
    ConnectionMgr::GetInstance().PrepareForCommand();
    CCoreMsg::SendCmm(CORE_MSG_SCAN, 0, nullptr);
    EXPECT_TRUE(engine.Traces().WaitFor(TraceKey{4, 40, 172, std::nullopt}));
}

// For engine tests that play the detection's part themselves (the
// measurement hooks, a detector's report to the connection manager): the
// HTTP handler thread kept asleep, so that no verification pass marks, keeps
// or gives up the test's access points. The internet detector still wakes
// and parks; only its thread is no longer released. Call it after the
// engine's start and before the detectors are woken.
inline void HoldHttpHandler() {
    CInternetDetectionParam& detector = CDetectionManager::GetInstance().GetInternetDetect();
    ITrigger* wake = detector.GetWakeTrigger();
    detector.SetWakeTrigger(nullptr);
    if (wake) wake->Reset();
}

}  // namespace zuvo::test
