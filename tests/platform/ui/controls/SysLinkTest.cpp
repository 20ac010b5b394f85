#include <string>

#include "ControlsTestSupport.h"

namespace zuvo::test {
namespace {

using SysLinkTest = ControlsTest;

TEST_F(SysLinkTest, ClickAndEnterNameTheLinkAndBadMarkupStaysText) {
    HWND link = Make(WC_LINK, u"Read the <a href=\"https://example.test/terms\" id=\"terms\">terms</a> and <a>help</a>",
                     WS_TABSTOP, 10, 10, 400, 20, 90);
    Pump();
    // Find the first link's place by its text's width.
    HDC dc = GetDC(link);
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SIZE before{}, word{};
    GetTextExtentPoint32W(dc, u"Read the ", 9, &before);
    GetTextExtentPoint32W(dc, u"terms", 5, &word);
    ReleaseDC(link, dc);
    ClickIn(link, before.cx + word.cx / 2, 5);
    ASSERT_EQ(links_.size(), 1u);
    EXPECT_EQ(links_[0].hdr.code, NM_CLICK);
    EXPECT_EQ(links_[0].hdr.idFrom, 90u);
    EXPECT_EQ(links_[0].item.iLink, 0);
    EXPECT_EQ(std::u16string(links_[0].item.szUrl), u"https://example.test/terms");
    EXPECT_EQ(std::u16string(links_[0].item.szID), u"terms");
    // Plain text is no link.
    ClickIn(link, 3, 5);
    EXPECT_EQ(links_.size(), 1u);
    // Tab moves to the next link; Enter activates it.
    SetFocus(link);
    zuvo::ui::headless::KeyPress(VK_TAB);
    zuvo::ui::headless::KeyPress(VK_RETURN);
    Pump();
    ASSERT_EQ(links_.size(), 2u);
    EXPECT_EQ(links_[1].hdr.code, NM_RETURN);
    EXPECT_EQ(links_[1].item.iLink, 1);
    // Markup that never closes is shown as it stands and has no links.
    SetWindowTextW(link, u"broken <a href=x>markup");
    SetFocus(link);
    zuvo::ui::headless::KeyPress(VK_RETURN);
    Pump();
    EXPECT_EQ(links_.size(), 2u);
}

}  // namespace
}  // namespace zuvo::test
