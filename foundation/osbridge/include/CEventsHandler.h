// IEventsHandler over one target window of this process. The objects it
// posts are pointers into this process's memory, so a window that another
// process owns (top-level handles are shared by the user's processes) is
// refused, and a post to a handle that has since become another process's
// fails.
#pragma once

#include <atomic>

#include "IEventsHandler.h"

class OSBRIDGE_API CEventsHandler : public IEventsHandler {
public:
    CEventsHandler();
    ~CEventsHandler() override;
    bool HandleEngineASyncEvent(void* message) override;
    bool SetHandle(HWND window) override;

private:
    // Set on the window's thread, read by the posting threads.
    std::atomic<HWND> m_window{nullptr};
};
