#include "CZuvoConfirmConnectionDlg.h"

#include <algorithm>
#include <set>

#include "CGUIToCore.h"
#include "CMachineProperty.h"
#include "CProperty.h"
#include "CTextProps.h"
#include "CZuvoApp.h"
#include "NRegEntries.h"
#include "NResMan.h"
#include "SendHitUtil.h"
#include "SpotDrawing.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Window.h"

namespace {

constexpr UINT kWindowIcon = 136;
constexpr UINT kFlashCount = 5;
// The user-behaviour hit of "confirm and stop asking".
constexpr int kStopAskingHit = 17;

const WCHAR* const kCaption = u"Zuvo - Confirm Connection";
const WCHAR* const kQuestionFormat = u"You are about to connect to \"%s\".";

// Only the GUI thread asks and answers.
bool g_busy = false;

// Ordered by the name's bytes (CSsid::operator<).
std::set<CSsid>& Confirmed() {
    static std::set<CSsid> confirmed;
    return confirmed;
}

}  // namespace

SOpenConfirmDlg& SOpenConfirmDlg::Get() {
    static SOpenConfirmDlg open;
    return open;
}

void SOpenConfirmDlg::Reset() {
    dialog = nullptr;
    ssid = CSsid();
    keepOpen = false;
}

BEGIN_MESSAGE_MAP(CZuvoConfirmConnectionDlg, CDialogBox)
    ON_BN_CLICKED(CZuvoConfirmConnectionDlg::IDC_DECLINE, &CZuvoConfirmConnectionDlg::OnDecline)
    ON_BN_CLICKED(CZuvoConfirmConnectionDlg::IDC_CONFIRM, &CZuvoConfirmConnectionDlg::OnConfirm)
    ON_BN_CLICKED(CZuvoConfirmConnectionDlg::IDC_CONFIRM_ALWAYS, &CZuvoConfirmConnectionDlg::OnConfirmAlways)
    ON_MESSAGE(CZuvoConfirmConnectionDlg::WM_CLOSE_STALE, &CZuvoConfirmConnectionDlg::OnCloseStale)
END_MESSAGE_MAP()

bool CZuvoConfirmConnectionDlg::IsBusy() { return g_busy; }

bool CZuvoConfirmConnectionDlg::Ask(const std::string& bssid, const CSsid& ssid, bool disconnect, bool keepOpen) {
    if (g_busy) return false;
    g_busy = true;
    int answer = ANSWER_NONE;
    bool proceed = true;
    {
        CZuvoConfirmConnectionDlg dlg(ssid, keepOpen);
        dlg.DoModal();
        answer = dlg.GetAnswer();
        proceed = dlg.GetProceed();
    }
    CZuvoApp::Queue().SetConfirmation(bssid, answer, disconnect);
    g_busy = false;
    return proceed;
}

bool CZuvoConfirmConnectionDlg::IsUnconfirmed(const CSsid& ssid) { return Confirmed().count(ssid) == 0; }

void CZuvoConfirmConnectionDlg::CloseIfStale(const CSsid& connected, SOpenConfirmDlg& open, bool stillListed) {
    if (!open.dialog || !open.dialog->m_hWnd) return;
    if ((!open.keepOpen && !(connected == open.ssid)) || !stillListed) open.dialog->PostMessage(WM_CLOSE_STALE, 0, 0);
}

CZuvoConfirmConnectionDlg::CZuvoConfirmConnectionDlg(const CSsid& ssid, bool keepOpen)
    : CDialogBox(TEMPLATE_ID, nullptr, 0), m_Ssid(ssid), m_bKeepOpen(keepOpen) {}

CZuvoConfirmConnectionDlg::~CZuvoConfirmConnectionDlg() {
    SOpenConfirmDlg& open = SOpenConfirmDlg::Get();
    if (open.dialog == this) open.Reset();
}

BOOL CZuvoConfirmConnectionDlg::OnInitDialog() {
    CDialogBox::OnInitDialog();
    SetIcon(kWindowIcon);
    if (HMENU menu = ::GetSystemMenu(m_hWnd, FALSE)) {
        ::EnableMenuItem(menu, SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
        ::RemoveMenu(menu, SC_CLOSE, MF_BYCOMMAND);
    }
    SubClass(m_Question, IDC_QUESTION);
    SubClass(m_Note, IDC_NOTE);
    SubClass(m_Decline, IDC_DECLINE);
    SubClass(m_Confirm, IDC_CONFIRM);
    SubClass(m_ConfirmAlways, IDC_CONFIRM_ALWAYS);
    SetWindowText(kCaption);
    m_Question.SetProps(NTextProps::BoldStaticProps);
    m_Note.SetProps(NTextProps::StaticProps);
    m_Question.SetWindowTextW(NResMan::FormatString(kQuestionFormat, SsidText(m_Ssid).GetString()).GetString());

    SOpenConfirmDlg& open = SOpenConfirmDlg::Get();
    open.dialog = this;
    open.ssid = m_Ssid;
    open.keepOpen = m_bKeepOpen;

    FitQuestion();

    ModifyStyleEx(0, WS_EX_APPWINDOW);
    CenterWindow();
    ShowWindow(SW_SHOWNORMAL);
    SetFocus();
    SetWindowPos(&CWnd::wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    FLASHWINFO flash{sizeof(FLASHWINFO), m_hWnd, FLASHW_TRAY, kFlashCount, 0};
    FlashWindowEx(&flash);
    return TRUE;
}

void CZuvoConfirmConnectionDlg::FitQuestion() {
    if (!m_Question.m_hWnd) return;
    const auto childRect = [this](CWnd& child) {
        CRect rect;
        child.GetWindowRect(&rect);
        ScreenToClient(&rect);
        return rect;
    };
    // The text keeps the lines it was measured with in the template's box;
    // the box grows to the lines' extent.
    const CRect box = childRect(m_Question);
    const CRect text = m_Question.GetTextRect();
    const int dx = std::max(0, text.right - box.Width());
    const int dy = std::max(0, text.bottom - box.Height());
    if (dx == 0 && dy == 0) return;
    const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
    m_Question.SetWindowPos(nullptr, 0, 0, box.Width() + dx, box.Height() + dy, flags | SWP_NOMOVE);
    const CRect note = childRect(m_Note);
    m_Note.SetWindowPos(nullptr, note.left, note.top + dy, note.Width() + dx, note.Height(), flags);
    // The buttons keep their places at the left, in the middle and at the
    // right.
    const std::pair<CWnd*, int> buttons[] = {{&m_Decline, 0}, {&m_Confirm, dx / 2}, {&m_ConfirmAlways, dx}};
    for (const auto& [button, shift] : buttons) {
        if (!button->m_hWnd) continue;
        const CRect at = childRect(*button);
        button->SetWindowPos(nullptr, at.left + shift, at.top + dy, 0, 0, flags | SWP_NOSIZE);
    }
    CRect window;
    GetWindowRect(&window);
    SetWindowPos(nullptr, 0, 0, window.Width() + dx, window.Height() + dy, flags | SWP_NOMOVE);
}

void CZuvoConfirmConnectionDlg::OnDecline() {
    m_bProceed = false;
    Confirmed().erase(m_Ssid);
    m_nAnswer = ANSWER_DECLINED;
    OnOK();
}

void CZuvoConfirmConnectionDlg::OnConfirm() {
    Confirmed().insert(m_Ssid);
    m_nAnswer = ANSWER_CONFIRMED;
    OnOK();
}

void CZuvoConfirmConnectionDlg::OnConfirmAlways() {
    Confirmed().insert(m_Ssid);
    m_nAnswer = ANSWER_CONFIRMED;
    // The machine's value where this process may write it; the user's own
    // copy always (a member's desktop cannot write the machine hive), which
    // the desktop reads first.
    CMachineProperty(NRegEntries::PROP_DONT_SHOW_DISCLAIMER, NRegEntries::APP_PROP_PATH).Set(static_cast<DWORD>(1));
    CProperty(NRegEntries::PROP_DONT_SHOW_DISCLAIMER, NRegEntries::APP_PROP_PATH).Set(static_cast<DWORD>(1));
    SendHitUtil::SendUserBehaviorHit(static_cast<EPCUserBehaviour>(kStopAskingHit));
    OnOK();
}

void CZuvoConfirmConnectionDlg::OnOK() {
    SOpenConfirmDlg::Get().Reset();
    CDialogBox::OnOK();
}

void CZuvoConfirmConnectionDlg::OnCancel() {
    SOpenConfirmDlg::Get().Reset();
    CDialogBox::OnCancel();
}

LRESULT CZuvoConfirmConnectionDlg::OnCloseStale(WPARAM, LPARAM) {
    OnCancel();
    return 0;
}
