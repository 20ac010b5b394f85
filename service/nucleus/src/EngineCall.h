// What every operation of the engine core runs first: its hold on the
// engine and the check of the common pattern.
#pragma once

#include <string>

#include "CZuvoEngInt.h"
#include "NucleusTrace.h"
#include "ZuvoEngUtils.h"

namespace zuvo::zuvoeng {

// One operation's hold on the engine: the call lock shared, unless the
// engine is stopping (then the call is refused as before the start and takes
// no lock, so that a stop waiting for the lock is never kept out by new calls).
class CZuvoEngInt::CCall {
public:
    explicit CCall(CZuvoEngInt& engine) : m_engine(engine) {
        if (engine.m_stopping.load()) return;
        engine.m_callLock.lock_shared();
        m_locked = true;
        m_started = engine.m_isStarted.load() && !engine.m_stopping.load();
    }
    ~CCall() {
        if (m_locked) m_engine.m_callLock.unlock_shared();
    }
    CCall(const CCall&) = delete;
    CCall& operator=(const CCall&) = delete;
    bool Started() const { return m_started; }

private:
    CZuvoEngInt& m_engine;
    bool m_locked = false;
    bool m_started = false;
};

template <class Out>
bool CZuvoEngInt::Admit(const char* name, bool started, const std::string& sessionKey, Out* out, bool internalOnly) {
    const EERROR_CODE code = utils::CheckInput(started, sessionKey, true, out, internalOnly);
    if (out) out->SetErrorCode(code);
    if (code == ERROR_CODE_NONE) return true;
    NUCLEUS_TRACE(internalOnly ? trace::FILE_INTERNAL_OPERATIONS : trace::FILE_ENGINE_CORE, LOG_LEVEL_ERROR,
                  trace::INPUT_REFUSED, "%s|", name);
    return false;
}

}  // namespace zuvo::zuvoeng
