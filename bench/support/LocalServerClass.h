// The local server class of a benchmark's echo process: each creation hands
// out a new object, and the class is served until the benchmark removes its
// machine root, which is how the parent tells its children to end.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/Com.h"
#include "platform/Registry.h"
#include "platform/Text.h"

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

// This program's own path; empty when it cannot be read.
inline std::string SelfPath() {
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    return n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string();
}

// Registers `self`, started with `flag`, as the local server of `clsid`
// (the class a benchmark's child process serves).
inline bool RegisterLocalServer(const CLSID& clsid, const std::string& self, const char* flag) {
    OLECHAR text[39];
    StringFromGUID2(clsid, text, 39);
    const std::u16string key = u"CLSID\\" + std::u16string(text) + u"\\LocalServer32";
    const std::u16string line = zuvo::text::FromUtf8("\"" + self + "\" " + flag);
    HKEY h = nullptr;
    if (RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr) !=
        ERROR_SUCCESS)
        return false;
    const bool set = RegSetValueExW(h, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(line.c_str()),
                                    static_cast<DWORD>((line.size() + 1) * 2)) == ERROR_SUCCESS;
    RegCloseKey(h);
    return set;
}

}  // namespace zuvo::bench
