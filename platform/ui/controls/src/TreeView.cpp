// "SysTreeView32": items under items, drawn indented with buttons for the
// items that have children; one caret item carries TVIS_SELECTED. Deleting
// an item tells the parent TVN_DELETEITEMW for it and each item under it.
#include <algorithm>
#include <memory>
#include <vector>

#include "ControlCommon.h"
#include "platform/ui/CommonControls.h"

// An HTREEITEM is a pointer to one of these. Each node owns its children through unique_ptr, so a
// handle stays valid while the sibling vectors grow or shift, until the node itself is deleted.
struct TreeItemOpaque {
    std::u16string text;
    LPARAM param = 0;
    int image = 0, selectedImage = 0;
    bool expanded = false;
    // Shown as selected: the caret item, until its state is cleared.
    bool selected = false;
    // Not owning. For a top-level item it points to the record's root, so an inserted item has a
    // non-null parent, which IndexIn and the upward walks rely on.
    TreeItemOpaque* parent = nullptr;
    std::vector<std::unique_ptr<TreeItemOpaque>> children;
};

namespace zuvo::controls {

namespace {

constexpr int kIndent = 19;

struct TreeRecord {
    // A hidden node that holds the top-level items. It is not drawn, and Next returns null instead
    // of handing it out as a parent.
    TreeItemOpaque root;
    // Not owning; TellDeleted clears it before the node it points to is freed.
    HTREEITEM caret = nullptr;
    HFONT font = nullptr;
    int rowHeight = 16;
    bool focused = false;
};

using Node = TreeItemOpaque;

// Whether `item` is an item of this tree (handles from outside are checked).
bool Owns(const Node& under, const Node* item) {
    for (const auto& c : under.children)
        if (c.get() == item || Owns(*c, item)) return true;
    return false;
}
// Null, TVI_ROOT and the hidden root all fail here, so callers that accept one of them must test
// for it first.
bool Valid(TreeRecord& r, HTREEITEM item) { return item && Owns(r.root, item); }

int IndexIn(const Node* item) {
    const auto& siblings = item->parent->children;
    for (size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == item) return static_cast<int>(i);
    return -1;
}

// The items shown, top to bottom, with their depth.
void Visible(const Node& under, int depth, std::vector<std::pair<Node*, int>>& out) {
    for (const auto& c : under.children) {
        out.emplace_back(c.get(), depth);
        if (c->expanded) Visible(*c, depth + 1, out);
    }
}

// Sends the items' param values along with the handles, so the parent can recognise its data
// without asking back. The parent's answer is returned, and Select uses it for TVN_SELCHANGINGW.
LRESULT TellTree(HWND hwnd, UINT code, UINT action, HTREEITEM oldItem, HTREEITEM newItem) {
    NMTREEVIEWW nm{};
    nm.hdr = NMHDR{hwnd, static_cast<UINT_PTR>(GetDlgCtrlID(hwnd)), code};
    nm.action = action;
    nm.itemOld.mask = nm.itemNew.mask = TVIF_HANDLE | TVIF_PARAM;
    nm.itemOld.hItem = oldItem;
    nm.itemNew.hItem = newItem;
    if (oldItem) nm.itemOld.lParam = oldItem->param;
    if (newItem) nm.itemNew.lParam = newItem->param;
    return SendMessageW(GetParent(hwnd), WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
}

// The caret moves to `item` (null: none) unless the parent refuses.
bool Select(HWND hwnd, TreeRecord& r, HTREEITEM item, UINT action) {
    // Choosing the caret again sends no notices, but it restores the selected state that
    // TVM_SETITEMW may have cleared.
    if (item == r.caret) {
        if (item) item->selected = true;
        return true;
    }
    // Asked before anything is changed, so a refusal leaves the caret and its highlight as they
    // were.
    if (TellTree(hwnd, TVN_SELCHANGINGW, action, r.caret, item)) return false;
    HTREEITEM old = r.caret;
    if (old) old->selected = false;
    r.caret = item;
    if (item) item->selected = true;
    // Opens every item above the new caret, since otherwise it could sit under a collapsed one and
    // have no row.
    for (Node* p = item ? item->parent : nullptr; p && p != &r.root; p = p->parent) p->expanded = true;
    InvalidateRect(hwnd, nullptr, TRUE);
    // Sent last, so a parent that queries the tree from its handler already finds the new caret.
    TellTree(hwnd, TVN_SELCHANGEDW, action, old, item);
    return true;
}

// Reports the items below first and then the item itself, while all of the nodes still exist. The
// caret is dropped before its own notice goes out, so the handler cannot get the dying item back
// as TVGN_CARET.
void TellDeleted(HWND hwnd, TreeRecord& r, Node* item) {
    for (auto& c : item->children) TellDeleted(hwnd, r, c.get());
    if (r.caret == item) r.caret = nullptr;
    TellTree(hwnd, TVN_DELETEITEMW, 0, item, nullptr);
}

// `item` must be a valid item, not the root. The notices have to come first, because erasing the
// unique_ptr frees the item with everything under it.
void Delete(HWND hwnd, TreeRecord& r, Node* item) {
    TellDeleted(hwnd, r, item);
    auto& siblings = item->parent->children;
    siblings.erase(siblings.begin() + IndexIn(item));
}

// Rows start at the top of the client area with no scroll offset: at a height of 16, row 2 covers
// 32 to 48.
RECT RowRect(HWND hwnd, const TreeRecord& r, int row) {
    RECT rc{};
    GetClientRect(hwnd, &rc);
    return RECT{0, row * r.rowHeight, rc.right, (row + 1) * r.rowHeight};
}

void Paint(HWND hwnd, TreeRecord& r, HDC dc) {
    RECT rc{};
    GetClientRect(hwnd, &rc);
    FillRect(dc, &rc, GetSysColorBrush(COLOR_WINDOW));
    HGDIOBJ old = SelectObject(dc, FontOr(r.font));
    SetBkMode(dc, TRANSPARENT);
    const DWORD style = StyleOf(hwnd);
    // TVS_LINESATROOT adds one indent on the left, the column where top-level items get their
    // buttons.
    const int base = (style & TVS_LINESATROOT) ? kIndent : 0;
    std::vector<std::pair<Node*, int>> rows;
    Visible(r.root, 0, rows);
    for (size_t i = 0; i < rows.size(); ++i) {
        auto [item, depth] = rows[i];
        RECT row = RowRect(hwnd, r, static_cast<int>(i));
        const int x = base + depth * kIndent;
        // At depth 0 without that column x is 0, which leaves no room for a button.
        if ((style & TVS_HASBUTTONS) && !item->children.empty() && (depth > 0 || base)) {
            // A 9 pixel square around the middle of the indent left of the text: for x = 19 it
            // spans 19 - 9 - 4 = 6 to 19 - 9 + 5 = 15.
            RECT box{x - kIndent / 2 - 4, (row.top + row.bottom) / 2 - 4, x - kIndent / 2 + 5,
                     (row.top + row.bottom) / 2 + 5};
            FrameRect(dc, &box, GetSysColorBrush(COLOR_GRAYTEXT));
            RECT bar{box.left + 2, (box.top + box.bottom) / 2, box.right - 2, (box.top + box.bottom) / 2 + 1};
            FillRect(dc, &bar, GetSysColorBrush(COLOR_WINDOWTEXT));
            // The bar alone reads as a minus; a collapsed item gets the upright stroke that makes
            // it a plus.
            if (!item->expanded) {
                RECT up{(box.left + box.right) / 2, box.top + 2, (box.left + box.right) / 2 + 1, box.bottom - 2};
                FillRect(dc, &up, GetSysColorBrush(COLOR_WINDOWTEXT));
            }
        }
        SIZE s{};
        GetTextExtentPoint32W(dc, item->text.c_str(), static_cast<int>(item->text.size()), &s);
        // The text extent plus 2 pixels of padding on each side. TVM_GETITEMRECT computes the same
        // left and right edges, so the two must change together.
        RECT text{x + 2, row.top, x + 6 + s.cx, row.bottom};
        // The caret alone is not enough: its selected flag must be set, and the control must have
        // the focus or the style TVS_SHOWSELALWAYS.
        const bool selected = item == r.caret && item->selected && (r.focused || (style & TVS_SHOWSELALWAYS));
        if (selected) FillRect(dc, &text, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        ExtTextOutW(dc, text.left + 2, row.top + 1, 0, nullptr, item->text.c_str(),
                    static_cast<UINT>(item->text.size()), nullptr);
        if (item == r.caret && r.focused) DrawFocusRect(dc, &text);
    }
    // The old font goes back in so that the control's font is not left selected in the device
    // context.
    SelectObject(dc, old);
}

// Gives -1 for an item that has no row because something above it is collapsed.
int RowOf(TreeRecord& r, HTREEITEM item) {
    std::vector<std::pair<Node*, int>> rows;
    Visible(r.root, 0, rows);
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].first == item) return static_cast<int>(i);
    return -1;
}

// The codes that need no item are answered first; after the Valid check, `item` may be
// dereferenced.
HTREEITEM Next(TreeRecord& r, HTREEITEM item, UINT code) {
    if (code == TVGN_ROOT) return r.root.children.empty() ? nullptr : r.root.children.front().get();
    if (code == TVGN_CARET) return r.caret;
    // With no scrolling, the first visible item is simply the first top-level one.
    if (code == TVGN_FIRSTVISIBLE) return Next(r, nullptr, TVGN_ROOT);
    if (code == TVGN_CHILD && (item == nullptr || item == TVI_ROOT)) return Next(r, nullptr, TVGN_ROOT);
    if (!Valid(r, item)) return nullptr;
    switch (code) {
    case TVGN_CHILD: return item->children.empty() ? nullptr : item->children.front().get();
    case TVGN_PARENT: return item->parent == &r.root ? nullptr : item->parent;
    case TVGN_NEXT:
    case TVGN_PREVIOUS: {
        const auto& siblings = item->parent->children;
        const int i = IndexIn(item) + (code == TVGN_NEXT ? 1 : -1);
        return i >= 0 && i < static_cast<int>(siblings.size()) ? siblings[static_cast<size_t>(i)].get() : nullptr;
    }
    case TVGN_NEXTVISIBLE:
    case TVGN_PREVIOUSVISIBLE: {
        std::vector<std::pair<Node*, int>> rows;
        Visible(r.root, 0, rows);
        const int at = RowOf(r, item) + (code == TVGN_NEXTVISIBLE ? 1 : -1);
        // A hidden item has row -1, and adding 1 would wrongly give row 0, so RowOf is tested
        // again here.
        return at >= 0 && at < static_cast<int>(rows.size()) && RowOf(r, item) >= 0
                   ? rows[static_cast<size_t>(at)].first
                   : nullptr;
    }
    default: return nullptr;
    }
}

HTREEITEM Insert(HWND hwnd, TreeRecord& r, const TVINSERTSTRUCTW* in) {
    if (!in) return nullptr;
    Node* parent = (in->hParent == nullptr || in->hParent == TVI_ROOT) ? &r.root : in->hParent;
    // TVI_ROOT and null were turned into the root above; any other parent must belong to this tree
    // before the new node is linked to it.
    if (parent != &r.root && !Valid(r, parent)) return nullptr;
    auto node = std::make_unique<Node>();
    node->parent = parent;
    const TVITEMW& it = in->item;
    if ((it.mask & TVIF_TEXT) && it.pszText) node->text = it.pszText;
    if (it.mask & TVIF_PARAM) node->param = it.lParam;
    if (it.mask & TVIF_IMAGE) node->image = it.iImage;
    if (it.mask & TVIF_SELECTEDIMAGE) node->selectedImage = it.iSelectedImage;
    if ((it.mask & TVIF_STATE) && (it.stateMask & TVIS_EXPANDED)) node->expanded = (it.state & TVIS_EXPANDED) != 0;
    auto& siblings = parent->children;
    size_t at = siblings.size();
    if (in->hInsertAfter == TVI_FIRST) {
        at = 0;
    } else if (in->hInsertAfter == TVI_SORT) {
        // Finds the first sibling whose text is greater, comparing UTF-16 code units, so case
        // matters. Equal texts keep their order of insertion, and "b" between "a" and "c" gets
        // index 1. The result is sorted only if the siblings already were.
        at = 0;
        while (at < siblings.size() && siblings[at]->text <= node->text) ++at;
    } else if (in->hInsertAfter != TVI_LAST && in->hInsertAfter != nullptr) {
        // The item to insert after must be a child of the same parent. On refusal the unique_ptr
        // frees the new node, which has not been linked yet.
        if (!Valid(r, in->hInsertAfter) || in->hInsertAfter->parent != parent) return nullptr;
        at = static_cast<size_t>(IndexIn(in->hInsertAfter)) + 1;
    }
    // Taken before the move empties `node`; the address itself stays the same inside the vector.
    HTREEITEM made = node.get();
    siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(at), std::move(node));
    InvalidateRect(hwnd, nullptr, TRUE);
    return made;
}

// Counts items under collapsed parents too, unlike Visible.
size_t CountAll(const Node& under) {
    size_t n = under.children.size();
    for (const auto& c : under.children) n += CountAll(*c);
    return n;
}

}  // namespace

LRESULT TreeViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
        TreeRecord* r = MakeRecord<TreeRecord>(hwnd);
        // Until WM_SETFONT arrives, the row height comes from the default font; both places add
        // the same 3 pixels.
        r->rowHeight = LineHeight(nullptr) + 3;
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    TreeRecord* rp = RecordOf<TreeRecord>(hwnd);
    if (!rp) return DefWindowProcW(hwnd, msg, wParam, lParam);
    TreeRecord& r = *rp;
    switch (msg) {
    // Items are deleted here, while the window and its record still exist, so the parent gets its
    // TVN_DELETEITEMW notices. The record itself goes at WM_NCDESTROY.
    case WM_DESTROY:
        while (!r.root.children.empty()) Delete(hwnd, r, r.root.children.back().get());
        return 0;
    case WM_NCDESTROY: DropRecord<TreeRecord>(hwnd); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        Paint(hwnd, r, dc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_SETFONT:
        r.font = reinterpret_cast<HFONT>(wParam);
        r.rowHeight = LineHeight(r.font) + 3;
        if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(r.font);
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        r.focused = msg == WM_SETFOCUS;
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case TVM_INSERTITEMW:
        return reinterpret_cast<LRESULT>(Insert(hwnd, r, reinterpret_cast<const TVINSERTSTRUCTW*>(lParam)));
    case TVM_DELETEITEM: {
        auto item = reinterpret_cast<HTREEITEM>(lParam);
        // Null is treated like TVI_ROOT: every item goes, each with its notice.
        if (item == TVI_ROOT || item == nullptr) {
            while (!r.root.children.empty()) Delete(hwnd, r, r.root.children.back().get());
        } else {
            if (!Valid(r, item)) return FALSE;
            Delete(hwnd, r, item);
        }
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    }
    case TVM_GETCOUNT: return static_cast<LRESULT>(CountAll(r.root));
    case TVM_GETNEXTITEM:
        return reinterpret_cast<LRESULT>(Next(r, reinterpret_cast<HTREEITEM>(lParam), static_cast<UINT>(wParam)));
    case TVM_SELECTITEM: {
        auto item = reinterpret_cast<HTREEITEM>(lParam);
        // Only the caret can be set this way. A null item is allowed and leaves the tree with no
        // caret.
        if (wParam != TVGN_CARET || (item && !Valid(r, item))) return FALSE;
        return Select(hwnd, r, item, TVC_UNKNOWN) ? TRUE : FALSE;
    }
    case TVM_EXPAND: {
        auto item = reinterpret_cast<HTREEITEM>(lParam);
        if (!Valid(r, item)) return FALSE;
        // The low two bits hold the action, and flags above them are ignored. Anything but expand
        // or collapse toggles.
        const UINT how = static_cast<UINT>(wParam) & 3u;
        const bool want = how == TVE_EXPAND ? true : how == TVE_COLLAPSE ? false : !item->expanded;
        // FALSE tells the caller that the item was already in the wanted state, and no repaint is
        // needed.
        if (want == item->expanded) return FALSE;
        item->expanded = want;
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    }
    case TVM_GETITEMRECT: {
        auto* rect = reinterpret_cast<RECT*>(lParam);
        if (!rect) return FALSE;
        // The caller passes the handle in the first bytes of the rectangle, so it must be read
        // before the result overwrites it.
        HTREEITEM item = *reinterpret_cast<HTREEITEM*>(lParam);
        if (!Valid(r, item)) return FALSE;
        const int row = RowOf(r, item);
        if (row < 0) return FALSE;  // under a collapsed item
        *rect = RowRect(hwnd, r, row);
        if (wParam) {
            int depth = 0;
            // Counts the levels up to the hidden root, which gives the same depth that Visible
            // reports.
            for (Node* p = item->parent; p != &r.root; p = p->parent) ++depth;
            HDC dc = GetDC(hwnd);
            HGDIOBJ old = SelectObject(dc, FontOr(r.font));
            SIZE s{};
            GetTextExtentPoint32W(dc, item->text.c_str(), static_cast<int>(item->text.size()), &s);
            SelectObject(dc, old);
            ReleaseDC(hwnd, dc);
            const int x = ((StyleOf(hwnd) & TVS_LINESATROOT) ? kIndent : 0) + depth * kIndent;
            rect->left = x + 2, rect->right = x + 6 + s.cx;
        }
        return TRUE;
    }
    case TVM_GETITEMW: {
        auto* it = reinterpret_cast<TVITEMW*>(lParam);
        if (!it || !Valid(r, it->hItem)) return FALSE;
        const Node* n = it->hItem;
        if ((it->mask & TVIF_TEXT) && it->pszText && it->cchTextMax > 0) {
            // Leaves room for the terminator: with cchTextMax 4, "hello" is returned as "hel".
            const size_t k = std::min(n->text.size(), static_cast<size_t>(it->cchTextMax) - 1);
            std::copy_n(n->text.c_str(), k, it->pszText);
            it->pszText[k] = 0;
        }
        if (it->mask & TVIF_PARAM) it->lParam = n->param;
        if (it->mask & TVIF_IMAGE) it->iImage = n->image;
        if (it->mask & TVIF_SELECTEDIMAGE) it->iSelectedImage = n->selectedImage;
        if (it->mask & TVIF_CHILDREN) it->cChildren = n->children.empty() ? 0 : 1;
        if (it->mask & TVIF_STATE)
            it->state = ((it->hItem == r.caret && n->selected) ? TVIS_SELECTED : 0u) |
                        (n->expanded ? TVIS_EXPANDED : 0u);
        return TRUE;
    }
    case TVM_SETITEMW: {
        auto* it = reinterpret_cast<const TVITEMW*>(lParam);
        if (!it || !Valid(r, it->hItem)) return FALSE;
        Node* n = it->hItem;
        if ((it->mask & TVIF_TEXT) && it->pszText) n->text = it->pszText;
        if (it->mask & TVIF_PARAM) n->param = it->lParam;
        if (it->mask & TVIF_IMAGE) n->image = it->iImage;
        if (it->mask & TVIF_SELECTEDIMAGE) n->selectedImage = it->iSelectedImage;
        if (it->mask & TVIF_STATE) {
            if (it->stateMask & TVIS_EXPANDED) n->expanded = (it->state & TVIS_EXPANDED) != 0;
            // TVIS_SELECTED set here makes the item the caret without notices;
            // cleared, the item no longer shows as selected but the caret stays.
            if (it->stateMask & TVIS_SELECTED) {
                if (it->state & TVIS_SELECTED) {
                    // Clearing the old caret first also works when it is the same item, because
                    // the flag is set again below.
                    if (r.caret) r.caret->selected = false;
                    r.caret = it->hItem;
                    n->selected = true;
                } else {
                    n->selected = false;
                }
            }
        }
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    }
    case WM_LBUTTONDOWN: {
        if (GetFocus() != hwnd) SetFocus(hwnd);
        std::vector<std::pair<Node*, int>> rows;
        Visible(r.root, 0, rows);
        // The height is held to at least 1 so the division is always defined.
        const int row = GET_Y_LPARAM(lParam) / std::max(1, r.rowHeight);
        // A press below the last row changes neither the caret nor any item.
        if (row < 0 || row >= static_cast<int>(rows.size())) return 0;
        auto [item, depth] = rows[static_cast<size_t>(row)];
        const int x = ((StyleOf(hwnd) & TVS_LINESATROOT) ? kIndent : 0) + depth * kIndent;
        // The whole indent column before the text counts as the button: at depth 1 with
        // TVS_LINESATROOT, x is 38 and presses from 19 to 37 toggle the item. The caret does not
        // move.
        if (GET_X_LPARAM(lParam) < x && GET_X_LPARAM(lParam) >= x - kIndent && !item->children.empty()) {
            item->expanded = !item->expanded;  // the button
            InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        }
        Select(hwnd, r, item, TVC_BYMOUSE);
        return 0;
    }
    case WM_KEYDOWN: {
        HTREEITEM to = nullptr;
        switch (wParam) {
        case VK_UP: to = r.caret ? Next(r, r.caret, TVGN_PREVIOUSVISIBLE) : nullptr; break;
        // With no caret yet, Down starts at the first item, while Up does nothing.
        case VK_DOWN: to = r.caret ? Next(r, r.caret, TVGN_NEXTVISIBLE) : Next(r, nullptr, TVGN_ROOT); break;
        case VK_HOME: to = Next(r, nullptr, TVGN_ROOT); break;
        case VK_LEFT:
            // Left first collapses an expanded caret item and moves to the parent only on a later
            // press.
            if (r.caret && r.caret->expanded) r.caret->expanded = false, InvalidateRect(hwnd, nullptr, TRUE);
            else if (r.caret) to = Next(r, r.caret, TVGN_PARENT);
            break;
        case VK_RIGHT:
            // Right works the other way round: it opens a collapsed item that has children, and
            // then steps to the first child.
            if (r.caret && !r.caret->children.empty() && !r.caret->expanded)
                r.caret->expanded = true, InvalidateRect(hwnd, nullptr, TRUE);
            else if (r.caret) to = Next(r, r.caret, TVGN_CHILD);
            break;
        default: break;
        }
        // A null target, as at the first or last row, leaves the caret where it is.
        if (to) Select(hwnd, r, to, TVC_BYKEYBOARD);
        return 0;
    }
    default: break;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace zuvo::controls
