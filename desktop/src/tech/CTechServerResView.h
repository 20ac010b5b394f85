// The technician window's server-resource page: one row per event of the
// engine's server resource (log-in and password flags, CCMP requests
// started, ended and cancelled, actions added), the last 20 kept.
#pragma once

#include "CBaseForm.h"
#include "platform/ui/afx/CListCtrl.h"

class CServerResReport;

class CTechServerResView : public CBaseForm {
public:
    static constexpr int ROW_LIMIT = 20;

    CTechServerResView();
    ~CTechServerResView() override;

    void AddServerResEvent(const CServerResReport* report);
    CListCtrl& List() { return m_List; }
    // The status the events leave (-1 at start and after a cancelled
    // request); kept, not shown.
    int GetStatus() const { return m_nStatus; }
    void OnDraw(CDC* dc) override;

private:
    CListCtrl m_List;  // 1621
    int m_nIsLogged = 0;
    int m_nPassFlag = 0;
    int m_nStatus = -1;
};
