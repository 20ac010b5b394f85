// The technician window's driver-resource page: one row per driver action
// (scan, association, DHCP), started, filled in and ended by the engine's
// reports, the last 20 kept.
#pragma once

#include "CBaseForm.h"
#include "platform/ui/afx/CListCtrl.h"

class CDrvResReport;

class CTechDriverResView : public CBaseForm {
public:
    static constexpr int ROW_LIMIT = 20;
    static constexpr int COLUMNS = 6;

    CTechDriverResView();
    ~CTechDriverResView() override;

    void AddDriverResEvent(const CDrvResReport* report);
    CListCtrl& List() { return m_List; }
    void OnDraw(CDC* dc) override;

private:
    CListCtrl m_List;  // 1621
};
