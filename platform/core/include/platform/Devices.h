// Devices opened by their "\\.\<name>" path and driven by DeviceIoControl.
// There are no device drivers here: an area of the platform that simulates
// a device (the Wi-Fi adapters' network drivers) registers an opener for the
// device namespace, and CreateFileW hands such paths to it.
#pragma once

#include <memory>
#include <string>

#include "platform/KernelObject.h"
#include "platform/WinTypes.h"

struct OVERLAPPED;

#define ERROR_GEN_FAILURE 31u

BOOL DeviceIoControl(HANDLE device, DWORD code, LPVOID in, DWORD inSize, LPVOID out, DWORD outSize, LPDWORD returned,
                     OVERLAPPED* overlapped);

namespace zuvo::kernel {

// An open device: not waitable.
class DeviceObject : public Object {
public:
    DWORD TryAcquire() override { return WAIT_TIMEOUT_VALUE; }
    bool IsSignalled() override { return false; }
    // Returns the Windows error of the request (0 on success) and the number
    // of bytes written to `out`.
    virtual DWORD IoControl(DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize, DWORD& returned) = 0;

private:
    static constexpr DWORD WAIT_TIMEOUT_VALUE = 258;
};

// Opens the device of a name (what follows "\\.\"), or gives its error.
using DeviceOpener = std::shared_ptr<DeviceObject> (*)(const std::u16string& name, DWORD& error);
void RegisterDeviceNamespace(DeviceOpener opener);

// True when `path` names a device ("\\.\<name>"); then `name` is set.
bool IsDevicePath(LPCWSTR path, std::u16string& name);
// Opens a device path: a new handle, or INVALID_HANDLE_VALUE with the last error.
HANDLE OpenDevice(const std::u16string& name);

}  // namespace zuvo::kernel
