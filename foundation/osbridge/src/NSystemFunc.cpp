#include "NSystemFunc.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/SystemInfo.h"
#include "platform/Threads.h"

uintptr_t NSystemFunc::BeginThread(void (*func)(void*), void* arg) { return _beginthread(func, 0, arg); }

void NSystemFunc::KillThread(DWORD threadId) {
    HANDLE h = OpenThread(THREAD_ALL_ACCESS, FALSE, threadId);
    if (!h) return;
    if (WaitForSingleObject(h, 0) == WAIT_TIMEOUT) {
        // Nothing may end a thread from outside; it was asked to stop and
        // did not, so it is left to finish on its own.
        std::fprintf(stderr, "zuvo: thread %u did not stop and is left running\n", threadId);
    }
    CloseHandle(h);
}

int NSystemFunc::WaitForThread(DWORD threadId, DWORD ms) {
    HANDLE h = OpenThread(SYNCHRONIZE, FALSE, threadId);
    if (!h) return -1;
    DWORD r = WaitForSingleObject(h, ms);
    CloseHandle(h);
    if (r == WAIT_OBJECT_0) return 0;
    return r == WAIT_TIMEOUT ? -2 : -1;
}

int NSystemFunc::WaitForThreads(const DWORD* threadIds, int count, DWORD ms, bool waitAll) {
    if (!threadIds || count <= 0 || count > MAXIMUM_WAIT_OBJECTS) return -1;
    std::vector<HANDLE> handles;
    int result = -1;
    for (int i = 0; i < count; ++i) {
        HANDLE h = OpenThread(SYNCHRONIZE, FALSE, threadIds[i]);
        if (!h) break;
        handles.push_back(h);
    }
    if (handles.size() == static_cast<size_t>(count)) {
        DWORD r = WaitForMultipleObjects(static_cast<DWORD>(count), handles.data(), waitAll, ms);
        if (r < WAIT_OBJECT_0 + static_cast<DWORD>(count)) result = waitAll ? 0 : static_cast<int>(r - WAIT_OBJECT_0);
        else if (r == WAIT_TIMEOUT) result = -2;
    }
    for (HANDLE h : handles) CloseHandle(h);
    return result;
}

LONG NSystemFunc::InterLockedIncrement(LONG* counter) { return InterlockedIncrement(counter); }
LONG NSystemFunc::InterLockedDecrement(LONG* counter) { return InterlockedDecrement(counter); }

void NSystemFunc::GetSysInfo(DWORD& major, DWORD& minor, DWORD& build, DWORD& platformId, WCHAR (&servicePack)[128],
                             WORD& spMajor, WORD& spMinor, WORD& suiteMask, BYTE& productType, BYTE& reserved) {
    OSVERSIONINFOEXW info{};
    info.dwOSVersionInfoSize = sizeof info;
    if (!GetVersionExW(&info)) return;
    major = info.dwMajorVersion;
    minor = info.dwMinorVersion;
    build = info.dwBuildNumber;
    platformId = info.dwPlatformId;
    std::memcpy(servicePack, info.szCSDVersion, sizeof servicePack);
    spMajor = info.wServicePackMajor;
    spMinor = info.wServicePackMinor;
    suiteMask = info.wSuiteMask;
    productType = info.wProductType;
    reserved = info.wReserved;
}
