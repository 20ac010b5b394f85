/*
 * Drives a tree control through its framework wrapper and checks both its answers and the notices
 * its parent receives. The tree is child 97 of a parent whose message map routes deletion and
 * selection notices for that id. Deleted items' data goes to a static list, selected handles to
 * the parent object. The single test builds five items, moves the caret and then deletes, and its
 * later checks rely on the state the earlier ones left.
 */
#include <algorithm>
#include <vector>

#include "ControlsTestSupport.h"
#include "platform/ui/afx/CTreeCtrl.h"

namespace zuvo::test {
namespace {

class CountingTreeTv : public CTreeCtrl {};

// The static list outlives every parent window and keeps its contents between tests, so a test has
// to clear it first.
std::vector<LPARAM>& DeletedTv() {
    static std::vector<LPARAM> deleted;
    return deleted;
}

class TreeParentTv : public CWnd {
public:
    std::vector<HTREEITEM> selected;
    void OnDeleted(NMHDR* header, LRESULT*) {
        // A deletion notice describes the item in itemOld; its lParam is the number given through
        // SetItemData.
        DeletedTv().push_back(reinterpret_cast<NMTREEVIEWW*>(header)->itemOld.lParam);
    }
    void OnSelChanged(NMHDR* header, LRESULT*) {
        selected.push_back(reinterpret_cast<NMTREEVIEWW*>(header)->itemNew.hItem);
    }

protected:
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TreeParentTv, CWnd)
    ON_NOTIFY(TVN_DELETEITEMW, 97, &TreeParentTv::OnDeleted)
    ON_NOTIFY(TVN_SELCHANGEDW, 97, &TreeParentTv::OnSelChanged)
END_MESSAGE_MAP()

using TreeViewTest = ControlsTest;

TEST_F(TreeViewTest, InsertCaretAndDeleteTellEachItemOnce) {
    DeletedTv().clear();
    TreeParentTv parent;
    ASSERT_TRUE(
        parent.CreateEx(0, AfxRegisterWndClass(0), u"", WS_POPUP | WS_VISIBLE, 0, 0, 300, 300, nullptr, nullptr));
    CountingTreeTv tree;
    ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT,
                            CRect(0, 0, 300, 300), &parent, 97));
    // B comes first, A is put before it and C after it, so the roots read A, B, C.
    HTREEITEM b = tree.InsertItem(u"B");
    HTREEITEM a = tree.InsertItem(u"A", TVI_ROOT, TVI_FIRST);
    HTREEITEM c = tree.InsertItem(u"C", TVI_ROOT, b);
    HTREEITEM a1 = tree.InsertItem(u"A1", a);
    HTREEITEM a2 = tree.InsertItem(u"A2", a);
    int data = 1;
    // Numbers the items a=1, b=2, c=3, a1=4, a2=5, which lets the deletion list name them later.
    for (HTREEITEM h : {a, b, c, a1, a2}) tree.SetItemData(h, static_cast<DWORD_PTR>(data++));
    EXPECT_EQ(tree.GetCount(), 5u);
    EXPECT_EQ(tree.GetRootItem(), a);
    EXPECT_EQ(tree.GetNextSiblingItem(a), b);
    EXPECT_EQ(tree.GetNextSiblingItem(b), c);
    EXPECT_EQ(tree.GetPrevSiblingItem(b), a);
    EXPECT_EQ(tree.GetChildItem(a), a1);
    EXPECT_EQ(tree.GetParentItem(a2), a);
    EXPECT_EQ(tree.GetParentItem(a), nullptr);
    EXPECT_EQ(tree.GetItemText(a2), CString(u"A2"));
    RECT r{};
    EXPECT_FALSE(tree.GetItemRect(a1, &r, FALSE));  // under a collapsed item
    EXPECT_TRUE(tree.Expand(a, TVE_EXPAND));
    EXPECT_EQ(tree.GetItemState(a, TVIS_EXPANDED), TVIS_EXPANDED);
    ASSERT_TRUE(tree.GetItemRect(a1, &r, FALSE));
    RECT ra{};
    tree.GetItemRect(a, &ra, FALSE);
    EXPECT_EQ(r.top, ra.bottom);

    // The caret by call and by key, told to the parent.
    EXPECT_TRUE(tree.SelectItem(a2));
    EXPECT_EQ(tree.GetSelectedItem(), a2);
    EXPECT_EQ(tree.GetItemState(a2, TVIS_SELECTED), TVIS_SELECTED);
    tree.SetFocus();
    // A2 is the last child of the expanded A, so the row below it is B. With the SelectItem call
    // that makes two selection notices.
    zuvo::ui::headless::KeyPress(VK_DOWN);
    Pump();
    EXPECT_EQ(tree.GetSelectedItem(), b);
    ASSERT_EQ(parent.selected.size(), 2u);
    EXPECT_EQ(parent.selected.back(), b);
    EXPECT_EQ(tree.GetItemState(a2, TVIS_SELECTED), 0u);
    // A click on a row selects it.
    tree.GetItemRect(c, &r, TRUE);
    ClickIn(tree.m_hWnd, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    EXPECT_EQ(tree.GetSelectedItem(), c);

    // Handles that are not the tree's change nothing.
    EXPECT_FALSE(tree.DeleteItem(reinterpret_cast<HTREEITEM>(&data)));
    EXPECT_EQ(tree.GetNextSiblingItem(reinterpret_cast<HTREEITEM>(&data)), nullptr);

    // Deleting an item tells it and the items under it, once each.
    ASSERT_TRUE(tree.DeleteItem(a));
    // Sorting a copy leaves the order of the notices open: A is 1 and its children are 4 and 5.
    std::vector<LPARAM> under = DeletedTv();
    std::sort(under.begin(), under.end());
    EXPECT_EQ(under, (std::vector<LPARAM>{1, 4, 5}));
    EXPECT_EQ(tree.GetCount(), 2u);
    ASSERT_TRUE(tree.DeleteAllItems());
    // B and C add two notices to the three already there; a repeated notice would push the count
    // past five.
    EXPECT_EQ(DeletedTv().size(), 5u);
    EXPECT_EQ(tree.GetSelectedItem(), nullptr);
    parent.DestroyWindow();
}

}  // namespace
}  // namespace zuvo::test
