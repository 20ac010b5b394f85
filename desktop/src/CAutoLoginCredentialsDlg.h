// The hotspot login details of one access point: asked for when the engine
// needs them, corrected when the stored ones failed, or removed. The engine
// keeps them (as 8-bit text) through the command queue; at most one dialog
// per access point is open at a time.
#pragma once

#include <string>

#include "CCheckButton.h"
#include "CDialogBox.h"
#include "CGraphicButton.h"
#include "CODEdit.h"
#include "CODStatic.h"
#include "CRefCountPtr.h"
#include "ILinkHandler.h"
#include "SGuiAPInfo.h"

class CAutoLoginCredentialsDlg : public CDialogBox, public ILinkHandler {
public:
    static constexpr UINT TEMPLATE_ID = 694;
    static constexpr UINT IDC_HEADING = 1813;
    static constexpr UINT IDC_USER = 1488;
    static constexpr UINT IDC_PASSWORD = 1423;
    static constexpr UINT IDC_SHARED = 1814;
    static constexpr UINT IDC_LINK = 1724;
    static constexpr UINT IDC_NOTE = 1845;
    // The prompt the user-name field shows when it was left empty.
    static const WCHAR* const USER_PROMPT;

    // New credentials for the access point: true when saved, when there is
    // no access point, or when its dialog is open already.
    static bool AskNew(const CRefCountPtr<SGuiAPInfo>& ap);
    // The stored credentials, to correct (`editMode`: at the engine's
    // request); false when none are stored or the user cancelled.
    static bool EditStored(const CRefCountPtr<SGuiAPInfo>& ap, bool editMode);
    static bool RemoveStored(const CRefCountPtr<SGuiAPInfo>& ap);
    // Whether a dialog for this access point is open.
    static bool IsOpenFor(const CMacAddr& bssid);

    CAutoLoginCredentialsDlg(const CRefCountPtr<SGuiAPInfo>& ap, const std::string& user, const std::string& password,
                             bool shared, bool editMode, bool passwordHidden);
    ~CAutoLoginCredentialsDlg() override;

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnPaint() override;
    void OnLinkClicked(UINT controlId) override;

    // What OK took (8-bit text).
    const std::string& GetUser() const { return m_User; }
    const std::string& GetPassword() const { return m_Password; }
    bool GetShared() const { return m_bShared; }
    // Whether OK left a password that the engine did not give back untouched
    // (nothing to store then).
    bool IsPasswordKept() const { return m_bPasswordKept; }

private:
    static bool Run(const CRefCountPtr<SGuiAPInfo>& ap, const std::string& user, const std::string& password,
                    bool shared, bool editMode, bool passwordHidden);

    CODStatic m_Heading, m_UserLabel, m_PasswordLabel, m_Link, m_Note;
    CODEdit m_UserEdit, m_PasswordEdit;
    CCheckButton m_Shared;
    CGraphicButton m_Ok{0xFFFFFF};
    CGraphicButton m_Cancel{0xFFFFFF};
    CRefCountPtr<SGuiAPInfo> m_Ap;
    std::string m_NetworkName;
    std::string m_User;
    std::string m_Password;
    bool m_bShared;
    bool m_bEditMode;
    // A member's desktop gets a stored password back empty: the field then
    // shows a masked placeholder, which OK takes as "keep the stored one".
    bool m_bPasswordHidden;
    bool m_bPasswordKept = false;
};
