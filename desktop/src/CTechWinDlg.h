// The technician window: a list dialog whose nine pages show what the
// engine and the desktop report while it is open (the general state, the
// access points, the server exchanges, the server and driver resources, web
// requests, downloads and the auto-connect list). The main window makes it
// once, shows it on demand and hands it every report; closing it only hides
// it and tells the engine to stop reporting.
#pragma once

#include "CListDlg.h"
#include "platform/WinTypes.h"

class CBaseReport;
class CProtocolReport;
class CAPListReport;
class CServerResReport;
class CDrvResReport;
class CGeneralReport;
class CHTTPReport;
class CDownloadReport;
class CAutoConnectListReport;
class CTechWinView;
class CTechWinAPSView;
class CTechWinCCMPSView;
class CTechWinCAPSView;
class CTechServerResView;
class CTechDriverResView;
class CTechHTTPView;
class CTechWinDownloadView;
class CTechWinAutoConnectView;

class CTechWinDlg : public CListDlg {
public:
    // The pages in the order of the page list.
    enum EPage {
        PAGE_GENERAL = 0,
        PAGE_ACCESS_POINTS,
        PAGE_CCMP,
        PAGE_CAP,
        PAGE_SERVER_RES,
        PAGE_DRIVER_RES,
        PAGE_WEB_REQUESTS,
        PAGE_DOWNLOADS,
        PAGE_AUTO_CONNECT,
        PAGE_COUNT
    };
    static constexpr COLORREF BUTTON_COLOUR = 0xFFFFFF;

    // startPage: the page shown first (the general page for a number
    // outside the list).
    CTechWinDlg(CWnd* parent, int startPage);
    ~CTechWinDlg() override;

    BOOL OnInitDialog() override;
    void CreateForms() override;
    void OnListSelChange() override;
    // Both hide the window and tell the engine it is closed.
    void OnOK() override;
    void OnCancel() override;

    // Each hands a report (kept by the caller) to its page.
    void AddCcmpReport(const CProtocolReport* report);
    void AddCapReport(const CProtocolReport* report);
    void AddApListReport(const CAPListReport* report);
    void AddServerResReport(const CServerResReport* report);
    void AddDriverResReport(const CDrvResReport* report);
    void AddGeneralReport(const CGeneralReport* report);
    void AddHttpReport(const CHTTPReport* report);
    void AddDownloadReport(const CDownloadReport* report);
    void AddAutoConnectReport(const CAutoConnectListReport* report);
    // Routes a report by its type; a type the window has no page for is
    // left alone.
    void AddReport(const CBaseReport* report);

    CBaseForm* GetPage(int page) const;
    int GetCurrentPage() const;
    CTechWinView& GeneralPage() const { return *m_pGeneral; }
    CTechWinAPSView& AccessPointsPage() const { return *m_pAccessPoints; }
    CTechWinCCMPSView& CcmpPage() const { return *m_pCcmp; }
    CTechWinCAPSView& CapPage() const { return *m_pCap; }
    CTechServerResView& ServerResPage() const { return *m_pServerRes; }
    CTechDriverResView& DriverResPage() const { return *m_pDriverRes; }
    CTechHTTPView& WebRequestsPage() const { return *m_pWebRequests; }
    CTechWinDownloadView& DownloadsPage() const { return *m_pDownloads; }
    CTechWinAutoConnectView& AutoConnectPage() const { return *m_pAutoConnect; }

protected:
    // Tab from the page list gives the current page the focus; Tab out of a
    // page gives it to the page list.
    LRESULT OnFormTab(WPARAM wParam, LPARAM lParam);

private:
    void Close();
    void PlaceBesideMainWindow();

    CTechWinView* m_pGeneral;
    CTechWinAPSView* m_pAccessPoints;
    CTechWinCCMPSView* m_pCcmp;
    CTechWinCAPSView* m_pCap;
    CTechServerResView* m_pServerRes;
    CTechDriverResView* m_pDriverRes;
    CTechHTTPView* m_pWebRequests;
    CTechWinDownloadView* m_pDownloads;
    CTechWinAutoConnectView* m_pAutoConnect;
    int m_nStartPage;

    DECLARE_MESSAGE_MAP()
};

// A line for the technician window's download page, formatted like printf
// (texts from outside go in as arguments, never as the format) and cut to
// the page's 255 characters. Nothing while the window is closed or for a
// null format. The line travels to the main window as WM_USER+18; without
// a main window of this process it is dropped. Any thread may call it.
void PostTechWinLine(const WCHAR* format, ...);
