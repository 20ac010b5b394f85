// The test server of the out-of-process COM tests: serves the echo class
// (EchoClass.h) as a plain local server ("-Embedding": ends when its last
// object is released) or, started by the service manager, as a service
// until it is stopped. Either way it ends when its machine root is removed.
// It appends what it did to "<root>/echo.log": "create <uid>" per object
// made, "gone <connection>" per caller gone.
//
// "--exit-at-once" exits at once; "--never-register" runs without ever
// registering the class.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "EchoClass.h"
#include "platform/Bstr.h"
#include "platform/ComBudgets.h"
#include "platform/Services.h"
#include "platform/Sync.h"

namespace {

using namespace zuvo::test::echo;

std::atomic<int> g_live{0};
HANDLE g_done = nullptr;

void Log(const std::string& line) {
    const char* root = std::getenv("ZUVO_ROOT");
    if (!root) return;
    int fd = open((std::string(root) + "/echo.log").c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    std::string text = line + "\n";
    if (write(fd, text.data(), text.size()) < 0) {
        // A test reads the log; nothing more to do here.
    }
    close(fd);
}

class EchoObject final : public IEchoTyped {
public:
    EchoObject() { ++g_live; }
    HRESULT QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == kIidTyped) *out = static_cast<IEchoTyped*>(this);
        else return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override {
        ULONG left = --m_refs;
        if (!left) delete this;
        return left;
    }
    HRESULT Echo(VARIANT in, VARIANT* out) override { return VariantCopy(out, &in); }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*, UINT*) override {
        if (!params || params->cArgs != 1 || !result) return E_INVALIDARG;
        const VARIANT& arg = params->rgvarg[0];
        zuvo::com::Caller caller;
        switch (id) {
        case kEcho: return VariantCopy(result, &arg);
        case kSleep:
            Log("sleep");
            std::this_thread::sleep_for(std::chrono::milliseconds(arg.vt == VT_I4 ? arg.lVal : 0));
            return VariantCopy(result, &arg);
        case kLiveObjects:
            result->vt = VT_I4;
            result->lVal = g_live.load();
            return S_OK;
        case kCallerUid:
            if (!zuvo::com::CurrentCaller(caller)) return E_FAIL;
            result->vt = VT_I4;
            result->lVal = static_cast<LONG>(caller.uid);
            return S_OK;
        case kConnection:
            if (!zuvo::com::CurrentCaller(caller)) return E_FAIL;
            result->vt = VT_I8;
            result->llVal = static_cast<LONGLONG>(caller.connection);
            return S_OK;
        case kPid:
            result->vt = VT_I4;
            result->lVal = getpid();
            return S_OK;
        case kBig: {
            std::u16string text(static_cast<size_t>(arg.vt == VT_I4 && arg.lVal > 0 ? arg.lVal : 0), u'x');
            result->vt = VT_BSTR;
            result->bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
            return S_OK;
        }
        case kRefuse: {
            HRESULT hr = VariantCopy(result, &arg);
            return FAILED(hr) ? hr : kRefused;
        }
        default: return DISP_E_MEMBERNOTFOUND;
        }
    }

private:
    ~EchoObject() { --g_live; }
    std::atomic<ULONG> m_refs{1};
};

class EchoFactory final : public IClassFactory {
public:
    HRESULT QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (iid != IID_IUnknown && iid != IID_IClassFactory) return E_NOINTERFACE;
        *out = static_cast<IClassFactory*>(this);
        return S_OK;
    }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT CreateInstance(LPUNKNOWN outer, REFIID iid, void** out) override {
        if (outer) return CLASS_E_NOAGGREGATION;
        zuvo::com::Caller caller;
        Log("create " + std::to_string(zuvo::com::CurrentCaller(caller) ? caller.uid : 99999));
        auto* o = new EchoObject;
        HRESULT hr = o->QueryInterface(iid, out);
        o->Release();
        return hr;
    }
    HRESULT LockServer(BOOL) override { return S_OK; }
};

EchoFactory g_factory;

bool RootGone() {
    const char* root = std::getenv("ZUVO_ROOT");
    struct stat st {};
    return !root || stat(root, &st) != 0;
}

// Waits for the end event, or for the root to go (a test that ended).
void WaitForEnd() {
    while (WaitForSingleObject(g_done, 100) == WAIT_TIMEOUT && !RootGone()) {
    }
}

DWORD Serve() {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_PKT, RPC_C_IMP_LEVEL_IMPERSONATE, nullptr,
                         EOAC_NONE, nullptr);
    zuvo::com::SetCallerGoneHandler([](uint64_t connection) { Log("gone " + std::to_string(connection)); });
    DWORD cookie = 0;
    HRESULT hr = CoRegisterClassObject(kClsid, &g_factory, CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER,
                                       REGCLS_MULTIPLEUSE, &cookie);
    if (FAILED(hr)) {
        Log("register failed " + std::to_string(static_cast<uint32_t>(hr)));
        return 2;
    }
    WaitForEnd();
    CoRevokeClassObject(cookie);
    return 0;
}

SERVICE_STATUS_HANDLE g_status = nullptr;

void Report(DWORD state) {
    SERVICE_STATUS st{};
    st.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    st.dwCurrentState = state;
    st.dwControlsAccepted = state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP : 0;
    SetServiceStatus(g_status, &st);
}

DWORD Control(DWORD control, DWORD, LPVOID, LPVOID) {
    if (control == SERVICE_CONTROL_STOP) SetEvent(g_done);
    return 0;
}

void ServiceMain(DWORD, LPWSTR*) {
    // A service runs until it is stopped, whatever its objects.
    zuvo::com::SetServerObjectsGoneHandler(nullptr);
    g_status = RegisterServiceCtrlHandlerExW(u"EchoService", Control, nullptr);
    if (!g_status) return;
    Report(SERVICE_START_PENDING);
    std::thread serving([] { Serve(); });
    Report(SERVICE_RUNNING);
    serving.join();
    Report(SERVICE_STOPPED);
}

}  // namespace

int main(int argc, char** argv) {
    bool neverRegister = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--exit-at-once") == 0) return 3;
        if (std::strcmp(argv[i], "--never-register") == 0) neverRegister = true;
        if (std::strcmp(argv[i], "--idle-ms") == 0 && i + 1 < argc)
            zuvo::com::SetIdleConnectionTimeout(static_cast<DWORD>(std::strtoul(argv[i + 1], nullptr, 10)));
    }
    std::string started = "start";
    for (int i = 1; i < argc; ++i) started += std::string(" ") + argv[i];
    Log(started);
    g_done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (neverRegister) {
        WaitForEnd();
        return 0;
    }
    // A plain local server ends with its last object.
    zuvo::com::SetServerObjectsGoneHandler([] { SetEvent(g_done); });
    SERVICE_TABLE_ENTRYW table[] = {{const_cast<LPWSTR>(u"EchoService"), ServiceMain}, {nullptr, nullptr}};
    if (StartServiceCtrlDispatcherW(table)) return 0;
    return static_cast<int>(Serve());
}
