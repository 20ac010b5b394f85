// A request to show a tray notice, on the heap: the tray support owns it
// from the moment it is handed over, and the request owns its message data
// until the notice window takes it.
#pragma once

#include <vector>

#include "CTrayMessageData.h"
#include "STrayNoticeLine.h"
#include "platform/WinTypes.h"

struct STrayNoticeRequest {
    STrayNoticeRequest() = default;
    ~STrayNoticeRequest() { delete m_pData; }
    STrayNoticeRequest(const STrayNoticeRequest&) = delete;
    STrayNoticeRequest& operator=(const STrayNoticeRequest&) = delete;

    // How long the notice stays fully shown; 0: until it is closed.
    int m_staySeconds = 0;
    // Receives the notice's result.
    HWND m_owner = nullptr;
    int m_type = 0;
    // The first four are shown.
    std::vector<STrayNoticeLine> m_lines;
    // Not closed when the main window is brought to the front.
    bool m_keepOnRestore = false;
    // Waits in the queue while another notice shows, instead of being dropped.
    bool m_queueWhenBusy = false;
    // Shown even after the user closed a notice with its close button.
    bool m_showWhenSuppressed = false;
    CTrayMessageData* m_pData = nullptr;
};
