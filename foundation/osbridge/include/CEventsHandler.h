// IEventsHandler over one target window.
#pragma once

#include "IEventsHandler.h"

class OSBRIDGE_API CEventsHandler : public IEventsHandler {
public:
    CEventsHandler();
    ~CEventsHandler() override;
    bool HandleEngineASyncEvent(void* message) override;
    bool SetHandle(HWND window) override;

private:
    HWND m_window = nullptr;
};
