#include "platform/Com.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

namespace {

struct GuidLess {
    bool operator()(const GUID& a, const GUID& b) const { return std::memcmp(&a, &b, sizeof a) < 0; }
};

std::mutex& ClassLock() {
    static std::mutex lock;
    return lock;
}
std::map<GUID, zuvo::com::ClassFactory, GuidLess>& Classes() {
    static std::map<GUID, zuvo::com::ClassFactory, GuidLess> classes;
    return classes;
}

// The calling thread's apartment: how many CoInitialize calls are open and
// which model the first one chose.
thread_local int t_initCount = 0;
thread_local DWORD t_model = 0;

}  // namespace

const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

HRESULT CoInitializeEx(void*, DWORD coinit) {
    DWORD model = coinit & COINIT_APARTMENTTHREADED;
    if (t_initCount > 0) {
        if (model != t_model) return RPC_E_CHANGED_MODE;
        ++t_initCount;
        return S_FALSE;
    }
    t_model = model;
    t_initCount = 1;
    return S_OK;
}

HRESULT CoInitialize(void* reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

void CoUninitialize() {
    if (t_initCount > 0) --t_initCount;
}

HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD, REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (t_initCount == 0) return CO_E_NOTINITIALIZED;
    // None of the simulated system's classes can be aggregated.
    if (outer) return static_cast<HRESULT>(0x80040110u);  // CLASS_E_NOAGGREGATION
    zuvo::com::ClassFactory factory;
    {
        std::lock_guard<std::mutex> guard(ClassLock());
        auto it = Classes().find(clsid);
        if (it == Classes().end()) return REGDB_E_CLASSNOTREG;
        factory = it->second;
    }
    return factory(iid, object);
}

void* CoTaskMemAlloc(SIZE_T bytes) { return std::malloc(bytes ? bytes : 1); }

void CoTaskMemFree(void* block) { std::free(block); }

int StringFromGUID2(REFGUID g, LPOLESTR text, int size) {
    constexpr int kChars = 39;  // braces, 32 digits, 4 dashes and the terminator
    if (!text || size < kChars) return 0;
    char buf[kChars + 1];
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                  g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    for (int i = 0; i < kChars; ++i) text[i] = static_cast<unsigned char>(buf[i]);
    return kChars;
}

namespace zuvo::com {

void RegisterSystemClass(REFCLSID clsid, ClassFactory factory) {
    std::lock_guard<std::mutex> guard(ClassLock());
    Classes()[clsid] = std::move(factory);
}

}  // namespace zuvo::com
