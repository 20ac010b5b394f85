// The options dialog: a page list (general, account, notifications,
// advanced) beside the selected page, with OK, Cancel and Apply. OK and
// Apply check the pages, hand changed connection values to the engine
// (nothing is saved when it refuses them, and they stay pending for the
// next try), save every page and send an account change to the community
// server, whose answer re-enables the buttons.
#pragma once

#include <functional>

#include "CListDlg.h"
#include "COptViews.h"

struct SGUIToCorePreferences;

class COptDlg : public CListDlg {
public:
    static constexpr UINT TEMPLATE_ID = 550;
    static constexpr UINT CAPTION_ID = 18;
    static constexpr COLORREF PAGE_COLOUR = 0xEBF5F4;
    enum { ROW_GENERAL = 0, ROW_ACCOUNT = 1, ROW_NOTIFICATIONS = 2, ROW_ADVANCED = 3 };

    // How the connection values reach the engine (the internal SDK's call,
    // answering whether the engine took them); a test may hand its own.
    using PreferencesSender = std::function<bool(const SGUIToCorePreferences&)>;
    static void UsePreferencesSender(PreferencesSender sender);

    explicit COptDlg(CWnd* parent);
    ~COptDlg() override;

    BOOL OnInitDialog() override;
    // OK, Cancel and Apply together.
    void EnableButtons(bool enable);
    bool SaveAllForms() override;
    void ApplyChanges() override;
    void CreateForms() override;
    void OnListSelChange() override;

    COptGenView& GeneralPage() { return m_GenView; }
    COptAcctSetView& AccountPage() { return m_AcctView; }
    COptNotifView& NotificationsPage() { return m_NotifView; }
    COptAdvView& AdvancedPage() { return m_AdvView; }
    CBaseForm* PageOfRow(int row);

protected:
    // Selects the row, shows its page and warns with the text.
    void ShowFailure(int row, const CString& text);

    COptGenView m_GenView;
    COptAcctSetView m_AcctView;
    COptNotifView m_NotifView;
    COptAdvView m_AdvView;
};
