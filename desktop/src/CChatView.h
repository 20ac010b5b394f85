// The chat window: one tab per conversation partner, the partner's picture,
// name and location text, the own picture, the conversation's history and an
// input line, and links to send, to open the partner's profile page and to
// block the partner. Messages go out through the community manager's chat
// link; arriving ones reach the view through the main window. The main
// window creates it on the first chat and keeps it for the rest of the run:
// closing it only hides it.
#pragma once

#include <string>
#include <vector>

#include "CBaseBitmap.h"
#include "CBaseDlg.h"
#include "CODStatic.h"
#include "CRefCountPtr.h"
#include "CZuvoTabCtrl.h"
#include "ILinkHandler.h"
#include "platform/Time.h"
#include "platform/ui/CImageList.h"
#include "platform/ui/afx/CString.h"

class SGuiUserInfo;

namespace InstantMessaging {
struct MsgInfo_t;
}

// One conversation: its partner, what was said and what the user had typed
// while another conversation was shown.
struct SChatConversation {
    CRefCountPtr<SGuiUserInfo> partner;
    CString history;
    CString draft;
};

class CChatView : public CBaseDlg, public ILinkHandler {
    DECLARE_DYNCREATE(CChatView)

public:
    static constexpr UINT TEMPLATE_ID = 672;
    // Controls of the template.
    static constexpr UINT PROFILE_LINK_ID = 1402;
    static constexpr UINT INPUT_ID = 1634;
    static constexpr UINT HISTORY_ID = 1636;
    static constexpr UINT PARTNER_PICTURE_ID = 1728;
    static constexpr UINT DIRECTION_ICON_ID = 1729;
    static constexpr UINT OWN_PICTURE_ID = 1730;
    static constexpr UINT PARTNER_NAME_ID = 1731;
    static constexpr UINT BLOCK_LINK_ID = 1732;
    static constexpr UINT SEND_LINK_ID = 1733;
    static constexpr UINT PARTNER_LOCATION_ID = 1735;
    static constexpr UINT TABS_ID = 1736;
    static constexpr UINT OWN_FRAME_ID = 1737;
    static constexpr UINT PARTNER_FRAME_ID = 1738;
    // Timer 1 blinks the highlighted tabs.
    static constexpr UINT_PTR BLINK_TIMER = 1;
    static constexpr UINT BLINK_MS = 500;
    static constexpr COLORREF BACK_COLOR = 0xF8E8D2;
    static constexpr COLORREF LINK_COLOR = 0xFF0000;
    // The input line's limit, and the names shown in full up to this length.
    static constexpr int INPUT_LIMIT = 200;
    static constexpr int SHOWN_NAME_CHARS = 10;
    // A conversation keeps at least this much of its history's end (older
    // lines are dropped whole once it has grown a quarter beyond).
    static constexpr int HISTORY_KEEP_CHARS = 256 * 1024;
    // Characters of a sender's name taken from a chat id.
    static constexpr int SENDER_NAME_CHARS = 259;
    // The direction picture's size.
    static constexpr int DIRECTION_ICON_SIZE = 16;

    CChatView();
    explicit CChatView(const CRefCountPtr<SGuiUserInfo>& first);
    ~CChatView() override;

    // Creates the hidden, unowned window.
    BOOL Create();
    using CBaseDlg::Create;

    // Switches to the partner's conversation (when `select`), or adds one.
    void AddConversation(const CRefCountPtr<SGuiUserInfo>& user, bool select);
    // An arriving chat message: added to every conversation with its
    // sender. The message stays the caller's.
    void ReceiveMessage(const InstantMessaging::MsgInfo_t* msg);
    // "hh:mm:ss AM" of the local time now (or of the time given).
    static CString FormatTime();
    static CString FormatTime(const SYSTEMTIME& time);
    // The name a chat id stands for: its name part, unescaped and decoded,
    // on one line, at most SENDER_NAME_CHARS characters; an id that does not
    // split into a name and a number gives its part before the domain.
    static CString GetSenderName(const std::string& jid);

    // State a test or the main window reads.
    int GetConversationCount() const { return static_cast<int>(m_Conversations.size()); }
    int GetCurrentConversation() const { return m_nCurrent; }
    const SChatConversation* GetConversation(int index) const;
    CZuvoTabCtrl& Tabs() { return m_Tabs; }

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    // Made hidden: the main window shows it when the user asks.
    bool IsStartVisible() override { return false; }
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    // ILinkHandler
    void OnLinkClicked(UINT controlId) override;

protected:
    // The partner's location text and direction picture, as the users view
    // has them (through the main window).
    virtual CString GetPartnerDistanceText(const CRefCountPtr<SGuiUserInfo>& user);
    virtual UINT GetPartnerDirectionIcon(const CRefCountPtr<SGuiUserInfo>& user);
    // The picture path the main window last gave its profile header.
    virtual CString GetOwnPicturePath();
    // The time text of a history line written now.
    virtual CString GetTimeText() { return FormatTime(); }

    void ShowCurrentConversation();
    void ClearView();
    void SendCurrentMessage();
    // The current partner's chat id into `id` (empty without a partner).
    void GetPartnerJabberId(std::string& id);
    void CloseCurrentConversation();
    void BlockCurrentPartner();
    void SaveDraft();
    void MakeCurrent(int index);
    void ScrollHistoryToEnd();
    void RepaintPictures();
    void ShowHistory();
    // Shows `line`, just appended to the current conversation's history of
    // which `cut` characters went at its front, by appending it to the
    // history edit: the cost of an arriving line does not grow with the
    // history.
    void ShowAppendedLine(const CString& line, int cut);
    CString GetInputText();
    // Appends `line`; the characters cut at the front to keep the history
    // within its bound are counted in the result.
    static int AppendToHistory(CString& history, const CString& line);

    void OnTabChange(NMHDR* header, LRESULT* result);
    void OnShowWindow(BOOL show, UINT status);
    void OnDestroy();
    void OnTimer(UINT_PTR id);
    HBRUSH OnCtlColor(CDC* dc, CWnd* ctl, UINT ctlColor);

private:
    std::vector<SChatConversation> m_Conversations;
    CZuvoTabCtrl m_Tabs;
    CODStatic m_OwnFrame;
    CODStatic m_PartnerFrame;
    CODStatic m_PartnerLocation;
    CODStatic m_SendLink;
    CODStatic m_PartnerName;
    CODStatic m_ProfileLink;
    CODStatic m_BlockLink;
    CODStatic m_PartnerPictureArea;
    CODStatic m_OwnPictureArea;
    CODStatic m_DirectionIconArea;
    CBaseBitmap m_PartnerPicture;
    CBaseBitmap m_OwnPicture;
    // The users list's direction picture for the partner (a shared icon).
    HICON m_hDirectionIcon = nullptr;
    CString m_Title;
    CString m_PartnerPicturePath;
    CString m_PartnerNameText;
    CString m_OwnNickName;
    CString m_PartnerLocationText;
    int m_nCurrent = 0;
    CImageList m_TabImages;
    HIMAGELIST m_hOldTabImages = nullptr;
    CBaseBitmap m_TabImage;
    // The read-only history is drawn white, as the input line.
    CBrush m_HistoryBrush;
    // The first partner, until the window's start makes its tab.
    CRefCountPtr<SGuiUserInfo> m_First;
    // Ctrl was pressed in the history: a 'C' copies.
    bool m_bCopyPending = false;
    // The current tab when the button went down on the tab strip: only a
    // click on the tab that was current closes it.
    int m_nTabAtButtonDown = -1;

    DECLARE_MESSAGE_MAP()
};
