#include "serviceproxy/CZuvoEngInt.h"

#include "CZuvoEngParser.h"
#include "platform/Com.h"
#include "platform/Services.h"
#include "platform/Threads.h"

namespace zuvo::zuvoeng {

namespace {

// The class contexts a bind asks for: in-process server and handler, local
// and remote server.
constexpr DWORD kBindContext = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER |
                               CLSCTX_REMOTE_SERVER;
static_assert(kBindContext == 0x17);

constexpr const char16_t* kServiceName = u"Warden";

using EngineMethod = HRESULT (IZuvoEng::*)(VARIANT, VARIANT*);

// The interface's slots in operation order.
constexpr EngineMethod kSlots[] = {
#define SERVICEPROXY_SLOT(id, Name, In, Out, Access) &IZuvoEng::Name,
    ZUVO_ENG_OPERATIONS(SERVICEPROXY_SLOT)
#undef SERVICEPROXY_SLOT
};
static_assert(sizeof kSlots / sizeof kSlots[0] == CZuvoEngInt::ENGINE_OP_COUNT);

bool IsEngineFailure(HRESULT hr) {
    return hr == zuvo::warden::kOperationRefused || hr == zuvo::warden::kOperationThrew ||
           hr == zuvo::warden::kValueNotCoded;
}

// The service's current state, or 0 when the query fails.
DWORD QueryState(SC_HANDLE service) {
    SERVICE_STATUS_PROCESS status{};
    DWORD needed = 0;
    if (!QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<LPBYTE>(&status), sizeof status,
                              &needed))
        return 0;
    return status.dwCurrentState;
}

// One operation: encode, call, decode. The result is replaced only by an
// answer that decodes whole, so a refused call's error code reaches the
// caller and a broken answer leaves the caller's value as it was.
template <typename Request, typename Result>
bool RunOperation(CZuvoEngInt& proxy, int operation, const Request& request, Result* result,
                  bool (*encode)(const Request&, VARIANT*), bool (*decode)(const VARIANT&, Result*)) {
    CComVariant in;
    CComVariant out;
    try {
        if (!encode(request, &in)) return false;
    } catch (...) {
        return false;
    }
    const bool called = proxy.CallFunction(operation, in, &out);
    bool decoded = false;
    try {
        Result answer;
        decoded = decode(out, &answer);
        if (decoded && result) *result = answer;
    } catch (...) {
        decoded = false;
    }
    return called && decoded;
}

}  // namespace

std::atomic<bool> CZuvoEngInt::NeedToTerminate{false};

CZuvoEngInt& CZuvoEngInt::GetInstance() {
    static CZuvoEngInt instance;
    return instance;
}

CZuvoEngInt::CZuvoEngInt() = default;

CZuvoEngInt::~CZuvoEngInt() {
    Terminate();
    std::lock_guard<std::mutex> lock(m_bindLock);
    m_engine.Release();
}

bool CZuvoEngInt::CreateInstance(CComPtr<IZuvoEng>& bound) {
    std::lock_guard<std::mutex> lock(m_bindLock);
    if (m_terminated) return false;
    if (!m_engine) {
        // Every thread that binds joins the multithreaded apartment, or
        // keeps the single-threaded one it has; never undone.
        const HRESULT init = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        if (FAILED(init) && init != RPC_E_CHANGED_MODE) return false;
        try {
            zuvo::warden::RegisterZuvoEngProxy();
            CComPtr<IUnknown> object;
            if (FAILED(CoCreateInstance(CLSID_ZuvoEng, nullptr, kBindContext, IID_IUnknown,
                                        reinterpret_cast<void**>(&object))))
                return false;
            if (FAILED(OleRun(object))) return false;
            IZuvoEng* engine = nullptr;
            if (FAILED(object->QueryInterface(IID_IZuvoEng, reinterpret_cast<void**>(&engine))) || !engine)
                return false;
            m_engine.Attach(engine);
        } catch (...) {
            m_engine.Release();
            return false;
        }
        NeedToTerminate = true;
    }
    bound = m_engine;
    return true;
}

bool CZuvoEngInt::ReleaseInstance() {
    std::lock_guard<std::mutex> lock(m_bindLock);
    try {
        m_engine.Release();
    } catch (...) {
        return false;
    }
    return true;
}

void CZuvoEngInt::ReleaseIfStill(IZuvoEng* failed) {
    std::lock_guard<std::mutex> lock(m_bindLock);
    if (m_engine.p == failed) m_engine.Release();
}

void CZuvoEngInt::Terminate() {
    std::lock_guard<std::mutex> lock(m_bindLock);
    if (m_terminated) return;
    m_engine.Release();
    m_terminated = true;
}

HRESULT CZuvoEngInt::Invoke(IZuvoEng* engine, int operation, const CComVariant& in, CComVariant* out) {
    if (!engine || !out) return E_FAIL;
    if (operation < 0 || operation >= ENGINE_OP_COUNT) return E_FAIL;
    // The input goes by value as the interface declares: the callee reads it
    // and the caller keeps owning it.
    VARIANT copy = in;
    out->Clear();
    return (engine->*kSlots[operation])(copy, out);
}

bool CZuvoEngInt::CallFunction(int operation, const CComVariant& in, CComVariant* out) {
    if (!out) return false;
    // Each call holds its own reference to the object it calls.
    CComPtr<IZuvoEng> engine;
    if (!CreateInstance(engine)) return false;
    HRESULT hr = Invoke(engine, operation, in, out);
    if (IsEngineFailure(hr)) return false;
    if (SUCCEEDED(hr)) return true;
    // A transport failure (the service ended, restarted or did not answer in
    // time) or nothing callable: bind again once and repeat once.
    ReleaseIfStill(engine);
    engine.Release();
    if (!CreateInstance(engine)) return false;
    hr = Invoke(engine, operation, in, out);
    return SUCCEEDED(hr);
}

bool CZuvoEngInt::StartZuvoEngService(LONG timeoutMs) {
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (!manager) return false;
    SC_HANDLE service = OpenServiceW(manager, kServiceName, SERVICE_QUERY_STATUS | SERVICE_START);
    if (!service) {
        CloseServiceHandle(manager);
        return false;
    }
    const LONG polls = timeoutMs / 1000;
    LONG counter = 0;
    bool result = false;
    bool decided = false;
    // Watch: a service already running or on its way needs no start.
    while (counter < polls) {
        const DWORD state = QueryState(service);
        if (state == 0 || state == SERVICE_STOPPED) break;
        if (state == SERVICE_RUNNING) {
            result = true;
            decided = true;
            break;
        }
        Sleep(1000);
        ++counter;
    }
    // Start: ask once a second until it runs, falls back after starting, or
    // the polls are used up. A caller who may not start it hears so at once
    // instead of polling for minutes. Once the manager has taken a start,
    // the service is not asked again: one that stops again has failed to
    // start, and asking anew would only start it to fail again, poll after
    // poll.
    bool sawStartPending = false;
    bool startTaken = false;
    while (!decided && counter < polls) {
        if (!startTaken) {
            if (StartServiceW(service, 0, nullptr)) startTaken = true;
            else if (GetLastError() == ERROR_ACCESS_DENIED) break;
        }
        const DWORD state = QueryState(service);
        if (state == 0) break;
        if (state == SERVICE_RUNNING) {
            result = true;
            break;
        }
        if (state == SERVICE_START_PENDING) {
            sawStartPending = true;
        } else if (sawStartPending || (startTaken && state == SERVICE_STOPPED)) {
            break;
        }
        Sleep(1000);
        ++counter;
    }
    CloseServiceHandle(service);
    CloseServiceHandle(manager);
    return result;
}

bool CZuvoEngInt::StopZuvoEngService() {
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (!manager) return false;
    SC_HANDLE service = OpenServiceW(manager, kServiceName, SERVICE_STOP);
    if (!service) {
        CloseServiceHandle(manager);
        return false;
    }
    SERVICE_STATUS status{};
    const bool stopped = ControlService(service, SERVICE_CONTROL_STOP, &status) != FALSE;
    CloseServiceHandle(service);
    CloseServiceHandle(manager);
    return stopped;
}

#define SERVICEPROXY_DEFINE(id, Name, In, Out, Access)                                                       \
    bool CZuvoEngInt::Name(const C##In& in, C##Out* out) {                                                   \
        return RunOperation<C##In, C##Out>(*this, ENGINE_OP_##Name, in, out, &CZuvoEngParser::In##ToVariant, \
                                           &CZuvoEngParser::Out##FromVariant);                               \
    }
ZUVO_ENG_OPERATIONS(SERVICEPROXY_DEFINE)
#undef SERVICEPROXY_DEFINE

}  // namespace zuvo::zuvoeng
