// The local server class of a benchmark's echo process: each creation hands
// out a new object, and the class is served until the benchmark removes its
// machine root, which is how the parent tells its children to end.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/Com.h"

namespace zuvo::bench {

// A factory that lives as long as the process: its own count is never used.
template <class T>
class NewObjectFactory final : public IClassFactory {
public:
    HRESULT QueryInterface(REFIID, void** out) override {
        *out = static_cast<IClassFactory*>(this);
        return S_OK;
    }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT CreateInstance(LPUNKNOWN, REFIID iid, void** out) override {
        auto* o = new T;
        const HRESULT hr = o->QueryInterface(iid, out);
        o->Release();
        return hr;
    }
    HRESULT LockServer(BOOL) override { return S_OK; }
};

// Serves T as `clsid` until the machine root is gone; 0 then, 3 when the
// class cannot be registered.
template <class T>
int ServeClassWhileRootExists(const CLSID& clsid) {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    static NewObjectFactory<T> factory;
    DWORD cookie = 0;
    if (FAILED(CoRegisterClassObject(clsid, &factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie))) return 3;
    struct stat st {};
    while (stat(std::getenv("ZUVO_ROOT"), &st) == 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return 0;
}

}  // namespace zuvo::bench
