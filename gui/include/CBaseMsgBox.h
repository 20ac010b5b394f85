// The program's own message boxes: skinned dialog boxes from the language
// bundle's templates with a picture by kind, the application name as caption
// and an optional "do not show again" check box kept in the user's settings.
// NMsgBox offers the one-call forms.
#pragma once

#include "CDialogBox.h"
#include "CGraphicButton.h"
#include "CODEdit.h"
#include "CODStatic.h"
#include "CRegCheckBox.h"
#include "GuiApi.h"
#include "platform/ui/afx/CString.h"

// The picture of a box: skin bitmaps 137 to 140.
enum EMsgBoxType : int { eMsgBoxInfo = 0, eMsgBoxWarning = 1, eMsgBoxType2 = 2, eMsgBoxType3 = 3 };

// The captions of a two-button box.
enum EButtonType : int {
    eButtonsOkCancel = 0,  // OK, Cancel
    eButtonsYesNo = 1,     // Yes, No; the check box asks not to be asked again
    eButtonsRetryCancel = 2,
    eButtonsCustom = 3  // as set by SetButtonText
};

class GUI_API CBaseMsgBox : public CDialogBox {
public:
    // The key of the don't-show values, formatted with the user's settings key.
    static const WCHAR REG_DONT_SHOW_PATH[];

    CBaseMsgBox(const WCHAR* text, const WCHAR* dontShowName, UINT templateId, EMsgBoxType type,
                UINT firstButtonTextId = 0);
    CBaseMsgBox(UINT textId, const WCHAR* dontShowName, UINT templateId, EMsgBoxType type, UINT firstButtonTextId = 0);
    ~CBaseMsgBox() override;

    // No check box (and no registry access) even with a name.
    void SetNoCheck();
    void SetCheckText(UINT stringId);
    // Shown in place of the type's picture; not owned.
    void SetIconImg(HBITMAP bitmap);
    // Shown even when the user asked not to see it again.
    void ForceCheckbox();

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

protected:
    CODStatic m_PictureCtrl;
    CODStatic m_TextCtrl;
    CGraphicButton m_FirstButton{0xFFFFFF};
    CRegCheckBox m_DontShow;
    CString m_CheckText;
    bool m_bUseCheck;
    EMsgBoxType m_Type;
    UINT m_nFirstTextId;
    CString m_Caption;
    CString m_Text;
    HBITMAP m_hIconImg = nullptr;
    bool m_bForceCheck = false;
    // A "no" is never remembered: boxes with a second button keep the tick
    // only when they end with the first.
    bool m_bStoreTickOnCancel = true;
    // Ended by the don't-show value before it was seen.
    bool m_bEndedAtStart = false;
    // The text control's box grows to its text (a box whose text shows in
    // another field leaves it as the template has it).
    bool m_bFitText = true;

    // Grows the box of a shown text control to the lines its text was laid
    // out in, and the dialog with it, within the work area: the controls
    // below move down, the buttons keep to the right edge and the other
    // lines of the text's column widen with it. Texts are fitted top to
    // bottom, each once it has its text.
    void FitText(CODStatic& text);

private:
    void Init(const WCHAR* dontShowName);
    void End(int result);
};

class GUI_API CTwoButMsgBox : public CBaseMsgBox {
public:
    CTwoButMsgBox(const WCHAR* text, const WCHAR* dontShowName, EButtonType buttons, EMsgBoxType type, bool focusSecond,
                  UINT templateId = 559);
    CTwoButMsgBox(UINT textId, const WCHAR* dontShowName, EButtonType buttons, EMsgBoxType type, bool focusSecond,
                  UINT templateId = 559);

    // The button texts of a box of type eButtonsCustom.
    void SetButtonText(UINT firstId, UINT secondId);

    BOOL OnInitDialog() override;

protected:
    CGraphicButton m_SecondButton{0xFFFFFF};
    UINT m_nFirstId = 15;
    UINT m_nSecondId = 16;
    bool m_bFocusSecond;
    EButtonType m_ButtonType;
};

// A modeless box for events the user need not answer at once, skin-framed;
// the text may go into a scrolling edit field.
class GUI_API CSysMsgBox : public CTwoButMsgBox {
public:
    CSysMsgBox(const WCHAR* text, bool showTextInEdit, HBITMAP picture);

    BOOL OnInitDialog() override;

protected:
    HBITMAP m_hPicture;
    CODEdit m_Edit;
    bool m_bShowInEdit;
};

// A two-button box with a warning line.
class GUI_API CTwoButMsgBoxWarn : public CTwoButMsgBox {
public:
    CTwoButMsgBoxWarn(UINT textId, UINT warnTextId);

    BOOL OnInitDialog() override;

protected:
    UINT m_nWarnTextId;
    CODStatic m_WarnText;
    CODStatic m_WarnPicture;
};

// A two-button box with a warning line and a tip line.
class GUI_API CTwoButMsgBoxWarnTip : public CTwoButMsgBox {
public:
    CTwoButMsgBoxWarnTip(UINT textId, UINT warnTextId, UINT tipTextId);

    BOOL OnInitDialog() override;

protected:
    UINT m_nWarnTextId;
    CODStatic m_WarnText;
    CODStatic m_WarnPicture;
    UINT m_nTipTextId;
    CODStatic m_TipText;
    CODStatic m_TipPicture;
};

namespace NMsgBox {

// Templates by the length of the text.
inline constexpr UINT kShortTemplate = 558;
inline constexpr UINT kLongTemplate = 607;
inline constexpr int kLongTextChars = 82;
GUI_API UINT TemplateForText(const WCHAR* text);

GUI_API void ShowMB(const WCHAR* text);
GUI_API void ShowMB(UINT textId);
GUI_API void ShowInfoMsg(const WCHAR* text);
GUI_API void ShowInfoMsg(UINT textId);
GUI_API void ShowWarnMB(const WCHAR* text);
// The text is `name` when not empty, else string textId; `name` is also the
// don't-show name.
GUI_API void ShowWarnMB(UINT textId, const WCHAR* name, bool force);
// True when the box ended with its first button.
GUI_API bool ShowQueMB(const WCHAR* text, bool focusSecond);
GUI_API bool ShowQueMB(UINT textId, bool focusSecond);
// Modeless boxes that delete themselves when closed.
GUI_API void ShowSysMsgBox(const WCHAR* text, HBITMAP picture);
GUI_API void ShowSysMsgBox(const WCHAR* text, UINT firstId, UINT secondId, bool showTextInEdit, HBITMAP picture);

}  // namespace NMsgBox
