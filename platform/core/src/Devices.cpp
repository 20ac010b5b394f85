#include "platform/Devices.h"

#include <mutex>
#include <vector>

#include "platform/WinError.h"

namespace zuvo::kernel {

namespace {

std::mutex g_lock;
std::vector<DeviceOpener>& Openers() {
    static auto* openers = new std::vector<DeviceOpener>;  // lives until the process ends
    return *openers;
}

}  // namespace

void RegisterDeviceNamespace(DeviceOpener opener) {
    std::lock_guard<std::mutex> guard(g_lock);
    Openers().push_back(opener);
}

bool IsDevicePath(LPCWSTR path, std::u16string& name) {
    if (!path || path[0] != u'\\' || path[1] != u'\\' || path[2] != u'.' || path[3] != u'\\') return false;
    name = path + 4;
    return true;
}

HANDLE OpenDevice(const std::u16string& name) {
    std::vector<DeviceOpener> openers;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        openers = Openers();
    }
    DWORD error = ERROR_FILE_NOT_FOUND;
    for (DeviceOpener open : openers) {
        DWORD err = ERROR_FILE_NOT_FOUND;
        if (auto device = open(name, err)) {
            return Insert(device);
        }
        // A namespace that knows the name but refuses it decides the error.
        if (err != ERROR_FILE_NOT_FOUND) error = err;
    }
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
}

}  // namespace zuvo::kernel

BOOL DeviceIoControl(HANDLE device, DWORD code, LPVOID in, DWORD inSize, LPVOID out, DWORD outSize, LPDWORD returned,
                     OVERLAPPED* overlapped) {
    auto object = zuvo::kernel::Lookup(device);
    auto* dev = dynamic_cast<zuvo::kernel::DeviceObject*>(object.get());
    if (!dev) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Only synchronous requests: the product never overlaps them.
    if (overlapped || (!returned) || (inSize && !in) || (outSize && !out)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DWORD done = 0;
    DWORD err = dev->IoControl(code, in, inSize, out, outSize, done);
    *returned = done;
    if (err) {
        SetLastError(err);
        return FALSE;
    }
    return TRUE;
}
