// The standard control classes, registered when the library is loaded.
#include "ControlCommon.h"

namespace zuvo::ui {

// Registers each control class under its standard name with its window procedure, so that windows
// and dialog templates can create the controls by name. The static initializer at the end of the
// file runs it at load time, and a repeated call finds the classes present and registers nothing
// again. The result is true only if each name ends up bound to the procedure listed here.
bool RegisterStandardControls() {
    struct Entry {
        const char16_t* name;
        WNDPROC proc;
        UINT style;
        LPCWSTR cursor;
    };
    static const Entry entries[] = {
        {u"Button", &zuvo::controls::ButtonProc, CS_DBLCLKS | CS_PARENTDC, IDC_ARROW},
        {u"Static", &zuvo::controls::StaticProc, CS_DBLCLKS | CS_PARENTDC, IDC_ARROW},
        {u"Edit", &zuvo::controls::EditProc, CS_DBLCLKS | CS_PARENTDC, IDC_IBEAM},
        {u"ListBox", &zuvo::controls::ListBoxProc, CS_DBLCLKS | CS_PARENTDC, IDC_ARROW},
        {u"ComboBox", &zuvo::controls::ComboBoxProc, CS_DBLCLKS | CS_PARENTDC, IDC_ARROW},
        {u"ComboLBox", &zuvo::controls::ListBoxProc, CS_DBLCLKS | CS_SAVEBITS, IDC_ARROW},
        {u"ScrollBar", &zuvo::controls::ScrollBarProc, CS_DBLCLKS | CS_PARENTDC, IDC_ARROW},
        {u"msctls_progress32", &zuvo::controls::ProgressProc, CS_HREDRAW | CS_VREDRAW, IDC_ARROW},
        {u"msctls_trackbar32", &zuvo::controls::TrackbarProc, CS_HREDRAW | CS_VREDRAW, IDC_ARROW},
        {u"SysLink", &zuvo::controls::SysLinkProc, CS_HREDRAW | CS_VREDRAW, IDC_ARROW},
        {u"SysTabControl32", &zuvo::controls::TabControlProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, IDC_ARROW},
        {u"SysTreeView32", &zuvo::controls::TreeViewProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, IDC_ARROW},
        {u"SysListView32", &zuvo::controls::ListViewProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, IDC_ARROW},
        {u"tooltips_class32", &zuvo::controls::TooltipProc, CS_SAVEBITS, IDC_ARROW},
    };
    bool all = true;
    for (const Entry& e : entries) {
        WNDCLASSEXW existing{};
        existing.cbSize = sizeof existing;
        // A name already registered is left as it is. It counts as success only if it has the same
        // procedure, so a foreign class of that name makes the result false.
        if (GetClassInfoExW(nullptr, e.name, &existing)) {
            all = all && existing.lpfnWndProc == e.proc;
            continue;
        }
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        // CS_GLOBALCLASS lets other modules create windows of the class, not just the one that
        // registered it.
        wc.style = e.style | CS_GLOBALCLASS;
        wc.lpfnWndProc = e.proc;
        // Room for one pointer in each window.
        wc.cbWndExtra = sizeof(void*);
        wc.hCursor = LoadCursorW(nullptr, e.cursor);
        wc.lpszClassName = e.name;
        // A failure doesn't stop the loop, so the remaining classes are still registered.
        if (!RegisterClassExW(&wc)) all = false;
    }
    return all;
}

}  // namespace zuvo::ui

namespace {

const bool g_registered = zuvo::ui::RegisterStandardControls();

}  // namespace
