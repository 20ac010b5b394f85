#include "ZuvoLogger.h"

#include "ISleep.h"
#include "Win32Sleep.h"
#include "platform/Threads.h"

ILogger::~ILogger() = default;
ISleep::~ISleep() = default;

ZuvoLogger::ZuvoLogger() = default;

ZuvoLogger::~ZuvoLogger() {
    if (m_stream.is_open()) m_stream.close();
}

bool ZuvoLogger::Open(const std::string& path) {
    if (m_stream.is_open()) m_stream.close();
    m_stream.clear();
    m_stream.open(path, std::ios::out | std::ios::app | std::ios::binary);
    m_bOpen = m_stream.is_open();
    if (m_bOpen) m_bEnabled = 1;
    return m_bOpen;
}

void ZuvoLogger::SetEnabled(int enabled) { m_bEnabled = enabled; }

void ZuvoLogger::Write(const std::string& line) {
    if (!m_bEnabled || !m_bOpen) return;
    m_stream << line << '\n';
    m_stream.flush();
}

void Win32Sleep::Sleep(uint32_t seconds) {
    // Long delays are refused by the session before they get here; the
    // product clock lets a test run them faster.
    ::Sleep(static_cast<DWORD>(seconds) * 1000u);
}
