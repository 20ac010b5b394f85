/*
 * Passes the main window's handle from the first instance to a later start through a small shared
 * memory block named by the application class. Publish writes the handle as four bytes and Find
 * reads them back, both under the block's mutex. Find trusts the number only after IsOurMainWindow
 * has checked the window, its title and its process's program file, since a stored handle may
 * outlive its window.
 */
#include "RunningWindow.h"

#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

#include "CSharedMem.h"
#include "NPlatformGlobals.h"
#include "platform/ui/Window.h"

namespace {

// The handle: 32 bits, little-endian, as the application base reads it.
constexpr DWORD kHandleBytes = 4;

// Reads a symbolic link's target, or gives an empty string when that fails, for instance because
// the process has ended. readlink adds no terminating zero, so the length it returns sets the
// string's end.
std::string ProgramOf(const std::string& proc) {
    char buffer[PATH_MAX] = {};
    const ssize_t length = ::readlink(proc.c_str(), buffer, sizeof buffer - 1);
    return length > 0 ? std::string(buffer, static_cast<size_t>(length)) : std::string();
}

}  // namespace

namespace NRunningWindow {

bool Publish(const WCHAR* appClassName, HWND window) {
    static CSharedMem shared;  // kept open for the run, so that the block lives
    if (!shared.Open(appClassName, kHandleBytes, false)) return false;
    // Only the low 32 bits are kept, so a handle must fit in them to be found again. 0x00010203 is
    // stored as 03 02 01 00.
    const auto value = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window));
    uint8_t bytes[kHandleBytes] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                                   static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    shared.GetMutex().Lock();
    std::memcpy(shared.Mem(), bytes, kHandleBytes);
    shared.GetMutex().Unlock();
    return true;
}

HWND Find(const WCHAR* appClassName) {
    CSharedMem shared;
    if (!shared.Open(appClassName, kHandleBytes, true)) return nullptr;
    uint8_t bytes[kHandleBytes] = {};
    shared.GetMutex().Lock();
    std::memcpy(bytes, shared.Mem(), kHandleBytes);
    shared.GetMutex().Unlock();
    shared.Close();
    const uint32_t value = static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
                           (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
    // Zero means that no handle has been written. The checks run on the local copy, after the
    // block is unlocked and closed.
    const HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(value));
    return value != 0 && IsOurMainWindow(window) ? window : nullptr;
}

bool IsOurMainWindow(HWND window) {
    if (window == nullptr || !::IsWindow(window)) return false;
    WCHAR title[64] = {};
    ::GetWindowTextW(window, title, 64);
    if (std::u16string(title) != NPlatformGlobals::APP_NAME) return false;
    DWORD process = 0;
    ::GetWindowThreadProcessId(window, &process);
    if (process == 0) return false;
    // The same program file as this process's.
    const std::string mine = ProgramOf("/proc/self/exe");
    // The test for empty matters: if both links could not be read, two empty strings would
    // otherwise count as the same program.
    return !mine.empty() && ProgramOf("/proc/" + std::to_string(process) + "/exe") == mine;
}

}  // namespace NRunningWindow
