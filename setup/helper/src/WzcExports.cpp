// Giving Wireless Zero Configuration back the interface the system took
// from it on Windows XP, and its timers their usual values.
#include <cstring>
#include <memory>

#include "HelperExports.h"
#include "SetupLog.h"
#include "platform/Module.h"
#include "platform/Registry.h"
#include "platform/Version.h"
#include "platform/VersionRecord.h"
#include "platform/WinError.h"
#include "platform/Wzc.h"

namespace {

constexpr const WCHAR* kAppKey = u"Software\\Telvora\\Zuvo";
constexpr const WCHAR* kModifiedValue = u"WzcOptionModified";
constexpr DWORD kAllFields = 0xFFFF;
// The old record's bytes after its first 40: the rest of it.
constexpr size_t kHeadBytes = 40, kTailBytes = WZC_INTF_BYTES_OLD - kHeadBytes;

bool OptionsWereModified() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kAppKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    DWORD type = 0, size = 0;
    const bool present = RegQueryValueExW(key, kModifiedValue, nullptr, &type, nullptr, &size) == ERROR_SUCCESS;
    RegCloseKey(key);
    return present;
}

// Whether the library's build and revision (one signed number) exceed the
// layout rule's build: it then speaks the newer interface record.
bool SpeaksNewLayout() {
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(WZC_LIBRARY_NAME, &handle);
    if (!size) return false;
    std::unique_ptr<BYTE[]> block(new BYTE[size]);
    if (!GetFileVersionInfoW(WZC_LIBRARY_NAME, handle, size, block.get())) return false;
    void* root = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.get(), u"\\", &root, &length) || !root || length < sizeof(VS_FIXEDFILEINFO)) return false;
    return static_cast<int32_t>(static_cast<const VS_FIXEDFILEINFO*>(root)->dwFileVersionLS) >
           WZC_NEW_LAYOUT_ABOVE_BUILD;
}

struct Library {
    PFN_MIDL_user_allocate allocate = nullptr;
    PFN_MIDL_user_free free = nullptr;
    PFN_WZCEnumInterfaces enumerate = nullptr;
    PFN_WZCQueryInterface query = nullptr;
    PFN_WZCSetInterface set = nullptr;
    PFN_WZCRefreshInterface refresh = nullptr;
    PFN_WZCDeleteIntfObj deleteObject = nullptr;
    PFN_WZCPassword2Key passwordToKey = nullptr;
    PFN_WZCEapolGetInterfaceParams eapolGet = nullptr;
    PFN_WZCEapolSetInterfaceParams eapolSet = nullptr;
    PFN_WZCQueryContext queryContext = nullptr;
    PFN_WZCSetContext setContext = nullptr;
    bool usable = true;

    template <typename F>
    void Find(HMODULE module, const char* name, F& f) {
        f = reinterpret_cast<F>(GetProcAddress(module, name));
        if (!f) {
            helper::Log(u"RestoreWzcOptions() [%S] is missing from the library", name);
            usable = false;
        }
    }
    explicit Library(HMODULE m) {
        Find(m, "MIDL_user_allocate", allocate);
        Find(m, "MIDL_user_free", free);
        Find(m, "WZCEnumInterfaces", enumerate);
        Find(m, "WZCQueryInterface", query);
        Find(m, "WZCSetInterface", set);
        Find(m, "WZCRefreshInterface", refresh);
        Find(m, "WZCDeleteIntfObj", deleteObject);
        Find(m, "WZCPassword2Key", passwordToKey);
        Find(m, "WZCEapolGetInterfaceParams", eapolGet);
        Find(m, "WZCEapolSetInterfaceParams", eapolSet);
        Find(m, "WZCQueryContext", queryContext);
        Find(m, "WZCSetContext", setContext);
    }
};

// Queries the interface and sets its control flags back without "managed".
template <typename Record>
void ReleaseInterface(const Library& wzc, LPWSTR guid, bool newLayout) {
    Record queried{};
    queried.p.wszGuid = guid;
    DWORD answered = 0;
    const DWORD rc = wzc.query(nullptr, kAllFields, reinterpret_cast<INTF_ENTRY*>(&queried), &answered);
    // A full answer, or a part of what was asked.
    if (rc == ERROR_SUCCESS || (answered != 0 && answered != kAllFields)) {
        Record toSet{};
        if (newLayout) {
            std::memcpy(&toSet, &queried, WZC_INTF_BYTES_NEW);
        } else {
            std::memcpy(&toSet, &queried, kHeadBytes);
            std::memcpy(reinterpret_cast<BYTE*>(&toSet) + kHeadBytes,
                        reinterpret_cast<const BYTE*>(&queried) + kHeadBytes, kTailBytes);
        }
        toSet.p = queried.p;
        toSet.dwCtlFlags &= ~WZC_INTF_CTL_MANAGED;
        DWORD written = 0;
        const DWORD setRc = wzc.set(nullptr, WZC_INTF_ALL_CTL_FLAGS, reinterpret_cast<INTF_ENTRY*>(&toSet), &written);
        if (setRc != ERROR_SUCCESS) helper::Log(u"RestoreWzcOptions() WZCSetInterface() failed [0x%x]", setRc);
    } else {
        helper::Log(u"RestoreWzcOptions() WZCQueryInterface() failed [0x%x]", rc);
    }
    // What the service allocated into the record; the GUID text stays ours.
    wzc.deleteObject(reinterpret_cast<INTF_ENTRY*>(&queried));
}

}  // namespace

extern "C" {

int RestoreWzcOptions() {
    if (!OptionsWereModified()) return 0;
    HMODULE module = LoadLibraryW(WZC_LIBRARY_NAME);
    if (!module) {
        helper::Log(u"RestoreWzcOptions() cannot load [%s], error code [0x%x]", WZC_LIBRARY_NAME, GetLastError());
        return 0;
    }
    const Library wzc(module);
    if (wzc.usable) {
        const bool newLayout = SpeaksNewLayout();
        INTFS_KEY_TABLE table{};
        const DWORD rc = wzc.enumerate(nullptr, &table);
        if (rc != ERROR_SUCCESS) helper::Log(u"RestoreWzcOptions() WZCEnumInterfaces() failed [0x%x]", rc);
        if (rc == ERROR_SUCCESS && table.dwNumIntfs > 0 && table.pIntfs) {
            if (newLayout) ReleaseInterface<INTF_ENTRY>(wzc, table.pIntfs[0].wszGuid, true);
            else ReleaseInterface<INTF_ENTRY_OLD>(wzc, table.pIntfs[0].wszGuid, false);
        }
        if (rc == ERROR_SUCCESS && table.pIntfs) {
            for (DWORD i = 0; i < table.dwNumIntfs; ++i) wzc.free(table.pIntfs[i].wszGuid);
            wzc.free(table.pIntfs);
        }
        WZC_CONTEXT context{};
        context.dwFlags = WZC_CONTEXT_ALL_TIMERS;
        context.tmTr = 3000;
        context.tmTp = 60000;
        context.tmTc = 2000;
        context.tmTf = 60000;
        context.tmTd = 5000;
        DWORD written = 0;
        const DWORD contextRc = wzc.setContext(nullptr, WZC_CONTEXT_ALL_TIMERS, &context, &written);
        if (contextRc != ERROR_SUCCESS) helper::Log(u"RestoreWzcOptions() WZCSetContext() failed [0x%x]", contextRc);
    }
    FreeLibrary(module);
    return 0;
}

}  // extern "C"
