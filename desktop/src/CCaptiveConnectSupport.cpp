#include "CCaptiveConnectSupport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <list>

#include "CBaseBitmap.h"
#include "CCaptiveConnectFile.h"
#include "CThreadNamer.h"
#include "NFileOpers.h"
#include "SHotspotGate.h"
#include "platform/MachineRoot.h"
#include "platform/Messages.h"
#include "platform/Sync.h"
#include "platform/Threads.h"

namespace {

// The data folder belongs to the engine: root and the machine root's owner
// may write it, a member of the product's group may not.
bool MayWriteDataFolder() {
    if (geteuid() == 0) return true;
    const std::string root = zuvo::machine::RootPath();
    struct stat st {};
    return !root.empty() && ::stat(root.c_str(), &st) == 0 && st.st_uid == geteuid();
}

}  // namespace

namespace {
std::atomic<CCaptiveConnectSupport*> g_captiveInstance{nullptr};
}  // namespace

CCaptiveConnectSupport& CCaptiveConnectSupport::GetInstance() {
    // Destroyed at exit, which terminates it when the main window did not.
    static CCaptiveConnectSupport instance;
    g_captiveInstance = &instance;
    return instance;
}

void CCaptiveConnectSupport::TerminateInstance() {
    if (CCaptiveConnectSupport* support = g_captiveInstance.load()) support->Terminate();
}

CCaptiveConnectSupport::CCaptiveConnectSupport() {
    m_createdEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    m_closedEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    // The pictures are the user's: they go to the user's own folder.
    const WCHAR* folder = NFileOpers::GetUserFullPath(u"HotspotGate");
    if (folder && *folder) {
        m_pictureFolder = folder;
        NFileOpers::CreateFolder(m_pictureFolder.c_str());
    }
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        std::list<SHotspotGate> list;
        CCaptiveConnectFile file;
        file.Load(&list);  // a missing or damaged file gives an empty list
        for (const SHotspotGate& gate : list) m_urls[gate.m_name.c_str()] = gate.m_url.c_str();
    }
    m_thread = CreateThread(nullptr, 0, CaptiveConnectThread, this, 0, &m_threadId);
    // The thread's queue exists once it runs its loop: wait for it, so that
    // Terminate's messages always reach it.
    if (m_thread) WaitForSingleObject(m_createdEvent, TERMINATE_WAIT_MS);
}

CCaptiveConnectSupport::~CCaptiveConnectSupport() { Terminate(); }

DWORD CCaptiveConnectSupport::CaptiveConnectThread(LPVOID argument) {
    auto* support = static_cast<CCaptiveConnectSupport*>(argument);
    CThreadNamer::SetCurrentThreadName(u"CCaptiveConnectSupport::CaptiveConnectThread");
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // makes the queue
    SetEvent(support->m_createdEvent);
    // Posted messages need no action: WM_TERMINATING only announces the end.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    }
    return 0;
}

void CCaptiveConnectSupport::WriteBack() {
    CCaptiveConnectFile file;
    if (file.IsFileExist()) return;
    if (!MayWriteDataFolder()) {
        std::fprintf(stderr, "zuvo: the captive-portal list is the engine's; this user's process leaves it\n");
        return;
    }
    std::list<SHotspotGate> list;
    for (const auto& [key, url] : m_urls) {
        SHotspotGate gate;
        gate.m_name = key.c_str();
        gate.m_url = url.c_str();
        list.push_back(gate);
    }
    file.Save(list);
}

void CCaptiveConnectSupport::Terminate() {
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        if (m_terminated) return;
        m_terminated = true;
        WriteBack();
        for (auto& [name, picture] : m_pictures) delete picture;
        m_pictures.clear();
    }
    if (m_thread) {
        PostThreadMessageW(m_threadId, WM_TERMINATING, 0, 0);
        PostThreadMessageW(m_threadId, WM_QUIT, 0, 0);
        if (WaitForSingleObject(m_thread, TERMINATE_WAIT_MS) == WAIT_OBJECT_0) {
            CloseHandle(m_thread);
            m_thread = nullptr;
        } else {
            std::fprintf(stderr, "zuvo: the captive-portal support thread did not end; left running\n");
            return;  // its events stay open while it may use them
        }
    }
    // Only once the thread has left.
    if (m_createdEvent) CloseHandle(m_createdEvent);
    if (m_closedEvent) CloseHandle(m_closedEvent);
    m_createdEvent = m_closedEvent = nullptr;
}

std::u16string CCaptiveConnectSupport::GetUrl(const std::u16string& key) {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    auto found = m_urls.find(key);
    return found == m_urls.end() ? std::u16string() : found->second;
}

size_t CCaptiveConnectSupport::GetUrlCount() {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return m_urls.size();
}

std::u16string CCaptiveConnectSupport::GetPictureFolder() {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return m_pictureFolder;
}

bool CCaptiveConnectSupport::HasThreadEnded() const { return m_terminated && m_thread == nullptr; }
