// The registration wizard: a new community account in three pages (the
// login details, the two privacy levels, the progress and the server's
// answer). It sends one registration request through the community logic;
// the main window hands it the answer. It is modeless and destroys itself
// when it ends (Done, Cancel, its links).
#pragma once

#include <cstdint>
#include <utility>

#include "CBaseForm.h"
#include "CBaseWizard.h"
#include "CCheckButton.h"
#include "CODEdit.h"
#include "CODStatic.h"
#include "CPictureEx.h"
#include "ILinkHandler.h"
#include "platform/ui/afx/CString.h"

// The text styles of the wizard's pages.
namespace NRegUserStyles {
CTextProps Title();
CTextProps Link();
CTextProps Error();
}  // namespace NRegUserStyles

// Page 1: the e-mail address (the login name), the nickname, the password
// and its confirmation, with a mark beside each field and an error text.
class CRegUserStep1Dlg : public CBaseForm, public ILinkHandler {
public:
    static constexpr UINT TEMPLATE_ID = 564;
    static constexpr UINT IDC_EMAIL = 1421;
    static constexpr UINT IDC_NICK = 1493;
    static constexpr UINT IDC_PASSWORD = 1423;
    static constexpr UINT IDC_CONFIRM = 1495;
    static constexpr UINT IDC_BOX = 1671;
    static constexpr UINT IDC_EMAIL_MARK = 1673;
    static constexpr UINT IDC_NICK_MARK = 1705;
    static constexpr UINT IDC_PASSWORD_MARK = 1706;
    static constexpr UINT IDC_CONFIRM_MARK = 1707;
    static constexpr UINT IDC_ERROR_MARK = 1708;
    static constexpr UINT IDC_ERROR = 1709;
    static constexpr UINT IDC_LINK = 1836;
    static constexpr int EMAIL_LIMIT = 63;
    static constexpr int NICK_LIMIT = 20;
    static constexpr int PASSWORD_LIMIT = 12;
    // The longest nickname the server takes.
    static constexpr int NICK_MAX = 31;
    static constexpr int PASSWORD_MIN = 6;

    CRegUserStep1Dlg();
    ~CRegUserStep1Dlg() override;

    // Attaches and styles the controls once (at the first draw, or earlier
    // when the wizard needs them).
    void Setup();
    // The page's check in its order: at the first failure the field's mark,
    // the general mark and the error text show, and the answer is false.
    bool CheckData();
    CString GetEmail() const { return m_Email.GetText(true); }
    CString GetNick() const { return m_Nick.GetText(true); }
    CString GetPassword() const { return m_Password.GetText(true); }
    CString GetConfirmation() const { return m_Confirm.GetText(true); }
    // The mark shown (the control's id), 0 when none; the error text.
    UINT GetShownMark() const;
    CString GetErrorText() const { return m_ErrorText.GetText(false); }
    // The last nickname suggested during this run of the program.
    static CString& LastSuggestion();

    void OnDraw(CDC* dc) override;
    void OnLinkClicked(UINT controlId) override;

protected:
    void OnEmailChanged();
    LRESULT OnUpdateUIState(WPARAM wParam, LPARAM lParam);
    void ShowError(UINT stringId, CODStatic& mark);

    CODEdit m_Email, m_Nick, m_Password, m_Confirm;
    CCheckButton m_Box;
    CODStatic m_Title, m_Heading, m_Picture, m_Link, m_ErrorText;
    CODStatic m_EmailLabel, m_NickLabel, m_PasswordLabel, m_ConfirmLabel, m_Note1, m_Note2, m_Note3;
    CODStatic m_EmailMark, m_NickMark, m_PasswordMark, m_ConfirmMark, m_ErrorMark;
    bool m_bSetup = false;

    DECLARE_MESSAGE_MAP()
};

// Page 2: who may see the user, and who may see the user's friends.
class CRegUserStep2Dlg : public CBaseForm, public ILinkHandler {
public:
    static constexpr UINT TEMPLATE_ID = 1687;
    static constexpr UINT IDC_SEEN_BY[3] = {1677, 1678, 1679};
    static constexpr UINT IDC_FRIENDS_TO[3] = {1682, 1683, 1684};

    CRegUserStep2Dlg();
    ~CRegUserStep2Dlg() override;

    void Setup();
    // The level of the checked radio of each group (1, 2 or 5); false when a
    // group has none checked.
    bool GetLevels(uint8_t& seenBy, uint8_t& friendsTo);

    void OnDraw(CDC* dc) override;
    void OnLinkClicked(UINT) override {}

protected:
    LRESULT OnUpdateUIState(WPARAM wParam, LPARAM lParam);

    CODStatic m_Title, m_Picture, m_SeenByHeading, m_FriendsHeading, m_SeenByNote, m_FriendsNote;
    CCheckButton m_SeenBy[3], m_FriendsTo[3];
    bool m_bSetup = false;

    DECLARE_MESSAGE_MAP()
};

// Page 3: the progress, then the server's answer: the new account's
// details, another address when the e-mail is taken, or the failure.
class CRegUserStep3Dlg : public CBaseForm, public ILinkHandler {
public:
    static constexpr UINT TEMPLATE_ID = 1699;
    static constexpr UINT IDC_TITLE = 1666;
    static constexpr UINT IDC_DETAILS = 1691;
    static constexpr UINT IDC_EMAIL_TEXT = 1700;
    static constexpr UINT IDC_PASSWORD_TEXT = 1699;
    static constexpr UINT IDC_SHOW_PASSWORD = 1835;
    static constexpr UINT IDC_PROFILE_LINK = 1702;
    static constexpr UINT IDC_TAKEN_TEXT = 1698;
    static constexpr UINT IDC_TAKEN_EMAIL = 1696;
    static constexpr UINT IDC_NEW_EMAIL = 1421;
    static constexpr UINT IDC_ERROR = 1668;

    CRegUserStep3Dlg();
    ~CRegUserStep3Dlg() override;

    void Setup();
    void ShowProgress();
    void ShowRegistered(const CString& email, const CString& nick, const CString& password);
    void ShowEmailExists(const CString& email, const CString& nick, const CString& password);
    void ShowFailed();
    // The address typed for the retry.
    CString GetNewEmail() const { return m_NewEmail.GetText(true); }
    void ShowError(bool show);
    void HideGroups();
    CString GetTitle() const { return m_Title.GetText(false); }
    CString GetPasswordText() const { return m_PasswordText.GetText(false); }
    bool IsAccountGroupShown() const;
    bool IsTakenGroupShown() const;
    bool IsErrorShown() const;
    // The turning arc that plays while the wizard waits for the server, in
    // the place of the page's picture.
    const CPictureEx& ProgressAnimation() const { return m_Progress; }
    // Plays the animation and hides the picture, or the other way round.
    void ShowWaiting(bool waiting);
    // Wipes the copies of what the page shows.
    void Wipe();

    void OnDraw(CDC* dc) override;
    void OnLinkClicked(UINT controlId) override;

protected:
    void OnShowPassword();
    void UpdatePasswordDisplay();
    void ShowAccountGroup(bool show);
    void ShowTakenGroup(bool show);
    LRESULT OnUpdateUIState(WPARAM wParam, LPARAM lParam);
    void LoadProgressAnimation();

    CPictureEx m_Progress;
    CODStatic m_Title, m_Picture, m_Details, m_EmailLabel, m_EmailText, m_PasswordLabel, m_PasswordText;
    CCheckButton m_ShowPassword;
    CODStatic m_ProfileLink, m_TakenText, m_TakenEmail, m_ErrorText;
    CODEdit m_NewEmail;
    CString m_EmailCopy, m_NickCopy, m_PasswordCopy;
    bool m_bSetup = false;

    DECLARE_MESSAGE_MAP()
};

class CRegUserWiz : public CBaseWizard, public ILinkHandler {
public:
    static constexpr UINT TEMPLATE_ID = 565;
    static constexpr UINT SIDE_BITMAP = 141;
    static constexpr UINT IDC_HEADER_LINK = 1704;
    static constexpr UINT IDC_CANCEL_LINK = 1705;
    static constexpr UINT IDC_MARK = 1841;
    // The registration states recorded in the logic's database.
    static constexpr WORD REG_STATE_SENT = 1;
    static constexpr WORD REG_STATE_ENDED = 71;

    // `bandwidth`: the main window's "Bandwidth" flag (the wizard keeps it
    // and uses it nowhere).
    explicit CRegUserWiz(bool bandwidth);
    ~CRegUserWiz() override;

    // The server's answers.
    void ShowRegistered();
    void ShowEmailExists();
    void ShowFailed();
    // "Bandwidth" = 1 under the user's application key.
    static void SetBandwidthFlag();
    // The wizard open now, or null (one at a time).
    static CRegUserWiz* GetOpen();

    BOOL OnInitDialog() override;
    void CreateViews(const CRect& pageArea) override;
    void MoveNext() override;
    void MoveBack() override;
    bool CanMoveNext() override;
    void OnCancel() override;
    void OnLinkClicked(UINT controlId) override;

    // What a test reads.
    CRegUserStep1Dlg& Page1() { return m_Step1; }
    CRegUserStep2Dlg& Page2() { return m_Step2; }
    CRegUserStep3Dlg& Page3() { return m_Step3; }
    CString GetNextText() const;
    bool IsBackShown() const;
    bool IsBackEnabled() const;
    bool IsNextEnabled() const;
    bool IsFailed() const { return m_bFailed; }

private:
    void SendRequest();
    void SetNextCaption(const WCHAR* text);
    void ShowLinks(bool show);
    // Ends the wizard: closed and destroyed.
    void Finish(int result);

    CRegUserStep1Dlg m_Step1;
    CRegUserStep2Dlg m_Step2;
    CRegUserStep3Dlg m_Step3;
    bool m_bFailed = false;
    CString m_Email, m_Nick, m_Password;
    uint8_t m_nSeenBy = 2;
    uint8_t m_nFriendsTo = 2;
    CODStatic m_HeaderLink, m_CancelLink, m_Mark;
    [[maybe_unused]] bool m_bBandwidth;
};
