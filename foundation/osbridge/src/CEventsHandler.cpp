#include "CEventsHandler.h"

#include "NWindowPost.h"

IEventsHandler::~IEventsHandler() = default;

CEventsHandler::CEventsHandler() = default;
CEventsHandler::~CEventsHandler() = default;

bool CEventsHandler::HandleEngineASyncEvent(void* message) {
    const HWND window = m_window.load();
    if (!window) return false;
    // A failed post (the window gone or no longer this process's, its queue
    // full) leaves the message with the caller, who must free it; only a
    // posted message belongs to the window.
    return NWindowPost::PostToOwnWindow(window, kEngineEventMessage, reinterpret_cast<WPARAM>(message), 0);
}

bool CEventsHandler::SetHandle(HWND window) {
    if (!NWindowPost::IsOwnWindow(window)) return false;
    m_window.store(window);
    return true;
}
