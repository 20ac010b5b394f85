/*
 * Turns a spot's state into what the lists show: an icon with an optional badge, signal bars and a
 * text description. The icon and the description choose in the same order, premium first, then
 * category, then ad hoc, then availability, so a change to one usually needs the other. Icons and
 * bar bitmaps sit in one shared cache that fills on demand and has no lock, so drawing belongs on
 * a single thread.
 */
#include "SpotDrawing.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "CBaseBitmap.h"
#include "CConfiguration.h"
#include "NResMan.h"
#include "SGuiAPInfo.h"
#include "platform/Text.h"
#include "platform/ui/CDC.h"
#include "platform/ui/Gdi.h"
#include "zuvo/resources/LangIds.h"
#include "zuvo/resources/SkinIds.h"

namespace {

constexpr int kIconSize = 16;
constexpr int kBadgeSize = 8;
constexpr int kBars = 5;

struct SCategoryRow {
    int category;
    UINT icon;
    UINT payIcon;
    UINT text;
};

// The categories a spot can have: icon, icon when paid, and their name.
constexpr SCategoryRow kCategories[] = {
    {1, IDI_180, IDI_467, IDS_708},  {3, IDI_181, IDI_468, IDS_709},  {4, IDI_442, IDI_460, IDS_710},
    {5, IDI_198, IDI_465, IDS_711},  {7, IDI_197, IDI_464, IDS_712},  {8, IDI_195, IDI_462, IDS_713},
    {9, IDI_442, IDI_460, IDS_714},  {11, IDI_441, IDI_459, IDS_715}, {12, IDI_199, IDI_466, IDS_716},
    {13, IDI_454, IDI_471, IDS_717}, {14, IDI_199, IDI_466, IDS_718}, {17, IDI_196, IDI_463, IDS_719},
    {18, IDI_196, IDI_463, IDS_720}, {19, IDI_198, IDI_465, IDS_721}, {20, IDI_194, IDI_461, IDS_722},
    {21, IDI_453, IDI_470, IDS_723}, {22, IDI_457, IDI_474, IDS_724}, {23, IDI_442, IDI_460, IDS_725},
    {24, IDI_455, IDI_472, IDS_726}, {25, IDI_452, IDI_469, IDS_727}, {26, IDI_455, IDI_472, IDS_728},
    {28, IDI_441, IDI_459, IDS_729}, {29, IDI_456, IDI_473, IDS_730},
};

// Null for a category outside the table; callers must supply their own fallback.
const SCategoryRow* FindCategory(int category) {
    for (const SCategoryRow& row : kCategories)
        if (row.category == category) return &row;
    return nullptr;
}

// The shared pictures: icons by id, the three bars.
struct SSpotPictures {
    std::map<UINT, HICON> icons;
    CBaseBitmap full, half, empty;
    bool loaded = false;
};

SSpotPictures& Pictures() {
    static SSpotPictures pictures;
    return pictures;
}

HICON Icon(UINT id) {
    SSpotPictures& p = Pictures();
    auto at = p.icons.find(id);
    if (at != p.icons.end()) return at->second;
    HICON icon = NResMan::LoadResIcon(id);
    // A failed load is stored as null too, so a missing icon is not looked up again at every
    // paint.
    p.icons[id] = icon;
    return icon;
}

// An id of 0, a null device context or an icon that did not load draws nothing.
void DrawIconAt(CDC* dc, int x, int y, UINT id, int size) {
    HICON icon = id ? Icon(id) : nullptr;
    if (dc && icon) ::DrawIconEx(dc->GetSafeHdc(), x, y, icon, size, size, 0, nullptr, DI_NORMAL);
}

bool PreferredOrConnected(const SGuiAPInfo& ap, bool connected) { return ap.m_preferred || connected; }

}  // namespace

// Availability 4 counts both here and in IsAvailable, while 1 and 5 count in neither.
bool IsSecured(const SGuiAPInfo& ap) {
    return ap.m_availability == 3 || ap.m_availability == 4 || ap.m_availability == 6;
}

bool IsAvailable(const SGuiAPInfo& ap) {
    return ap.m_availability == 2 || ap.m_availability == 4 || ap.m_availability == 7;
}

bool IsConnecting(const SGuiAPInfo& ap) { return ap.m_connectionState >= 1 && ap.m_connectionState <= 3; }

UINT GetCategoryIconId(int category, int cost) {
    const SCategoryRow* row = FindCategory(category);
    // An unlisted category gets the same pair of icons as categories 12 and 14.
    if (!row) return cost == 1 ? IDI_466 : IDI_199;
    return cost == 1 ? row->payIcon : row->icon;
}

// The order of the tests is the precedence: a premium spot with a category still gets the premium
// icon. The result is never 0, as a null spot and unlisted availabilities get IDI_191.
UINT GetSpotIconId(const SGuiAPInfo* ap, bool connected) {
    if (!ap) return IDI_191;
    if (ap->m_premium) return IDI_479;
    if (ap->m_category != 0) return GetCategoryIconId(ap->m_category, ap->m_cost);
    if (ap->m_adHoc) {
        if (ap->m_availability == 3) return IDI_178;
        if (ap->m_availability == 4 || ap->m_availability == 6) return IDI_190;
        return IDI_185;
    }
    switch (ap->m_availability) {
    case 1: return IDI_218;
    // A secured spot that is preferred or connected looks the same as availability 6;
    // GetCategoryBadge and GetSpotDescription make the same distinction.
    case 3: return PreferredOrConnected(*ap, connected) ? IDI_277 : IDI_193;
    case 6: return IDI_277;
    case 4: return IDI_192;
    case 5: return ap->m_loginType == 1 ? IDI_437 : IDI_250;
    case 7: return ap->m_loginType == 1 ? IDI_438 : IDI_278;
    default: return IDI_191;
    }
}

// The default result carries no icon id, which makes DrawCategoryIcon stop after the main icon.
SSpotBadge GetCategoryBadge(const SGuiAPInfo& ap, bool connected) {
    switch (ap.m_availability) {
    case 3: return {PreferredOrConnected(ap, connected) ? IDI_443 : IDI_447, true};
    case 4:
    case 6: return {IDI_443, true};
    case 5:
    case 7: return {ap.m_loginType == 1 ? IDI_450 : IDI_448, false};
    default: return {};
    }
}

void LoadSpotPictures() {
    SSpotPictures& p = Pictures();
    if (p.loaded) return;
    // Set before the loading, so a bitmap that fails is not tried again; the size functions then
    // fall back to fixed numbers.
    p.loaded = true;
    p.full.LoadBitmapW(IDB_153);
    p.empty.LoadBitmapW(IDB_154);
    p.half.LoadBitmapW(IDB_162);
    // Called only to fill the cache ahead of the first paint. An icon left out of this list still
    // loads when it is first drawn.
    for (UINT id : {IDI_191, IDI_192, IDI_193, IDI_218, IDI_277, IDI_250, IDI_278, IDI_437, IDI_438, IDI_185, IDI_190,
                    IDI_178, IDI_479, IDI_443, IDI_447, IDI_448, IDI_450})
        Icon(id);
    for (const SCategoryRow& row : kCategories) {
        Icon(row.icon);
        Icon(row.payIcon);
    }
}

void DrawCategoryIcon(CDC* dc, int x, int y, const SGuiAPInfo& ap, bool connected) {
    DrawIconAt(dc, x, y, GetCategoryIconId(ap.m_category, ap.m_cost), kIconSize);
    const SSpotBadge badge = GetCategoryBadge(ap, connected);
    if (!badge.id) return;
    // With sizes 16 and 8 both branches give x + 9 (16 - 4 - 3 and 8 + 1), and the top is y + 9.
    // The badge thus ends one pixel beyond the icon's right and bottom edges, which a tight
    // repaint rectangle must include.
    const int bx = badge.atRight ? x + kIconSize - kBadgeSize / 2 - 3 : x + kIconSize / 2 + 1;
    DrawIconAt(dc, bx, y + kIconSize / 2 + 1, badge.id, kBadgeSize);
}

void DrawSpotIcon(CDC* dc, int x, int y, const SGuiAPInfo* ap, bool connected) {
    // Premium is tested before category, as in GetSpotIconId. Only spots drawn by category get a
    // badge.
    if (ap && !ap->m_premium && ap->m_category != 0) return DrawCategoryIcon(dc, x, y, *ap, connected);
    DrawIconAt(dc, x, y, GetSpotIconId(ap, connected), kIconSize);
}

int SignalBarWidth() {
    LoadSpotPictures();
    // The fallbacks, 4 here and 14 for the height, keep the layout usable when the bitmap did not
    // load.
    return Pictures().full.IsValid() ? Pictures().full.Width() : 4;
}

int SignalBarHeight() {
    LoadSpotPictures();
    return Pictures().full.IsValid() ? Pictures().full.Height() : 14;
}

// Five bars with a one-pixel gap between them: a bar width of 4 gives 5 * 4 + 4 = 24. The step in
// DrawSignalBars must keep the same gap.
int SignalBarsWidth() { return kBars * SignalBarWidth() + kBars - 1; }

float ClampSignal(float signal) {
    // NaN fails both comparisons below and would pass through unclamped, so it is caught first and
    // becomes 0.
    if (std::isnan(signal)) return 0;
    return signal < 0 ? 0 : signal > 10 ? 10 : signal;
}

void DrawSignalBars(CDC* dc, int x, int y, float signal) {
    if (!dc) return;
    LoadSpotPictures();
    SSpotPictures& p = Pictures();
    const float s = ClampSignal(signal);
    const int step = SignalBarWidth() + 1;
    for (int i = 0; i < kBars; ++i) {
        // Each bar stands for two units of the 0 to 10 scale. A signal of 5 fills the bars for 2
        // and 4, halves the one for 6 because 5 > 4, and leaves 8 and 10 empty. A signal of
        // exactly 4 shows two full bars and no half.
        const float value = static_cast<float>(2 * (i + 1));
        CBaseBitmap& bar = value <= s ? p.full : s > value - 2 ? p.half : p.empty;
        bar.Draw(dc, x + i * step, y);
    }
}

CString FormatSignal(float signal) {
    // Empty text stands for no usable signal; 7.5 gives "7.5", and exactly 10 drops its decimal.
    if (std::isnan(signal) || signal <= 0.1f) return CString();
    if (signal == 10.0f) return CString(u"10");
    CString text;
    text.Format(u"%.1f", static_cast<double>(ClampSignal(signal)));
    return text;
}

// Replaces control characters one for one with spaces, so a name with line breaks or tabs stays on
// one line. An embedded zero becomes a space as well, which is why c_str() below still yields the
// whole text.
CString DisplayText(const CString& text) {
    std::u16string out = text.Str();
    for (char16_t& c : out)
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) c = u' ';
    return CString(out.c_str());
}

CString SsidText(const CSsid& ssid) { return SsidText(ssid.GetAsStdString()); }

CString SsidText(const std::string& text) {
    constexpr size_t kMaxSsidBytes = 32;
    // Without a zero byte find returns npos, and the minimum makes the cut at 32 bytes. That cut
    // may split a multi-byte character.
    const std::string bytes = text.substr(0, std::min(text.find('\0'), kMaxSsidBytes));
    // One invalid sequence switches the whole name to byte-by-byte widening, not just the bad
    // part.
    std::u16string wide = zuvo::text::FromUtf8(bytes);
    // Bytes that are no UTF-8 stand for themselves.
    if (wide.find(u'\uFFFD') != std::u16string::npos) wide = zuvo::text::Widen(bytes);
    return DisplayText(CString(wide.c_str()));
}

// Joins name, kind, availability and signal. After the bar that follows the name no separators are
// added, so the resource strings run together exactly as they are stored.
CString GetSpotDescription(const SGuiAPInfo& ap, bool connected) {
    CString text = SsidText(ap.m_ssid);
    text += u" | ";
    const bool prefOrConn = PreferredOrConnected(ap, connected);
    const int info = ap.m_availability;
    // The kind.
    if (ap.m_premium) {
        text += NResMan::LoadResString(IDS_750);
    } else if (ap.m_category != 0) {
        // An unlisted category contributes no name, but the text chosen by cost still follows.
        if (const SCategoryRow* row = FindCategory(ap.m_category)) text += NResMan::LoadResString(row->text);
        text += NResMan::LoadResString(ap.m_cost == 1 ? IDS_706 : IDS_707);
    } else if (ap.m_adHoc) {
        text += NResMan::LoadResString(IDS_693);
    } else {
        UINT kind = 0;
        switch (info) {
        case 1:
        case 6: kind = IDS_698; break;
        case 2:
        case 4:
        case 7: kind = IDS_697; break;
        case 3: kind = prefOrConn ? IDS_698 : IDS_699; break;
        case 5: kind = ap.m_loginType == 1 ? IDS_700 : IDS_701; break;
        default: break;
        }
        // A kind of 0 means an availability outside 1 to 7, and adds nothing.
        if (kind) text += NResMan::LoadResString(kind);
    }
    // The availability.
    UINT availability = 0;
    switch (info) {
    case 1: availability = IDS_625; break;
    case 2: availability = IDS_624; break;
    case 3: availability = prefOrConn ? IDS_626 : IDS_627; break;
    case 4: availability = IDS_628; break;
    case 5: availability = ap.m_loginType == 1 ? IDS_704 : IDS_705; break;
    case 6: availability = IDS_626; break;
    case 7: availability = ap.m_loginType == 1 ? IDS_702 : IDS_703; break;
    default: break;
    }
    if (availability) text += NResMan::LoadResString(availability);
    // The signal is appended in every case, even when FormatSignal would give an empty text; NaN
    // appears as 0.
    text += NResMan::FormatString(IDS_166, static_cast<double>(ClampSignal(ap.m_normalRssi)));
    return text;
}
