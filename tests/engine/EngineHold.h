// For engine tests that change the operating modes or the default access
// point themselves while the engine runs: the connection manager's
// automatic work is held (as while a user command is on its way), so that
// its evaluations neither act on the test's records nor undo its changes.
#pragma once

#include <gtest/gtest.h>

#include "CCoreMsg.h"
#include "ConnectionMgr.h"
#include "EngineRunner.h"

namespace zuvo::test {

// Returns once the connection manager has finished whatever it was doing:
// its next evaluation, asked for after the hold, has been held.
inline void HoldConnectionManager(EngineRunner& engine) {
    ConnectionMgr::GetInstance().PrepareForCommand();
    CCoreMsg::SendCmm(CORE_MSG_SCAN, 0, nullptr);
    EXPECT_TRUE(engine.Traces().WaitFor(TraceKey{4, 40, 172, std::nullopt}));
}

}  // namespace zuvo::test
