#include "platform/ui/FolderPicker.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/Com.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "platform/WinError.h"
#include "platform/ui/CommonControls.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Window.h"

namespace {

// An id list of ours: a tag and the Windows path (empty: My Computer), in
// one task-allocator block so CoTaskMemFree frees it too.
constexpr uint32_t kIdListTag = 0x5A50494Cu;
struct IdListRecord {
    uint32_t tag;
    uint32_t length;  // characters of path, without the terminator
    char16_t path[1];
};

std::mutex g_listsLock;
std::set<const void*>& Lists() {
    static auto* lists = new std::set<const void*>;
    return *lists;
}

LPITEMIDLIST MakeIdList(const std::u16string& path) {
    const size_t bytes = offsetof(IdListRecord, path) + (path.size() + 1) * sizeof(char16_t);
    auto* r = static_cast<IdListRecord*>(CoTaskMemAlloc(bytes));
    if (!r) return nullptr;
    r->tag = kIdListTag;
    r->length = static_cast<uint32_t>(path.size());
    std::memcpy(r->path, path.c_str(), (path.size() + 1) * sizeof(char16_t));
    std::lock_guard<std::mutex> g(g_listsLock);
    Lists().insert(r);
    return reinterpret_cast<LPITEMIDLIST>(r);
}

// The record behind a pointer we handed out; null for anything else (a
// foreign pointer is never read).
const IdListRecord* Record(LPCITEMIDLIST list) {
    std::lock_guard<std::mutex> g(g_listsLock);
    if (!list || !Lists().count(list)) return nullptr;
    const auto* r = reinterpret_cast<const IdListRecord*>(list);
    return r->tag == kIdListTag ? r : nullptr;
}

bool IsFolder(const std::u16string& path) {
    std::string host;
    struct stat st;
    return zuvo::fs::ToHostPath(path.c_str(), host) && ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The drives the platform maps: C: and every other letter whose folder
// exists in the machine root (asking for a drive's path makes its folder,
// so the root is looked at directly), then Z:, the host's own tree.
std::vector<std::u16string> Drives() {
    std::vector<std::u16string> drives;
    std::string c;
    if (!zuvo::fs::ToHostPath(u"C:\\", c)) return drives;
    while (c.size() > 1 && c.back() == '/') c.pop_back();
    const std::string root = c.substr(0, c.rfind('/'));
    for (char letter = 'a'; letter < 'z'; ++letter) {
        struct stat st;
        const std::string folder = root + "/" + letter;
        if (letter == 'c' || (::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)))
            drives.push_back(std::u16string{static_cast<char16_t>(letter - 'a' + 'A'), u':', u'\\'});
    }
    drives.push_back(u"Z:\\");
    return drives;
}

// The folders in a folder, by name without regard to case; hidden ones
// (a leading dot) are left out, as the shell leaves hidden folders out.
std::vector<std::u16string> SubFolders(const std::u16string& folder) {
    std::vector<std::u16string> names;
    std::string host;
    if (!zuvo::fs::ToHostPath(folder.c_str(), host)) return names;
    DIR* dir = ::opendir(host.c_str());
    if (!dir) return names;
    while (dirent* e = ::readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        struct stat st;
        std::string child = host + "/" + e->d_name;
        if (::stat(child.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) names.push_back(zuvo::text::FromUtf8(e->d_name));
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end(), [](const std::u16string& a, const std::u16string& b) {
        // Case-insensitive order, then the exact text for names that differ only in case.
        const int c = zuvo::text::CompareNoCase(a, b);
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

std::u16string Join(const std::u16string& folder, const std::u16string& name) {
    return folder.back() == u'\\' ? folder + name : folder + u"\\" + name;
}

// The dialog's state, kept by its procedure.
struct Picker {
    BROWSEINFOW* info = nullptr;
    HWND dialog = nullptr;
    HWND tree = nullptr;
    HWND edit = nullptr;
    HWND ok = nullptr;
    // The Windows path of each tree item (its lParam indexes this), and
    // whether its folders were put in yet.
    std::vector<std::u16string> paths;
    std::vector<bool> filled;
    std::u16string chosen;
};

HTREEITEM Insert(Picker& p, HTREEITEM parent, const std::u16string& text, const std::u16string& path) {
    TVINSERTSTRUCTW ins{};
    ins.hParent = parent;
    ins.hInsertAfter = TVI_LAST;
    ins.item.mask = TVIF_TEXT | TVIF_PARAM;
    std::u16string t = text;
    ins.item.pszText = t.data();
    ins.item.lParam = static_cast<LPARAM>(p.paths.size());
    p.paths.push_back(path);
    p.filled.push_back(false);
    return reinterpret_cast<HTREEITEM>(SendMessageW(p.tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&ins)));
}

size_t IndexOf(Picker& p, HTREEITEM item) {
    TVITEMW it{};
    it.mask = TVIF_PARAM | TVIF_HANDLE;
    it.hItem = item;
    if (!SendMessageW(p.tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it))) return SIZE_MAX;
    return static_cast<size_t>(it.lParam);
}

HTREEITEM Caret(Picker& p) { return reinterpret_cast<HTREEITEM>(SendMessageW(p.tree, TVM_GETNEXTITEM, TVGN_CARET, 0)); }

// Puts in a folder's folders the first time it is selected, and opens it.
void Fill(Picker& p, HTREEITEM item) {
    const size_t i = IndexOf(p, item);
    if (i >= p.paths.size() || p.filled[i]) return;
    p.filled[i] = true;
    if (p.paths[i].empty()) {
        for (const std::u16string& d : Drives()) Insert(p, item, d.substr(0, 2), d);
    } else {
        for (const std::u16string& name : SubFolders(p.paths[i])) Insert(p, item, name, Join(p.paths[i], name));
    }
    SendMessageW(p.tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
}

void Selected(Picker& p, HTREEITEM item) {
    const size_t i = IndexOf(p, item);
    const std::u16string path = i < p.paths.size() ? p.paths[i] : std::u16string();
    Fill(p, item);
    SetWindowTextW(p.edit, path.c_str());
    // Only file-system folders can be chosen when the caller asks so.
    const bool choosable = !path.empty() || !(p.info->ulFlags & BIF_RETURNONLYFSDIRS);
    EnableWindow(p.ok, choosable ? TRUE : FALSE);
    if (p.info->lpfn) {
        LPITEMIDLIST list = MakeIdList(path);
        p.info->lpfn(p.dialog, BFFM_SELCHANGED, reinterpret_cast<LPARAM>(list), p.info->lParam);
        ILFree(list);
    }
}

void MakeNewFolder(Picker& p) {
    HTREEITEM item = Caret(p);
    const size_t i = IndexOf(p, item);
    if (i >= p.paths.size() || p.paths[i].empty()) return;  // not in My Computer itself
    Fill(p, item);
    std::u16string name = u"New Folder";
    std::string host;
    for (int n = 2; n < 1000; ++n) {
        if (!zuvo::fs::ToHostPath(Join(p.paths[i], name).c_str(), host)) return;
        if (::mkdir(host.c_str(), 0750) == 0) break;
        if (errno != EEXIST) return;
        name = u"New Folder (" + zuvo::text::FromUtf8(std::to_string(n)) + u")";
    }
    HTREEITEM made = Insert(p, item, name, Join(p.paths[i], name));
    SendMessageW(p.tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
    SendMessageW(p.tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(made));
}

HWND Child(HWND parent, const char16_t* cls, const char16_t* text, DWORD style, int x, int y, int cx, int cy, int id) {
    HWND h = CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, cx, cy, parent,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), 0);
    return h;
}

constexpr const char16_t* kPickerProp = u"ZuvoFolderPicker";

INT_PTR PickerProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    Picker* p = static_cast<Picker*>(GetPropW(dialog, kPickerProp));
    switch (msg) {
    case WM_INITDIALOG: {
        p = reinterpret_cast<Picker*>(lParam);
        SetPropW(dialog, kPickerProp, p);
        p->dialog = dialog;
        const bool newStyle = (p->info->ulFlags & BIF_NEWDIALOGSTYLE) != 0;
        Child(dialog, u"Static", p->info->lpszTitle ? p->info->lpszTitle : u"", 0, 10, 8, 300, 30,
              IDC_FOLDERPICKER_TITLE);
        p->tree = Child(dialog, WC_TREEVIEWW, u"",
                        WS_BORDER | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS,
                        10, 42, 300, 220, IDC_FOLDERPICKER_TREE);
        p->edit = Child(dialog, u"Edit", u"", WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 10, 270, 300, 22,
                        IDC_FOLDERPICKER_EDIT);
        if (newStyle)
            Child(dialog, u"Button", u"Make New Folder", WS_TABSTOP | BS_PUSHBUTTON, 10, 302, 120, 26,
                  IDC_FOLDERPICKER_NEWFOLDER);
        p->ok = Child(dialog, u"Button", u"OK", WS_TABSTOP | BS_DEFPUSHBUTTON, 150, 302, 75, 26, IDOK);
        Child(dialog, u"Button", u"Cancel", WS_TABSTOP | BS_PUSHBUTTON, 235, 302, 75, 26, IDCANCEL);
        HTREEITEM root = Insert(*p, TVI_ROOT, u"My Computer", u"");
        SendMessageW(p->tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(root));
        Selected(*p, root);
        SetFocus(p->tree);
        if (p->info->lpfn) p->info->lpfn(dialog, BFFM_INITIALIZED, 0, p->info->lParam);
        return FALSE;  // the focus is set
    }
    case WM_NOTIFY: {
        const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
        if (p && hdr->hwndFrom == p->tree && hdr->code == TVN_SELCHANGEDW)
            Selected(*p, reinterpret_cast<const NMTREEVIEWW*>(lParam)->itemNew.hItem);
        return FALSE;
    }
    case WM_COMMAND:
        if (!p) return FALSE;
        switch (LOWORD(wParam)) {
        case IDOK: {
            // The edit's folder when it names one, else the selected folder.
            WCHAR text[MAX_PATH] = {};
            GetWindowTextW(p->edit, text, MAX_PATH);
            const size_t i = IndexOf(*p, Caret(*p));
            std::u16string path = text;
            if (path.empty() || !IsFolder(path)) path = i < p->paths.size() ? p->paths[i] : std::u16string();
            if (path.empty() && (p->info->ulFlags & BIF_RETURNONLYFSDIRS)) return TRUE;
            p->chosen = path;
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
        case IDC_FOLDERPICKER_NEWFOLDER: MakeNewFolder(*p); return TRUE;
        default: return FALSE;
        }
    default: return FALSE;
    }
}

// A template without items (they are made in WM_INITDIALOG) and with the
// caption "Browse For Folder".
std::vector<WORD> PickerTemplate() {
    std::vector<WORD> words(sizeof(DLGTEMPLATE) / sizeof(WORD));
    DLGTEMPLATE t{};
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
    t.cx = 215;  // dialog units; the controls are placed in pixels
    t.cy = 220;
    std::memcpy(words.data(), &t, sizeof t);
    words.push_back(0);  // no menu
    words.push_back(0);  // the dialog class
    for (char16_t c : std::u16string_view(u"Browse For Folder")) words.push_back(c);
    words.push_back(0);
    if (words.size() % 2) words.push_back(0);
    return words;
}

}  // namespace

LPITEMIDLIST SHBrowseForFolderW(LPBROWSEINFOW info) {
    if (!info) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (info->pidlRoot) {
        // Only My Computer can be the root here.
        const IdListRecord* r = Record(info->pidlRoot);
        if (!r || r->length != 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
    }
    // The tree view, edit and buttons the dialog is made of.
    INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_TREEVIEW_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    Picker picker;
    picker.info = info;
    std::vector<WORD> words = PickerTemplate();
    const INT_PTR result = DialogBoxIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(words.data()),
                                                   info->hwndOwner, &PickerProc, reinterpret_cast<LPARAM>(&picker));
    if (result != IDOK) return nullptr;
    if (info->pszDisplayName) {
        std::u16string folder, name;
        zuvo::fs::SplitLast(picker.chosen, folder, name);
        if (name.empty()) name = picker.chosen;
        name = name.substr(0, MAX_PATH - 1);
        std::memcpy(info->pszDisplayName, name.c_str(), (name.size() + 1) * sizeof(WCHAR));
    }
    return MakeIdList(picker.chosen);
}

BOOL SHGetPathFromIDListW(LPCITEMIDLIST list, LPWSTR path) {
    const IdListRecord* r = Record(list);
    if (!path) return FALSE;
    path[0] = 0;
    if (!r || r->length == 0 || r->length >= MAX_PATH) return FALSE;
    std::memcpy(path, r->path, (r->length + 1) * sizeof(WCHAR));
    return TRUE;
}

HRESULT SHGetSpecialFolderLocation(HWND, int csidl, LPITEMIDLIST* list) {
    if (!list) return E_INVALIDARG;
    *list = nullptr;
    if (csidl != CSIDL_DRIVES && csidl != CSIDL_DESKTOP) return E_INVALIDARG;
    *list = MakeIdList(u"");
    return *list ? S_OK : E_FAIL;
}

void ILFree(LPITEMIDLIST list) {
    if (!list) return;
    {
        std::lock_guard<std::mutex> g(g_listsLock);
        if (!Lists().erase(list)) return;  // not ours: left alone
    }
    CoTaskMemFree(list);
}
