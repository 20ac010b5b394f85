// The web-request and download pages: a time and a description per line,
// the last 20 lines kept.
#pragma once

#include "CBaseForm.h"
#include "platform/ui/afx/CListCtrl.h"

class CBaseReport;

class CTechLinePage : public CBaseForm {
public:
    static constexpr int ROW_LIMIT = 20;

    CTechLinePage(UINT templateId, int descriptionWidth);
    ~CTechLinePage() override;

    CListCtrl& List() { return m_List; }
    void OnDraw(CDC* dc) override;

protected:
    void AddLine(const CBaseReport& report, const WCHAR* description);

    CListCtrl m_List;  // 1621
    int m_nDescriptionWidth;
};
