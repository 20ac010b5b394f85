#include "CTechWinDlg.h"

#include <cstdarg>

#include "CAPListReport.h"
#include "CAutoConnectListReport.h"
#include "CConductorDatabase.h"
#include "CDownloadReport.h"
#include "CDrvResReport.h"
#include "CGUIToCore.h"
#include "CGeneralReport.h"
#include "CMainDlg.h"
#include "CHTTPReport.h"
#include "CProtocolReport.h"
#include "CServerResReport.h"
#include "CZuvoApp.h"
#include "NResMan.h"
#include "NWindowPost.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessages.h"
#include "tech/CTechDriverResView.h"
#include "tech/CTechHTTPView.h"
#include "tech/CTechServerResView.h"
#include "tech/CTechWinAPSView.h"
#include "tech/CTechWinAutoConnectView.h"
#include "tech/CTechWinCAPSView.h"
#include "tech/CTechWinCCMPSView.h"
#include "tech/CTechWinDownloadView.h"
#include "tech/CTechWinView.h"
#include "zuvo/resources/LangIds.h"

namespace {

// The page list's row texts, in the pages' order.
constexpr UINT kPageRows[CTechWinDlg::PAGE_COUNT] = {
    IDS_1408, IDS_221, IDS_219, IDS_220, IDS_223, IDS_258, IDS_287, IDS_288, IDS_214,
};

// A line of the desktop for the download page travels as this message.
constexpr UINT kTechWinLineMessage = WM_USER + 18;
// The main window's right edge and the technician window's left one.
constexpr int kGapToMainWindow = 1;

}  // namespace

BEGIN_MESSAGE_MAP(CTechWinDlg, CListDlg)
    ON_MESSAGE(CBaseForm::WM_FORM_TAB, &CTechWinDlg::OnFormTab)
END_MESSAGE_MAP()

CTechWinDlg::CTechWinDlg(CWnd* parent, int startPage)
    : CListDlg(IDD_593, parent, 0, BUTTON_COLOUR),
      m_pGeneral(new CTechWinView),
      m_pAccessPoints(new CTechWinAPSView),
      m_pCcmp(new CTechWinCCMPSView),
      m_pCap(new CTechWinCAPSView),
      m_pServerRes(new CTechServerResView),
      m_pDriverRes(new CTechDriverResView),
      m_pWebRequests(new CTechHTTPView),
      m_pDownloads(new CTechWinDownloadView),
      m_pAutoConnect(new CTechWinAutoConnectView),
      m_nStartPage(startPage) {}

CTechWinDlg::~CTechWinDlg() {
    // The platform ends child windows only after the parent's own end: each
    // page's window goes first, then its object, and the dialog hears of no
    // page any more.
    m_pCurrentForm = nullptr;
    m_Handlers.clear();
    for (int page = 0; page < PAGE_COUNT; ++page) {
        CBaseForm* form = GetPage(page);
        if (form->m_hWnd) form->DestroyWindow();
        delete form;
    }
}

CBaseForm* CTechWinDlg::GetPage(int page) const {
    switch (page) {
    case PAGE_GENERAL: return m_pGeneral;
    case PAGE_ACCESS_POINTS: return m_pAccessPoints;
    case PAGE_CCMP: return m_pCcmp;
    case PAGE_CAP: return m_pCap;
    case PAGE_SERVER_RES: return m_pServerRes;
    case PAGE_DRIVER_RES: return m_pDriverRes;
    case PAGE_WEB_REQUESTS: return m_pWebRequests;
    case PAGE_DOWNLOADS: return m_pDownloads;
    case PAGE_AUTO_CONNECT: return m_pAutoConnect;
    default: return nullptr;
    }
}

int CTechWinDlg::GetCurrentPage() const {
    for (int page = 0; page < PAGE_COUNT; ++page)
        if (GetPage(page) == m_pCurrentForm) return page;
    return -1;
}

BOOL CTechWinDlg::OnInitDialog() {
    m_bHasIcon = true;
    CListDlg::OnInitDialog();
    for (UINT row : kPageRows) m_List.Add(NResMan::LoadResString(row).GetString(), DWORD_PTR{0});

    m_List.SetFocus();
    const int start = m_nStartPage >= 0 && m_nStartPage < m_List.GetCount() ? m_nStartPage : 0;
    m_List.Select(static_cast<UINT>(start), TRUE);
    OnListSelChange();

    // The buttons keep their distance to the right and bottom edges; the
    // page list (and its frame, which follows it) grows with the height.
    for (UINT button : {UINT{IDOK}, UINT{IDCANCEL}, CListDlg::IDC_APPLY}) DefineCtrlPos(button, 100, 100, 0, 0);
    if (m_List.m_hWnd) SetAutoHeight(m_List);

    SetCaption(IDS_231);
    PlaceBesideMainWindow();
    return TRUE;
}

void CTechWinDlg::CreateForms() {
    for (int page = 0; page < PAGE_COUNT; ++page) {
        CBaseForm* form = GetPage(page);
        if (!form->Create(this, m_FormRect)) continue;
        // Its controls are made at its first paint.
        form->SendMessage(WM_PAINT);
        form->ShowWindow(page == PAGE_GENERAL ? SW_SHOW : SW_HIDE);
        SetResizeHandler(form);
    }
    m_pCurrentForm = m_pGeneral;
}

void CTechWinDlg::PlaceBesideMainWindow() {
    CWnd* main = g_pMainDlg;
    if (!main || !main->GetSafeHwnd() || !main->IsWindowVisible()) return;
    CRect mainRect;
    main->GetWindowRect(&mainRect);
    CRect own;
    GetWindowRect(&own);
    // Right of the main window; on a small screen left of it when it fits
    // there, else as near as the work area allows (over the main window).
    int x = mainRect.right + kGapToMainWindow;
    RECT work{};
    if (::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0) && x + own.Width() > work.right &&
        mainRect.left - kGapToMainWindow - own.Width() >= work.left)
        x = mainRect.left - kGapToMainWindow - own.Width();
    const CPoint at = OnWorkArea(x, mainRect.top, own.Width(), own.Height());
    SetWindowPos(nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(SW_SHOW);
}

void CTechWinDlg::OnListSelChange() {
    CBaseForm* chosen = GetPage(m_List.GetSelection());
    if (m_pCurrentForm) m_pCurrentForm->ShowWindow(SW_HIDE);
    if (chosen && chosen->m_hWnd) m_pCurrentForm = chosen;
    if (m_pCurrentForm) m_pCurrentForm->ShowWindow(SW_SHOW);
}

LRESULT CTechWinDlg::OnFormTab(WPARAM wParam, LPARAM) {
    if (wParam == reinterpret_cast<WPARAM>(&m_List)) {
        if (!m_pCurrentForm || !m_pCurrentForm->m_hWnd) return 0;
        HWND first = ::GetNextDlgTabItem(m_pCurrentForm->m_hWnd, nullptr, FALSE);
        if (first) ::SetFocus(first);
        else m_pCurrentForm->SetFocus();
        return 0;
    }
    if (m_List.m_hWnd) m_List.SetFocus();
    return 0;
}

void CTechWinDlg::Close() {
    CZuvoApp::Queue().SetTechWinState(false);
    ShowWindow(SW_HIDE);
}

void CTechWinDlg::OnOK() { Close(); }

void CTechWinDlg::OnCancel() { Close(); }

void CTechWinDlg::AddCcmpReport(const CProtocolReport* report) { m_pCcmp->AddProtocolEvent(report); }

void CTechWinDlg::AddCapReport(const CProtocolReport* report) { m_pCap->AddProtocolEvent(report); }

void CTechWinDlg::AddApListReport(const CAPListReport* report) { m_pAccessPoints->UpdateApList(report); }

void CTechWinDlg::AddServerResReport(const CServerResReport* report) { m_pServerRes->AddServerResEvent(report); }

void CTechWinDlg::AddDriverResReport(const CDrvResReport* report) { m_pDriverRes->AddDriverResEvent(report); }

void CTechWinDlg::AddGeneralReport(const CGeneralReport* report) { m_pGeneral->UpdateGeneralInfo(report); }

void CTechWinDlg::AddHttpReport(const CHTTPReport* report) { m_pWebRequests->AddHttpLine(report); }

void CTechWinDlg::AddDownloadReport(const CDownloadReport* report) { m_pDownloads->AddDownloadLine(report); }

void CTechWinDlg::AddAutoConnectReport(const CAutoConnectListReport* report) {
    m_pAutoConnect->UpdateAutoConnectList(report);
}

void CTechWinDlg::AddReport(const CBaseReport* report) {
    if (!report) return;
    switch (report->GetMsgType()) {
    case REPORT_TYPE_CCMP: AddCcmpReport(static_cast<const CProtocolReport*>(report)); break;
    case REPORT_TYPE_CAP: AddCapReport(static_cast<const CProtocolReport*>(report)); break;
    case REPORT_TYPE_AP_LIST: AddApListReport(static_cast<const CAPListReport*>(report)); break;
    case REPORT_TYPE_SERVER_RES: AddServerResReport(static_cast<const CServerResReport*>(report)); break;
    case REPORT_TYPE_DRV_RES: AddDriverResReport(static_cast<const CDrvResReport*>(report)); break;
    case REPORT_TYPE_GENERAL: AddGeneralReport(static_cast<const CGeneralReport*>(report)); break;
    case REPORT_TYPE_HTTP: AddHttpReport(static_cast<const CHTTPReport*>(report)); break;
    case REPORT_TYPE_DOWNLOAD: AddDownloadReport(static_cast<const CDownloadReport*>(report)); break;
    case REPORT_TYPE_AUTO_CONNECT: AddAutoConnectReport(static_cast<const CAutoConnectListReport*>(report)); break;
    default: break;
    }
}

void PostTechWinLine(const WCHAR* format, ...) {
    if (!format || !CConductorDatabase::GetInstance().GetIsTechWinOpen()) return;
    CString text;
    va_list args;
    va_start(args, format);
    text.FormatV(format, args);
    va_end(args);
    auto* report = new (std::nothrow) CDownloadReport();
    if (!report) return;
    // The report keeps what its description holds: a longer line is cut.
    report->SetDescription(text.GetString());
    // The program's main window alone takes the line (and deletes it): the
    // framework's main window falls back to whatever window is active, a
    // dialog that would drop it.
    HWND window = g_pMainDlg ? g_pMainDlg->GetSafeHwnd() : nullptr;
    if (!window || !NWindowPost::PostToOwnWindow(window, kTechWinLineMessage, reinterpret_cast<WPARAM>(report), 0))
        delete report;
}
