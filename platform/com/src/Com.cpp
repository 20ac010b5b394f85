/*
 * Creates objects of registered classes and keeps each thread's apartment state. A creation
 * request needs an open apartment on its thread, then tries the registered factories, a class
 * served by this process and finally a connection to another process, the last two only if the
 * context allows a server. The factory table is shared by all threads under one lock, while the
 * apartment count and model belong to the thread. The other functions make random GUIDs, print
 * them and hand out heap memory.
 */
#include "platform/Com.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "ComRemote.h"
#include "platform/Dispatch.h"

namespace {

struct GuidLess {
    bool operator()(const GUID& a, const GUID& b) const { return std::memcmp(&a, &b, sizeof a) < 0; }
};

// Built on first use, so a static initialiser of another file can already register a class.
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
const IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

// Only the apartment bit of `coinit` counts. A nested call with the same model returns S_FALSE but
// still needs its own CoUninitialize; a refused one is not counted.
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

// At zero, the thread may choose another model; further calls change nothing.
void CoUninitialize() {
    if (t_initCount > 0) --t_initCount;
}

HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (t_initCount == 0) return CO_E_NOTINITIALIZED;
    // None of the simulated system's classes can be aggregated, nor can an
    // object of another process.
    if (outer) return CLASS_E_NOAGGREGATION;
    zuvo::com::ClassFactory factory;
    {
        // The factory is copied out and runs without the lock, which is not recursive: a factory
        // may itself create or register classes.
        std::lock_guard<std::mutex> guard(ClassLock());
        auto it = Classes().find(clsid);
        if (it != Classes().end()) factory = it->second;
    }
    if (factory) return factory(iid, object);
    if (!(context & (CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER))) return REGDB_E_CLASSNOTREG;
    // A class this process serves itself is made here, without a socket.
    IClassFactory* own = nullptr;
    if (zuvo::com::detail::ServedHere(clsid, &own)) {
        HRESULT hr = own->CreateInstance(nullptr, iid, object);
        own->Release();
        return hr;
    }
    return zuvo::com::detail::CreateRemote(clsid, iid, object);
}

HRESULT CoCreateGuid(GUID* guid) {
    if (!guid) return E_INVALIDARG;
    uint8_t bytes[16];
    size_t got = 0;
    // getrandom may deliver fewer bytes than asked or be interrupted; `guid` stays untouched until
    // all 16 are there.
    while (got < sizeof bytes) {
        ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return E_FAIL;
        got += static_cast<size_t>(n);
    }
    std::memcpy(guid, bytes, sizeof bytes);
    // Version 4 (random), variant 1.
    guid->Data3 = static_cast<uint16_t>((guid->Data3 & 0x0FFFu) | 0x4000u);
    // For example, Data3 0xABCD has become 0x4BCD, and a Data4[0] of 0xFF becomes 0xBF.
    guid->Data4[0] = static_cast<uint8_t>((guid->Data4[0] & 0x3Fu) | 0x80u);
    return S_OK;
}

HRESULT OleRun(LPUNKNOWN object) { return object ? S_OK : E_INVALIDARG; }

// malloc(0) may return null, which callers would take for a lack of memory.
void* CoTaskMemAlloc(SIZE_T bytes) { return std::malloc(bytes ? bytes : 1); }

void CoTaskMemFree(void* block) { std::free(block); }

int StringFromGUID2(REFGUID g, LPOLESTR text, int size) {
    constexpr int kChars = 39;  // braces, 32 digits, 4 dashes and the terminator
    if (!text || size < kChars) return 0;
    char buf[kChars + 1];
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                  g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    // The last index, 38, copies the terminator, so the returned 39 includes it.
    for (int i = 0; i < kChars; ++i) text[i] = static_cast<unsigned char>(buf[i]);
    return kChars;
}

namespace zuvo::com {

// A second registration of the same class replaces the first.
void RegisterSystemClass(REFCLSID clsid, ClassFactory factory) {
    std::lock_guard<std::mutex> guard(ClassLock());
    Classes()[clsid] = std::move(factory);
}

}  // namespace zuvo::com
