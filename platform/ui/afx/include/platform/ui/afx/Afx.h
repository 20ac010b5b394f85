// Everything the application framework offers.
#pragma once

#include "platform/ui/afx/AfxResources.h"
#include "platform/ui/afx/CCmdTarget.h"
#include "platform/ui/afx/CDialog.h"
#include "platform/ui/afx/CFormView.h"
#include "platform/ui/afx/CMapPtrToPtr.h"
#include "platform/ui/afx/CMenu.h"
#include "platform/ui/afx/CObject.h"
#include "platform/ui/afx/CPtrArray.h"
#include "platform/ui/afx/CRect.h"
#include "platform/ui/afx/CString.h"
#include "platform/ui/afx/CWaitCursor.h"
#include "platform/ui/afx/CWinApp.h"
#include "platform/ui/afx/CWinThread.h"
#include "platform/ui/afx/CWnd.h"
#include "platform/ui/afx/ControlNotify.h"
#include "platform/ui/afx/MessageMap.h"
