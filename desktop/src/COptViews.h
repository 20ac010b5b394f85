// The options dialog's four pages. Each loads its controls at its first
// draw (which the dialog forces when it opens), checks its input in
// VerifyData, noting whether anything that goes beyond the registry
// changed, and stores it in SaveChanges. The general and advanced pages
// hand their connection values to the engine through the dialog, and take
// them as the values in force only once the engine accepted them.
#pragma once

#include "CBaseForm.h"
#include "CCheckButton.h"
#include "CGraphicButton.h"
#include "CODEdit.h"
#include "CODStatic.h"
#include "CRegCheckBox.h"
#include "ILinkHandler.h"
#include "TaskSchedulerWrapper.h"

class COptGenView : public CBaseForm {
public:
    static constexpr UINT TEMPLATE_ID = 551;
    static constexpr UINT START_ID = 1411;
    static constexpr UINT MIN_TO_TRAY_ID = 1413;
    static constexpr UINT CHECK_VERSION_ID = 1607;
    static constexpr UINT DAYS_ID = 1488;
    static constexpr UINT DAYS_LABEL_ID = 1609;
    static constexpr UINT FRIEND_ID = 1709;
    static constexpr UINT BROWSER_ID = 1790;
    static constexpr UINT AUTO_OTHER_ID = 1789;
    static constexpr UINT AUTO_ACCEPT_ID = 1825;
    static constexpr UINT AUTO_CREDENTIALS_ID = 1824;
    static constexpr UINT DETECT_ACCEPT_ID = 1827;
    static constexpr UINT DETECT_CREDENTIALS_ID = 1826;
    static constexpr UINT STORE_CREDENTIALS_ID = 1844;
    static constexpr int CONNECTION_BOXES = 6;

    COptGenView();
    ~COptGenView() override;

    // Defaults the main window writes where absent (the update check's
    // unconditionally).
    static void SetClientDefaults();
    static void ResetUpdateCheckDefaults();

    bool VerifyData(CString& error) override;
    void SaveChanges() override;
    void OnDraw(CDC* dc) override;

    bool IsConnectionChanged() const { return m_bConnChanged; }
    // The six connection boxes as shown: "Auto other", "Auto accept terms",
    // "Auto credentials", "Detect accept terms", "Detect credentials",
    // "Store credentials".
    void GetConnectionStates(bool (&states)[CONNECTION_BOXES]) const;
    // The engine took the shown states: they are the ones in force.
    void CommitConnection();

protected:
    void OnCheckVersion();
    void OnDetectAccept();
    void OnDetectCredentials();
    CRegCheckBox* ConnectionBox(int index);
    const CRegCheckBox* ConnectionBox(int index) const;

    CRegCheckBox m_Start;
    CRegCheckBox m_MinToTray;
    CRegCheckBox m_CheckVersion;
    CODEdit m_Days;
    CODStatic m_DaysLabel;
    CRegCheckBox m_Friend;
    CRegCheckBox m_Browser;
    CRegCheckBox m_AutoOther;
    CRegCheckBox m_AutoAccept;
    CRegCheckBox m_AutoCredentials;
    CRegCheckBox m_DetectAccept;
    CRegCheckBox m_DetectCredentials;
    CRegCheckBox m_StoreCredentials;
    TaskSchedulerWrapper m_Task;
    bool m_bStartState = false;
    bool m_Connection[CONNECTION_BOXES] = {};
    bool m_bConnChanged = false;

    DECLARE_MESSAGE_MAP()
};

class COptAcctSetView : public CBaseForm, public ILinkHandler {
public:
    static constexpr UINT TEMPLATE_ID = 553;
    static constexpr UINT CURRENT_ID = 1423;
    static constexpr UINT NEW_ID = 1424;
    static constexpr UINT CONFIRM_ID = 1425;
    static constexpr UINT CREDIT_ID = 1743;
    static constexpr UINT SEEN_BY_IDS[3] = {1677, 1678, 1679};
    static constexpr UINT SHOW_FRIENDS_IDS[3] = {1682, 1683, 1684};
    static constexpr UINT PROFILE_LINK_ID = 1402;
    static constexpr int MIN_PASSWORD = 6;
    // What the login header's edit and the registration take.
    static constexpr int MAX_PASSWORD = 12;

    COptAcctSetView();
    ~COptAcctSetView() override;

    static void SetPrivacyDefaults();

    bool VerifyData(CString& error) override;
    void SaveChanges() override;
    void OnDraw(CDC* dc) override;
    void OnLinkClicked(UINT controlId) override;

    bool IsAccountChanged() const { return m_bAccountChanged; }

protected:
    // The checked radio's level (1, 2 or 5), or 0 when none is checked.
    static BYTE CheckedLevel(CCheckButton (&radios)[3]);

    CODEdit m_Current;
    CODEdit m_New;
    CODEdit m_Confirm;
    CCheckButton m_Credit;
    CCheckButton m_SeenBy[3];
    CCheckButton m_ShowFriends[3];
    CODStatic m_Labels[8];
    CODStatic m_Picture;
    CODStatic m_ProfileLink;
    // 0 until a radio of the group was checked.
    BYTE m_nSeenBy = 0;
    BYTE m_nShowFriendsTo = 0;
    bool m_bAccountChanged = false;
    CString m_NewPassword;
};

class COptNotifView : public CBaseForm {
public:
    static constexpr UINT TEMPLATE_ID = 556;
    static constexpr UINT VERIFY_ID = 1456;
    static constexpr UINT DBLCLICK_ID = 1460;
    static constexpr UINT FRIEND_CLOSE_ID = 1710;
    static constexpr UINT SOMEONE_CLOSE_ID = 1712;
    static constexpr UINT WHERE_AM_I_ID = 1711;
    static constexpr UINT ESTABLISH_ID = 1791;
    static constexpr UINT DISCLAIMER_ID = 1828;
    static constexpr UINT HEADING_ID = 1457;

    COptNotifView();
    ~COptNotifView() override;

    static void SetNotifDefaults();

    void SaveChanges() override;
    void OnDraw(CDC* dc) override;

protected:
    void OnSomeoneClose();

    CRegCheckBox m_Verify;
    CRegCheckBox m_DblClick;
    CRegCheckBox m_FriendClose;
    CRegCheckBox m_SomeoneClose;
    CRegCheckBox m_WhereAmI;
    CRegCheckBox m_Establish;
    CCheckButton m_Disclaimer;
    CODStatic m_Heading;

    DECLARE_MESSAGE_MAP()
};

class COptAdvView : public CBaseForm {
public:
    static constexpr UINT TEMPLATE_ID = 557;
    static constexpr UINT DEFAULTS_ID = 1869;
    static constexpr int TIMEOUTS = 9;
    static constexpr UINT EDIT_IDS[TIMEOUTS] = {1847, 1851, 1854, 1857, 1867, 1861, 1864, 1904, 1907};
    static constexpr int DEFAULTS[TIMEOUTS] = {30, 90, 5, 30, 10, 20, 60, 120, 5};
    // The registry's names, in the engine's order.
    static const WCHAR* const NAMES[TIMEOUTS];
    // Stored values outside 1 to this read as the default.
    static constexpr int MAX_TIMEOUT = 999;

    COptAdvView();
    ~COptAdvView() override;

    // A stored time-out, or its default when absent or out of range.
    static int ReadTimeout(int index);

    bool VerifyData(CString& error) override;
    void SaveChanges() override;
    void OnDraw(CDC* dc) override;

    bool IsTimeoutsChanged() const { return m_bChanged; }
    // The nine numbers as shown (valid after a successful check).
    void GetTimeouts(int (&values)[TIMEOUTS]) const;
    // The engine took the shown values: they are the ones in force.
    void CommitTimeouts();

protected:
    void OnDefaults();

    CODEdit m_Edits[TIMEOUTS];
    CODStatic m_Labels[2 * TIMEOUTS];
    CGraphicButton m_Defaults{0xFFFFFF};
    int m_Values[TIMEOUTS] = {};
    int m_Shown[TIMEOUTS] = {};
    bool m_bChanged = false;

    DECLARE_MESSAGE_MAP()
};
