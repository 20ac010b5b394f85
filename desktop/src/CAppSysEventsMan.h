// The desktop's system-events manager: the community's system events (a
// spot available again, an answer to an access request, a note) shown as
// modeless skinned boxes when the user asks for them. The application's one
// instance installs itself as the application logic's manager when it is
// made, before the community logic starts, so that no event is freed unshown.
#pragma once

#include "CBaseMsgBox.h"
#include "CSysEventsMan.h"

class CAppSysEventsMan : public CSysEventsMan {
public:
    CAppSysEventsMan();
    ~CAppSysEventsMan() override;
    CAppSysEventsMan(const CAppSysEventsMan&) = delete;
    CAppSysEventsMan& operator=(const CAppSysEventsMan&) = delete;

    // Shows the event (its type decides the box); the caller frees it.
    void OnShowSysEvent(CSysEvent* event) override;
};

// A note arrived: "Open" and "Close".
class CNoteSysMB : public CSysMsgBox {
public:
    explicit CNoteSysMB(const WCHAR* text);

protected:
    // Ends at once: the box has no check box to store.
    void OnOK() override;
};

// A spot is available again: "Show" and "Cancel"; the box keeps its own
// copy of the event.
class CSpotAvailSysMB : public CSysMsgBox {
public:
    CSpotAvailSysMB(const SSpotAvlInfo& info, const WCHAR* text);
    UINT64 GetSpotId() const { return m_Info.m_spotId; }

protected:
    void OnOK() override;

private:
    SSpotAvlInfo m_Info;
};
