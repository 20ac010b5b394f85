/*
 * Shows message boxes built from dialog templates, with one or two buttons and an optional "don't
 * show again" tick stored per user. Constructors and setters only record what to show;
 * OnInitDialog attaches the controls, ends the box at once if the stored tick says so, and
 * otherwise fills in the texts and pictures and enlarges the box to fit. Derived classes run the
 * base OnInitDialog first and then add their own controls. The NMsgBox functions run modal boxes
 * on the stack and modeless ones from the heap, and both kinds close through End.
 */
#include "CBaseMsgBox.h"

#include <algorithm>

#include "CLogger.h"
#include "NGuiGlobals.h"
#include "NGuiSharedGlobals.h"
#include "NPlatformGlobals.h"
#include "NRegEntries.h"
#include "NResMan.h"
#include "platform/ui/WindowMessages.h"

namespace {

constexpr unsigned kFileIdOfMsgBoxes = 258;
constexpr unsigned kMsgMsgBoxNotOpened = 12801;

constexpr UINT kPictureId = 1472;
constexpr UINT kCheckId = 1473;
constexpr UINT kTextId = 1474;
constexpr UINT kWarnTextId = 1475;
constexpr UINT kWarnPictureId = 1476;
constexpr UINT kTipPictureId = 1477;
constexpr UINT kTipTextId = 1478;
constexpr UINT kEditId = 1488;
constexpr UINT kCheckFill = 0xEBF5F4;
// OnInitDialog adds the box type to this id, so the bitmaps of the types it accepts must keep
// consecutive ids in the order of the enum.
constexpr UINT kInfoBitmap = 137;
constexpr UINT kWarnBitmap = 138;
constexpr UINT kAppIcon = 136;

// The user id is part of the path, so one user's ticks do not silence boxes for another.
CString DontShowKey() {
    CString key;
    key.Format(CBaseMsgBox::REG_DONT_SHOW_PATH, NRegEntries::PropUserId().c_str());
    return key;
}

void TraceNotOpened(UINT templateId) {
    CLogger& log = CLogger::GetInstance();
    if (log.IsEnabled())
        log.LogTrace(LOG_MODULE_GENERAL, kFileIdOfMsgBoxes, __LINE__, LOG_LEVEL_WARNING, kMsgMsgBoxNotOpened, "%u",
                     templateId);
}

// A template may lack the control, in which case it was never attached and has no window.
void FocusOn(CWnd& ctrl) {
    if (ctrl.m_hWnd) ctrl.SetFocus();
}

// A child's rectangle in its parent's client area.
CRect ChildRect(HWND parent, HWND child) {
    // A RECT is passed as its two corner points, so a count of 2 converts all of it from screen
    // coordinates.
    CRect rect;
    ::GetWindowRect(child, &rect);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

}  // namespace

const WCHAR CBaseMsgBox::REG_DONT_SHOW_PATH[] = u"%s\\Dont Show";

// The parent window is picked when the object is constructed, not when the box is shown. A null
// text becomes an empty one.
CBaseMsgBox::CBaseMsgBox(const WCHAR* text, const WCHAR* dontShowName, UINT templateId, EMsgBoxType type,
                         UINT firstButtonTextId)
    : CDialogBox(templateId, NGuiGlobals::GetActiveWindow(), 0),
      m_DontShow(dontShowName, nullptr),
      m_Type(type),
      m_nFirstTextId(firstButtonTextId),
      m_Caption(NPlatformGlobals::APP_NAME),
      m_Text(text ? text : u"") {
    Init(dontShowName);
}

CBaseMsgBox::CBaseMsgBox(UINT textId, const WCHAR* dontShowName, UINT templateId, EMsgBoxType type,
                         UINT firstButtonTextId)
    : CDialogBox(templateId, NGuiGlobals::GetActiveWindow(), 0),
      m_DontShow(dontShowName, nullptr),
      m_Type(type),
      m_nFirstTextId(firstButtonTextId),
      m_Caption(NPlatformGlobals::APP_NAME),
      m_Text(NResMan::LoadResString(textId)) {
    Init(dontShowName);
}

CBaseMsgBox::~CBaseMsgBox() = default;

void CBaseMsgBox::Init(const WCHAR* dontShowName) {
    // Without a name there is nothing to store the tick under, so the checkbox is not used.
    m_bUseCheck = dontShowName && *dontShowName;
    m_DontShow.SetRegPath(DontShowKey().GetString());
}

// Has to be called before the box opens, as OnInitDialog reads the flag. It also keeps OnOK and
// OnCancel from storing anything.
void CBaseMsgBox::SetNoCheck() { m_bUseCheck = false; }

void CBaseMsgBox::SetCheckText(UINT stringId) { m_CheckText = NResMan::LoadResString(stringId); }

void CBaseMsgBox::SetIconImg(HBITMAP bitmap) { m_hIconImg = bitmap; }

// The box then opens even if a stored tick would skip it; the checkbox itself remains in use.
void CBaseMsgBox::ForceCheckbox() { m_bForceCheck = true; }

BOOL CBaseMsgBox::OnInitDialog() {
    CDialogBox::OnInitDialog();
    SubClass(m_PictureCtrl, kPictureId);
    SubClass(m_TextCtrl, kTextId);
    SubClass(m_FirstButton, IDOK);
    SubClass(m_DontShow, kCheckId);
    m_DontShow.SetFillColor(kCheckFill);

    // Skipping answers IDOK, as if the first button had been pressed. m_bEndedAtStart tells
    // derived classes that the rest of the setup did not run.
    if (m_bUseCheck && !m_bForceCheck && m_DontShow.Load()) {
        // The user asked not to see this box again.
        m_bEndedAtStart = true;
        EndDialog(IDOK);
        return TRUE;
    }
    if (!m_bUseCheck) {
        if (m_DontShow.m_hWnd) {
            // Hiding alone is not enough: the keyboard mnemonic of a hidden control still works
            // until the control is disabled.
            m_DontShow.EnableWindow(FALSE);
            m_DontShow.ShowWindow(SW_HIDE);
        }
    } else if (!m_CheckText.IsEmpty() && m_DontShow.m_hWnd) {
        m_DontShow.SetWindowText(m_CheckText.GetString());
    }

    if (m_PictureCtrl.m_hWnd) {
        // A bitmap given through SetIconImg wins over the one for the type. A type outside the
        // range leaves the picture as the template has it.
        if (m_hIconImg) m_PictureCtrl.SetBitmap(m_hIconImg, true);
        else if (m_Type >= eMsgBoxInfo && m_Type <= eMsgBoxType3)
            m_PictureCtrl.SetBitmap(kInfoBitmap + static_cast<UINT>(m_Type), true, true);
    }
    // An id of 0 keeps the template's label. Two-button boxes pass 0 and set both labels
    // themselves afterwards.
    if (m_nFirstTextId && m_FirstButton.m_hWnd)
        m_FirstButton.SetWindowText(NResMan::LoadResString(m_nFirstTextId).GetString());
    if (m_TextCtrl.m_hWnd) m_TextCtrl.SetWindowTextW(m_Text.GetString());
    SetWindowText(m_Caption.GetString());
    // Must follow the setting of the text, since the measuring is done on what the control holds.
    if (m_bFitText) FitText(m_TextCtrl);

    // A box must not open under a tracked popup menu: the menu closes.
    if (CWnd* owner = NGuiGlobals::p_gContextMenuOwner; owner && owner->m_hWnd) owner->PostMessage(WM_CANCELMODE);
    return TRUE;
}

// Enlarges the box until the text fits and never shrinks it. Sizes are measured afresh on each
// call, so fitting a second text builds on the growth of the first.
void CBaseMsgBox::FitText(CODStatic& text) {
    if (!m_hWnd || !text.m_hWnd || !(text.GetStyle() & WS_VISIBLE)) return;
    // The text keeps the lines it was laid out in at the template's width;
    // a word wider than that line (a network's name) widens the box.
    const CRect box = ChildRect(m_hWnd, text.m_hWnd);
    const CRect laid = text.GetTextRect();
    // For a control of 300 by 40 and a laid-out text of 340 by 70, dx is 40 and dy is 30. A text
    // that fits gives 0 for both.
    int dx = std::max(0, laid.right - box.Width());
    int dy = std::max(0, laid.bottom - box.Height());
    CRect window;
    GetWindowRect(&window);
    RECT work{};
    // SPI_GETWORKAREA gives the primary monitor without the taskbar. If the call fails or the area
    // is empty, growth and position are left unlimited.
    const bool haveWork = ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0) && work.right > work.left &&
                          work.bottom > work.top;
    if (haveWork) {
        // Past the screen the text could not be read anyway.
        dx = std::min(dx, std::max(0, static_cast<int>(work.right - work.left) - window.Width()));
        // The window may grow only by what the work area has left over: 1040 high with a window of
        // 200 leaves 840. A window already taller gets 0, not a negative growth.
        dy = std::min(dy, std::max(0, static_cast<int>(work.bottom - work.top) - window.Height()));
    }
    if (dx == 0 && dy == 0) return;
    const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
    // SWP_NOZORDER matters to this walk: GW_HWNDNEXT follows the z-order, so changing it on the
    // way could skip or repeat a child.
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (child == text.m_hWnd) continue;
        CRect at = ChildRect(m_hWnd, child);
        // Controls that start at or below the old bottom of the text make room for it; those
        // beside it, such as a picture, keep their height on the page.
        if (at.top >= box.bottom) at.OffsetRect(0, dy);
        const int id = ::GetDlgCtrlID(child);
        // The buttons keep their distance from the right edge, while a control exactly as wide as
        // the text, with the same edges, widens along with it. With dx 40, a button at 240 goes to
        // 280 and a control from 20 to 320 then ends at 360.
        if (id == IDOK || id == IDCANCEL) at.OffsetRect(dx, 0);
        else if (at.left == box.left && at.right == box.right) at.right += dx;
        ::SetWindowPos(child, nullptr, at.left, at.top, at.Width(), at.Height(), flags);
    }
    // The text comes last and only changes size; SWP_NOMOVE makes the two zeros meaningless.
    text.SetWindowPos(nullptr, 0, 0, box.Width() + dx, box.Height() + dy, flags | SWP_NOMOVE);
    // The box grows about its centre, as far as the work area lets it.
    int x = window.left - dx / 2;
    // With dy 30 the top edge rises by 15 and the bottom edge sinks by 15.
    int y = window.top - dy / 2;
    const int width = window.Width() + dx;
    const int height = window.Height() + dy;
    if (haveWork) {
        // The left edge is applied last, so it wins when the window is wider than the work area;
        // the same goes for the top edge below.
        x = std::max(static_cast<int>(work.left), std::min(x, static_cast<int>(work.right) - width));
        y = std::max(static_cast<int>(work.top), std::min(y, static_cast<int>(work.bottom) - height));
    }
    SetWindowPos(nullptr, x, y, width, height, flags);
}

void CBaseMsgBox::OnOK() {
    // Saving comes before End, which may destroy the box and the checkbox with it.
    if (m_bUseCheck && m_DontShow.m_hWnd) m_DontShow.Save();
    End(IDOK);
}

void CBaseMsgBox::End(int result) {
    // A modeless box goes with its window (and one made with new deletes
    // itself then): nothing may touch the box after this.
    if (m_bModeless) DestroyWindow();
    else EndDialog(result);
}

void CBaseMsgBox::OnCancel() {
    // A skipped box answers IDOK the next time, so a tick kept after No would turn into a Yes.
    // That is why two-button boxes clear m_bStoreTickOnCancel.
    if (m_bUseCheck && m_DontShow.m_hWnd) {
        if (m_bStoreTickOnCancel) m_DontShow.Save();
        else m_DontShow.Save(false);
    }
    End(IDCANCEL);
}

// ---------------------------------------------------------------------------

CTwoButMsgBox::CTwoButMsgBox(const WCHAR* text, const WCHAR* dontShowName, EButtonType buttons, EMsgBoxType type,
                             bool focusSecond, UINT templateId)
    : CBaseMsgBox(text, dontShowName, templateId, type, 0), m_bFocusSecond(focusSecond), m_ButtonType(buttons) {
    m_bStoreTickOnCancel = false;
}

CTwoButMsgBox::CTwoButMsgBox(UINT textId, const WCHAR* dontShowName, EButtonType buttons, EMsgBoxType type,
                             bool focusSecond, UINT templateId)
    : CBaseMsgBox(textId, dontShowName, templateId, type, 0), m_bFocusSecond(focusSecond), m_ButtonType(buttons) {
    m_bStoreTickOnCancel = false;
}

// Takes effect only for eButtonsCustom and only before the box opens: OnInitDialog overwrites both
// ids for the other button types.
void CTwoButMsgBox::SetButtonText(UINT firstId, UINT secondId) {
    m_nFirstId = firstId;
    m_nSecondId = secondId;
}

BOOL CTwoButMsgBox::OnInitDialog() {
    switch (m_ButtonType) {
    case eButtonsOkCancel:
        m_nFirstId = 15;
        m_nSecondId = 16;
        break;
    case eButtonsYesNo:
        m_nFirstId = 19;
        m_nSecondId = 20;
        // Must be set before the base OnInitDialog runs, because that is where the checkbox gets
        // its text.
        SetCheckText(31);
        break;
    case eButtonsRetryCancel:
        m_nFirstId = 21;
        m_nSecondId = 16;
        break;
    default: break;
    }
    m_bHasIcon = true;
    m_hIcon = NResMan::LoadResIcon(kAppIcon);
    CBaseMsgBox::OnInitDialog();
    // Ended already when the user asked not to see it again.
    if (m_bEndedAtStart) return TRUE;
    // The second button is always IDCANCEL, whatever its label, so Escape counts as pressing it.
    SubClass(m_SecondButton, IDCANCEL);
    if (m_FirstButton.m_hWnd) m_FirstButton.SetWindowText(NResMan::LoadResString(m_nFirstId).GetString());
    if (m_SecondButton.m_hWnd) m_SecondButton.SetWindowText(NResMan::LoadResString(m_nSecondId).GetString());
    FocusOn(m_bFocusSecond ? static_cast<CWnd&>(m_SecondButton) : static_cast<CWnd&>(m_FirstButton));
    // FALSE tells the dialog manager that the focus is already set; with TRUE it would move it to
    // its own default control.
    return FALSE;
}

// ---------------------------------------------------------------------------

CSysMsgBox::CSysMsgBox(const WCHAR* text, bool showTextInEdit, HBITMAP picture)
    : CTwoButMsgBox(text, nullptr, eButtonsCustom, eMsgBoxWarning, false, 576),
      m_hPicture(picture),
      m_bShowInEdit(showTextInEdit) {
    // With eButtonsCustom the labels come from SetButtonText, so the caller has to set them before
    // opening the box.
    m_bSkinFrame = true;
    // The edit field scrolls its text.
    m_bFitText = !showTextInEdit;
}

BOOL CSysMsgBox::OnInitDialog() {
    CTwoButMsgBox::OnInitDialog();
    if (m_bEndedAtStart) return TRUE;
    SubClass(m_Edit, kEditId);
    // The text appears in just one of two places, the edit field or the static control, and the
    // other is hidden.
    if (m_bShowInEdit) {
        if (m_TextCtrl.m_hWnd) NGuiSharedGlobals::HideCtrl(m_TextCtrl);
        if (m_Edit.m_hWnd) m_Edit.SetWindowTextW(m_Text.GetString());
    } else if (m_Edit.m_hWnd) {
        NGuiSharedGlobals::HideCtrl(m_Edit);
    }
    FocusOn(m_FirstButton);
    return FALSE;
}

// ---------------------------------------------------------------------------

CTwoButMsgBoxWarn::CTwoButMsgBoxWarn(UINT textId, UINT warnTextId)
    : CTwoButMsgBox(textId, nullptr, eButtonsYesNo, eMsgBoxType2, false, 610), m_nWarnTextId(warnTextId) {}

BOOL CTwoButMsgBoxWarn::OnInitDialog() {
    // No m_bEndedAtStart check is needed after this: the constructor passes no name, so no stored
    // tick is looked up and the box cannot end early.
    CTwoButMsgBox::OnInitDialog();
    SubClass(m_WarnText, kWarnTextId);
    SubClass(m_WarnPicture, kWarnPictureId);
    if (m_WarnText.m_hWnd) m_WarnText.SetWindowTextW(NResMan::LoadResString(m_nWarnTextId).GetString());
    if (m_WarnPicture.m_hWnd) m_WarnPicture.SetBitmap(kWarnBitmap, true, true);
    // The base class has already fitted the main text; this one can be fitted only now that it has
    // been set.
    FitText(m_WarnText);
    FocusOn(m_FirstButton);
    return FALSE;
}

CTwoButMsgBoxWarnTip::CTwoButMsgBoxWarnTip(UINT textId, UINT warnTextId, UINT tipTextId)
    : CTwoButMsgBox(textId, nullptr, eButtonsYesNo, eMsgBoxType2, false, 611),
      m_nWarnTextId(warnTextId),
      m_nTipTextId(tipTextId) {}

BOOL CTwoButMsgBoxWarnTip::OnInitDialog() {
    CTwoButMsgBox::OnInitDialog();
    SubClass(m_WarnText, kWarnTextId);
    SubClass(m_WarnPicture, kWarnPictureId);
    SubClass(m_TipText, kTipTextId);
    SubClass(m_TipPicture, kTipPictureId);
    if (m_WarnText.m_hWnd) m_WarnText.SetWindowTextW(NResMan::LoadResString(m_nWarnTextId).GetString());
    if (m_WarnPicture.m_hWnd) m_WarnPicture.SetBitmap(kWarnBitmap, true, true);
    if (m_TipText.m_hWnd) m_TipText.SetWindowTextW(NResMan::LoadResString(m_nTipTextId).GetString());
    if (m_TipPicture.m_hWnd) m_TipPicture.SetBitmap(kInfoBitmap, true, true);
    // The warning is fitted before the tip, so a tip lying below it is measured at the place it
    // has been moved down to.
    FitText(m_WarnText);
    FitText(m_TipText);
    FocusOn(m_FirstButton);
    return FALSE;
}

// ---------------------------------------------------------------------------

namespace NMsgBox {

UINT TemplateForText(const WCHAR* text) {
    // Counting stops at kLongTextChars, so a huge text is not scanned to its end. A text of
    // exactly that length takes the long template, and a null one counts as 0.
    int chars = 0;
    if (text)
        while (text[chars] && chars < kLongTextChars) ++chars;
    return chars < kLongTextChars ? kShortTemplate : kLongTemplate;
}

void ShowMB(const WCHAR* text) {
    CBaseMsgBox box(text, nullptr, kLongTemplate, eMsgBoxInfo);
    box.DoModal();
}

void ShowMB(UINT textId) { ShowMB(NResMan::LoadResString(textId).GetString()); }

void ShowInfoMsg(const WCHAR* text) {
    CBaseMsgBox box(text, nullptr, TemplateForText(text), eMsgBoxInfo);
    box.DoModal();
}

void ShowInfoMsg(UINT textId) { ShowInfoMsg(NResMan::LoadResString(textId).GetString()); }

void ShowWarnMB(const WCHAR* text) {
    CBaseMsgBox box(text, nullptr, TemplateForText(text), eMsgBoxWarning);
    box.DoModal();
}

void ShowWarnMB(UINT textId, const WCHAR* name, bool force) {
    const CString text = (name && *name) ? CString(name) : NResMan::LoadResString(textId);
    CBaseMsgBox box(text.GetString(), name, TemplateForText(text.GetString()), eMsgBoxWarning);
    // Matters only with a name; without one no tick is looked up and the box opens anyway.
    if (force) box.ForceCheckbox();
    box.DoModal();
}

bool ShowQueMB(const WCHAR* text, bool focusSecond) {
    CTwoButMsgBox box(text, nullptr, eButtonsYesNo, eMsgBoxWarning, focusSecond, 559);
    // Anything but the first button gives false: the second button, Escape, or a box that could
    // not be opened.
    return box.DoModal() == IDOK;
}

bool ShowQueMB(UINT textId, bool focusSecond) {
    return ShowQueMB(NResMan::LoadResString(textId).GetString(), focusSecond);
}

void ShowSysMsgBox(const WCHAR* text, HBITMAP picture) {
    class SkinFramedBox : public CBaseMsgBox {
    public:
        SkinFramedBox(const WCHAR* t, HBITMAP p) : CBaseMsgBox(t, nullptr, 575, eMsgBoxInfo) {
            m_bSkinFrame = true;
            SetIconImg(p);
        }
    };
    // Has to come from new, as a modeless box outlives this call and deletes itself along with its
    // window. Once DoModless succeeds, the pointer must not be used again.
    auto* box = new SkinFramedBox(text, picture);
    if (!box->DoModless(nullptr)) {
        TraceNotOpened(575);
        // If the box did not open, no window will go away later and take the object with it, so it
        // is deleted here.
        delete box;
    }
}

void ShowSysMsgBox(const WCHAR* text, UINT firstId, UINT secondId, bool showTextInEdit, HBITMAP picture) {
    auto* box = new CSysMsgBox(text, showTextInEdit, picture);
    // Labels and picture go in before DoModless, because OnInitDialog reads them while the window
    // is being made.
    box->SetButtonText(firstId, secondId);
    box->SetIconImg(picture);
    if (!box->DoModless(nullptr)) {
        TraceNotOpened(576);
        delete box;
    }
}

}  // namespace NMsgBox
