// The framework's resource search: the resource handle, then the extension
// libraries, then the program.
#include <gtest/gtest.h>

#include "MachineRootFixture.h"
#include "platform/ui/afx/Afx.h"

namespace {

class ResourceSearch : public zuvo::test::MachineRootTest {
protected:
    void SetUp() override {
        bundle_ = LoadLibraryW(u"zuvo-test-afx.dll");
        ASSERT_NE(bundle_, nullptr);
    }
    void TearDown() override {
        AfxSetResourceHandle(nullptr);
        FreeLibrary(bundle_);
    }
    HMODULE bundle_ = nullptr;
};

TEST_F(ResourceSearch, TextsAndTemplatesAreFoundThroughTheResourceHandleOrAnExtensionLibrary) {
    CString text;
    EXPECT_FALSE(text.LoadString(11));  // the program has no such text
    EXPECT_TRUE(text.IsEmpty());

    AfxSetResourceHandle(bundle_);
    EXPECT_EQ(AfxGetResourceHandle(), bundle_);
    EXPECT_TRUE(text.LoadString(11));
    EXPECT_EQ(text.Str(), u"Connected to %s");
    EXPECT_EQ(AfxFindResourceHandle(MAKEINTRESOURCEW(129), RT_DIALOG), bundle_);

    // The control library's way: an extension module whose resource handle is the bundle.
    AfxSetResourceHandle(nullptr);
    AFX_EXTENSION_MODULE ext;
    ASSERT_TRUE(AfxInitExtensionModule(ext, nullptr));
    ext.hResource = bundle_;
    new CDynLinkLibrary(ext);
    EXPECT_TRUE(text.LoadString(200));
    EXPECT_EQ(text.Str(), u"Two hundred");
    EXPECT_EQ(AfxFindResourceHandle(MAKEINTRESOURCEW(12), RT_MENU), bundle_);
    EXPECT_FALSE(text.LoadString(13));
    AfxTermExtensionModule(ext);
    EXPECT_FALSE(text.LoadString(200));
}

}  // namespace
