// The window that message boxes take as their parent.
#include "CDialogBox.h"
#include "CFrameDlg.h"
#include "NGuiGlobals.h"

namespace NGuiGlobals {

CWnd* GetActiveWindow() {
    if (CDialogBox::sCurrDlg) return CDialogBox::sCurrDlg;
    return p_gFrameDlg;
}

}  // namespace NGuiGlobals
