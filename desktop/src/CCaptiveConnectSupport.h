// The captive-portal support of the desktop program: the captive-portal URL
// list of the data store held in memory for the run, the folder of the
// captive spots' pictures (in the user's own folder) with a cache of them,
// and an idle support thread. Terminate, once, writes the list back when its
// file is missing, in a process that may write the data folder (root or the
// machine root's owner; a member's process never writes it), and ends the
// thread.
#pragma once

#include <map>
#include <mutex>
#include <string>

#include "platform/WinTypes.h"

class CBaseBitmap;

class CCaptiveConnectSupport {
public:
    // The message Terminate posts to the support thread first.
    static constexpr UINT WM_TERMINATING = 0x0400 + 502;
    // How long Terminate waits for the thread.
    static constexpr DWORD TERMINATE_WAIT_MS = 10000;

    // The process's support, made and started on first use.
    static CCaptiveConnectSupport& GetInstance();
    // Terminates the process's support when it was made (makes none).
    static void TerminateInstance();

    // A support of its own (tests); started at once.
    CCaptiveConnectSupport();
    ~CCaptiveConnectSupport();
    CCaptiveConnectSupport(const CCaptiveConnectSupport&) = delete;
    CCaptiveConnectSupport& operator=(const CCaptiveConnectSupport&) = delete;

    // Ends the thread and writes the list back (see above); once, later
    // calls do nothing.
    void Terminate();

    // The list's value for a key (a BSSID as 12 hexadecimal digits); empty
    // when it has none.
    std::u16string GetUrl(const std::u16string& key);
    size_t GetUrlCount();
    // The pictures' folder; empty when the user's folder is refused.
    std::u16string GetPictureFolder();
    // Whether the support thread has ended (tests).
    bool HasThreadEnded() const;

private:
    static DWORD CaptiveConnectThread(LPVOID support);
    void WriteBack();

    std::recursive_mutex m_lock;
    HANDLE m_createdEvent = nullptr;
    HANDLE m_closedEvent = nullptr;
    std::map<std::u16string, std::u16string> m_urls;
    std::u16string m_pictureFolder;
    std::map<std::u16string, CBaseBitmap*> m_pictures;
    HANDLE m_thread = nullptr;
    DWORD m_threadId = 0;
    bool m_terminated = false;
};
