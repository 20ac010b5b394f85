#include "sdksession/CSdkSession.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <system_error>

#include "platform/KernelObject.h"
#include "platform/MachineRoot.h"
#include "platform/PrivateEvent.h"
#include "platform/Sync.h"
#include "platform/Text.h"
#include "platform/WinError.h"
#include "serviceproxy/CZuvoEngInt.h"

namespace zuvo::sdk {

namespace ze = zuvo::zuvoeng;

namespace {

ze::CZuvoEngInt& Proxy() { return ze::CZuvoEngInt::GetInstance(); }

ze::CIntKey SessionKey(const std::string& key) {
    ze::CIntKey value;
    value.SetIntKey(key);
    return value;
}

// Set on a waiting thread that handed a re-opening off: it leaves its loop
// once the event it serves is done.
thread_local bool t_leaveWaitLoop = false;

}  // namespace

// The events of one registration: the named events in waiting order, then
// the unnamed termination event. Shared by the session and its waiting
// thread, so each handle closes exactly once, after both let go of it.
struct CSdkSession::EventSet {
    std::vector<HANDLE> handles;
    HANDLE termination = nullptr;
    ~EventSet() {
        for (HANDLE h : handles)
            if (h) CloseHandle(h);
        if (termination) CloseHandle(termination);
    }
};

CSdkSession::CSdkSession(std::vector<int> eventNumbers, bool internal)
    : m_eventNumbers(std::move(eventNumbers)), m_internal(internal) {
    // The proxy outlives every session: it is made first, so it is destroyed last.
    Proxy();
}

CSdkSession::~CSdkSession() {
    {
        std::lock_guard<std::mutex> lock(m_helperLock);
        m_closed = true;
    }
    WaitForHelpers();
    std::lock_guard<std::recursive_mutex> lock(m_sessionLock);
    CloseWaitForEventsThread();
    if (m_thread.joinable()) m_thread.detach();
}

void CSdkSession::SetDispatcher(Dispatcher dispatcher) {
    std::lock_guard<std::mutex> lock(m_dataLock);
    m_dispatcher = std::move(dispatcher);
}

bool CSdkSession::Open(const char* clientKey) {
    std::lock_guard<std::recursive_mutex> lock(m_sessionLock);
    m_initKey = clientKey ? clientKey : "";
    return InitEngineLocked();
}

void CSdkSession::SetClientKey(const char* clientKey) {
    std::lock_guard<std::recursive_mutex> lock(m_sessionLock);
    m_initKey = clientKey ? clientKey : "";
}

bool CSdkSession::InitEngine() {
    std::lock_guard<std::recursive_mutex> lock(m_sessionLock);
    return InitEngineLocked();
}

bool CSdkSession::InitEngineLocked() {
    ze::CIntKey in;
    in.SetIntKey(m_initKey);
    in.SetIsInternal(m_internal);
    in.SetErrorCode(ze::ERROR_CODE_NONE);
    ze::CIntKey out;
    const bool opened = Proxy().Init(in, &out) && out.IsExistIntKey();
    std::lock_guard<std::mutex> lock(m_dataLock);
    if (opened) m_key = out.GetIntKey();
    m_engineInit = opened;
    return opened;
}

bool CSdkSession::IsInitialized() const {
    std::lock_guard<std::mutex> lock(m_dataLock);
    return m_engineInit;
}

std::string CSdkSession::Key() const {
    std::lock_guard<std::mutex> lock(m_dataLock);
    return m_key;
}

bool CSdkSession::IsCallbacksRegistered() const {
    std::lock_guard<std::mutex> lock(m_dataLock);
    return m_callbacksInit;
}

bool CSdkSession::IsWaitingThreadRunning() const {
    std::lock_guard<std::mutex> lock(m_dataLock);
    return m_threadRunning;
}

bool CSdkSession::OnWaitingThread() const {
    std::lock_guard<std::mutex> lock(m_dataLock);
    return m_threadId == std::this_thread::get_id();
}

bool CSdkSession::IsEngineInit() {
    if (IsInitialized()) return true;
    if (OnWaitingThread()) {
        HandOffReInit();
        return false;
    }
    ReInit();
    return IsInitialized();
}

bool CSdkSession::ReInit() {
    std::lock_guard<std::recursive_mutex> lock(m_sessionLock);
    return ReInitLocked();
}

bool CSdkSession::ReInitLocked() {
    UnRegisterCallbacksLocked();
    const std::string old = Key();
    ze::CErrorCode ignored;
    if (!old.empty()) Proxy().DeInit(SessionKey(old), &ignored);
    {
        std::lock_guard<std::mutex> data(m_dataLock);
        m_engineInit = false;
    }
    if (!InitEngineLocked()) return false;
    return RegisterCallbacksLocked();
}

bool CSdkSession::RegisterCallbacks() {
    std::lock_guard<std::recursive_mutex> lock(m_sessionLock);
    return RegisterCallbacksLocked();
}

bool CSdkSession::RegisterCallbacksLocked() {
    // One waiting thread per session: a running one is stopped first.
    CloseWaitForEventsThread();
    {
        std::lock_guard<std::mutex> data(m_dataLock);
        m_callbacksInit = false;
        m_threadRunning = false;
    }
    if (!IsInitialized() || !CreateEvents()) return false;
    try {
        std::shared_ptr<EventSet> events = m_events;
        std::lock_guard<std::mutex> data(m_dataLock);
        m_thread = std::thread([this, events] { WaitForEvents(events); });
        m_threadId = m_thread.get_id();
        m_threadRunning = true;
    } catch (const std::system_error&) {
        return false;
    }
    // The events exist and the thread waits on them before the engine signals any.
    ze::CErrorCode out;
    const bool registered = Proxy().RegisterCallbacks(SessionKey(Key()), &out);
    std::lock_guard<std::mutex> data(m_dataLock);
    m_callbacksInit = registered;
    return registered;
}

bool CSdkSession::UnRegisterCallbacks() {
    std::lock_guard<std::recursive_mutex> lock(m_sessionLock);
    return UnRegisterCallbacksLocked();
}

bool CSdkSession::UnRegisterCallbacksLocked() {
    CloseWaitForEventsThread();
    if (IsInitialized() && IsCallbacksRegistered()) {
        ze::CErrorCode out;
        if (Proxy().UnRegisterCallbacks(SessionKey(Key()), &out)) {
            std::lock_guard<std::mutex> data(m_dataLock);
            m_callbacksInit = false;
        }
    }
    return IsCallbacksRegistered();
}

namespace {

// Says on standard error that one of the session's events could not be made
// (and who made its name first, when another user did): the program then
// gets no notifications from the engine, and its user learns why.
void ReportRefusedEvent(const std::u16string& name, DWORD error) {
    const std::string text = zuvo::text::ToUtf8(name);
    const std::string path = zuvo::machine::RunObjectPath("event", name.c_str());
    struct stat st {};
    if (error == ERROR_ACCESS_DENIED && !path.empty() && lstat(path.c_str(), &st) == 0 && st.st_uid != geteuid())
        std::fprintf(stderr,
                     "zuvo: the engine's callback event %s cannot be made: user %u made the name first (%s); this "
                     "program gets no notifications from the engine\n",
                     text.c_str(), static_cast<unsigned>(st.st_uid), path.c_str());
    else
        std::fprintf(stderr,
                     "zuvo: the engine's callback event %s cannot be made (error %u); this program gets no "
                     "notifications from the engine\n",
                     text.c_str(), static_cast<unsigned>(error));
}

}  // namespace

bool CSdkSession::CreateEvents() {
    CloseEvents();
    // Each session's events have names of their own: those of a session
    // whose process ended without closing them (a desktop that ended with
    // the user's session leaves without exit work) are never opened again.
    // Their files go before this session adds its own.
    zuvo::kernel::SweepLeftoverEvents();
    auto events = std::make_shared<EventSet>();
    const std::string key = Key();
    for (int number : m_eventNumbers) {
        std::u16string name = u"Global\\ZUVO_CALLBACK";
        for (char c : std::to_string(number)) name += static_cast<char16_t>(c);
        name += u'_';
        for (char c : key) name += static_cast<char16_t>(static_cast<unsigned char>(c));
        // This user's own (and the service's): no other member sets them or
        // waits on them, and one another member made first is refused.
        HANDLE h = CreatePrivateEventW(nullptr, FALSE, FALSE, name.c_str());
        if (!h) {
            ReportRefusedEvent(name, GetLastError());
            return false;  // the ones made so far close with `events`
        }
        events->handles.push_back(h);
    }
    events->termination = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!events->termination) return false;
    m_events = std::move(events);
    return true;
}

void CSdkSession::CloseEvents() {
    std::lock_guard<std::recursive_mutex> lock(m_sessionLock);
    m_events.reset();
}

void CSdkSession::CloseWaitForEventsThread() {
    if (!m_thread.joinable()) return;
    std::shared_ptr<EventSet> events = m_events;
    const bool signalled = events && events->termination && SetEvent(events->termination);
    if (OnWaitingThread() || !signalled) {
        // Called from a callback on the waiting thread (or the thread cannot
        // be told to end): it ends by itself after the callback returns, at
        // its next wait.
        m_thread.detach();
    } else {
        m_thread.join();
    }
    std::lock_guard<std::mutex> data(m_dataLock);
    m_threadId = std::thread::id();
    m_threadRunning = false;
}

void CSdkSession::WaitForEvents(std::shared_ptr<EventSet> events) {
    std::vector<HANDLE> waitList = events->handles;
    waitList.push_back(events->termination);
    const DWORD count = static_cast<DWORD>(waitList.size());
    int failures = 0;
    for (;;) {
        const DWORD r = WaitForMultipleObjects(count, waitList.data(), FALSE, INFINITE);
        if (r < WAIT_OBJECT_0 + count) {
            const size_t position = r - WAIT_OBJECT_0;
            if (position == count - 1) break;
            Dispatcher dispatch;
            {
                std::lock_guard<std::mutex> data(m_dataLock);
                dispatch = m_dispatcher;
            }
            if (dispatch) dispatch(position);
            if (t_leaveWaitLoop) break;
        } else if (r == WAIT_FAILED) {
            if (++failures >= 3) break;
        }
    }
    t_leaveWaitLoop = false;
    std::lock_guard<std::mutex> data(m_dataLock);
    if (m_threadId == std::this_thread::get_id()) m_threadRunning = false;
}

void CSdkSession::HandOffReInit() {
    t_leaveWaitLoop = true;
    const std::string refused = Key();
    {
        std::lock_guard<std::mutex> data(m_dataLock);
        m_threadRunning = false;
    }
    std::lock_guard<std::mutex> lock(m_helperLock);
    if (m_closed) return;
    ++m_helpers;
    try {
        std::thread([this, refused] {
            {
                std::lock_guard<std::recursive_mutex> session(m_sessionLock);
                bool closed;
                {
                    std::lock_guard<std::mutex> helpers(m_helperLock);
                    closed = m_closed;
                }
                if (!closed) {
                    if (Key() == refused || !IsInitialized()) ReInitLocked();
                    else if (!IsWaitingThreadRunning())
                        RegisterCallbacksLocked();  // re-opened meanwhile: only the thread is missing
                }
            }
            std::lock_guard<std::mutex> helpers(m_helperLock);
            --m_helpers;
            m_helperDone.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        --m_helpers;
    }
}

void CSdkSession::WaitForHelpers() {
    std::unique_lock<std::mutex> lock(m_helperLock);
    m_helperDone.wait(lock, [this] { return m_helpers == 0; });
}

bool CSdkSession::Call(const Operation& op, bool checkSession) {
    if (checkSession && !IsEngineInit()) return false;
    const std::string key = Key();
    ze::EERROR_CODE code = ze::ERROR_CODE_NONE;
    if (op(key, code)) return true;
    if (code != ze::ERROR_CODE_KEY_NOT_VALID) return false;
    if (OnWaitingThread()) {
        HandOffReInit();
        return false;
    }
    {
        // Threads refused together re-open once: a key that changed since the
        // refusal was re-opened by another thread already.
        std::lock_guard<std::recursive_mutex> lock(m_sessionLock);
        bool closed;
        {
            std::lock_guard<std::mutex> helpers(m_helperLock);
            closed = m_closed;
        }
        if (closed) return false;
        if (Key() == key || !IsInitialized()) {
            if (!ReInitLocked()) return false;
        } else if (!IsInitialized()) {
            return false;
        }
    }
    code = ze::ERROR_CODE_NONE;
    return op(Key(), code);
}

void CSdkSession::EndSession() {
    std::lock_guard<std::recursive_mutex> lock(m_sessionLock);
    UnRegisterCallbacksLocked();
    if (IsInitialized()) {
        ze::CErrorCode ignored;
        Proxy().DeInit(SessionKey(Key()), &ignored);
    }
    CloseEvents();
    std::lock_guard<std::mutex> data(m_dataLock);
    m_engineInit = false;
    m_callbacksInit = false;
    m_key.clear();
}

bool CSdkSession::Close(const std::function<void(const std::string& key)>& beforeDeInit) {
    {
        std::lock_guard<std::mutex> lock(m_helperLock);
        m_closed = true;
    }
    WaitForHelpers();
    std::lock_guard<std::recursive_mutex> lock(m_sessionLock);
    UnRegisterCallbacksLocked();
    if (!IsInitialized()) return false;
    const std::string key = Key();
    if (beforeDeInit) beforeDeInit(key);
    ze::CErrorCode ignored;
    Proxy().DeInit(SessionKey(key), &ignored);
    return true;
}

}  // namespace zuvo::sdk
