#include "CODButton.h"

#include <algorithm>

#include "CSmartMemDC.h"
#include "platform/ui/CDC.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Input.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Paint.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessages.h"

namespace {

// The style's two lowest bits both set: an automatic check box; bits 0x9: an
// automatic radio button (its type bits include the check box's lowest bit).
constexpr DWORD kAutoCheckBits = 0x3;
constexpr DWORD kAutoRadioBits = 0x9;
constexpr int kFadeStep = 10;
constexpr int kAlphaMax = 255;

// Grey weights in percent of red, green and blue.
constexpr int kGreyRed = 30;
constexpr int kGreyGreen = 59;
constexpr int kGreyBlue = 11;

// A memory DC with a bitmap selected, given back when it goes.
class SelectedBitmap {
public:
    SelectedBitmap(CDC* like, CBitmap* bitmap) {
        m_dc.CreateCompatibleDC(like);
        m_previous = m_dc.SelectObject(bitmap);
    }
    ~SelectedBitmap() {
        m_dc.SelectObject(m_previous);
        m_dc.DeleteDC();
    }
    SelectedBitmap(const SelectedBitmap&) = delete;
    SelectedBitmap& operator=(const SelectedBitmap&) = delete;
    CDC* Dc() { return &m_dc; }

private:
    CDC m_dc;
    CBitmap* m_previous = nullptr;
};

}  // namespace

BEGIN_MESSAGE_MAP(CODButton, CButton)
    ON_WM_DESTROY()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_KILLFOCUS()
    ON_WM_KEYDOWN()
    ON_WM_MOUSELEAVE()
    ON_MESSAGE(CODButton::WM_CXSHADE_RADIO, &CODButton::OnCxShadeRadio)
    ON_MESSAGE(BM_SETCHECK, &CODButton::OnSetCheck)
    ON_MESSAGE(BM_GETCHECK, &CODButton::OnGetCheck)
    ON_WM_TIMER()
END_MESSAGE_MAP()

CODButton::CODButton() = default;

CODButton::~CODButton() = default;

void CODButton::PreSubclassWindow() {
    CButton::PreSubclassWindow();
    const DWORD style = GetStyle();
    if ((style & kAutoCheckBits) == kAutoCheckBits) m_Kind = KIND_CHECK;
    else if ((style & kAutoRadioBits) == kAutoRadioBits) m_Kind = KIND_RADIO;
    else m_Kind = KIND_PUSH;
    ModifyStyle(0, BS_OWNERDRAW);
}

void CODButton::SetImages(UINT normal, UINT pressed, UINT hover, UINT disabled, UINT focus, UINT mask) {
    // The pictures go: nothing may point at them any more.
    m_pLastImage = nullptr;
    m_pFadeSource = nullptr;
    m_NormalBmp.LoadBitmapW(normal);
    m_PressedBmp.LoadBitmapW(pressed);
    m_HoverBmp.LoadBitmapW(hover);
    m_DisabledBmp.LoadBitmapW(disabled);
    m_FocusBmp.LoadBitmapW(focus);
    m_MaskBmp.LoadBitmapW(mask);
    if (normal != 0 && m_hWnd && m_NormalBmp.IsValid())
        SetWindowPos(nullptr, 0, 0, m_NormalBmp.Width(), m_NormalBmp.Height(), SWP_NOMOVE | SWP_NOZORDER);
}

void CODButton::SetFadeEnable(bool enable) { m_FadeEnabled = enable; }

void CODButton::SetBlinking(bool blink) {
    if (blink) {
        if (!m_Blinking && m_hWnd) {
            SetTimer(BLINK_TIMER_ID, BLINK_INTERVAL, nullptr);
            m_Blinking = true;
        }
        return;
    }
    if (m_Blinking && m_hWnd) KillTimer(BLINK_TIMER_ID);
    m_Blinking = false;
}

void CODButton::Check(bool check) { SendMessage(BM_SETCHECK, check ? BST_CHECKED : BST_UNCHECKED); }

void CODButton::Check() { Check(true); }

void CODButton::Uncheck() { Check(false); }

void CODButton::Flip() { Check(!IsChecked()); }

bool CODButton::IsChecked() const { return m_Checked != 0; }

BOOL CODButton::PreTranslateMessage(MSG* msg) {
    // Enter on a push button presses it. A check box or a radio button has
    // no command of its own: there Enter goes the dialog's way, to its
    // default button.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN && msg->hwnd == m_hWnd && m_Kind == KIND_PUSH) {
        if (CWnd* parent = GetParent()) parent->PostMessage(WM_COMMAND, static_cast<WPARAM>(GetDlgCtrlID()), 0);
        return TRUE;
    }
    return CButton::PreTranslateMessage(msg);
}

bool CODButton::IsUnder(POINT screenPoint) const { return ::WindowFromPoint(screenPoint) == m_hWnd; }

void CODButton::DrawItem(LPDRAWITEMSTRUCT item) {
    if (!item) return;
    // While pressed with the capture, the pushed look follows the cursor;
    // each change repaints, and that paint draws.
    if (m_Pressed && CWnd::GetCapture() == this) {
        POINT cursor{};
        ::GetCursorPos(&cursor);
        const bool over = IsUnder(cursor);
        const bool pushed = (GetState() & BST_PUSHED) != 0;
        if (over && !pushed) {
            SetState(TRUE);
            return;
        }
        if (!over && pushed) {
            SetState(FALSE);
            return;
        }
    }
    PrepareStatePictures(item->itemState);
    CDC* dc = CDC::FromHandle(item->hDC);
    CBaseBitmap* image = &m_NormalBmp;
    if (item->itemState & ODS_DISABLED) {
        if (!m_DisabledBmp.IsValid()) GrayScale(dc);
        image = &m_DisabledBmp;
    } else if (((item->itemState & ODS_SELECTED) || m_Checked) && m_PressedBmp.IsValid()) {
        image = &m_PressedBmp;
    } else if (m_Hover && m_HoverBmp.IsValid()) {
        image = &m_HoverBmp;
    } else if ((item->itemState & ODS_FOCUS) && m_FocusBmp.IsValid()) {
        image = &m_FocusBmp;
    }
    if (image != m_pLastImage && m_pLastImage) StartFade();
    CRect rc(item->rcItem);
    if (m_Fading) DrawFadeBitmap(dc, *image, rc);
    else Draw(dc, *image, rc);
    m_pLastImage = image;
}

void CODButton::PrepareStatePictures(UINT) {}

void CODButton::Draw(CDC* dc, CBaseBitmap& image, CRect& rc) {
    if (!dc || !image.IsValid()) return;
    if (image.IsGif()) {
        image.Draw(dc, rc);
        return;
    }
    const int width = rc.Width();
    const int height = rc.Height();
    SelectedBitmap source(dc, &image);
    if (!m_MaskBmp.IsValid() || m_MaskBmp.IsGif()) {
        dc->BitBlt(rc.left, rc.top, width, height, source.Dc(), 0, 0, SRCCOPY);
        return;
    }
    // Image XOR background, AND mask, XOR image: the background where the
    // mask is white, the image where it is black.
    CSmartMemDC memory(rc, dc, this, true);
    SelectedBitmap mask(dc, &m_MaskBmp);
    memory.BitBlt(0, 0, width, height, source.Dc(), 0, 0, SRCINVERT);
    memory.BitBlt(0, 0, width, height, mask.Dc(), 0, 0, SRCAND);
    memory.BitBlt(0, 0, width, height, source.Dc(), 0, 0, SRCINVERT);
    memory.Flip();
}

void CODButton::DrawFadeBitmap(CDC* dc, CBaseBitmap& image, CRect& rc) {
    if (!dc) return;
    const int width = rc.Width();
    const int height = rc.Height();
    if (width <= 0 || height <= 0) return;
    if (!m_FadeBmp.IsValid()) {
        HBITMAP surface = ::CreateCompatibleBitmap(dc->GetSafeHdc(), width, height);
        if (!surface) return;
        m_FadeBmp.SetBitmap(surface, false);
    }
    {
        SelectedBitmap surface(dc, &m_FadeBmp);
        CRect whole(0, 0, width, height);
        if (image.IsGif()) {
            image.Draw(surface.Dc(), whole);
        } else if (image.IsValid()) {
            SelectedBitmap source(dc, &image);
            surface.Dc()->BitBlt(0, 0, width, height, source.Dc(), 0, 0, SRCCOPY);
        }
        if (m_pFadeSource && m_pFadeSource->IsValid() && !m_pFadeSource->IsGif()) {
            // Only the part both pictures have is blended.
            const int cx = std::min(width, m_pFadeSource->Width());
            const int cy = std::min(height, m_pFadeSource->Height());
            if (cx > 0 && cy > 0) {
                SelectedBitmap from(dc, m_pFadeSource);
                BLENDFUNCTION blend{AC_SRC_OVER, 0, static_cast<BYTE>(kAlphaMax - m_FadeLevel * kAlphaMax / FADE_TIME),
                                    0};
                surface.Dc()->AlphaBlend(0, 0, cx, cy, from.Dc(), 0, 0, cx, cy, blend);
            }
        }
    }
    Draw(dc, m_FadeBmp, rc);
}

void CODButton::StartFade() {
    if (m_Fading || !m_FadeEnabled || !m_hWnd) return;
    m_pFadeSource = m_pLastImage;
    m_FadeLevel = 0;
    m_Fading = true;
    m_FadeTimer = SetTimer(FADE_TIMER_ID, FADE_TIMER_ELAPSE, nullptr);
}

void CODButton::GrayScale(CDC* dc) {
    if (!dc || !m_NormalBmp.IsValid() || m_NormalBmp.IsGif()) return;
    const int width = m_NormalBmp.Width();
    const int height = m_NormalBmp.Height();
    HBITMAP grey = ::CreateCompatibleBitmap(dc->GetSafeHdc(), width, height);
    if (!grey) return;
    m_DisabledBmp.SetBitmap(grey, false);
    SelectedBitmap source(dc, &m_NormalBmp);
    SelectedBitmap target(dc, &m_DisabledBmp);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const COLORREF c = source.Dc()->GetPixel(x, y);
            const int level = (kGreyRed * GetRValue(c) + kGreyGreen * GetGValue(c) + kGreyBlue * GetBValue(c)) / 100;
            const BYTE g = static_cast<BYTE>(level);
            target.Dc()->SetPixel(x, y, RGB(g, g, g));
        }
}

void CODButton::OnDestroy() {
    if (m_Blinking) KillTimer(BLINK_TIMER_ID);
    m_Blinking = false;
    if (m_Fading) KillTimer(FADE_TIMER_ID);
    m_Fading = false;
    CButton::OnDestroy();
}

BOOL CODButton::OnEraseBkgnd(CDC*) { return TRUE; }

void CODButton::OnMouseMove(UINT flags, CPoint point) {
    if (m_Pressed && CWnd::GetCapture() == this) {
        POINT screen = point;
        ClientToScreen(&screen);
        const bool over = IsUnder(screen);
        const bool pushed = (GetState() & BST_PUSHED) != 0;
        if (over != pushed) {
            SetState(over ? TRUE : FALSE);
            Invalidate(FALSE);
        }
    } else if (!m_Hover) {
        TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
        if (::TrackMouseEvent(&track)) {
            m_Hover = true;
            Invalidate(FALSE);
        }
    }
    CButton::OnMouseMove(flags, point);
}

void CODButton::OnMouseLeave() {
    m_Hover = false;
    Invalidate(FALSE);
}

void CODButton::OnLButtonDown(UINT flags, CPoint point) {
    if (m_Hover) {
        TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_CANCEL | TME_LEAVE, m_hWnd, 0};
        if (::TrackMouseEvent(&track)) m_Hover = false;
    }
    CButton::OnLButtonDown(flags, point);
    m_Pressed = true;
    Invalidate(FALSE);
}

void CODButton::OnLButtonUp(UINT flags, CPoint point) {
    if (m_Pressed && (m_Kind == KIND_CHECK || m_Kind == KIND_RADIO)) {
        POINT screen = point;
        ClientToScreen(&screen);
        if (IsUnder(screen)) {
            if (m_Kind == KIND_CHECK) SendMessage(BM_SETCHECK, m_Checked ? BST_UNCHECKED : BST_CHECKED);
            else SendMessage(BM_SETCHECK, BST_CHECKED);
        }
    }
    m_Pressed = false;
    CButton::OnLButtonUp(flags, point);
}

void CODButton::OnLButtonDblClk(UINT flags, CPoint point) {
    SendMessage(WM_LBUTTONDOWN, flags, MAKELPARAM(point.x, point.y));
}

void CODButton::OnKillFocus(CWnd* newWnd) {
    if (CWnd::GetCapture() == this) {
        ::ReleaseCapture();
        m_Pressed = false;
    }
    CButton::OnKillFocus(newWnd);
}

void CODButton::OnKeyDown(UINT ch, UINT repeat, UINT flags) {
    if (ch == VK_SPACE) {
        if (m_Kind == KIND_CHECK) SendMessage(BM_SETCHECK, m_Checked ? BST_UNCHECKED : BST_CHECKED);
        else if (m_Kind == KIND_RADIO) SendMessage(BM_SETCHECK, BST_CHECKED);
    }
    CButton::OnKeyDown(ch, repeat, flags);
}

void CODButton::OnTimer(UINT_PTR id) {
    if (id == FADE_TIMER_ID) {
        if (m_FadeLevel >= FADE_TIME) {
            KillTimer(FADE_TIMER_ID);
            m_Fading = false;
        }
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        m_FadeLevel += kFadeStep;
    } else if (id == BLINK_TIMER_ID) {
        m_Hover = !m_Hover;
        Invalidate(FALSE);
    }
    CButton::OnTimer(id);
}

LRESULT CODButton::OnCxShadeRadio(WPARAM, LPARAM) {
    if (m_Checked) {
        m_Checked = 0;
        Invalidate(FALSE);
    }
    return 0;
}

LRESULT CODButton::OnSetCheck(WPARAM wParam, LPARAM) {
    if (!IsWindowEnabled()) return 0;
    m_Checked = (wParam != 0 && m_Kind != KIND_PUSH) ? 1 : 0;
    if (m_Kind == KIND_RADIO && m_Checked) {
        CWnd* parent = GetParent();
        HWND parentHwnd = parent ? parent->GetSafeHwnd() : nullptr;
        if (parentHwnd) {
            for (HWND other = ::GetNextDlgGroupItem(parentHwnd, m_hWnd, FALSE); other && other != m_hWnd;
                 other = ::GetNextDlgGroupItem(parentHwnd, other, FALSE)) {
                if (::GetParent(other) == parentHwnd) ::SendMessageW(other, WM_CXSHADE_RADIO, 0, 0);
            }
        }
    }
    Invalidate(FALSE);
    return 0;
}

LRESULT CODButton::OnGetCheck(WPARAM, LPARAM) { return m_Checked; }
