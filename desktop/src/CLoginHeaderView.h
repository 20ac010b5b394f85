// The header the main window shows while the guest account is logged in:
// the user's e-mail address and password, "Remember Password" and
// "Auto Login", and links for a forgotten password and a new registration.
#pragma once

#include "CBaseForm.h"
#include "ILinkHandler.h"
#include "platform/ui/afx/CString.h"

class CLoginHeaderView : public CBaseForm, public ILinkHandler {
public:
    CLoginHeaderView();
    ~CLoginHeaderView() override;

    // The remembered addresses into the combo box, most recent first.
    void FillEmailList();
    // The remembered addresses, the check boxes and, when remembered, the
    // most recent user's password.
    void FillLoginFields();
    // Whether the address and password may be sent; the boxes only when asked.
    bool Validate(bool showMessages);
    void Login();
    void SendLogin();
    void OnEnter();
    void LoginAsGuest();
    void LoginWith(const WCHAR* address, const WCHAR* password);
    void SetFields(const WCHAR* address, const WCHAR* password);
    // After a successful login: the address goes to the top of the list.
    void RememberEmail();
    void EnableLoginControls(bool enable);
    void SaveCheckBoxes();
    void ClearPassword();

    void OnLinkClicked(UINT controlId) override;

protected:
    CString m_Email;
    CString m_Password;
};
