#include "CLocationMapView.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "CConductorDatabase.h"
#include "CUserPrefs.h"
#include "NResMan.h"
#include "SGuiUserInfo.h"
#include "SUtilityGui.h"
#include "platform/ui/CDC.h"

namespace {

constexpr UINT kNoPictureBitmap = 255;
constexpr UINT kOwnMarkerBitmap = 379;
constexpr UINT kBadgeBitmap = 390;
constexpr int kMarkerFontHeight = 10;
constexpr int kAreaInset = 20;
constexpr int kLabelRise = 15;
// A label keeps this far from the view's sides.
constexpr int kLabelMargin = 2;
constexpr int kFriendKind = 1;
// The badge's place in the marker.
const RECT kBadgeRect{8, 16, 23, 23};
const WCHAR* const kLabelFormat = u"%s (%.1lfmi)";

// A name from the community is drawn on one line as text.
CString OneLine(const CZuvoString& name) {
    std::u16string text = name.c_str();
    for (char16_t& c : text)
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || c == 0x2028 || c == 0x2029) c = u' ';
    return CString(text.c_str());
}

}  // namespace

CLocationMapView::CLocationMapView(const std::map<UINT, CGraphicGroup>* groups)
    : CBaseForm(TEMPLATE_ID, 0, 0xFFFFFF), m_pGroups(groups) {}

CLocationMapView::~CLocationMapView() = default;

void CLocationMapView::ZoomIn() {
    m_fScale *= 2.0f;
    if (m_hWnd) Invalidate();
}

void CLocationMapView::ZoomOut() {
    m_fScale *= 0.5f;
    if (m_hWnd) Invalidate();
}

const CGraphicGroup* CLocationMapView::Group(UINT captionId) const {
    if (!m_pGroups) return nullptr;
    const auto it = m_pGroups->find(captionId);
    return it == m_pGroups->end() ? nullptr : &it->second;
}

void CLocationMapView::FirstDraw() {
    m_NoPicture.LoadBitmapW(kNoPictureBitmap);
    m_OwnMarker.LoadBitmapW(kOwnMarkerBitmap);
    m_Badge.LoadBitmapW(kBadgeBitmap);
    auto font = reinterpret_cast<HGDIOBJ>(SendMessage(WM_GETFONT));
    if (!font) font = ::GetStockObject(DEFAULT_GUI_FONT);
    LOGFONTW marker{};
    if (::GetObjectW(font, sizeof marker, &marker) != 0) {
        marker.lfHeight = kMarkerFontHeight;
        m_MarkerFont.CreateFontIndirectW(&marker);
    }
    EnableToolTips(TRUE);
}

CRect CLocationMapView::GetMapArea() const {
    CRect area;
    if (m_hWnd) GetClientRect(&area);
    area.top += kAreaInset;
    area.right -= kAreaInset;
    area.bottom -= kAreaInset;
    return area;
}

void CLocationMapView::OnDraw(CDC* dc) {
    const bool first = IsFirstDraw();
    CBaseForm::OnDraw(dc);
    if (first) FirstDraw();
    // The groups are the graphic list's, made at its own first draw: looked
    // up until they exist.
    if (!m_pFriends) m_pFriends = Group(CAPTION_FRIENDS);
    if (!m_pOthers) m_pOthers = Group(CAPTION_OTHERS);
    if (!m_pRequests) m_pRequests = Group(CAPTION_REQUESTS);
    if (!dc) return;

    // The own position is the model's, unless the own record says otherwise.
    const CConductorDatabase& model = CConductorDatabase::GetInstance();
    m_dMyLat = model.GetMyLat();
    m_dMyLong = model.GetMyLong();
    UpdateBounds(m_pFriends);
    UpdateBounds(m_pOthers);

    m_LastMarkers.clear();
    const CRect area = GetMapArea();
    DrawGroup(dc, m_pOthers, area);
    DrawGroup(dc, m_pFriends, area);

    // The own position at the centre, drawn last so that nobody covers it.
    const CPoint centre((area.left + area.right) / 2, (area.top + area.bottom) / 2);
    const CRect own(centre.x, centre.y, centre.x + MARKER_SIZE, centre.y + MARKER_SIZE);
    DrawMarker(dc, m_OwnMarker, own);
    m_LastMarkers.push_back(SMarker{CUserPrefs::GetInstance().GetUserID(), true, own, CRect()});
}

void CLocationMapView::UpdateBounds(const CGraphicGroup* group) {
    if (!group) return;
    const CConductorDatabase& model = CConductorDatabase::GetInstance();
    const DWORD ownId = CUserPrefs::GetInstance().GetUserID();
    for (const auto& [key, item] : *group) {
        const CRefCountPtr<SGuiUserInfo> user = model.GetUserByPointer(key);
        if (!user || !user->m_location) continue;
        const double a = user->m_lat, b = user->m_long;
        if (!std::isfinite(a) || !std::isfinite(b)) continue;
        if (user->m_userId == ownId) {
            m_dMyLat = a;
            m_dMyLong = b;
        }
        m_dMaxLat = std::max(a, m_dMaxLat);
        m_dMaxLong = std::max(b, m_dMaxLong);
        m_dMinLat = std::min(a, m_dMinLat);
        m_dMinLong = std::min(b, m_dMinLong);
    }
}

double CLocationMapView::HalfExtent() const {
    const double r = std::max(
        {m_dMaxLat - m_dMyLat, m_dMyLat - m_dMinLat, m_dMaxLong - m_dMyLong, m_dMyLong - m_dMinLong});
    // Nobody mapped leaves the box inverted (r negative); everybody at the
    // own position gives 0.
    return r < MIN_HALF_EXTENT ? MIN_HALF_EXTENT : r;
}

void CLocationMapView::DrawGroup(CDC* dc, const CGraphicGroup* group, const CRect& area) {
    if (!group || !dc) return;
    const CConductorDatabase& model = CConductorDatabase::GetInstance();
    const DWORD ownId = CUserPrefs::GetInstance().GetUserID();
    const double r = HalfExtent();
    const double cx = (area.left + area.right) / 2, cy = (area.top + area.bottom) / 2;
    const double xScale = area.Width() * static_cast<double>(m_fScale) / (2 * r);
    const double yScale = area.Height() * static_cast<double>(m_fScale) / (2 * r);
    CFont* oldFont = m_MarkerFont.GetSafeHandle() ? dc->SelectObject(&m_MarkerFont) : nullptr;
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    CRect client;
    if (m_hWnd) GetClientRect(&client);
    else client = area;
    for (const auto& [key, item] : *group) {
        const CRefCountPtr<SGuiUserInfo> user = model.GetUserByPointer(key);
        if (!user || !user->m_location) continue;
        // The own position has its marker at the centre.
        if (user->m_userId == ownId) continue;
        const double fx = cx + (user->m_long - m_dMyLong) * xScale;
        const double fy = cy - (user->m_lat - m_dMyLat) * yScale;
        // Far outside any screen (or not a number): nothing to draw.
        if (!std::isfinite(fx) || !std::isfinite(fy) || std::fabs(fx) > 1e6 || std::fabs(fy) > 1e6) continue;
        const int x = static_cast<int>(std::lround(fx)), y = static_cast<int>(std::lround(fy));
        const CRect marker(x, y, x + MARKER_SIZE, y + MARKER_SIZE);
        // The name is an argument of the label, never its format.
        const CString label = NResMan::FormatString(kLabelFormat, OneLine(user->m_nickName).GetString(),
                                                    user->m_distance);
        // A label whose marker is in sight stays whole inside the view:
        // users at the map's edges would otherwise lose part of their name.
        const SIZE extent = dc->GetTextExtent(label);
        int labelX = x;
        if (marker.right > client.left && marker.left < client.right)
            labelX = std::max<int>(client.left + kLabelMargin,
                                   std::min<int>(x, client.right - kLabelMargin - extent.cx));
        const CRect labelRect(labelX, y - kLabelRise, labelX + extent.cx, y - kLabelRise + extent.cy);
        dc->TextOut(labelRect.left, labelRect.top, label.GetString(), label.GetLength());
        auto* holder = dynamic_cast<SUtilityGui*>(user->m_attached.get());
        if (holder && holder->m_Large.IsValid()) DrawMarker(dc, holder->m_Large, marker);
        else DrawMarker(dc, m_NoPicture, marker);
        if (user->m_relationCode == kFriendKind)
            DrawMarker(dc, m_Badge,
                       CRect(x + kBadgeRect.left, y + kBadgeRect.top, x + kBadgeRect.right, y + kBadgeRect.bottom));
        m_LastMarkers.push_back(SMarker{user->m_userId, false, marker, labelRect});
    }
    dc->SetBkMode(oldMode);
    if (oldFont) dc->SelectObject(oldFont);
}

void CLocationMapView::DrawMarker(CDC* dc, CBaseBitmap& bitmap, const CRect& rect) {
    if (bitmap.IsValid()) bitmap.Draw(dc, rect);
}
