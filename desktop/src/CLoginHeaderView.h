// The header the main window shows while no personal user is logged in: the
// e-mail address (with the addresses that logged in before) and password,
// "Remember Password" and "Auto Login", the log-in button, and links for a
// forgotten password and for a new registration. The remembered addresses
// are string values "EMail 0" ... "EMail 9" of the user's login key, the
// newest first. The password is never traced.
#pragma once

#include <string>

#include "CBaseForm.h"
#include "CGraphicButton.h"
#include "CODEdit.h"
#include "CODStatic.h"
#include "CRegCheckBox.h"
#include "ILinkHandler.h"
#include "platform/Registry.h"
#include "platform/ui/afx/CComboBox.h"
#include "platform/ui/afx/CString.h"

class CMainDlg;

class CLoginHeaderView : public CBaseForm, public ILinkHandler {
public:
    // What the header asks of the window that holds it: the main window,
    // unless a test gives another.
    class IOwner {
    public:
        virtual ~IOwner() = default;
        // Enables or disables every log-in control of the window (false: a
        // log-in is in progress).
        virtual void SetLoginControls(bool enable) = 0;
        // notify: tell the user when the wizard is open already.
        virtual void OpenRegistrationWizard(bool notify) = 0;
    };

    // The user-hive key of the remembered addresses.
    static const WCHAR* const LOGIN_KEY_PATH;      // "Software\Telvora\Zuvo\Login"
    static const WCHAR* const EMAIL_VALUE_FORMAT;  // "EMail %d"
    static constexpr int MAX_REMEMBERED = 10;
    // The longest remembered address read back, in characters.
    static constexpr int MAX_REMEMBERED_CHARS = 259;
    // What Validate accepts: the server's limits.
    static constexpr int MAX_EMAIL_CHARS = 64;
    static constexpr int MAX_PASSWORD_CHARS = 13;
    // What the password field lets a user type.
    static constexpr int PASSWORD_TYPE_LIMIT = 12;

    // Commands go through the desktop's queue (CZuvoApp::Queue).
    CLoginHeaderView();
    ~CLoginHeaderView() override;

    void SetOwner(IOwner* owner) { m_pOwner = owner; }

    // The remembered addresses into the combo box, item 0 selected.
    void FillEmailList();
    // The list, then the newest address with its check boxes and (when
    // "Remember Password" is checked) its stored password.
    void FillLoginFields();
    // The fields' address and password are taken; false (with a box when
    // showMessages) when either is empty or too long, or holds a character
    // the server's 8-bit texts cannot carry.
    bool Validate(bool showMessages);
    // The log-in button: Validate with boxes, the window's log-in controls
    // off, SendLogin.
    void Login();
    // Queues the log-in of the address and password taken last.
    void SendLogin();
    // Enter in the header: Login when the fields are valid and the button is
    // enabled.
    void OnEnter();
    void LoginAsGuest();
    // The log-in of a newly registered user: both check boxes off.
    void LoginWith(const WCHAR* email, const WCHAR* password);
    void SetFields(const WCHAR* email, const WCHAR* password);
    // After a successful log-in: the address moves to the top of the list
    // and the list is stored.
    void RememberEmail();
    void EnableLoginControls(bool enable);
    void SaveCheckBoxes();
    void ClearPassword();

    // The address and password taken last from the fields.
    const CString& GetEmail() const { return m_Email; }

    void OnDraw(CDC* dc) override;
    void OnLinkClicked(UINT controlId) override;

protected:
    // The holder: the owner given, else the main window.
    CMainDlg* MainWindow();
    void OwnerSetLoginControls(bool enable);
    void OwnerOpenRegistrationWizard();
    void SetupControls();
    // The address of "EMail <index>"; false when it is missing, no string,
    // empty or too long.
    bool ReadRememberedEmail(int index, std::u16string& email) const;
    CString ComboText() const;
    CString PasswordText() const;
    void SendForgottenPassword();

    void OnLoginClicked();
    void OnAutoLoginClicked();
    void OnRememberPasswordClicked();
    void OnEmailSelChange();
    void OnEnterCommand();

    IOwner* m_pOwner = nullptr;
    HKEY m_hLoginKey = nullptr;

    CGraphicButton m_LoginButton;
    CODStatic m_EmailLabel;
    CODStatic m_PasswordLabel;
    CODStatic m_ForgotLink;
    CRegCheckBox m_RememberPassword;
    CRegCheckBox m_AutoLogin;
    CComboBox m_EmailCombo;
    CODEdit m_PasswordEdit;
    CODStatic m_RegisterLink;

    CString m_Email;
    CString m_Password;

    DECLARE_MESSAGE_MAP()
};
