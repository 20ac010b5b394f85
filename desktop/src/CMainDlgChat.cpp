// The main window's side of the chat: the chat view it makes on the first
// chat and keeps for the rest of the run, and the entries the handlers of
// the chat messages and the tray use.
#include "CChatView.h"
#include "CMainDlg.h"
#include "CTray.h"
#include "SGuiUserInfo.h"

void CMainDlg::OpenChat(const CRefCountPtr<SGuiUserInfo>& user, bool show, bool makeCurrent) {
    if (user) {
        if (HasChatView()) {
            m_pChatView->AddConversation(user, makeCurrent);
        } else {
            // Unowned: it stays up while the main window hides in the tray.
            auto view = std::make_unique<CChatView>(user);
            if (view->Create()) m_pChatView = std::move(view);
        }
    }
    if (show && HasChatView()) {
        m_pChatView->ShowWindow(SW_SHOWNORMAL);
        CTray::GetInstance().SetChatWaiting(false);
    }
}

bool CMainDlg::HasChatView() { return m_pChatView && m_pChatView->m_hWnd; }

bool CMainDlg::IsChatViewShown() { return HasChatView() && m_pChatView->IsWindowVisible() && !m_pChatView->IsIconic(); }

void CMainDlg::ChatReceiveMessage(InstantMessaging::MsgInfo_t* msg, const WCHAR*) {
    if (HasChatView()) m_pChatView->ReceiveMessage(msg);
}

void CMainDlg::ShowChatViewInFront() {
    if (!HasChatView()) return;
    m_pChatView->ShowWindow(SW_SHOWNORMAL);
    m_pChatView->SetFocus();
    m_pChatView->SetActiveWindow();
    m_pChatView->SetWindowPos(&CWnd::wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}
