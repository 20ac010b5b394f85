#include "NGuiSharedGlobals.h"

#include "platform/ui/Window.h"
#include "platform/ui/afx/CWnd.h"

namespace NGuiSharedGlobals {

const WCHAR FONT_NAME_NORMAL[] = u"vardena";
const WCHAR FONT_NAME_TAHOMA[] = u"Tahoma";

void HideCtrl(CWnd& ctrl) {
    ctrl.EnableWindow(FALSE);
    ctrl.ShowWindow(SW_HIDE);
}

void ShowCtrl(CWnd& ctrl) {
    ctrl.EnableWindow(TRUE);
    ctrl.ShowWindow(SW_SHOW);
}

}  // namespace NGuiSharedGlobals
