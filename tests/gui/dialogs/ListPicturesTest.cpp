// How the message boxes and the framed caption list look: the question box
// with its don't-show check box, the same grown to a long question with a
// wide name, the warning-and-tip box, and a framed list
// with captions over its bottom-left picture after a wheel scroll, dumped as
// the headless display holds them and held against tests/gui/pictures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "CBaseMsgBox.h"
#include "CDialogBox.h"
#include "CaptionPictureList.h"
#include "DialogTestSupport.h"
#include "PictureCompare.h"
#include "platform/Text.h"
#include "platform/ui/Input.h"
#include "platform/ui/WindowDump.h"
#include "platform/ui/WindowMessages.h"

namespace {

using zuvo::test::DialogTest;
using zuvo::test::kListTemplate;
namespace hl = zuvo::ui::headless;

std::string PicturesOutput() { return ZUVO_GUI_TEST_OUTPUT; }

// The window as dumped; also written where the environment variable
// `copyTo` names, when set (the README's copies).
::testing::AssertionResult LooksLikeItsFixture(HWND hwnd, const std::string& name, const char* copyTo) {
    const std::string path = PicturesOutput() + "/" + name + ".dump.png";
    zuvo::test::TestPicture picture;
    if (!DumpWindowToPng(hwnd, zuvo::text::FromUtf8(path).c_str()) || !zuvo::test::ReadTestPicture(path, picture))
        return ::testing::AssertionFailure() << "no dump of " << name;
    if (const char* to = std::getenv(copyTo)) DumpWindowToPng(hwnd, zuvo::text::FromUtf8(to).c_str());
    return zuvo::test::MatchesFixturePicture(picture, std::string(ZUVO_GUI_PICTURES) + "/" + name + ".png",
                                             PicturesOutput());
}

using ListPictures = DialogTest;

TEST_F(ListPictures, TheQuestionBoxWithItsCheckBoxAndTheWarningBoxWithItsTip) {
    CTwoButMsgBox question(u"Connect to the strongest network now?", u"PictureQuestion", eButtonsYesNo, eMsgBoxWarning,
                           false, 559);
    ASSERT_TRUE(question.Create(nullptr));
    question.ShowWindow(SW_SHOW);
    hl::DispatchPending();
    EXPECT_TRUE(LooksLikeItsFixture(question.m_hWnd, "question-box", "ZUVO_QUESTION_BOX_PNG"));

    CTwoButMsgBoxWarnTip warning(15, 19, 20);
    ASSERT_TRUE(warning.Create(nullptr));
    warning.ShowWindow(SW_SHOW);
    hl::DispatchPending();
    EXPECT_TRUE(LooksLikeItsFixture(warning.m_hWnd, "warning-tip-box", "ZUVO_WARNING_TIP_BOX_PNG"));
}

// A question with a name of 32 bytes wider than the template's line: the
// box grows to the name and to the lines below it.
TEST_F(ListPictures, TheQuestionBoxGrownToALongQuestionWithAWideName) {
    const std::u16string text = u"Connect to " + std::u16string(32, u'W') +
                                u"?\n\nThis will disable Auto-Connect. When you want to switch it back on, click the "
                                u"Auto-Connect button.";
    CTwoButMsgBox question(text.c_str(), u"PictureWideQuestion", eButtonsYesNo, eMsgBoxWarning, false, 559);
    ASSERT_TRUE(question.Create(nullptr));
    question.ShowWindow(SW_SHOW);
    hl::DispatchPending();
    EXPECT_TRUE(LooksLikeItsFixture(question.m_hWnd, "question-box-wide-name", "ZUVO_WIDE_QUESTION_BOX_PNG"));
}

TEST_F(ListPictures, AFramedCaptionListOverItsPictureAfterAWheelScroll) {
    CDialogBox host(kListTemplate, nullptr, 0);
    ASSERT_TRUE(host.Create(nullptr));
    // The picture shows the list alone: the host holds it with a margin, and
    // the template's edit, which has no part in it, is hidden.
    ::ShowWindow(::GetDlgItem(host.m_hWnd, 602), SW_HIDE);
    host.SetWindowPos(nullptr, 0, 0, 240, 210, SWP_NOMOVE | SWP_NOZORDER);
    host.ShowWindow(SW_SHOW);
    HWND hwnd = CreateWindowExW(
        0, u"ListBox", u"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOTIFY | LBS_OWNERDRAWVARIABLE, 20, 20, 200, 170,
        host.m_hWnd, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(740)), nullptr, nullptr);
    zuvo::test::CaptionPictureList list;
    ASSERT_TRUE(list.SubclassWindow(hwnd));
    list.Fill();
    hl::DispatchPending();

    // One notch of the wheel over the focused list moves it down.
    list.SetFocus();
    CRect box;
    list.GetWindowRect(&box);
    hl::Wheel(box.CenterPoint().x, box.CenterPoint().y, -WHEEL_DELTA);
    hl::DispatchPending();
    EXPECT_GT(list.GetTopIndex(), 0);
    EXPECT_TRUE(LooksLikeItsFixture(host.m_hWnd, "framed-caption-list", "ZUVO_FRAMED_LIST_PNG"));
}

}  // namespace
