#include "UserMessageDialogs.h"

// The dialogs come with their own windows; until then the list's commands
// that open them show nothing.
void OpenUserMessageRequest(CWnd*, DWORD, const CString&, HBITMAP) {}

void OpenUserMessageNotify(CWnd*, const CString&, DWORD, HBITMAP, EMessageItemType, const CString&) {}
