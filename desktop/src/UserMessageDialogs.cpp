#include "UserMessageDialogs.h"

#include "CUserMessageNotifyDlg.h"
#include "CUserMessageReqDlg.h"

void OpenUserMessageRequest(CWnd* parent, DWORD userId, const CString& name, HBITMAP picture) {
    CUserMessageReqDlg::Open(parent, userId, name.GetString(), picture);
}

void OpenUserMessageNotify(CWnd* parent, const CString& name, DWORD userId, HBITMAP picture, EMessageItemType type,
                           const CString& text) {
    CUserMessageNotifyDlg::Open(parent, name.GetString(), userId, picture, type, text.GetString());
}
