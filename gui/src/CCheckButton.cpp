#include "CCheckButton.h"

#include "CSmartMemDC.h"
#include "platform/ui/CDC.h"
#include "platform/ui/Menu.h"
#include "platform/ui/WindowMessages.h"

namespace {

// Skin ids of the sets, in set order: unchecked, checked, unchecked pressed,
// checked pressed.
constexpr UINT kCheckGreenIds[4] = {35, 37, 36, 38};
constexpr UINT kCheckBlueIds[4] = {31, 33, 32, 34};
constexpr UINT kRadioGreenIds[4] = {40, 42, 41, 43};
constexpr UINT kRadioBlueIds[4] = {44, 46, 45, 47};
// Where the box is drawn in the item.
constexpr int kBoxLeft = 2;
constexpr int kBoxTop = 2;
// The focus rectangle's span around the label.
constexpr int kFocusLeft = 4;
constexpr int kFocusRight = 10;

void LoadSet(CBaseBitmap (&set)[4], const UINT (&ids)[4]) {
    for (int i = 0; i < 4; ++i) set[i].LoadBitmapW(ids[i]);
}

// The off-screen picture every check button paints in, grown to the largest
// item painted and kept while any check button lives: a paint fills its
// whole item first, so nothing an earlier paint left shows, and a page's
// boxes share one picture instead of each paint making, filling and freeing
// its own. GUI thread only.
struct SharedPicture {
    CBitmap bitmap;
    int width = 0;
    int height = 0;
    int buttons = 0;
    bool inUse = false;

    // The picture, grown to hold the item; null when it is in use or cannot
    // be made (the paint then makes one of its own).
    CBitmap* Take(const DRAWITEMSTRUCT& item) {
        const int w = item.rcItem.right - item.rcItem.left;
        const int h = item.rcItem.bottom - item.rcItem.top;
        if (inUse || w <= 0 || h <= 0) return nullptr;
        if (w > width || h > height || !bitmap.GetSafeHandle()) {
            const int grownWidth = w > width ? w : width;
            const int grownHeight = h > height ? h : height;
            Free();
            if (!bitmap.CreateCompatibleBitmap(CDC::FromHandle(item.hDC), grownWidth, grownHeight)) return nullptr;
            width = grownWidth;
            height = grownHeight;
        }
        inUse = true;
        return &bitmap;
    }
    void Free() {
        bitmap.DeleteObject();
        width = height = 0;
    }
};

SharedPicture& Shared() {
    static SharedPicture picture;
    return picture;
}

// Gives the shared picture back when the paint ends.
class PictureLoan {
public:
    explicit PictureLoan(const DRAWITEMSTRUCT& item) : m_bitmap(Shared().Take(item)) {}
    ~PictureLoan() {
        if (m_bitmap) Shared().inUse = false;
    }
    PictureLoan(const PictureLoan&) = delete;
    PictureLoan& operator=(const PictureLoan&) = delete;
    CBitmap* Bitmap() const { return m_bitmap; }

private:
    CBitmap* m_bitmap;
};

}  // namespace

CBaseBitmap CCheckButton::m_CheckBmpGreen[4];
CBaseBitmap CCheckButton::m_CheckBmpBlue[4];
CBaseBitmap CCheckButton::m_RadioBmpGreen[4];
CBaseBitmap CCheckButton::m_RadioBmpBlue[4];
CSize CCheckButton::m_MinCheckSize;

BEGIN_MESSAGE_MAP(CCheckButton, CODButton)
    ON_MESSAGE(WM_SETTEXT, &CCheckButton::OnSetText)
END_MESSAGE_MAP()

CCheckButton::CCheckButton() : m_Props(NTextProps::CheckBoxProps) { ++Shared().buttons; }

CCheckButton::~CCheckButton() {
    if (--Shared().buttons == 0) Shared().Free();
}

void CCheckButton::SetProps(const CTextProps& props) { m_Props = props; }

void CCheckButton::SetFillColor(COLORREF color) { m_FillColor = color; }

void CCheckButton::SetCheckBoxStyle(eCheckboxStyle style) { m_CheckboxStyle = style; }

void CCheckButton::SetRadioButtonStyle(eRadiobuttonStyle style) { m_RadiobuttonStyle = style; }

CSize CCheckButton::GetMinSize() { return m_MinCheckSize; }

void CCheckButton::PreSubclassWindow() {
    CODButton::PreSubclassWindow();
    if (!m_CheckBmpGreen[0].IsValid()) {
        LoadSet(m_CheckBmpGreen, kCheckGreenIds);
        LoadSet(m_CheckBmpBlue, kCheckBlueIds);
        LoadSet(m_RadioBmpGreen, kRadioGreenIds);
        LoadSet(m_RadioBmpBlue, kRadioBlueIds);
        m_MinCheckSize = m_CheckBmpBlue[0].Size();
    }
    if (m_Kind == KIND_RADIO) m_pImages = m_RadiobuttonStyle == eBlueRadiobutton ? m_RadioBmpBlue : m_RadioBmpGreen;
    else m_pImages = m_CheckboxStyle == eBlueCheckbox ? m_CheckBmpBlue : m_CheckBmpGreen;
    CRect client;
    GetClientRect(&client);
    m_Label.SetBounds(CSize(client.Width() - (m_pImages[0].Width() + LABEL_GAP), client.Height()));
    m_NormalColor = m_Props.GetTextColor();
    // The properties first: the text is then laid out once, in its own font.
    m_Label.SetProps(m_Props, true);
    CString text;
    GetWindowText(text);
    m_Label.SetText(text.GetString());
}

void CCheckButton::DrawItem(LPDRAWITEMSTRUCT item) {
    if (!item || !m_pImages) return;
    // The fill covers the whole item, so the parent's background is not
    // drawn behind it first, and the shared picture's earlier content never
    // shows.
    const PictureLoan picture(*item);
    CSmartMemDC memory(item, picture.Bitmap());
    const CRect rc(0, 0, item->rcItem.right - item->rcItem.left, item->rcItem.bottom - item->rcItem.top);
    memory.FillSolidRect(&rc, m_FillColor);
    const int index = ((item->itemState & ODS_SELECTED) ? 2 : 0) + (m_Checked ? 1 : 0);
    m_pImages[index].Draw(&memory, kBoxLeft, kBoxTop);
    const int imageWidth = m_pImages[0].Width();
    if (!m_Label.GetText().IsEmpty()) {
        COLORREF color = m_NormalColor;
        if (item->itemState & ODS_DISABLED) color = m_DisabledColor;
        else if (m_Hover || (item->itemState & ODS_SELECTED)) color = m_HighlightColor;
        m_Props.SetTextColor(color);
        m_Label.SetProps(m_Props, true);
        m_Label.SetTextColor(color);
        m_Label.Draw(&memory, imageWidth + LABEL_GAP, 0);
    }
    if (item->itemState & ODS_FOCUS) {
        const CRect focus(imageWidth + kFocusLeft, rc.top + 1, imageWidth + kFocusRight + m_Label.GetTextSize().cx,
                          rc.bottom - 1);
        memory.DrawFocusRect(&focus);
    }
    memory.Flip();
}

LRESULT CCheckButton::OnSetText(WPARAM, LPARAM lParam) {
    const LRESULT result = Default();
    const auto* text = reinterpret_cast<LPCWSTR>(lParam);
    if (m_Label.SetText(text ? text : u"")) {
        m_Label.SetProps(m_Props, true);
        Invalidate(FALSE);
    }
    return result;
}
