// The technician window's general page: one read-only text, replaced as a
// whole by every general report: the servers, the client's numbers, the
// connected access point, the Internet and roam state, the bandwidth and
// the engine's caches.
#pragma once

#include "CBaseForm.h"
#include "platform/ui/afx/CEdit.h"
#include "platform/ui/afx/CString.h"

class CGeneralReport;

class CTechWinView : public CBaseForm {
public:
    CTechWinView();
    ~CTechWinView() override;

    void UpdateGeneralInfo(const CGeneralReport* report);
    // The text a report gives, as the page shows it.
    static CString BuildGeneralText(const CGeneralReport& report);
    // A time stamp (milliseconds since 1970) as the user's short date and
    // time texts; empty texts for one that does not convert.
    static void StampTexts(UINT64 stampMs, CString& date, CString& time);

    // The milliseconds-since-boot clock the last roam's age is read on: the
    // system's, unless a test fixes it (null gives the system's back).
    static void SetBootClock(DWORD (*now)());

    CEdit& TextControl() { return m_Text; }
    void OnDraw(CDC* dc) override;

protected:
    HBRUSH OnCtlColor(CDC* dc, CWnd* ctl, UINT ctlColor);
    DECLARE_MESSAGE_MAP()

private:
    CEdit m_Text;  // 1488
};
