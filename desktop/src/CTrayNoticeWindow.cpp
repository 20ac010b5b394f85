#include "CTrayNoticeWindow.h"

#include <algorithm>
#include <cmath>

#include "CTrayMessageData.h"
#include "CTraySupport.h"
#include "NGuiGlobals.h"
#include "STrayNoticeRequest.h"
#include "SendHitUtil.h"
#include "platform/Time.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Paint.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/Window.h"
#include "platform/ui/afx/CWinApp.h"

namespace {

// The close button, the action buttons' pictures and the line geometry.
constexpr UINT kCloseImage = 87;
constexpr UINT kOkImage = 435;
constexpr UINT kContinueImage = 436;
constexpr int kLineLeft = 70;
constexpr int kLineTop = 40;
constexpr int kLineStep = 20;
constexpr int kLineHeight = 15;
// The width a line's text may take: the window's less this, the width of
// the line itself, so that a cut text ends in its ellipsis instead of being
// clipped by the line.
constexpr int kTextMargin = 71;
constexpr int kLinkExtra = 5;
constexpr COLORREF kLinkColour = 0x993300;
constexpr COLORREF kTextColour = 0x000000;
constexpr double kQuarterTurn = 1.570796;

// Usage hits of link clicks.
constexpr int kHitGotBetterLink = 7;
constexpr int kHitMandatoryLink = 6;
constexpr int kHitOptionalContinue = 4;
constexpr int kHitOptionalLink = 5;
// Usage hits of the action button.
constexpr int kHitMandatoryOk = 8;
constexpr int kHitOptionalOk = 3;

bool LocksLines(int type) {
    return type == CTrayNoticeWindow::kGotBetter || type == CTrayNoticeWindow::kMandatoryUpdate ||
           type == CTrayNoticeWindow::kOptionalUpdate;
}

bool IsPremiumType(int type) {
    return type == CTrayNoticeWindow::kPremiumAvailable || type == CTrayNoticeWindow::kPremiumOffer;
}

// Texts may come from the network: a control character would break the
// one line, so it shows as a blank.
CString OneLine(const CString& text) {
    std::u16string out = text.Str();
    for (char16_t& c : out)
        if (c < 0x20 || c == 0x7F) c = u' ';
    return CString(out.c_str());
}

void SendHit(int hit) { SendHitUtil::SendUserBehaviorHit(static_cast<EPCUserBehaviour>(hit)); }

}  // namespace

BEGIN_MESSAGE_MAP(CTrayNoticeWindow, CWnd)
    ON_WM_ERASEBKGND()
    ON_WM_PAINT()
    ON_WM_NCPAINT()
    ON_WM_TIMER()
    ON_MESSAGE(WM_NCCALCSIZE, &CTrayNoticeWindow::OnNcCalcSize)
    ON_MESSAGE(WM_MOUSEACTIVATE, &CTrayNoticeWindow::OnMouseActivate)
    ON_MESSAGE(WM_NOTICE_UPDATE_LINE, &CTrayNoticeWindow::OnUpdateLine)
    ON_MESSAGE(WM_NOTICE_CLOSE, &CTrayNoticeWindow::OnCloseNotice)
    ON_MESSAGE(WM_NOTICE_SET_STAY, &CTrayNoticeWindow::OnSetStay)
    ON_MESSAGE(WM_NOTICE_CANCEL, &CTrayNoticeWindow::OnCancel)
    ON_BN_CLICKED(CLOSE_BUTTON_ID, &CTrayNoticeWindow::OnCloseButton)
    ON_BN_CLICKED(ACTION_BUTTON_ID, &CTrayNoticeWindow::OnActionButton)
END_MESSAGE_MAP()

UINT CTrayNoticeWindow::BackgroundOf(int type) {
    switch (type) {
    case kConnecting:
    case kRoamFailed:
    case kConnected:
    case kPremiumAvailable:
    case kConnectFailed:
    case kPremiumOffer: return 406;
    case kSynchronisation: return 143;
    case kUserClose: return 404;
    case kGotBetter:
    case kOptionalUpdate: return 433;
    case kMandatoryUpdate: return 434;
    default: return 0;
    }
}

CTrayNoticeWindow::CTrayNoticeWindow(CTraySupport* support) : m_pSupport(support) {}

CTrayNoticeWindow::~CTrayNoticeWindow() {
    if (m_hWnd) DestroyWindow();
    delete m_pData;
}

void CTrayNoticeWindow::Show(STrayNoticeRequest* request) {
    if (!request) return;
    m_pData = request->m_pData;
    request->m_pData = nullptr;
    m_type = request->m_type;
    m_linesLocked = LocksLines(m_type);
    const UINT background = BackgroundOf(m_type);
    if (background != 0) m_background.LoadBitmapW(background);
    const int width = m_background.Width();
    const int height = m_background.Height();
    if (!m_background.IsValid() || width <= 0 || height <= 0) return;
    RECT work{};
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0)) return;

    // By the taskbar's side: rising from the bottom edge, or growing down
    // from the top edge when the taskbar is at the top.
    m_bottomAnchored = work.top == 0;
    m_left = work.right - width;
    m_anchorY = m_bottomAnchored ? work.bottom - height : work.top + height;
    m_staySeconds = request->m_staySeconds;
    m_owner = request->m_owner;

    if (!CreateEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, AfxRegisterWndClass(0), u"TRAY_MSG", WS_POPUP,
                  CRect(0, 0, width, height), nullptr, 0))
        return;
    if (m_pSupport) m_pSupport->NoticeMade(m_hWnd, m_type);

    m_closeButton.Create(u"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(width - 22, 8, width - 7, 23), this,
                         CLOSE_BUTTON_ID);
    m_closeButton.SetImages(kCloseImage, kCloseImage, kCloseImage, kCloseImage, kCloseImage, 0);
    m_closeButton.MoveWindow(width - 22, 8, 15, 15, FALSE);
    for (int i = 0; i < LINE_COUNT; ++i) {
        m_lines[i].Create(u"", WS_CHILD | WS_VISIBLE,
                          CRect(kLineLeft, kLineTop + kLineStep * i, width - 1, kLineTop + kLineHeight + kLineStep * i),
                          this, FIRST_LINE_ID + i);
        ApplyLine(i, i < static_cast<int>(request->m_lines.size()) ? request->m_lines[i] : STrayNoticeLine());
    }
    if (m_type == kMandatoryUpdate || m_type == kOptionalUpdate) {
        const bool ok = m_type == kMandatoryUpdate;
        const CRect rc = ok ? CRect(width - 55, height - 23, width - 5, height - 3)
                            : CRect(width - 55, height - 25, width - 5, height - 5);
        m_actionButton.Create(ok ? u"OK" : u"Continue", WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON | BS_OWNERDRAW, rc,
                              this, ACTION_BUTTON_ID);
        const UINT image = ok ? kOkImage : kContinueImage;
        m_actionButton.SetImages(image, image, image, image, image, 0);
        m_actionButton.MoveWindow(rc.left, rc.top, rc.Width(), rc.Height(), FALSE);
    }

    StartOpening();
    // Closing down: the notice that appears now goes again at once.
    if (m_pSupport && m_pSupport->IsTerminatingNow()) StartClosing();
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    if (m_pSupport) m_pSupport->NoticeGone(m_type);
}

CFont& CTrayNoticeWindow::LineFont(const CTextProps& props) {
    const int weight = static_cast<int>(props.m_FontWeight);
    for (SLineFont& made : m_lineFonts)
        if (made.weight == weight && made.underline == props.m_IsUnderline) return *made.font;
    auto font = std::make_unique<CFont>();
    font->CreateFontW(props.m_FontHeight, 0, 0, 0, weight, props.m_IsItalic, props.m_IsUnderline, FALSE,
                      DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                      DEFAULT_PITCH | FF_DONTCARE, props.m_FontName);
    m_lineFonts.push_back(SLineFont{weight, props.m_IsUnderline, std::move(font)});
    return *m_lineFonts.back().font;
}

static bool SameLine(const STrayNoticeLine& a, const STrayNoticeLine& b) {
    return a.m_text == b.m_text && a.m_bold == b.m_bold && a.m_link == b.m_link && a.m_ellipsis == b.m_ellipsis &&
           a.m_bitmapId == b.m_bitmapId;
}

void CTrayNoticeWindow::ApplyLine(int index, const STrayNoticeLine& line) {
    // A stage repeats most lines of the notice: what is shown already stays.
    if (m_lineShown[index] && SameLine(m_shownLines[index], line)) return;
    m_shownLines[index] = line;
    m_lineShown[index] = true;
    CODStatic& statik = m_lines[index];
    statik.SetBitmap(static_cast<UINT>(line.m_bitmapId), true, true);
    if (line.m_bitmapId != 0) return;
    CTextProps props = NTextProps::TrayMsgProps;
    props.m_TextAlign = 0;
    props.m_IsUnderline = line.m_link;
    props.m_TextColor = line.m_link ? kLinkColour : kTextColour;
    props.m_FontWeight = line.m_bold ? 700 : 400;
    // One line each: a text never wraps onto the line below.
    props.m_DisableWordWrap = true;
    statik.SetProps(props);

    const CString text = OneLine(line.m_text);
    const int maxWidth = m_background.Width() - kTextMargin;
    CString cut;
    {
        CClientDC dc(this);
        CFont* old = dc.SelectObject(&LineFont(props));
        cut = NGuiGlobals::GetCutText(text.GetString(), text.GetLength(), &dc, maxWidth, line.m_ellipsis);
        dc.SelectObject(old);
    }
    statik.SetText(cut.GetString());
    if (line.m_link) {
        statik.SetHyperLink(this, true);
        // The link takes the width of its text, so a click beside it is none.
        CClientDC dc(&statik);
        CFont* old = dc.SelectObject(&LineFont(props));
        SIZE extent{};
        GetTextExtentPoint32W(dc.GetSafeHdc(), cut.GetString(), cut.GetLength(), &extent);
        dc.SelectObject(old);
        const int top = kLineTop + kLineStep * index;
        statik.MoveWindow(kLineLeft, top, extent.cx + kLinkExtra, kLineHeight, TRUE);
    } else {
        statik.RemoveHyperLink();
    }
    statik.SetProps(props);
}

void CTrayNoticeWindow::StartOpening() {
    m_showing = true;
    m_animationStart = GetTickCount();
    m_animating = true;
    SetTimer(ANIMATION_TIMER, ANIMATION_STEP_MS, nullptr);
}

void CTrayNoticeWindow::StartClosing() {
    // A second close while closing changes nothing.
    if (m_closing) return;
    m_closing = true;
    KillTimer(STAY_TIMER);
    KillTimer(ANIMATION_TIMER);
    m_showing = false;
    m_animationStart = GetTickCount();
    m_animating = true;
    SetTimer(ANIMATION_TIMER, ANIMATION_STEP_MS, nullptr);
}

void CTrayNoticeWindow::Step() {
    const DWORD elapsed = GetTickCount() - m_animationStart;
    double p = static_cast<double>(elapsed) / ANIMATION_MS;
    const bool finished = p >= 1.0;
    if (finished) p = 1.0;
    if (!m_showing) p = 1.0 - p;

    ++m_frames;
    ModifyStyleEx(0, WS_EX_LAYERED);
    SetLayeredWindowAttributes(m_hWnd, 0, static_cast<BYTE>(static_cast<int>(std::sqrt(p) * 255)), LWA_ALPHA);
    const int width = m_background.Width();
    const int height = m_background.Height();
    const double e = p == 1.0 ? 1.0 : std::sin(p * kQuarterTurn);
    const int visible = static_cast<int>(e * height);
    // The content never moves inside the window (it hangs from its top): a
    // frame paints only the rows it uncovers, not the whole notice again.
    RECT before{};
    GetClientRect(&before);
    if (m_bottomAnchored) MoveWindow(m_left, m_anchorY + height - visible, width, visible, FALSE);
    else MoveWindow(m_left, m_anchorY - height, width, visible, FALSE);
    if (visible > before.bottom) {
        const RECT uncovered{0, before.bottom, width, visible};
        ::RedrawWindow(m_hWnd, &uncovered, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    }
    if (m_firstStep) {
        m_firstStep = false;
        ShowWindow(SW_SHOWNOACTIVATE);
    }
    if (!finished) return;

    KillTimer(ANIMATION_TIMER);
    m_animating = false;
    if (m_showing) {
        if (m_staySeconds != 0) SetTimer(STAY_TIMER, static_cast<UINT>(m_staySeconds) * 1000u, nullptr);
        return;
    }
    if (IsPremiumType(m_type) && m_reportTimeout)
        SendResult(m_type == kPremiumAvailable ? 6 : 8, reinterpret_cast<WPARAM>(m_hWnd));
    PostQuitMessage(0);
}

void CTrayNoticeWindow::OnTimer(UINT_PTR id) {
    if (id == ANIMATION_TIMER) {
        Step();
    } else if (id == STAY_TIMER) {
        KillTimer(STAY_TIMER);
        StartClosing();
    }
}

LRESULT CTrayNoticeWindow::OnUpdateLine(WPARAM wParam, LPARAM lParam) {
    auto* line = reinterpret_cast<STrayNoticeLine*>(wParam);
    if (line && !m_linesLocked && m_showing && !m_closing) {
        const int index = std::clamp(static_cast<int>(lParam), 0, LINE_COUNT - 1);
        ApplyLine(index, *line);
    }
    delete line;
    return 0;
}

LRESULT CTrayNoticeWindow::OnCloseNotice(WPARAM, LPARAM) {
    StartClosing();
    return 0;
}

LRESULT CTrayNoticeWindow::OnSetStay(WPARAM, LPARAM lParam) {
    m_staySeconds = static_cast<int>(lParam);
    KillTimer(STAY_TIMER);
    // While opening, the stay starts when the notice is fully open.
    if (m_showing && !m_closing && m_staySeconds != 0 && !IsAnimating())
        SetTimer(STAY_TIMER, static_cast<UINT>(m_staySeconds) * 1000u, nullptr);
    return 0;
}

LRESULT CTrayNoticeWindow::OnCancel(WPARAM, LPARAM) {
    if (!IsPremiumType(m_type)) return 0;
    m_reportTimeout = false;
    StartClosing();
    return 0;
}

void CTrayNoticeWindow::OnLinkClicked(UINT controlId) {
    if (m_closing || controlId < FIRST_LINE_ID || controlId >= FIRST_LINE_ID + LINE_COUNT) return;
    const int line = static_cast<int>(controlId - FIRST_LINE_ID);
    int code = 0;
    bool closes = false;
    bool withSsid = false;
    switch (m_type) {
    case kSynchronisation: code = 1, closes = true; break;
    case kRoamFailed: code = 4, closes = true; break;
    case kGotBetter: code = 2; break;
    case kOptionalUpdate:
        if (line == 2) code = 3, closes = true;
        else if (line == 3) code = 2;
        break;
    case kPremiumAvailable:
        closes = true;
        if (line == 2) code = 5, withSsid = true;
        else code = 6;
        break;
    case kPremiumOffer:
        closes = true;
        if (line == 1) code = 7, withSsid = true;
        else if (line == 2) code = 9, withSsid = true;
        else code = 8;
        break;
    default: break;
    }
    if (IsPremiumType(m_type)) m_reportTimeout = false;
    CString* ssid = nullptr;
    if (withSsid)
        if (auto* data = dynamic_cast<CSSIDTrayMessageData*>(m_pData)) ssid = new CString(data->GetSSID());

    if (m_type == kGotBetter) SendHit(kHitGotBetterLink);
    else if (m_type == kMandatoryUpdate) SendHit(kHitMandatoryLink);
    else if (m_type == kOptionalUpdate && code == 3) SendHit(kHitOptionalContinue);
    else if (m_type == kOptionalUpdate && code == 2) SendHit(kHitOptionalLink);

    SendResult(code, reinterpret_cast<WPARAM>(ssid));
    if (closes) StartClosing();
}

void CTrayNoticeWindow::SendResult(int code, WPARAM wParam) {
    // A network name is the receiver's to free; it answers nonzero when it
    // took it. Nobody took it: it is freed here.
    CString* ssid = (code == 5 || code == 7 || code == 9) ? reinterpret_cast<CString*>(wParam) : nullptr;
    LRESULT taken = 0;
    if (m_owner && IsWindow(m_owner)) taken = SendMessageW(m_owner, WM_NOTICE_RESULT, wParam, code);
    if (ssid && taken == 0) delete ssid;
}

void CTrayNoticeWindow::PostToMainWindow(UINT message) {
    CWinApp* app = AfxGetApp();
    CWnd* main = app ? app->m_pMainWnd : nullptr;
    if (main && main->GetSafeHwnd()) ::PostMessageW(main->GetSafeHwnd(), message, 0, 0);
}

void CTrayNoticeWindow::OnCloseButton() {
    if (m_closing) return;
    if (!LocksLines(m_type) && m_pSupport) m_pSupport->SuppressNotices();
    if (m_type == kGotBetter) PostToMainWindow(WM_NOTICE_CLOSED_GOT_BETTER);
    else if (m_type == kMandatoryUpdate) PostToMainWindow(WM_NOTICE_CLOSED_UPDATE);
    StartClosing();
}

void CTrayNoticeWindow::OnActionButton() {
    if (m_closing) return;
    PostToMainWindow(WM_NOTICE_ACTION);
    SendHit(m_type == kMandatoryUpdate ? kHitMandatoryOk : kHitOptionalOk);
    StartClosing();
}

BOOL CTrayNoticeWindow::OnEraseBkgnd(CDC* dc) {
    // Only the part to paint: a slide's frame uncovers a strip at a time.
    CRect clip;
    if (dc->GetClipBox(&clip) == NULLREGION || clip.IsRectEmpty())
        clip = CRect(0, 0, m_background.Width(), m_background.Height());
    CDC memory;
    if (!memory.CreateCompatibleDC(dc)) {
        m_background.Draw(dc, 0, 0);
        return TRUE;
    }
    CBitmap* previous = memory.SelectObject(&m_background);
    dc->BitBlt(clip.left, clip.top, clip.Width(), clip.Height(), &memory, clip.left, clip.top, SRCCOPY);
    memory.SelectObject(previous);
    return TRUE;
}

void CTrayNoticeWindow::OnPaint() { CPaintDC dc(this); }

void CTrayNoticeWindow::OnNcPaint() {}

LRESULT CTrayNoticeWindow::OnNcCalcSize(WPARAM, LPARAM) { return 0; }

LRESULT CTrayNoticeWindow::OnMouseActivate(WPARAM, LPARAM) { return MA_NOACTIVATE; }
