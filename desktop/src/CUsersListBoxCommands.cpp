// The users list's actions: the context menu, the clicks on a row and the
// community commands they run.
#include "CBaseMsgBox.h"
#include "CCapLogic.h"
#include "CMainDlg.h"
#include "CODMenu.h"
#include "CUsersListBox.h"
#include "NConductorGlobals.h"
#include "NGuiGlobals.h"
#include "NResMan.h"
#include "NZuvoWeb.h"
#include "SUtilityGui.h"
#include "UserMessageDialogs.h"
#include "platform/ui/Window.h"
#include "platform/ui/afx/CMenu.h"
#include "zuvo/resources/LangIds.h"
#include "zuvo/resources/SkinIds.h"

namespace {

constexpr UINT kRemoveTemplate = 559;
constexpr UINT kWhereTemplate = 607;
// The where-are-you text names the user by at most this many characters.
constexpr UINT kWhereNameChars = 15;
const WCHAR* const kRemoveQuestion = u"Are you sure you wish to remove %s from your friends list?";
const WCHAR* const kWhereSent = u"Message sent. %s location will be updated as soon as %s maps it.";
const WCHAR* const kFriendRequestText = u"Please be my friend.";

// Null when no frame dialog is set or the frame is of another class, so each caller tests the
// result before using it.
CMainDlg* MainDlg() { return dynamic_cast<CMainDlg*>(NGuiGlobals::p_gFrameDlg); }

CODMenu* AppMenu() {
    CMainDlg* main = MainDlg();
    return main ? &main->Menu() : nullptr;
}

// Only the no-network result is told to the user; every other result passes without a message.
void ShowWebResult(NZuvoWeb::EWebErr result) {
    if (result == NZuvoWeb::WEB_ERR_NO_NETWORK) NMsgBox::ShowInfoMsg(IDS_286);
}

// The handle is borrowed: the bitmap stays with the user's picture holder, so it must not be
// deleted or kept longer than the holder. Null for a user without a holder.
HBITMAP LargePictureOf(const SGuiUserInfo& user) {
    auto* holder = dynamic_cast<SUtilityGui*>(user.m_attached.get());
    return holder ? static_cast<HBITMAP>(holder->m_Large.GetSafeHandle()) : nullptr;
}

// Sets the list's busy flag while a command started by a click runs.
class CBusyScope {
public:
    // The flag is read before it is set, so scopes can nest: an inner one finds true and puts true
    // back, and the outer one clears it. With `on` false the scope leaves the flag alone at entry.
    CBusyScope(CInfoListBox& list, bool on) : m_List(list), m_bWas(list.IsBusy()) {
        if (on) m_List.SetBusy(true);
    }
    ~CBusyScope() { m_List.SetBusy(m_bWas); }
    CBusyScope(const CBusyScope&) = delete;
    CBusyScope& operator=(const CBusyScope&) = delete;

private:
    CInfoListBox& m_List;
    bool m_bWas;
};

}  // namespace

void CUsersListBox::OpenChat(const CRefCountPtr<SGuiUserInfo>& user) {
    if (!user) return;
    if (CMainDlg* main = MainDlg()) main->OpenChat(user, true, true);
}

// Acts on the user selected at the moment of the call, so a click handler must have its row
// selected first. The local counted pointer is what the called methods refer to, and it stays in
// place while their modal dialogs run.
void CUsersListBox::OnMenuCommand(UINT id) {
    CRefCountPtr<SGuiUserInfo> user = SelectedUser();
    if (!user) return;
    switch (id) {
    case CMD_PROFILE: ShowWebResult(NZuvoWeb::GoToProfilePage(user->m_userId)); break;
    case CMD_FRIEND_REQUEST: AskFriendship(user); break;
    case CMD_REMOVE_FRIEND: RemoveFriend(user); break;
    case CMD_ANSWER_REQUEST: AnswerFriendship(user); break;
    case CMD_SPOTS_PAGE: ShowWebResult(NZuvoWeb::GoToSpotPageUser(user->m_userId)); break;
    case CMD_WHERE_ARE_YOU: AskWhereAreYou(user); break;
    case CMD_CHAT: OpenChat(user); break;
    default: break;
    }
}

void CUsersListBox::AskFriendship(const CRefCountPtr<SGuiUserInfo>& user) {
    // A user without a picture holder gets no dialog.
    if (!dynamic_cast<SUtilityGui*>(user->m_attached.get())) return;
    OpenUserMessageRequest(this, user->m_userId, CString(user->m_nickName.c_str()), LargePictureOf(*user));
}

// Unlike AskFriendship this goes on without a picture holder; the dialog is then given a null
// picture.
void CUsersListBox::AnswerFriendship(const CRefCountPtr<SGuiUserInfo>& user) {
    OpenUserMessageNotify(this, CString(user->m_nickName.c_str()), user->m_userId, LargePictureOf(*user),
                          eMsgItemFriendRequest, CString(kFriendRequestText));
}

void CUsersListBox::RemoveFriend(const CRefCountPtr<SGuiUserInfo>& user) {
    // Copied before the modal box opens: messages are still handled while it is up, so the id that
    // is sent must not depend on the record afterwards.
    const DWORD userId = user->m_userId;
    CString text;
    text.Format(kRemoveQuestion, user->m_nickName.c_str());
    CTwoButMsgBox box(text.GetString(), nullptr, eButtonsYesNo, eMsgBoxInfo, false, kRemoveTemplate);
    // This only sends the message. The row stays under its caption until RemoveUser or
    // AddOrUpdateUser is called for the user.
    if (box.DoModal() == IDOK) CCapLogic::GetInstance().SendUserMessage(userId, eMsgItemRemoveFriend, u"");
}

void CUsersListBox::AskWhereAreYou(const CRefCountPtr<SGuiUserInfo>& user) {
    const DWORD userId = user->m_userId;
    const CString name(user->m_nickName.c_str());
    // Only the text that is sent carries the shortened name; the box below shows the full name,
    // twice, because its format has two places for it.
    const CString message = NResMan::FormatString(IDS_276,
                                                  NGuiGlobals::CutStr(name.GetString(), kWhereNameChars).GetString());
    CString text;
    text.Format(kWhereSent, name.GetString(), name.GetString());
    CBaseMsgBox box(text.GetString(), SHOW_WHERE_VALUE, kWhereTemplate, eMsgBoxInfo);
    // Nothing is sent when the box ends in any way other than IDOK.
    if (box.DoModal() == IDOK)
        CCapLogic::GetInstance().SendUserMessage(userId, eMsgItemWhereAreYou, message.GetString());
}

// The caption holding the row picks the action, not the record's relation code: under caption 26
// the button sends a friend request. The action runs through OnMenuCommand, which looks up the
// selected user again, so `user` must be the selected row's.
void CUsersListBox::RunGroupAction(const CRefCountPtr<SGuiUserInfo>& user, bool byClick) {
    if (byClick && CCapLogic::GetInstance().IsGuestUser()) {
        if (CMainDlg* main = MainDlg()) main->AskToRegister();
        return;
    }
    // The scope lasts past the switch, so the list stays busy until the dialog opened by the
    // command has closed.
    CBusyScope busy(*this, byClick);
    switch (GetListedCaption(user->GetKey())) {
    case CAPTION_FRIENDS: OnMenuCommand(CMD_REMOVE_FRIEND); break;
    case CAPTION_OTHERS: OnMenuCommand(CMD_FRIEND_REQUEST); break;
    case CAPTION_REQUESTS: OnMenuCommand(CMD_ANSWER_REQUEST); break;
    default: break;
    }
}

// Called for a press on the row that is already selected. The name, distance, rank, direction and
// marker areas have no action and end in the default case.
void CUsersListBox::OnClickSelectedRow(const CRefCountPtr<SGuiUserInfo>& user, int area) {
    switch (area) {
    case AREA_PICTURE: OnMenuCommand(CMD_PROFILE); break;
    case AREA_LOCATION: {
        // Drawn pressed until the release draws it in its hover image.
        m_nLocationHover = 2;
        // The first argument is the label's position in the list, 0 for location and 1 for group;
        // the second is not read.
        DrawButtonNow(0, 0);
        // The button has two meanings: the spots page for a mapped user, the question for one who
        // may be asked. For anybody else the press changes the image and nothing more.
        if (IsMapped(*user)) {
            OnMenuCommand(CMD_SPOTS_PAGE);
        } else if (CanAskWhere(*user)) {
            if (CCapLogic::GetInstance().IsGuestUser()) {
                if (CMainDlg* main = MainDlg()) main->AskToRegister();
            } else {
                CBusyScope busy(*this, true);
                OnMenuCommand(CMD_WHERE_ARE_YOU);
            }
        }
        break;
    }
    case AREA_CHAT: OpenChat(user); break;
    case AREA_GROUP:
        // Drawn pressed until the release draws it in its hover image.
        m_nGroupHover = 2;
        DrawButtonNow(1, 0);
        RunGroupAction(user, true);
        break;
    default: break;
    }
}

// A press on a caption folds or unfolds it, a press on an unselected row only selects it, and a
// press on the selected row runs the action under the mouse. A button therefore needs its row
// selected by an earlier press.
void CUsersListBox::OnLButtonDown(UINT, CPoint point) {
    const int row = RowAt(point);
    if (row < 0) return;
    if (IsPosCaption(row)) {
        SCaptionListItem* caption = GetCaption(row);
        if (!caption) return;
        const bool expand = !GetCaptionExpanded(caption);
        SetCaptionExpanded(caption, expand);
        if (expand) DrawCaptionInfoList(caption);
        else UndrawCaptionInfoList(caption);
        Invalidate();
        return;
    }
    m_bButtonDown = true;
    if (row == GetCurSel()) {
        // The row can outlast its record; the press then does nothing.
        CRefCountPtr<SGuiUserInfo> user = Record(GetRowKey(row));
        if (!user) return;
        // Tested again at the press point, since the area kept from the last hover may belong to
        // another place. GetTipText reads the same field.
        m_nHotArea = HitTestRow(row, point);
        OnClickSelectedRow(user, m_nHotArea);
        return;
    }
    SetCurSel(row);
    // A list box sends no selection notice when SetCurSel changes the selection from code, so the
    // handler is called by hand.
    OnSelChange();
}

// A release over the button brings back its hover image. When the mouse has left the button, the
// pressed state 2 stays until UpdateHover next runs over a row and replaces it.
void CUsersListBox::OnLButtonUp(UINT flags, CPoint point) {
    const int row = RowAt(point);
    if (row >= 0 && !IsPosCaption(row) && Record(GetRowKey(row))) {
        const int area = HitTestRow(row, point);
        if (area == AREA_GROUP) {
            m_nGroupHover = 1;
            DrawButtonNow(1, 0);
        } else if (area == AREA_LOCATION) {
            m_nLocationHover = 1;
            DrawButtonNow(0, 0);
        }
    }
    // Runs for every release, also over a caption or outside the rows.
    CBaseUsersListBox::OnLButtonUp(flags, point);
}

// Works by deletion: the popup must arrive with all commands in it, because nothing removed here
// is put back.
void CUsersListBox::PrepareContextMenu(CMenu* popup) {
    if (!popup) return;
    if (CODMenu* menu = AppMenu()) {
        const std::pair<UINT, UINT> icons[] = {{CMD_PROFILE, IDI_175},       {CMD_FRIEND_REQUEST, IDI_177},
                                               {CMD_REMOVE_FRIEND, IDI_362}, {CMD_ANSWER_REQUEST, IDI_363},
                                               {CMD_SPOTS_PAGE, IDI_300},    {CMD_WHERE_ARE_YOU, IDI_364},
                                               {CMD_CHAT, IDI_301}};
        for (const auto& [command, icon] : icons) menu->SetItemIcon(command, icon, popup);
    }
    CRefCountPtr<SGuiUserInfo> user = SelectedUser();
    // Without a user the popup keeps every command, and OnMenuCommand ignores whichever is chosen.
    if (!user) return;
    const auto remove = [popup](UINT id) { popup->DeleteMenu(id, MF_BYCOMMAND); };
    // The same condition decides whether the chat button's picture is drawn and whether it has a
    // tooltip; keep them in step.
    if (!(NConductorGlobals::IsUserLogin() && user->m_presence)) remove(CMD_CHAT);
    // At most one of the three group commands remains, the one RunGroupAction would run for this
    // caption.
    switch (GetListedCaption(user->GetKey())) {
    case CAPTION_FRIENDS:
        remove(CMD_FRIEND_REQUEST);
        remove(CMD_ANSWER_REQUEST);
        break;
    case CAPTION_OTHERS:
        remove(CMD_REMOVE_FRIEND);
        remove(CMD_ANSWER_REQUEST);
        break;
    case CAPTION_REQUESTS:
        remove(CMD_FRIEND_REQUEST);
        remove(CMD_REMOVE_FRIEND);
        break;
    default: break;
    }
    // The two location commands exclude each other. A mapped user keeps the spots page, an
    // unmapped one who may be asked keeps the question, and any other user keeps neither.
    if (IsMapped(*user)) {
        remove(CMD_WHERE_ARE_YOU);
    } else {
        if (!CanAskWhere(*user)) remove(CMD_WHERE_ARE_YOU);
        remove(CMD_SPOTS_PAGE);
    }
}
