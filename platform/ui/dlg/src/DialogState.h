// What the dialog manager keeps per dialog window.
#pragma once

#include <atomic>
#include <memory>

#include "platform/ui/Dialog.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Menu.h"

namespace zuvo::ui::dlg {

inline constexpr char16_t kDialogClass[] = u"#32770";

struct DialogState {
    HFONT font = nullptr;
    bool ownFont = false;
    int baseX = 1, baseY = 1;
    bool modal = false;
    std::atomic<bool> ended{false};
    std::atomic<INT_PTR> result{0};
    HWND owner = nullptr;
    std::atomic<bool> ownerDisabled{false};
    WORD defId = 0;
    HWND lastFocus = nullptr;
    HWND first = nullptr;
    bool focusFirst = false;
};

std::shared_ptr<DialogState> StateOf(HWND hwnd);
bool EnsureDialogClass();
HWND Create(HINSTANCE instance, const DialogLayout& t, HWND parent, DLGPROC proc, LPARAM param, bool modal);
// Runs a dialog made modal until EndDialog (or WM_QUIT), then destroys it.
INT_PTR RunModal(HWND dlg);
void Forget(HWND dlg);
// Focus to a control (selecting an edit's whole text first).
void SetFocusTo(HWND dlg, HWND control);
void SystemBaseUnits(int& x, int& y);

}  // namespace zuvo::ui::dlg
