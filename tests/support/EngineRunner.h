// Starts and stops the engine inside a test's body (the child of an
// EngineScenario) as the engine core does, with the logger in capture mode
// instead of its log file: start-up (usage hits on, LoadCore, the startup
// mode, the first scan request to the connection manager) and the stop order (client-event
// channel closed, registered threads stopped, TerminateEngine). A stop that
// leaves a registered thread running (one that has not ended 20 s of real
// time after the exit trigger) fails the test.
//
// With an EngineHost the engine is started and stopped by that host instead
// (the engine core, as the service runs it: NucleusEngine.h); the logger's
// capture, the technician window's flag and the check of the threads left
// after the stop stay the runner's.
#pragma once

#include <functional>

#include "NEngineExports.h"
#include "TraceWatch.h"

class CA2CMsg;

namespace zuvo::test {

// Who starts and stops the engine in place of the runner: start answers
// LoadCore's status, stop the stop's result.
struct EngineHost {
    std::function<ECinitStatus()> start;
    std::function<bool()> stop;
};

class EngineRunner {
public:
    EngineRunner();
    explicit EngineRunner(EngineHost host);
    // Stops the engine when the test has not.
    ~EngineRunner();
    EngineRunner(const EngineRunner&) = delete;
    EngineRunner& operator=(const EngineRunner&) = delete;

    // LoadCore's result; the first scan request is posted when it is 0 or 2.
    ECinitStatus Start();
    // TerminateEngine's result. Once; adds a test failure when a registered
    // thread did not leave in time.
    bool Stop();
    // Posts an A2C request (core message 0) to the GUI Core API, as the
    // engine core does; the engine owns msg afterwards.
    void PostA2C(CA2CMsg* msg);

    bool Started() const { return m_started; }
    TraceWatch& Traces() { return m_traces; }

private:
    // Gives each registered thread the stop reported as left a real
    // deadline to end; a test failure for one still running then.
    void ExpectThreadsLeft();

    EngineHost m_host;
    bool m_started = false;
    bool m_stopped = false;
    TraceWatch m_traces;
};

}  // namespace zuvo::test
