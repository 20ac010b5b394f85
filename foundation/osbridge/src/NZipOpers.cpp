#include "NZipOpers.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_set>

#include "platform/Zip.h"

// A handle: the platform's archive. Live handles are kept in a set, so that
// a null, stale or foreign handle is refused instead of being followed.
struct HZIP__ {
    std::unique_ptr<zuvo::shell::MemoryZip> zip;
};

namespace {

std::mutex g_lock;
std::unordered_set<HZIP>& Live() {
    static auto* live = new std::unordered_set<HZIP>;
    return *live;
}

bool IsLive(HZIP zip) {
    std::lock_guard<std::mutex> lock(g_lock);
    return zip && Live().count(zip) != 0;
}

ZRESULT FromPlatform(zuvo::shell::ZipResult r) {
    using zuvo::shell::ZipResult;
    switch (r) {
    case ZipResult::Ok: return NZipOpers::ZR_OK;
    case ZipResult::BadArguments: return NZipOpers::ZR_ARGS;
    case ZipResult::MemorySize: return NZipOpers::ZR_MEMSIZE;
    case ZipResult::Ended: return NZipOpers::ZR_ENDED;
    case ZipResult::EarlierFailure: return NZipOpers::ZR_FAILED;
    case ZipResult::WriteFailed: return NZipOpers::ZR_WRITE;
    }
    return NZipOpers::ZR_WRITE;
}

}  // namespace

namespace NZipOpers {

HZIP CreateZip(void* buffer, unsigned int size, DWORD mode) {
    if (mode != ZIP_MEMORY || size == 0) return nullptr;
    auto zip = zuvo::shell::MemoryZip::Create(buffer, size);
    if (!zip) return nullptr;
    HZIP handle = new (std::nothrow) HZIP__;
    if (!handle) return nullptr;
    handle->zip = std::move(zip);
    std::lock_guard<std::mutex> lock(g_lock);
    try {
        Live().insert(handle);
    } catch (...) {
        delete handle;
        return nullptr;
    }
    return handle;
}

ZRESULT ZipAdd(HZIP zip, const WCHAR* name, const void* source, unsigned int length, DWORD mode) {
    if (!IsLive(zip) || !name) return ZR_ARGS;
    if (mode != ZIP_MEMORY) return ZR_NOTSUPPORTED;
    return FromPlatform(zip->zip->Add(name, source, length));
}

ZRESULT ZipGetMemory(HZIP zip, void** memory, DWORD* length) {
    if (!IsLive(zip) || !memory || !length) return ZR_ARGS;
    const uint8_t* data = nullptr;
    size_t size = 0;
    ZRESULT r = FromPlatform(zip->zip->Finish(&data, &size));
    if (r != ZR_OK) return r;
    *memory = const_cast<uint8_t*>(data);
    *length = static_cast<DWORD>(size);
    return ZR_OK;
}

ZRESULT CloseZip(HZIP zip) {
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (!zip || Live().erase(zip) == 0) return ZR_ARGS;
    }
    ZRESULT r = FromPlatform(zip->zip->Finish(nullptr, nullptr));
    delete zip;
    return r;
}

BYTE* ZipMemBuf(const BYTE* data, DWORD length, DWORD* outLength) {
    // Room for the headers around the data, which may also grow a little
    // when it does not compress.
    constexpr DWORD kMargin = 500;
    DWORD dummy = 0;
    DWORD& out = outLength ? *outLength : dummy;
    out = 0;
    if (length > 0xFFFFFFFFu - kMargin) return nullptr;
    HZIP zip = CreateZip(nullptr, length + kMargin, ZIP_MEMORY);
    if (!zip) return nullptr;
    BYTE* result = nullptr;
    void* memory = nullptr;
    DWORD size = 0;
    if (ZipAdd(zip, u"Stam", data, length, ZIP_MEMORY) == ZR_OK && ZipGetMemory(zip, &memory, &size) == ZR_OK) {
        result = new (std::nothrow) BYTE[size];
        if (result) {
            std::memcpy(result, memory, size);
            out = size;
        }
    }
    CloseZip(zip);
    return result;
}

}  // namespace NZipOpers
