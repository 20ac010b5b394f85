// The desktop application's transaction parameters: a process-wide record
// read by the application's logic from several threads. Each field is an
// atomic of its own, so a read during a write sees the old or the new value.
#pragma once

#include <atomic>

#include "RecordStoreApi.h"
#include "platform/WinTypes.h"

class RECORDSTORE_API CAppNetProf {
public:
    static CAppNetProf& GetInstance();

    SHORT GetTransReties() const { return m_transRetries; }
    void SetTransReties(const SHORT& value) { m_transRetries = value; }
    SHORT GetTransTimeout() const { return m_transTimeout; }
    void SetTransTimeout(const SHORT& value) { m_transTimeout = value; }
    SHORT GetUpdThresholdCount() const { return m_updThresholdCount; }
    void SetUpdThresholdCount(const SHORT& value) { m_updThresholdCount = value; }
    DWORD GetUpdateFreq() const { return m_updateFreq; }
    void SetUpdateFreq(const DWORD& value) { m_updateFreq = value; }
    DWORD GetSpotFreq() const { return m_spotFreq; }
    void SetSpotFreq(const DWORD& value) { m_spotFreq = value; }
    DWORD GetOptimizerDataFreq() const { return m_optimizerDataFreq; }
    void SetOptimizerDataFreq(const DWORD& value) { m_optimizerDataFreq = value; }

    CAppNetProf(const CAppNetProf&) = delete;
    CAppNetProf& operator=(const CAppNetProf&) = delete;

private:
    CAppNetProf() = default;

    std::atomic<SHORT> m_transRetries{2};
    std::atomic<SHORT> m_transTimeout{7000};
    std::atomic<SHORT> m_updThresholdCount{0};
    std::atomic<DWORD> m_updateFreq{60};
    std::atomic<DWORD> m_spotFreq{0};
    std::atomic<DWORD> m_optimizerDataFreq{0};
};
