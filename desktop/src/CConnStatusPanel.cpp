/*
 * Draws two areas inside an owner window, a status panel at its top and a strip of spot counts at
 * its bottom, and tells which part of them a point hits. Layout sets the places, Paint draws and
 * records rectangles and shown flags, and the tooltip and click tests read those records, so they
 * answer for the last paint. Refresh compares current data with what was kept before and
 * invalidates the owner when they differ. Both panels use one set of fonts and pictures, and
 * fields of the connected spot are read under the database's hold.
 */
#include "CConnStatusPanel.h"

#include <algorithm>
#include <cmath>

#include "CBaseMsgBox.h"
#include "CBrowserDlg.h"
#include "CConductorDatabase.h"
#include "CConfiguration.h"
#include "CGUIToCore.h"
#include "CMainDlg.h"
#include "CPremiumBalancePoller.h"
#include "CZuvoApp.h"
#include "CZuvoIni.h"
#include "NGuiGlobals.h"
#include "NResMan.h"
#include "NZuvoWeb.h"
#include "SpotDrawing.h"
#include "platform/ui/CDC.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Window.h"
#include "platform/ui/afx/CMenu.h"
#include "zuvo/resources/LangIds.h"
#include "zuvo/resources/SkinIds.h"

namespace {

constexpr COLORREF kBlack = 0;
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr int kIconSize = 16;
constexpr int kKindSpacing = 35;
// The least room between a count and the icon left of it.
constexpr int kCountGap = 2;

// What every panel of the process shares.
struct SPanelShared {
    CFont font13, font12, bold13, bold16, bold10;
    CBaseBitmap done, failed, progress, users, map, bandwidth, locate, offer, balanceKnown, balanceUnknown, premiumSpot,
        notPremiumSpot;
    bool made = false;
};

// The first call creates the fonts and pictures and later calls hand out the same set. Both Layout
// methods call it, so loading is done before the first paint. The flag goes up before the loading,
// so a picture that fails to load is not tried again.
SPanelShared& Shared() {
    static SPanelShared shared;
    if (!shared.made) {
        shared.made = true;
        const auto font = [](CFont& f, int height, int weight) {
            // A positive height is the height of the character cell, not of the letters alone.
            f.CreateFontW(height, 0, 0, 0, weight, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                          static_cast<BYTE>(NGuiGlobals::GetFontQuality()), DEFAULT_PITCH, u"Tahoma");
        };
        font(shared.font13, 13, FW_NORMAL);
        font(shared.font12, 12, FW_NORMAL);
        font(shared.bold13, 13, FW_BOLD);
        font(shared.bold16, 16, FW_BOLD);
        font(shared.bold10, 10, FW_BOLD);
        shared.done.LoadBitmapW(IDB_398);
        shared.failed.LoadBitmapW(IDB_399);
        shared.progress.LoadBitmapW(IDB_410);
        shared.users.LoadBitmapW(IDB_419);
        shared.map.LoadBitmapW(IDB_422);
        shared.bandwidth.LoadBitmapW(IDB_423);
        shared.locate.LoadBitmapW(IDB_424);
        shared.offer.LoadBitmapW(IDB_97);
        shared.balanceKnown.LoadBitmapW(IDB_98);
        shared.balanceUnknown.LoadBitmapW(IDB_99);
        shared.premiumSpot.LoadBitmapW(IDB_100);
        shared.notPremiumSpot.LoadBitmapW(IDB_101);
    }
    return shared;
}

CString Text(UINT id) { return NResMan::LoadResString(id); }

// Draws a skin picture on the panels' colour: its white backdrop is left out.
void DrawOnPanel(CDC* dc, CBaseBitmap& bitmap, int x, int y) {
    if (!dc || !bitmap.IsValid()) return;
    CDC source;
    // Without a memory DC the bitmap draws itself, with no colour left out.
    if (!source.CreateCompatibleDC(dc)) return bitmap.Draw(dc, x, y);
    CBitmap* old = source.SelectObject(&bitmap);
    // The last argument is the colour to skip, so white pixels inside the picture stay unpainted
    // as well as those around it.
    dc->TransparentBlt(x, y, bitmap.Width(), bitmap.Height(), &source, 0, 0, bitmap.Width(), bitmap.Height(), 0xFFFFFF);
    // A bitmap can be selected into just one DC at a time, and these are shared: it has to be
    // released here for the next draw.
    source.SelectObject(old);
}

int TextWidth(CDC* dc, const CString& text) { return dc->GetTextExtent(text).cx; }

CRect AreaOf(CBaseBitmap& bitmap, int x, int y) { return CRect(x, y, x + bitmap.Width(), y + bitmap.Height()); }

// Keeps up to eight icons by resource id, with key 0 marking a free slot. The strip's six ids fit,
// so each is loaded once; an id that finds no slot would be loaded at every call. Callers must not
// destroy the icon, since the cache hands it out again.
HICON KindIcon(UINT id) {
    static std::pair<UINT, HICON> cache[8];
    for (auto& [key, icon] : cache)
        if (key == id) return icon;
    for (auto& [key, icon] : cache)
        if (key == 0) {
            key = id;
            icon = NResMan::LoadResIcon(id);
            return icon;
        }
    return NResMan::LoadResIcon(id);
}

// Null when the frame window is missing or is not a CMainDlg; the caller then leaves the menu
// without icons.
CODMenu* AppMenu() {
    auto* main = dynamic_cast<CMainDlg*>(NGuiGlobals::p_gFrameDlg);
    return main ? &main->Menu() : nullptr;
}

// A null info means that the caller only wants the hit result. The callback value makes the
// tooltip ask its owner for the text when it is about to show, so the id has to tell the owner
// which text is meant.
void FillTool(TTTOOLINFOW* info, const CRect& rect, CWnd* owner, UINT id) {
    if (!info) return;
    info->rect = rect;
    info->hwnd = owner ? owner->m_hWnd : nullptr;
    info->uId = id;
    info->lpszText = LPSTR_TEXTCALLBACKW;
}

// The icons of the strip from left to right, and their tool ids.
constexpr UINT kKindIcons[6] = {IDI_439, IDI_475, IDI_275, IDI_276, IDI_299, IDI_298};
// Runs parallel to kKindIcons: the same index must mean the same icon in both, and in the counts
// given to SetCounts.
constexpr UINT kKindTools[6] = {1, 13, 2, 3, 4, 5};

}  // namespace

// ---- The connection-status panel ----

bool CConnStatusPanel::SSnapshot::operator==(const SSnapshot& o) const {
    // Decides whether Refresh repaints, so a field added to the snapshot must be compared here too
    // or its changes stay off the screen. NaN is unequal to itself; without the extra test a spot
    // with a NaN signal would cause a repaint at every Refresh.
    return present == o.present && internet == o.internet && captive == o.captive &&
           measuredInternet == o.measuredInternet && measuredBandwidth == o.measuredBandwidth &&
           bandwidth == o.bandwidth && ssid == o.ssid && availability == o.availability &&
           (rssi == o.rssi || (std::isnan(rssi) && std::isnan(o.rssi))) && state == o.state && lat == o.lat &&
           lon == o.lon && category == o.category && loginType == o.loginType && cost == o.cost && users == o.users &&
           balance == o.balance && premiumAccount == o.premiumAccount && premiumSpotConnected == o.premiumSpotConnected;
}

CConnStatusPanel::CConnStatusPanel() {
    m_BalanceFont.CreateFontW(16, 0, 0, 0, FW_HEAVY, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                              static_cast<BYTE>(NGuiGlobals::GetFontQuality()), DEFAULT_PITCH, u"Tahoma");
}

CConnStatusPanel::~CConnStatusPanel() = default;

// Takes the top HEIGHT pixels of the view; the view's own bottom has no influence.
void CConnStatusPanel::Layout(const CRect& viewRect) {
    Shared();
    m_Rect = CRect(viewRect.left, viewRect.top, viewRect.right, viewRect.top + HEIGHT);
}

// Asks the poller set on this panel, or the process-wide one if none is set. The result says
// whether a balance is known, and Paint picks its picture by that.
bool CConnStatusPanel::GetBalance(CString& out) const {
    CPremiumBalancePoller& poller = m_pPoller ? *m_pPoller : CPremiumBalancePoller::GetInstance();
    return poller.GetBalanceText(out);
}

// Collects the values that the panel's look depends on into one comparable copy. With no connected
// spot, the spot fields keep their defaults and present stays false.
CConnStatusPanel::SSnapshot CConnStatusPanel::Take() const {
    CConductorDatabase& db = CConductorDatabase::GetInstance();
    SSnapshot s;
    s.internet = db.GetIsInternet();
    s.captive = db.GetIsHotspotGate();
    s.measuredInternet = db.GetMeasuredInternet();
    s.measuredBandwidth = db.GetMeasuredBW();
    s.bandwidth = db.GetBandwidth();
    s.premiumAccount = db.GetPremiumAccount();
    // Without a premium account the text stays empty, so a balance that changes meanwhile causes
    // no repaint.
    if (s.premiumAccount) GetBalance(s.balance);
    CRefCountPtr<SGuiAPInfo> ap = db.GetConnectedAP();
    if (ap) {
        // The counted reference keeps the spot object alive, and the hold covers the copying so
        // that the fields belong together.
        auto hold = db.Hold();
        s.present = true;
        s.ssid = ap->m_ssid;
        s.availability = ap->m_availability;
        s.rssi = ap->m_normalRssi;
        s.state = ap->m_connectionState;
        s.lat = ap->m_lat;
        s.lon = ap->m_long;
        s.category = ap->m_category;
        s.loginType = ap->m_loginType;
        s.cost = ap->m_cost;
        s.users = ap->m_connectedUsers;
        s.premiumSpotConnected = ap->m_premium && ap->m_connectionState == 5;
    }
    return s;
}

void CConnStatusPanel::Refresh() {
    const SSnapshot now = Take();
    // Must be worked out before m_Snapshot is replaced, as it looks for a change from false to
    // true. When an account turns premium, the poller is woken in that Refresh; the next one
    // compares true with true and leaves it alone.
    const bool wake = (now.premiumSpotConnected && !m_Snapshot.premiumSpotConnected) ||
                      (now.premiumAccount && !m_Snapshot.premiumAccount);
    if (!(now == m_Snapshot)) {
        m_Snapshot = now;
        // Counted for a changed snapshot even when there is no owner window to invalidate.
        ++m_nInvalidations;
        if (m_pOwner && m_pOwner->m_hWnd) m_pOwner->InvalidateRect(&m_Rect, TRUE);
    }
    if (wake) (m_pPoller ? *m_pPoller : CPremiumBalancePoller::GetInstance()).Wake();
}

// Up to a thousand k the number is cut to a whole one, above that it is passed on as a fraction:
// 850500 gives 850, 999999 gives 999 and 2500000 gives 2.5 with the other text.
CString CConnStatusPanel::BandwidthText(LONG bandwidth) {
    const double k = static_cast<double>(bandwidth) * 0.001;
    if (k < 1000) return NResMan::FormatString(IDS_684, static_cast<int>(k));
    return NResMan::FormatString(IDS_686, k * 0.001);
}

// Draws one step of the connection. A bitmap of 0 means a step without a picture; its text still
// starts after the width of the done picture, so the rows line up.
void CConnStatusPanel::DrawLine(CDC* dc, int y, UINT bitmap, COLORREF colour, UINT text) {
    SPanelShared& s = Shared();
    CBaseBitmap* picture = bitmap == IDB_398   ? &s.done
                           : bitmap == IDB_399 ? &s.failed
                           : bitmap == IDB_410 ? &s.progress
                                               : nullptr;
    if (picture) DrawOnPanel(dc, *picture, m_Rect.left + 4, y);
    dc->SetTextColor(colour);
    dc->TextOut(m_Rect.left + s.done.Width() + 8, y, Text(text));
    // Keeps the text id and whether the step failed. Paint empties the list first, so it describes
    // the last paint only.
    m_PaintedSteps.push_back({text, bitmap == IDB_399});
}

void CConnStatusPanel::Paint(CDC* dc) {
    if (!m_bVisible || !dc) return;
    SPanelShared& s = Shared();
    CConductorDatabase& db = CConductorDatabase::GetInstance();
    const CRect& r = m_Rect;
    dc->FillSolidRect(&r, BACK_COLOUR);
    {
        // The inner block makes sure that the pen is out of the DC before it is destroyed.
        CPen pen(PS_SOLID, 1, FRAME_COLOUR);
        CPen* oldPen = dc->SelectObject(&pen);
        dc->MoveTo(r.left, r.top);
        dc->LineTo(r.left, r.bottom - 1);
        dc->LineTo(r.right - 1, r.bottom - 1);
        // LineTo leaves out its end point, so going one pixel past the top is what paints the
        // corner at r.top. The path runs down, across and up, and the top side stays open.
        dc->LineTo(r.right - 1, r.top - 1);
        dc->SelectObject(oldPen);
    }
    CFont* oldFont = dc->SelectObject(&s.font13);
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    const COLORREF oldColour = dc->GetTextColor();
    // The branches below set only what they draw. Without this reset a tooltip or click could
    // still hit something from an earlier paint.
    m_bMapShown = m_bLocateShown = m_bBandwidthShown = m_bRatingShown = m_bOfferShown = m_bPremiumSpotShown =
        m_bBalanceShown = false;
    m_IconArea = m_UsersArea = m_NoSpotArea = m_MapArea = m_OfferArea = m_PremiumSpotArea = m_BalanceArea =
        m_RatingArea = m_BandwidthArea = CRect();
    m_PaintedSteps.clear();
    const int wd = s.done.Width(), h = s.done.Height();

    CRefCountPtr<SGuiAPInfo> ap = db.GetConnectedAP();
    bool premiumSpot = false;
    if (!ap) {
        dc->SelectObject(&s.bold13);
        dc->SetTextColor(TEXT_COLOUR);
        const CString text = Text(IDS_586);
        dc->TextOut(r.left + s.failed.Width() + 8, r.top + 45, text);
        DrawOnPanel(dc, s.failed, r.left + 4, r.top + 46);
        m_NoSpotArea = AreaOf(s.failed, r.left + 4, r.top + 46);
        // Widens the area from the picture over the text: the 4 is the gap between the picture's
        // right edge and the text's start, as the picture begins at 4 and the text at its width
        // plus 8.
        m_NoSpotArea.right += TextWidth(dc, text) + 4;
    } else {
        const bool internet = db.GetIsInternet();
        const bool captivePortal = db.GetIsHotspotGate();
        const bool measuredInternet = db.GetMeasuredInternet();
        const LONG bandwidth = db.GetBandwidth();
        const bool disconnectedMode = db.IsDisconnectedMode();
        // GetUsersText takes and releases a hold of its own, so it is called before the one below
        // begins.
        CString users = GetUsersText();
        // Lasts to the end of this branch, because the fields of the spot are read all the way
        // down.
        auto hold = db.Hold();
        const int state = ap->m_connectionState;
        // Copied out here because the premium area is drawn after the hold has ended.
        premiumSpot = ap->m_premium;
        // The name, centred, and the spot's icon before it.
        dc->SelectObject(&s.bold16);
        dc->SetTextColor(kBlack);
        const CString name = SsidText(ap->m_ssid);
        const CString cut = NGuiGlobals::GetCutText(name.GetString(), name.GetLength(), dc, r.Width() - 35, true);
        // Centres icon and name as a pair: the name moves 15 right and the icon stands 30 left of
        // it. In a panel 300 wide from 0, a name of 100 starts at 115 and ends at 215, with the
        // icon at 85, so both sides keep 85 free. Cutting the name to the width less 35 keeps the
        // pair inside the panel.
        const int x = r.left + r.Width() / 2 - TextWidth(dc, cut) / 2 + 15;
        dc->TextOut(x, r.top + 3, cut);
        DrawSpotIcon(dc, x - 30, r.top + 3, ap.Get(), state == 5);
        m_IconArea = CRect(x - 30, r.top + 3, x - 30 + kIconSize, r.top + 3 + kIconSize);
        // The rating.
        dc->SelectObject(&s.font13);
        dc->SetTextColor(TEXT_COLOUR);
        DrawSignalBars(dc, r.right - 35, r.top + 45, ap->m_normalRssi);
        CString rating;
        rating.Format(u"%.1f", static_cast<double>(ClampSignal(ap->m_normalRssi)));
        // Right-aligns the number so that it ends 4 pixels before the bars, whatever its width.
        // The rating area then covers number and bars together.
        const int ratingX = r.right - TextWidth(dc, rating) - 39;
        dc->TextOut(ratingX, r.top + 45, rating);
        m_RatingArea = CRect(ratingX, r.top + 45, r.right - 35 + SignalBarsWidth(), r.top + 45 + SignalBarHeight());
        m_bRatingShown = true;
        if (state == 5 && internet) {
            // An ad hoc spot or one with id 0 gets neither of the two map pictures.
            if (!ap->m_adHoc && ap->m_cnrId != 0) {
                const int mx = r.left + r.Width() / 2 - s.map.Width() / 2;
                // One area serves both pictures; the two shown flags say which of them it stands
                // for, or that neither was drawn.
                m_MapArea = AreaOf(s.map, mx, r.top + 33);
                const bool debugMap = CZuvoIni::GetInstance().IsDebugAPMapIt(name.GetString());
                // A position of 0/0, or the debug setting for this name, shows the map picture.
                // Other positions show the locate picture, except that a 500 in either coordinate
                // shows none: 52/13 gives locate, 500/13 nothing.
                if (debugMap || (ap->m_lat == 0 && ap->m_long == 0)) {
                    DrawOnPanel(dc, s.map, mx, r.top + 33);
                    m_bMapShown = true;
                } else if (ap->m_lat != 500 && ap->m_long != 500) {
                    DrawOnPanel(dc, s.locate, mx, r.top + 33);
                    m_bLocateShown = true;
                }
            }
            dc->SelectObject(&s.bold13);
            dc->TextOut(r.left + wd + 8, r.top + 28, Text(IDS_683));
            DrawOnPanel(dc, s.done, r.left + 4, r.top + 29);
            m_UsersArea = AreaOf(s.done, r.left + 4, r.top + 29);
            dc->SelectObject(&s.font13);
            if (!users.IsEmpty()) {
                DrawOnPanel(dc, s.users, r.left + 4, r.top + 46);
                dc->TextOut(r.left + wd + 8, r.top + 45, users);
            }
            // Laid out from the right edge inwards: first the picture, then the text ending 4
            // pixels before it. A bandwidth of zero or less leaves the area empty and the flag
            // down.
            if (bandwidth >= 1) {
                const int bx = r.right - 6 - s.bandwidth.Width();
                DrawOnPanel(dc, s.bandwidth, bx, r.top + 25);
                const CString text = BandwidthText(bandwidth);
                const int tx = bx - TextWidth(dc, text) - 4;
                dc->TextOut(tx, r.top + 28, text);
                m_BandwidthArea = CRect(tx, r.top + 25, bx + s.bandwidth.Width(), r.top + 25 + s.bandwidth.Height());
                m_bBandwidthShown = true;
            }
        } else if (state >= 1 && state <= 5 && !disconnectedMode) {
            // Three rows, each one picture height plus one pixel below the last. State 5 comes
            // here only without internet, since the branch above takes it otherwise. In
            // disconnected mode, or with a state outside 1 to 5, just the name and rating are
            // drawn.
            const int y1 = r.top + 23, y2 = r.top + 24 + h, y3 = r.top + 25 + 2 * h;
            const COLORREF grey = FRAME_COLOUR;
            // Used by state 4, where the previous state tells which step failed; a value outside 1
            // to 3 counts as the first step. With 2, the first row is drawn as done, the second as
            // failed and the third in grey.
            int failedAt = ap->m_previousState;
            if (failedAt < 1 || failedAt > 3) failedAt = 1;
            switch (state) {
            case 1:
                DrawLine(dc, y1, IDB_410, grey, IDS_734);
                DrawLine(dc, y2, 0, grey, IDS_735);
                DrawLine(dc, y3, 0, grey, IDS_736);
                break;
            case 2:
                DrawLine(dc, y1, IDB_398, TEXT_COLOUR, IDS_737);
                DrawLine(dc, y2, IDB_410, grey, IDS_735);
                DrawLine(dc, y3, 0, grey, IDS_736);
                break;
            case 3:
                DrawLine(dc, y1, IDB_398, TEXT_COLOUR, IDS_737);
                DrawLine(dc, y2, IDB_398, TEXT_COLOUR, IDS_738);
                if (captivePortal) DrawLine(dc, y3, IDB_410, CAPTIVE_COLOUR, IDS_743);
                else DrawLine(dc, y3, IDB_410, grey, IDS_736);
                break;
            case 4:
                DrawLine(dc, y1, failedAt == 1 ? IDB_399 : IDB_398, failedAt == 1 ? FAILED_COLOUR : TEXT_COLOUR,
                         failedAt == 1 ? IDS_740 : IDS_737);
                if (failedAt == 1) DrawLine(dc, y2, 0, grey, IDS_735);
                else
                    DrawLine(dc, y2, failedAt == 2 ? IDB_399 : IDB_398, failedAt == 2 ? FAILED_COLOUR : TEXT_COLOUR,
                             failedAt == 2 ? IDS_741 : IDS_738);
                if (failedAt == 3) DrawLine(dc, y3, IDB_399, FAILED_COLOUR, IDS_742);
                else DrawLine(dc, y3, 0, grey, IDS_736);
                break;
            default:  // connected without internet
                DrawLine(dc, y1, IDB_398, TEXT_COLOUR, IDS_737);
                DrawLine(dc, y2, IDB_398, TEXT_COLOUR, IDS_738);
                // The order matters: a spot that waits at a gate must not be shown as failed, so
                // that is tested first. The failed row needs a finished measurement; until then
                // the step stays grey.
                if (ap->m_availability == 5 || captivePortal) DrawLine(dc, y3, 0, CAPTIVE_COLOUR, IDS_743);
                else if (measuredInternet) DrawLine(dc, y3, IDB_399, FAILED_COLOUR, IDS_742);
                else DrawLine(dc, y3, 0, grey, IDS_736);
                break;
            }
        }
    }
    // The premium area.
    const int px = r.left + r.Width() / 2 - s.offer.Width() / 2;
    const int py = r.top + 66;
    if (!db.GetPremiumAccount()) {
        DrawOnPanel(dc, s.offer, px, py);
        m_OfferArea = AreaOf(s.offer, px, py);
        m_bOfferShown = true;
    } else {
        CString balance;
        const bool known = GetBalance(balance);
        CBaseBitmap& back = known ? s.balanceKnown : s.balanceUnknown;
        DrawOnPanel(dc, back, px, py);
        m_BalanceArea = AreaOf(back, px, py);
        if (known) {
            dc->SelectObject(&m_BalanceFont);
            dc->SetTextColor(kWhite);
            CRect text(px + 95, py, px + back.Width() - 5, py + back.Height());
            // The text starts 95 pixels in and stops 5 before the right edge, so a picture of 100
            // pixels or less has no room and gets no text.
            if (text.right > text.left)
                dc->DrawText(DisplayText(balance), &text,
                             DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX | DT_END_ELLIPSIS);
        }
        m_bBalanceShown = true;
        CBaseBitmap& spot = premiumSpot ? s.premiumSpot : s.notPremiumSpot;
        DrawOnPanel(dc, spot, px + back.Width() + 2, py);
        m_PremiumSpotArea = AreaOf(spot, px + back.Width() + 2, py);
        // The picture for a spot that is not premium is drawn too, but with the flag down it has
        // no tooltip and takes no click.
        m_bPremiumSpotShown = premiumSpot;
    }
    // The first SelectObject returned the caller's font, and that is the one to put back; the
    // fonts selected in between belong to the panels.
    if (oldFont) dc->SelectObject(oldFont);
    dc->SetTextColor(oldColour);
    dc->SetBkMode(oldMode);
}

// Any point inside the panel counts as a hit, with id 0 where there is nothing to explain. The
// tool's rectangle is the whole panel, and the id alone tells the parts apart. The first match
// wins.
bool CConnStatusPanel::HitTestTool(CPoint point, TTTOOLINFOW* info) const {
    if (!m_Rect.PtInRect(point)) return false;
    const bool connected = CConductorDatabase::GetInstance().IsConnectedAP();
    const bool anySpot = static_cast<bool>(CConductorDatabase::GetInstance().GetConnectedAP());
    UINT id = 0;
    // Needs no flag: the area is empty unless the last paint drew the icon, and an empty rectangle
    // contains no point.
    if (m_IconArea.PtInRect(point)) id = 6;
    else if (m_bBandwidthShown && m_BandwidthArea.PtInRect(point)) id = 10;
    else if (connected && m_UsersArea.PtInRect(point)) id = 7;
    else if (!anySpot && m_NoSpotArea.PtInRect(point)) id = 8;
    else if (m_bMapShown && m_MapArea.PtInRect(point)) id = 9;
    else if (m_bLocateShown && m_MapArea.PtInRect(point)) id = 12;
    else if (m_bRatingShown && m_RatingArea.PtInRect(point)) id = 11;
    else if (m_bPremiumSpotShown && m_PremiumSpotArea.PtInRect(point)) id = 16;
    else if (m_bBalanceShown && m_BalanceArea.PtInRect(point)) id = 15;
    else if (m_bOfferShown && m_OfferArea.PtInRect(point)) id = 14;
    FillTool(info, m_Rect, m_pOwner, id);
    return true;
}

// Takes a point in the owner's client coordinates. A part counts only if its flag is up, since the
// map area can be set without a picture having been drawn in it.
int CConnStatusPanel::GetClickAreaAt(CPoint point) const {
    if (m_bMapShown && m_MapArea.PtInRect(point)) return CLICK_MAP;
    if (m_bLocateShown && m_MapArea.PtInRect(point)) return CLICK_LOCATE;
    if (m_bPremiumSpotShown && m_PremiumSpotArea.PtInRect(point)) return CLICK_PREMIUM_SPOT;
    if (m_bBalanceShown && m_BalanceArea.PtInRect(point)) return CLICK_BALANCE;
    if (m_bOfferShown && m_OfferArea.PtInRect(point)) return CLICK_PREMIUM_OFFER;
    return CLICK_NONE;
}

// Uses where the cursor is now, not where it was when a message was sent, and yields no area
// without an owner window.
int CConnStatusPanel::GetClickArea() const {
    if (!m_pOwner || !m_pOwner->m_hWnd) return CLICK_NONE;
    POINT cursor{};
    ::GetCursorPos(&cursor);
    m_pOwner->ScreenToClient(&cursor);
    return GetClickAreaAt(CPoint(cursor.x, cursor.y));
}

// Cuts the loaded menu down to the items that fit the connected spot. False means that there is no
// spot or no menu, and the caller then shows nothing.
bool CConnStatusPanel::PrepareContextMenu(CMenu* popup) {
    CRefCountPtr<SGuiAPInfo> ap = CConductorDatabase::GetInstance().GetConnectedAP();
    if (!ap || !popup) return false;
    if (CODMenu* menu = AppMenu()) {
        menu->SetItemIcon(33044, IDI_187, popup);
        menu->SetItemIcon(33036, IDI_188, popup);
        for (UINT id : {33079u, 33080u, 33081u}) menu->SetItemIcon(id, IDI_235, popup);
    }
    bool hasPage = false, wispr = false, premium = false;
    CMacAddr bssid;
    {
        // Copies what is needed so that the menu work and the question to the queue below run
        // without the hold.
        auto hold = CConductorDatabase::GetInstance().Hold();
        hasPage = ap->m_cnrId != 0;
        wispr = ap->m_isWispr;
        premium = ap->m_premium;
        bssid = ap->m_bssid;
    }
    const auto remove = [popup](UINT id) { popup->DeleteMenu(id, MF_BYCOMMAND); };
    if (!hasPage) remove(33036);
    // The three login items make sense only for a spot with the wispr flag that is not premium;
    // otherwise they all go.
    if (!wispr || premium) {
        remove(33081);
        remove(33079);
        remove(33080);
        return true;
    }
    // Starts as false, so a call that leaves it untouched counts as no stored login. A stored
    // login keeps 33079 and 33080, a missing one keeps 33081 alone.
    bool stored = false;
    CZuvoApp::Queue().IsAutoLoginCredSet(bssid, stored);
    if (stored) {
        remove(33081);
    } else {
        remove(33079);
        remove(33080);
    }
    return true;
}

// The point is in screen coordinates and serves to check that the panel was meant; the menu itself
// opens at the cursor.
void CConnStatusPanel::ShowContextMenu(CPoint point, CWnd* owner) {
    if (!m_bVisible || !m_pOwner || !CConductorDatabase::GetInstance().GetConnectedAP()) return;
    POINT local = point;
    m_pOwner->ScreenToClient(&local);
    if (!m_Rect.PtInRect(CPoint(local.x, local.y))) return;
    CMenu menu;
    if (!menu.Attach(NResMan::LoadResMenu(CONTEXT_MENU_ID))) return;
    CMenu* popup = menu.GetSubMenu(0);
    if (popup && PrepareContextMenu(popup)) {
        // Deleted items can leave separators at an end or next to each other, so this has to
        // follow PrepareContextMenu.
        NGuiGlobals::DropStraySeparators(popup);
        // Set only while the menu is up. TrackPopupMenu returns after the menu has closed, so the
        // lines after it can take the owner and the flag back.
        NGuiGlobals::p_gContextMenuOwner = m_pOwner;
        m_bMenuOpen = true;
        POINT at{};
        ::GetCursorPos(&at);
        popup->TrackPopupMenu(TPM_RIGHTBUTTON, at.x, at.y, owner);
        m_bMenuOpen = false;
        NGuiGlobals::p_gContextMenuOwner = nullptr;
    }
    // Destroys the submenu along with the menu, so popup is not to be used after this.
    menu.DestroyMenu();
}

CString CConnStatusPanel::GetSignalText() const {
    CRefCountPtr<SGuiAPInfo> ap = CConductorDatabase::GetInstance().GetConnectedAP();
    if (!ap) return Text(IDS_1763);
    float r = 0;
    {
        auto hold = CConductorDatabase::GetInstance().Hold();
        r = ClampSignal(ap->m_normalRssi);
    }
    // The lower bound belongs to the better text: 8 gives the top one, 7.9 the next. Below 4 the
    // text is the same as with no spot.
    if (r >= 8) return Text(IDS_1766);
    if (r >= 6) return Text(IDS_1765);
    if (r >= 4) return Text(IDS_1764);
    return Text(IDS_1763);
}

// Empty with no spot and with a count of zero or less, which Paint takes as a sign to leave the
// users row out. One user has a text of its own, without a number.
CString CConnStatusPanel::GetUsersText() const {
    CRefCountPtr<SGuiAPInfo> ap = CConductorDatabase::GetInstance().GetConnectedAP();
    if (!ap) return CString();
    int users = 0;
    {
        auto hold = CConductorDatabase::GetInstance().Hold();
        users = ap->m_connectedUsers;
    }
    if (users <= 0) return CString();
    if (users == 1) return Text(IDS_584);
    return NResMan::FormatString(IDS_570, users);
}

// Gives the stored value as it is, unlike GetSignalText and the painted number, which clamp it
// first.
float CConnStatusPanel::GetRating() const {
    CRefCountPtr<SGuiAPInfo> ap = CConductorDatabase::GetInstance().GetConnectedAP();
    if (!ap) return 0;
    auto hold = CConductorDatabase::GetInstance().Hold();
    return ap->m_normalRssi;
}

void CConnStatusPanel::OpenSpotPage() {
    CRefCountPtr<SGuiAPInfo> ap = CConductorDatabase::GetInstance().GetConnectedAP();
    if (!ap) return;
    INT64 id = 0;
    {
        // The hold ends before the page is opened, so the database is not held while a message box
        // waits for the user.
        auto hold = CConductorDatabase::GetInstance().Hold();
        id = ap->m_cnrId;
    }
    // Only a missing network is reported to the user; other results pass without a message.
    if (NZuvoWeb::GoToSpotPage(static_cast<UINT64>(id)) == NZuvoWeb::WEB_ERR_NO_NETWORK) NMsgBox::ShowInfoMsg(IDS_286);
}

// Needs internet or a LAN connection, and a spot to take the id from; without a spot it returns
// silently.
void CConnStatusPanel::OpenPage(std::unique_ptr<CBrowserDlg>& dialog, int webPage, UINT caption) {
    CConductorDatabase& db = CConductorDatabase::GetInstance();
    if (!db.GetIsInternet() && !db.IsLanConnected()) {
        NMsgBox::ShowInfoMsg(IDS_286);
        return;
    }
    CRefCountPtr<SGuiAPInfo> ap = db.GetConnectedAP();
    if (!ap) return;
    INT64 id = 0;
    {
        auto hold = db.Hold();
        id = ap->m_cnrId;
    }
    // Created on first use and then kept by the caller's pointer. Page and caption count only at
    // that moment, so each page needs a pointer of its own; the spot's id is handed over at every
    // opening.
    if (!dialog) dialog = std::make_unique<CBrowserDlg>(webPage, static_cast<int>(caption), m_pOwner);
    dialog->Open(static_cast<UINT64>(id), m_pOwner);
}

void CConnStatusPanel::OpenLocationPage() { OpenPage(m_LocationDlg, 72, IDS_291); }

void CConnStatusPanel::OpenMapPage() { OpenPage(m_MapDlg, 74, IDS_290); }

// ---- The spots summary strip ----

CSpotsSummaryPanel::CSpotsSummaryPanel() = default;

CSpotsSummaryPanel::~CSpotsSummaryPanel() = default;

// Only stores the counts, in the order of the icons from left to right. The screen changes with
// the next Refresh.
void CSpotsSummaryPanel::SetCounts(int c1, int c2, int c3, int c4, int c5, int c6) {
    const int counts[6] = {c1, c2, c3, c4, c5, c6};
    std::copy(counts, counts + 6, m_Counts);
}

void CSpotsSummaryPanel::Layout(const CRect& r) {
    Shared();
    // Loaded before the rectangles are set, because the picture's size goes into m_PictureRect.
    if (!m_PartitionPicture.IsValid()) m_PartitionPicture.LoadBitmapW(IDB_400);
    m_Rect = CRect(r.left, r.bottom - HEIGHT, r.right, r.bottom);
    m_PictureRect = CRect(m_Rect.left + 8, m_Rect.top + 37, m_Rect.left + 8 + m_PartitionPicture.Width(),
                          m_Rect.top + 37 + m_PartitionPicture.Height());
    const int b = m_Rect.bottom - 2;
    const int noCounts[6]{};
    // The text widths are not known without a DC, so the icons are first placed as if the counts
    // had none. Paint places them again with the measured widths.
    PlaceIcons(noCounts);
    m_MiddleArea = CRect(r.left, m_Rect.top + 38, r.right, b - kIconSize);
    // Spans the full width, as a wider count can move the icons to its left and their old places
    // must be repainted too.
    m_CountsRow = CRect(r.left, b - kIconSize, r.right, r.bottom);
    const int mid = (r.left + r.right) / 2;
    m_TitleRect = CRect(mid - 50, m_Rect.top + 10, mid + 100, m_Rect.top + 30);
}

void CSpotsSummaryPanel::PlaceIcons(const int (&countWidths)[6]) {
    // The icons stand 35 pixels apart from the right edge; a count wider than
    // the gap left of its icon (four digits and more) pushes the icons to its
    // left further out, so it never runs over its neighbour.
    const int b = m_Rect.bottom - 2;
    int left = m_Rect.right - 4 - kIconSize;
    for (int i = 5; i >= 0; --i) {
        m_IconRects[i] = CRect(left, b - kIconSize, left + kIconSize, b);
        m_CountRects[i] = CRect(left - countWidths[i], b - kIconSize, left, b);
        // With the right edge at 400 the last icon starts at 380. A count 10 wide leaves the next
        // at 345, the normal 35 away; one 20 wide starts at 360 and pushes it to 342. Up to 17
        // pixels fit without a shift. The loop runs from the right because each place depends on
        // its right neighbour.
        left = std::min(left - kKindSpacing, m_CountRects[i].left - kCountGap - kIconSize);
    }
}

void CSpotsSummaryPanel::Paint(CDC* dc) {
    if (!m_bVisible || !dc) return;
    SPanelShared& s = Shared();
    const CRect& r = m_Rect;
    dc->FillSolidRect(r.left, r.top, r.Width(), 30, CConnStatusPanel::BACK_COLOUR);
    dc->FillSolidRect(r.left, r.top + 30, r.Width(), r.Height() - 30, CConnStatusPanel::BACK_COLOUR);
    {
        CPen pen(PS_SOLID, 1, CConnStatusPanel::FRAME_COLOUR);
        CPen* oldPen = dc->SelectObject(&pen);
        dc->MoveTo(r.left, r.top + 2);
        dc->LineTo(r.right - 1, r.top + 2);
        dc->LineTo(r.right - 1, r.bottom - 3);
        dc->LineTo(r.left, r.bottom - 3);
        dc->LineTo(r.left, r.top + 2);
        dc->SelectObject(oldPen);
    }
    const bool categories = CConfiguration::GetUseCategories();
    CFont* oldFont = dc->SelectObject(&s.bold13);
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    const COLORREF oldColour = dc->SetTextColor(CConnStatusPanel::TEXT_COLOUR);
    dc->TextOut(m_TitleRect.left, m_TitleRect.top, Text(m_bAutomatic ? IDS_690 : IDS_691));
    // Only the icon's top is used, which does not depend on the count widths, so this can come
    // before PlaceIcons.
    dc->TextOut(r.left + 4, m_IconRects[0].top, Text(IDS_678));
    dc->SelectObject(&s.bold10);
    CString counts[6];
    int widths[6]{};
    for (int i = 0; i < 6; ++i) {
        // The trailing space is measured with the number and keeps it clear of the icon. The font
        // selected above must be the one the counts are drawn with, or the widths are off.
        counts[i].Format(u"%d ", m_Counts[i]);
        widths[i] = dc->GetTextExtent(counts[i]).cx;
    }
    PlaceIcons(widths);
    for (int i = 0; i < 6; ++i) {
        // Without categories the first two kinds are left out, but their places stay reserved and
        // the others do not move.
        if (i < 2 && !categories) continue;
        if (HICON icon = KindIcon(kKindIcons[i]))
            ::DrawIconEx(dc->GetSafeHdc(), m_IconRects[i].left, m_IconRects[i].top, icon, kIconSize, kIconSize, 0,
                         nullptr, DI_NORMAL);
        dc->TextOut(m_CountRects[i].left, m_IconRects[0].top + 4, counts[i]);
    }
    dc->SelectObject(&s.font13);
    m_bLinkShown = m_nPartitionSize > 0;
    // Emptied first, so that no earlier link can be clicked once the partition size is gone.
    m_LinkRect = CRect();
    if (m_bLinkShown) {
        DrawOnPanel(dc, m_PartitionPicture, m_PictureRect.left, m_PictureRect.top);
        const CString size = NResMan::FormatString(IDS_679, static_cast<int>(m_nPartitionSize));
        const int x = r.left + m_PartitionPicture.Width() + 12;
        dc->SetTextColor(0);
        dc->TextOut(x, r.top + 38, size);
        const CString link = Text(IDS_682);
        // The link follows straight after the size text, so its start depends on the measured
        // width of that text and its area is known only after painting.
        const int lx = x + dc->GetTextExtent(size).cx;
        dc->SetTextColor(LINK_COLOUR);
        dc->TextOut(lx, r.top + 38, link);
        const CSize extent = dc->GetTextExtent(link);
        m_LinkRect = CRect(lx, r.top + 38, lx + extent.cx, r.top + 38 + extent.cy);
    }
    // Tells Refresh which title is on the screen.
    m_bPaintedAutomatic = m_bAutomatic;
    if (oldFont) dc->SelectObject(oldFont);
    dc->SetTextColor(oldColour);
    dc->SetBkMode(oldMode);
}

// Compares counts, partition size and title separately, so that a new count repaints just its row.
// The counts and the size are noted as painted here, even without an owner window.
void CSpotsSummaryPanel::Refresh() {
    CWnd* owner = m_pOwner && m_pOwner->m_hWnd ? m_pOwner : nullptr;
    if (!std::equal(m_Counts, m_Counts + 6, m_PaintedCounts)) {
        std::copy(m_Counts, m_Counts + 6, m_PaintedCounts);
        if (owner) owner->InvalidateRect(&m_CountsRow, TRUE);
    }
    const LONG size = CConductorDatabase::GetInstance().GetLatestPartitionSize();
    if (size != m_nPaintedPartitionSize) {
        m_nPartitionSize = m_nPaintedPartitionSize = size;
        // The whole strip is repainted, as picture, size and link can appear or vanish with the
        // size.
        if (owner) owner->InvalidateRect(&m_Rect, TRUE);
    }
    m_nPartitionSize = size;
    // Paint alone updates m_bPaintedAutomatic, so a changed title goes on being invalidated until
    // it has been painted.
    if (m_bAutomatic != m_bPaintedAutomatic && owner) {
        // The title is drawn from the title area's left edge and either text
        // may run past its right edge: the whole row to the strip's right
        // edge is repainted, or the new title is cut where the area ends and
        // the end of a longer earlier one stays.
        CRect row = m_TitleRect;
        row.right = std::max(row.right, m_Rect.right);
        owner->InvalidateRect(&row, TRUE);
    }
}

// Hits only on an icon, whose own rectangle becomes the tool's. The first two are skipped without
// categories, as in Paint, because their rectangles exist even when nothing is drawn there.
bool CSpotsSummaryPanel::HitTestTool(CPoint point, TTTOOLINFOW* info) const {
    const bool categories = CConfiguration::GetUseCategories();
    for (int i = 0; i < 6; ++i) {
        if (i < 2 && !categories) continue;
        if (m_IconRects[i].PtInRect(point)) {
            FillTool(info, m_IconRects[i], m_pOwner, kKindTools[i]);
            return true;
        }
    }
    return false;
}

int CSpotsSummaryPanel::GetClickAreaAt(CPoint point) const {
    // Layout sets the picture's rectangle whether or not it is drawn, so the flag from the last
    // paint has to be asked first.
    if (!m_bLinkShown) return CLICK_NONE;
    if (m_LinkRect.PtInRect(point)) return CLICK_PARTITION_LINK;
    if (m_PictureRect.PtInRect(point)) return CLICK_PARTITION_PICTURE;
    return CLICK_NONE;
}

// Turns the present cursor position into the owner's client coordinates, in which the rectangles
// are kept.
int CSpotsSummaryPanel::GetClickArea() const {
    if (!m_pOwner || !m_pOwner->m_hWnd) return CLICK_NONE;
    POINT cursor{};
    ::GetCursorPos(&cursor);
    m_pOwner->ScreenToClient(&cursor);
    return GetClickAreaAt(CPoint(cursor.x, cursor.y));
}
