// Waits on the engine's traces for its exchanges with the service's server:
// the end of the first server connect, and the transaction that carries a
// given AO, so a test finds its own exchange instead of counting ids.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "EngineRunner.h"
#include "TraceWatch.h"

namespace zuvo::test {

// The connection manager's first scan read asks for one server connect; it
// takes transaction id 2, so a test's own exchanges start at 3.
inline void WaitForTheFirstServerConnectToEnd(EngineRunner& engine) {
    EXPECT_TRUE(engine.Traces().WaitForSequence({TraceKey{0, 64, 731, std::vector<std::string>{"2"}},
                                                 TraceKey{0, 64, 726, std::vector<std::string>{"2", "1"}}}));
}

// The id of the first transaction after record `after` whose AO of this
// type reached the Server Resource (the schedule's own steps take ids too,
// so a test's AO has no fixed id); empty when none came in time.
inline std::string WaitForAOTransactionId(EngineRunner& engine, unsigned aoType, size_t after, int timeoutMs = 20000) {
    const TraceKey aoRequest{0, 55, 638, std::nullopt};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        const auto& records = engine.Traces().Records();
        for (size_t i = after; i < records.size(); ++i) {
            if (TraceWatch::Matches(records[i], aoRequest) && records[i].payload.size() == 3 &&
                records[i].payload[2] == std::to_string(aoType))
                return records[i].payload[1];
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return {};
}

}  // namespace zuvo::test
