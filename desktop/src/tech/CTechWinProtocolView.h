// The technician window's pages of server exchanges (CCMP and CAP): one row
// per exchange from its connection to its end, with its times, byte counts,
// address and result, the last 15 kept. The two pages differ only in the
// names of their request ids.
#pragma once

#include <string>

#include "CBaseForm.h"
#include "platform/ui/afx/CEdit.h"
#include "platform/ui/afx/CListCtrl.h"

class CProtocolReport;

class CTechWinProtocolView : public CBaseForm {
public:
    static constexpr int ROW_LIMIT = 15;
    static constexpr int COLUMNS = 11;

    CTechWinProtocolView();
    ~CTechWinProtocolView() override;

    void AddProtocolEvent(const CProtocolReport* report);
    // The display name of a request id; empty here.
    virtual std::u16string GetRequestName(unsigned id) const;

    CListCtrl& List() { return m_List; }
    DWORD GetBytesSent() const { return m_nBytesSent; }
    DWORD GetBytesReceived() const { return m_nBytesReceived; }
    CEdit& LineControl() { return m_Edit; }
    void OnDraw(CDC* dc) override;

protected:
    HBRUSH OnCtlColor(CDC* dc, CWnd* ctl, UINT ctlColor);
    DECLARE_MESSAGE_MAP()

private:
    void SetCell(int row, int column, const std::u16string& text);
    void SetNumber(int row, int column, DWORD value);

    CListCtrl m_List;  // 1623
    CEdit m_Edit;      // 1624
    // Of the exchange in the last row: when it started (milliseconds since
    // boot) and its bytes so far.
    DWORD m_nStartTime = 0;
    DWORD m_nBytesSent = 0;
    DWORD m_nBytesReceived = 0;
};
