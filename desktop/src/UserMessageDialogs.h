// The two user-message dialogs as the users list opens them: both modeless,
// each ending itself (its window and its object) when a button closes it.
#pragma once

#include "CapFormat.h"
#include "platform/WinTypes.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/afx/CString.h"

class CWnd;

// The friend request to a user: the user writes the text and sends it.
void OpenUserMessageRequest(CWnd* parent, DWORD userId, const CString& name, HBITMAP picture);
// A message from a user to answer (a friend request, a where-are-you question).
void OpenUserMessageNotify(CWnd* parent, const CString& name, DWORD userId, HBITMAP picture, EMessageItemType type,
                           const CString& text);
