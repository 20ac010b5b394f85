#include "CGraphicButton.h"

#include <algorithm>

#include "CODText.h"
#include "NResMan.h"
#include "platform/ui/WindowMessages.h"

namespace {

// Skin ids of the parts, face by face as stored: normal, disabled, hover,
// pressed, focus; each left, middle, right.
constexpr UINT kPartIds[15] = {201, 203, 202, 207, 209, 208, 210, 212, 211, 204, 206, 205, 213, 215, 214};
constexpr int kNormalFace = 0;
constexpr int kDisabledFace = 3;
constexpr int kHoverFace = 6;
constexpr int kPressedFace = 9;
constexpr int kFocusFace = 12;
// A face's right part, after its left and middle.
constexpr int kRightPart = 2;
// A text needs this much room besides its own width.
constexpr int kTextRoom = 5;
constexpr int kResizeRoom = 10;

}  // namespace

BEGIN_MESSAGE_MAP(CGraphicButton, CODButton)
    ON_MESSAGE(WM_SETTEXT, &CGraphicButton::OnSetText)
END_MESSAGE_MAP()

CGraphicButton::CGraphicButton(COLORREF value, COLORREF textColor)
    : m_Props(NTextProps::TextButtonProps), m_TextColor(textColor), m_Value(value) {}

CGraphicButton::~CGraphicButton() = default;

void CGraphicButton::PreSubclassWindow() {
    CODButton::PreSubclassWindow();
    Render();
}

void CGraphicButton::LoadParts(int first) {
    if (m_Parts[first + kRightPart].IsValid()) return;
    for (int i = first; i < first + 3; ++i) m_Parts[i].LoadBitmapW(kPartIds[i]);
}

void CGraphicButton::Render() {
    if (!m_hWnd) return;
    CTextProps props = m_Props;
    if (m_TextColor != 0) props.SetTextColor(m_TextColor);
    CRect client;
    GetClientRect(&client);
    CString windowText;
    GetWindowText(windowText);
    m_FaceText = std::make_unique<CODText>();
    CODText& text = *m_FaceText;
    text.SetBounds(client.Size());
    text.SetProps(props, true);
    text.SetText(windowText.GetString());
    CSize size = text.GetTextSize();
    m_TextWidth = size.cx;
    m_TextHeight = size.cy;
    if (props.m_DisableWordWrap && m_TextWidth > client.Width() - kTextRoom) {
        ResizeToContent();
        GetClientRect(&client);
        text.SetBounds(client.Size());
        text.ReRender();
        size = text.GetTextSize();
        m_TextWidth = size.cx;
        m_TextHeight = size.cy;
    }
    SetImages(0, 0, 0, 0, 0, 0);
    m_FaceSize = client.Size();
    const bool faces = !CRect(0, 0, client.Width(), client.Height()).IsRectEmpty();
    std::fill(std::begin(m_FacePending), std::end(m_FacePending), faces);
}

void CGraphicButton::PrepareStatePictures(UINT itemState) {
    // The paint's choice, in the order of its tests; a face that cannot be
    // made lets the choice fall to the next, the normal face last (the grey
    // disabled picture is made from it).
    const bool wanted[5] = {(itemState & ODS_DISABLED) != 0, (itemState & ODS_SELECTED) || m_Checked, m_Hover,
                            (itemState & ODS_FOCUS) != 0, true};
    CBaseBitmap* targets[5] = {&m_DisabledBmp, &m_PressedBmp, &m_HoverBmp, &m_FocusBmp, &m_NormalBmp};
    const int firsts[5] = {kDisabledFace, kPressedFace, kHoverFace, kFocusFace, kNormalFace};
    for (int i = 0; i < 5; ++i) {
        if (!wanted[i]) continue;
        ComposeFace(i, firsts[i], *targets[i]);
        if (targets[i]->IsValid()) return;
    }
}

void CGraphicButton::ComposeFace(int index, int first, CBaseBitmap& target) {
    if (!m_FacePending[index] || !m_FaceText || target.IsValid()) return;
    m_FacePending[index] = false;
    LoadParts(first);
    target.CreateBitmap(CRect(CPoint(0, 0), m_FaceSize), m_Parts[first], m_Parts[first + 1], m_Parts[first + 2],
                        m_FaceText.get(), &m_Icon, m_IconAtRight);
}

void CGraphicButton::ResizeToContent() {
    CRect window;
    GetWindowRect(&window);
    const int centreX = (window.left + window.right) / 2;
    const int centreY = (window.top + window.bottom) / 2;
    // A text wider than any picture can be still gets a button the faces fit.
    const int width = std::min(2 * ((m_TextWidth + kResizeRoom) / 2), MAX_FACE_WIDTH);
    const int height = 2 * (window.Height() / 2);
    CRect moved(centreX - width / 2, centreY - height / 2, centreX - width / 2 + width, centreY - height / 2 + height);
    if (CWnd* parent = GetParent()) parent->ScreenToClient(&moved);
    MoveWindow(&moved, TRUE);
}

void CGraphicButton::Update(UINT textId, UINT iconId, bool iconAtRight) {
    SetWindowText(NResMan::LoadResString(textId).GetString());
    if (iconId != 0) {
        m_Icon.LoadBitmapW(iconId);
        m_IconAtRight = iconAtRight;
        Render();
    }
}

void CGraphicButton::SetProps(const CTextProps& props) {
    m_Props = props;
    Render();
    if (m_hWnd) Invalidate(FALSE);
}

const CTextProps& CGraphicButton::GetProps() const { return m_Props; }

void CGraphicButton::SetTextColor(COLORREF color) {
    m_TextColor = color;
    Render();
}

LRESULT CGraphicButton::OnSetText(WPARAM, LPARAM) {
    const LRESULT result = Default();
    Render();
    Invalidate(FALSE);
    return result;
}
