#include "CClassFactory.h"
#include "CConMutex.h"
#include "CLock.h"
#include "CTrigger.h"
#include "CWinAutoLock.h"
#include "IMutex.h"
#include "NTriggers.h"
#include "platform/Sync.h"

IBaseInt::~IBaseInt() = default;
ILock::~ILock() = default;
IMutex::~IMutex() = default;
ITrigger::~ITrigger() = default;

CLock::CLock() : m_section(new CCriticalSection) {}
CLock::~CLock() { delete m_section; }
void CLock::Lock() { m_section->Lock(); }
void CLock::Unlock() { m_section->Unlock(); }
CLock::operator CCriticalSection*() { return m_section; }

CConMutex::CConMutex() = default;
CConMutex::CConMutex(const WCHAR* name) { m_handle = CreateMutexW(nullptr, FALSE, name); }
CConMutex::~CConMutex() { Close(); }

void CConMutex::Lock() {
    // An abandoned mutex (its owner died holding it) is taken all the same.
    if (m_handle) WaitForSingleObject(m_handle, INFINITE);
}

void CConMutex::Unlock() {
    if (m_handle) ReleaseMutex(m_handle);
}

bool CConMutex::Create(const WCHAR* name) {
    if (m_handle) return false;
    m_handle = CreateMutexW(nullptr, FALSE, name);
    return m_handle != nullptr;
}

HANDLE CConMutex::Attach(HANDLE handle) {
    HANDLE previous = m_handle;
    m_handle = handle;
    return previous;
}

HANDLE CConMutex::Detach() {
    HANDLE h = m_handle;
    m_handle = nullptr;
    return h;
}

void CConMutex::Close() {
    if (m_handle) CloseHandle(m_handle);
    m_handle = nullptr;
}

CTrigger::CTrigger() = default;
CTrigger::~CTrigger() {
    if (m_handle) CloseHandle(m_handle);
}

void CTrigger::Create(bool manualReset, bool initiallySet) {
    if (m_handle) CloseHandle(m_handle);
    m_handle = CreateEventW(nullptr, manualReset, initiallySet, nullptr);
}

void CTrigger::Set() {
    if (m_handle) SetEvent(m_handle);
}

void CTrigger::Reset() {
    if (m_handle) ResetEvent(m_handle);
}

CTrigger::operator HANDLE() const { return m_handle; }

namespace {
bool CollectHandles(ITrigger** triggers, int count, HANDLE* handles) {
    if (!triggers || count <= 0 || count > MAXIMUM_WAIT_OBJECTS) return false;
    for (int i = 0; i < count; ++i) {
        auto* t = dynamic_cast<CTrigger*>(triggers[i]);
        if (!t || !static_cast<HANDLE>(*t)) return false;
        handles[i] = *t;
    }
    return true;
}
}  // namespace

ITrigger* NTriggers::WaitForSomeTriggers(ITrigger** triggers, int count, DWORD ms) {
    HANDLE handles[MAXIMUM_WAIT_OBJECTS];
    if (!CollectHandles(triggers, count, handles)) return nullptr;
    DWORD r = WaitForMultipleObjects(static_cast<DWORD>(count), handles, FALSE, ms);
    if (r < WAIT_OBJECT_0 + static_cast<DWORD>(count)) return triggers[r - WAIT_OBJECT_0];
    return nullptr;
}

ITrigger* NTriggers::WaitForTrigger(ITrigger* trigger, DWORD ms) { return WaitForSomeTriggers(&trigger, 1, ms); }

bool NTriggers::WaitForAllTriggers(ITrigger** triggers, int count, DWORD ms) {
    HANDLE handles[MAXIMUM_WAIT_OBJECTS];
    if (!CollectHandles(triggers, count, handles)) return false;
    return WaitForMultipleObjects(static_cast<DWORD>(count), handles, TRUE, ms) == WAIT_OBJECT_0;
}

CWinAutoLock::CWinAutoLock(CRITICAL_SECTION* section) : m_section(section) {
    if (m_section) EnterCriticalSection(m_section);
}

CWinAutoLock::~CWinAutoLock() {
    if (m_section) LeaveCriticalSection(m_section);
}
