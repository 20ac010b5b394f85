// The base tree: items under the root or a parent, values freed once by
// Delete and never by Clear, items that do not exist, and the caret kept
// when the selection is removed.
#include <gtest/gtest.h>

#include <vector>

#include "CBaseTree.h"
#include "CDialogBox.h"
#include "DialogTestSupport.h"
#include "platform/ui/CommonControls.h"

namespace {

using zuvo::test::DialogTest;
using zuvo::test::kSkinTemplate;

// Records each value handed over for freeing, in order. The values in these tests are plain
// numbers, so nothing real has to be released.
class FreeCountingTree : public CBaseTree {
public:
    std::vector<DWORD_PTR> freed;

protected:
    void FreeStoredData(DWORD_PTR data) override { freed.push_back(data); }
};

class BaseTree : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        // The host window must exist first, because the tree is created as its child. A failed
        // ASSERT here keeps the test body from running.
        ASSERT_TRUE(host.Create(nullptr));
        ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASLINES, CRect(0, 0, 200, 200), &host, 900));
    }
    // Declared before the tree, so the tree is destroyed first, while its parent object still
    // exists.
    CDialogBox host{kSkinTemplate, nullptr, 0};
    FreeCountingTree tree;
};

TEST_F(BaseTree, ItemsGoUnderTheirParentOrTheRootAndKeepTheirValues) {
    HTREEITEM top = tree.Add(u"Networks", 7, nullptr);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(tree.GetParentItem(top), nullptr) << "a null parent is the root";
    EXPECT_EQ(tree.GetRootItem(), top);
    HTREEITEM child = tree.Add(u"Home", 8, top);
    // TVI_FIRST puts this item ahead of "Home" although it was added later. The children end up as
    // Office, Home, OK.
    HTREEITEM first = tree.Insert(u"Office", 9, top, TVI_FIRST);
    // A number in place of a text is a resource id: 15 gives "OK".
    HTREEITEM byId = tree.Add(15u, 10, top);
    ASSERT_NE(child, nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(tree.GetChildItem(top), first);
    EXPECT_EQ(tree.GetNextSiblingItem(first), child);
    EXPECT_EQ(tree.GetText(byId), CString(u"OK"));
    EXPECT_EQ(tree.GetData(child), 8u);
    EXPECT_TRUE(tree.SetData(child, 11));
    EXPECT_EQ(tree.GetData(child), 11u);
    EXPECT_EQ(tree.GetText(top), CString(u"Networks"));
}

TEST_F(BaseTree, DeleteFreesTheValueOnceAndClearFreesNone) {
    HTREEITEM a = tree.Add(u"a", 101, nullptr);
    HTREEITEM b = tree.Add(u"b", 102, nullptr);
    // A child under `b` makes sure that Clear also meets a nested item, whose value must not be
    // freed either.
    tree.Add(u"c", 103, b);
    EXPECT_TRUE(tree.Delete(a));
    EXPECT_EQ(tree.freed, std::vector<DWORD_PTR>{101});

    // Items that do not exist: nothing freed, nothing answered.
    EXPECT_FALSE(tree.Delete(a));
    EXPECT_FALSE(tree.Delete(nullptr));
    EXPECT_EQ(tree.GetData(nullptr), 0u);
    EXPECT_EQ(tree.GetData(a), 0u);
    EXPECT_FALSE(tree.SetData(nullptr, 5));
    EXPECT_TRUE(tree.GetText(nullptr).IsEmpty());
    EXPECT_FALSE(tree.IsSelected(nullptr));
    EXPECT_EQ(tree.freed.size(), 1u);

    tree.Clear();
    EXPECT_EQ(tree.GetCount(), 0u);
    EXPECT_EQ(tree.freed.size(), 1u) << "Clear frees no value";
    // With nothing selected the rectangle is empty, not left over from an earlier item.
    EXPECT_EQ(tree.GetSelRect(), CRect(0, 0, 0, 0));
}

TEST_F(BaseTree, RemovingTheSelectionKeepsTheCaret) {
    HTREEITEM a = tree.Add(u"a", 1, nullptr);
    tree.Add(u"b", 2, nullptr);
    EXPECT_TRUE(tree.Select(a));
    EXPECT_EQ(tree.GetSelection(), a);
    EXPECT_TRUE(tree.HasSelection());
    EXPECT_TRUE(tree.IsSelected(a));
    EXPECT_FALSE(tree.GetSelRect().IsRectEmpty());
    // Only the selected state goes away. GetSelection still returns the caret item, so code that
    // wants to know whether an item is selected must ask IsSelected.
    tree.RemoveSelection();
    EXPECT_EQ(tree.GetSelection(), a);
    EXPECT_FALSE(tree.IsSelected(a));
}

}  // namespace
