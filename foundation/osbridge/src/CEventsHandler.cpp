#include "CEventsHandler.h"

IEventsHandler::~IEventsHandler() = default;

CEventsHandler::CEventsHandler() = default;
CEventsHandler::~CEventsHandler() = default;

bool CEventsHandler::HandleEngineASyncEvent(void* message) {
    if (!m_window) return false;
    // A failed post (the window gone, its queue full) leaves the message with
    // the caller, who must free it; only a posted message belongs to the window.
    return PostMessageW(m_window, kEngineEventMessage, reinterpret_cast<WPARAM>(message), 0) != FALSE;
}

bool CEventsHandler::SetHandle(HWND window) {
    if (!window) return false;
    m_window = window;
    return true;
}
