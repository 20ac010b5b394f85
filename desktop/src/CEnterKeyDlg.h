// The network key of a secured spot, asked for next to its row in the spots
// list. A key that is stored already stands in the field as a masked
// placeholder, which is never a key and never shown: revealing the
// characters removes it.
#pragma once

#include "CCheckButton.h"
#include "CDialogBox.h"
#include "CGraphicButton.h"
#include "CODEdit.h"
#include "CODStatic.h"
#include "ILinkHandler.h"
#include "platform/ui/afx/CString.h"

class CEnterKeyDlg : public CDialogBox, public ILinkHandler {
public:
    static constexpr UINT TEMPLATE_ID = 578;
    static constexpr UINT IDC_SHOW = 1566;
    static constexpr UINT IDC_TITLE = 1562;
    static constexpr UINT IDC_PICTURE = 1486;
    static constexpr UINT IDC_CLOSE = 1542;
    static constexpr UINT IDC_CAPS = 1655;
    static constexpr UINT IDC_KEY = 1565;
    static constexpr UINT IDC_STORED = 1654;
    static constexpr int KEY_LIMIT = 63;
    static const WCHAR* const PLACEHOLDER;

    // `nearRect` (screen): the row the dialog opens beside; empty for the
    // default place.
    CEnterKeyDlg(const CRect& nearRect, CWnd* parent, bool keyStored);
    ~CEnterKeyDlg() override;

    // After IDOK: whether a key was typed (false: keep the stored one), and it.
    bool IsKeyEntered() const { return m_bKeyEntered; }
    const CString& GetEnteredKey() const { return m_EnteredKey; }

    // The Caps Lock warning and the masking, at opening and at every key
    // released in the field.
    void UpdateKeyDisplay();

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnLinkClicked(UINT controlId) override;

    // What a test reads.
    bool IsCapsWarningShown() const;
    CString GetKeyText() const;
    WCHAR GetShownPasswordChar() const;

protected:
    void OnShowCharacters();

private:
    CCheckButton m_Show;
    CODStatic m_Title, m_Picture, m_Close, m_Caps;
    CODEdit m_Key;
    CGraphicButton m_Ok{0xFFFFFF};
    CODStatic m_Stored;
    CString m_EnteredKey;
    bool m_bKeyEntered = false;
    bool m_bFirstUpdateDone = false;
    bool m_bKeyStored;
    bool m_bPlaceholderShown;
    CRect m_NearRect;

    DECLARE_MESSAGE_MAP()
};
