// The technician window's auto-connect page: the engine's auto-connect list
// of network names in its order, the selected name kept selected.
#pragma once

#include "CBaseForm.h"
#include "platform/ui/afx/CListCtrl.h"

class CAutoConnectListReport;

class CTechWinAutoConnectView : public CBaseForm {
public:
    CTechWinAutoConnectView();
    ~CTechWinAutoConnectView() override;

    void UpdateAutoConnectList(const CAutoConnectListReport* report);
    CListCtrl& List() { return m_List; }
    void OnDraw(CDC* dc) override;

private:
    CListCtrl m_List;  // 1621
};
