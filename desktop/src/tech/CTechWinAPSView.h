// The technician window's access-point page: one row per access point of
// the engine's last list, sorted by network name, the selected row kept by
// its name across updates.
#pragma once

#include "CBaseForm.h"
#include "platform/ui/afx/CListCtrl.h"

class CAPListReport;
class CAPReport;

class CTechWinAPSView : public CBaseForm {
public:
    static constexpr int COLUMNS = 19;

    CTechWinAPSView();
    ~CTechWinAPSView() override;

    void UpdateApList(const CAPListReport* report);
    CListCtrl& List() { return m_List; }
    void OnDraw(CDC* dc) override;

private:
    void FillRow(int row, const CAPReport& ap, const std::u16string& ssid);

    CListCtrl m_List;  // 1621
};
