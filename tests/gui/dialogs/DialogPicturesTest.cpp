// How the skinned dialogs look: a skin-framed dialog box on its solid
// background with a picture at its bottom, and a skinned dialog on its
// gradient, dumped as the headless display holds them and held against the
// fixtures of tests/gui/pictures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "CDialogBox.h"
#include "DialogTestSupport.h"
#include "PictureCompare.h"
#include "platform/Text.h"
#include "platform/ui/WindowDump.h"
#include "zuvo/resources/SkinIds.h"

namespace {

using zuvo::test::DialogTest;
using zuvo::test::kPictureTemplate;
namespace hl = zuvo::ui::headless;

class FramedBox : public CDialogBox {
public:
    FramedBox() : CDialogBox(kPictureTemplate, nullptr, IDB_4) { m_bSkinFrame = true; }
};

class GradientDialog : public CBaseDlg {
public:
    GradientDialog() : CBaseDlg(kPictureTemplate, nullptr, false, false) {}
};

std::string Output() { return ZUVO_GUI_TEST_OUTPUT; }

// The window as dumped; also written where `copyTo` names, when set.
zuvo::test::TestPicture Dump(HWND hwnd, const std::string& name, const char* copyTo) {
    const std::string path = Output() + "/" + name + ".dump.png";
    zuvo::test::TestPicture picture;
    EXPECT_TRUE(DumpWindowToPng(hwnd, zuvo::text::FromUtf8(path).c_str()));
    EXPECT_TRUE(zuvo::test::ReadTestPicture(path, picture));
    if (const char* to = std::getenv(copyTo)) DumpWindowToPng(hwnd, zuvo::text::FromUtf8(to).c_str());
    return picture;
}

using DialogPictures = DialogTest;

TEST_F(DialogPictures, SkinFramedBoxWithItsBottomPictureAndSkinnedGradient) {
    FramedBox box;
    ASSERT_TRUE(box.Create(nullptr));
    box.ShowWindow(SW_SHOW);
    hl::DispatchPending();
    EXPECT_TRUE(zuvo::test::MatchesFixturePicture(Dump(box.m_hWnd, "skinned-dialog-box", "ZUVO_SKINNED_DIALOG_PNG"),
                                                  std::string(ZUVO_GUI_PICTURES) + "/skinned-dialog-box.png",
                                                  Output()));
    GradientDialog gradient;
    ASSERT_TRUE(gradient.Create(kPictureTemplate));
    gradient.ShowWindow(SW_SHOW);
    hl::DispatchPending();
    EXPECT_TRUE(
        zuvo::test::MatchesFixturePicture(Dump(gradient.m_hWnd, "skinned-dialog-gradient", "ZUVO_GRADIENT_DIALOG_PNG"),
                                          std::string(ZUVO_GUI_PICTURES) + "/skinned-dialog-gradient.png", Output()));
}

}  // namespace
