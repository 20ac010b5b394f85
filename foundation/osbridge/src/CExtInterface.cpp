#include "CExtInterface.h"

#include <new>

#include "CExtInterfaceEvents.h"
#include "platform/Sync.h"
#include "platform/WinError.h"

std::map<CZuvoString, CExtInterfaceEvents*> CExtInterface::m_ExtInterfaceEvents;
CLock CExtInterface::m_lock;
bool CExtInterface::m_terminate = false;

namespace {

// Each kind's event number and whether only internal clients have it. The
// numbers are the names client programs open.
struct KindInfo {
    int number;
    bool internalOnly;
};
constexpr KindInfo kKinds[CExtInterfaceEvents::kKinds] = {
    {1, false}, {2, false}, {3, false}, {5, false}, {7, false}, {9, false}, {10, true}, {11, true}, {12, true},
    {13, true}, {4, false}, {15, true}, {16, true}, {18, true}, {20, true}, {21, true}, {22, true},
};

// The order in which a client's events are made: the events of every client
// by number 1, 2, 3, 5, 7, 9, 4, then the internal ones.
constexpr int kCreationOrder[CExtInterfaceEvents::kKinds] = {0, 1, 2, 3, 4, 5, 10, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16};

class Guard {
public:
    Guard() { CExtInterface::m_lock.Lock(); }
    ~Guard() { CExtInterface::m_lock.Unlock(); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
};

void DropAll() {
    for (auto& entry : CExtInterface::m_ExtInterfaceEvents) delete entry.second;
    CExtInterface::m_ExtInterfaceEvents.clear();
}

}  // namespace

CExtInterfaceEvents::CExtInterfaceEvents() {
    for (HANDLE& h : m_events) h = nullptr;
}

CExtInterfaceEvents::~CExtInterfaceEvents() { CloseEvents(); }

void CExtInterfaceEvents::CloseEvents() {
    for (HANDLE& h : m_events) {
        if (h) CloseHandle(h);
        h = nullptr;
    }
}

IExtInterface::~IExtInterface() = default;

CExtInterface::CExtInterface() = default;
CExtInterface::~CExtInterface() = default;

namespace {
// A user id that names nobody: the events are made as CreateEventW makes them.
constexpr uint32_t kAnyUser = 0xFFFFFFFFu;

// The event the calling thread's last registration could not make.
thread_local CZuvoString t_refused;
}  // namespace

CZuvoString CExtInterface::RefusedEventName() const { return t_refused; }

bool CExtInterface::RegisterExtInterface(const CZuvoString& name, bool firstFlag, bool internal) {
    return Register(name, firstFlag, internal, kAnyUser);
}

bool CExtInterface::RegisterExtInterfaceFor(const CZuvoString& name, bool firstFlag, bool internal, uint32_t user) {
    return Register(name, firstFlag, internal, user);
}

bool CExtInterface::Register(const CZuvoString& name, bool firstFlag, bool internal, uint32_t user) {
    Guard g;
    t_refused = CZuvoString();
    UnRegisterExtInterface(name);
    auto* record = new (std::nothrow) CExtInterfaceEvents;
    if (!record) return false;
    record->m_firstFlag = firstFlag;
    record->m_internal = internal;
    for (int kind : kCreationOrder) {
        if (kKinds[kind].internalOnly && !internal) continue;
        // The machine's names, which the clients open under "Global\\":
        // a name without it would be the session's of whoever runs the
        // engine, and no other user's client would find it.
        CZuvoString eventName(u"Global\\ZUVO_CALLBACK");
        eventName += CZuvoString::FromInt(kKinds[kind].number).c_str();
        eventName += u"_";
        eventName += name.c_str();
        record->m_events[kind] = user == kAnyUser ? CreateEventW(nullptr, FALSE, FALSE, eventName.c_str())
                                                  : CreateEventForUserW(nullptr, FALSE, FALSE, eventName.c_str(), user);
        if (!record->m_events[kind]) {
            // Whatever the reason (a name another user made first would
            // carry that user's signals to the client; the process's
            // descriptors spent), a client without all its events would
            // never be signalled: no registration at all, and the events
            // made so far are closed again. The caller learns which name
            // failed and why.
            const DWORD error = GetLastError();
            t_refused = eventName;
            delete record;
            SetLastError(error);
            return false;
        }
    }
    record->m_registered = true;
    m_ExtInterfaceEvents[name] = record;
    return true;
}

bool CExtInterface::UnRegisterExtInterface(const CZuvoString& name) {
    Guard g;
    auto it = m_ExtInterfaceEvents.find(name);
    if (it == m_ExtInterfaceEvents.end()) return false;
    delete it->second;
    m_ExtInterfaceEvents.erase(it);
    return true;
}

void CExtInterface::SetEvent(EXT_INTERFACE_EVENT kind) {
    if (kind < 0 || kind >= CExtInterfaceEvents::kKinds) return;
    Guard g;
    for (auto& entry : m_ExtInterfaceEvents) {
        CExtInterfaceEvents* record = entry.second;
        if (!record->m_registered) continue;
        if (kKinds[kind].internalOnly && !record->m_internal) continue;
        if (record->m_events[kind]) ::SetEvent(record->m_events[kind]);
    }
}

void CExtInterface::Terminate() {
    Guard g;
    if (m_terminate) return;
    DropAll();
    m_terminate = true;
}

bool CExtInterface::IsInternalClientConnected() {
    Guard g;
    for (auto& entry : m_ExtInterfaceEvents)
        if (entry.second->m_internal) return true;
    return false;
}
