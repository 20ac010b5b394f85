// A user message that the main window decides to show opens the message
// dialog beside it with the sender's name and the stored picture (the
// default picture for a missing or damaged file); closing the main window
// takes an open dialog with it.
#include <cairo.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "ButtonFades.h"
#include "CDialogBox.h"
#include "CProperty.h"
#include "CUserMessageNotifyDlg.h"
#include "HandlerTestSupport.h"
#include "NResMan.h"
#include "PictureCompare.h"
#include "platform/Text.h"
#include "platform/ui/WindowDump.h"

namespace handlers_test {
namespace {

const WCHAR* const kArrivalUserKey = u"Software\\Telvora\\Zuvo\\UserIdArrival";

class UserMessageArrival : public HandlersTest {
protected:
    void SetUp() override {
        HandlersTest::SetUp();
        m_userKey = kArrivalUserKey;
        CProperty(u"Added As Friend", kArrivalUserKey).Set(1u);
        CProperty(u"Where am I", kArrivalUserKey).Set(1u);
    }
    void TearDown() override {
        CDialogBox::CloseAllModelessDlgs();
        HandlersTest::TearDown();
    }
    // The one message dialog open, or null.
    static CUserMessageNotifyDlg* OpenDialog() {
        if (CDialogBox::m_OpenDlgs.GetSize() != 1) return nullptr;
        return dynamic_cast<CUserMessageNotifyDlg*>(static_cast<CDialogBox*>(CDialogBox::m_OpenDlgs.GetAt(0)));
    }
    // The colour at the middle of the dialog's picture.
    uint32_t PictureColour(HWND dlg) {
        hl::DispatchPending();
        const std::string out = m_root.Path() + "/arrival.png";
        zuvo::test::TestPicture picture;
        zuvo::test::EndButtonFades(dlg);
        if (!DumpWindowToPng(dlg, zuvo::text::FromUtf8(out).c_str()) || !zuvo::test::ReadTestPicture(out, picture))
            return 0xFFFFFFFF;
        RECT window{};
        ::GetWindowRect(dlg, &window);
        POINT origin{0, 0};
        ::ClientToScreen(dlg, &origin);
        return picture.At(origin.x - window.left + 37, origin.y - window.top + 37);
    }
};

TEST_F(UserMessageArrival, TheDialogShowsTheSendersNameAndStoredPictureOrTheDefaultOne) {
    CMainDlg& dlg = Open(false);
    // A stored picture of one colour, and a damaged one.
    const std::string red = m_root.Path() + "/77_Large.png";
    {
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 48, 48);
        cairo_t* cr = cairo_create(s);
        cairo_set_source_rgb(cr, 1, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        ASSERT_EQ(cairo_surface_write_to_png(s, red.c_str()), CAIRO_STATUS_SUCCESS);
        cairo_surface_destroy(s);
    }
    const std::string damaged = m_root.Path() + "/78_Large.png";
    std::ofstream(damaged) << "\x89PNG but not a picture";
    struct Case {
        const char* what;
        std::string path;
        bool stored;
    } cases[] = {
        {"a stored picture", red, true},
        {"a missing file", m_root.Path() + "/79_Large.png", false},
        {"a damaged file", damaged, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::u16string path = zuvo::text::FromUtf8(c.path);
        dlg.OnUserMessageArrived(u"dana\x07", 77, path.c_str(), eMsgItemFriendRequest, u"Please be my friend.");
        CUserMessageNotifyDlg* shown = OpenDialog();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->GetUserId(), 77u);
        EXPECT_EQ(shown->GetMessageType(), 1);
        EXPECT_TRUE(::IsWindowVisible(shown->m_hWnd));
        // The name's control character shows as a blank.
        WCHAR title[256] = {};
        ::GetDlgItemTextW(shown->m_hWnd, CUserMessageNotifyDlg::IDC_TITLE, title, 256);
        EXPECT_EQ(std::u16string(title), NResMan::FormatString(277, u"dana ").Str());
        const uint32_t colour = PictureColour(shown->m_hWnd);
        if (c.stored) {
            EXPECT_EQ(colour, 0xFF0000u);
        } else {
            EXPECT_NE(colour, 0xFF0000u);
        }
        const HWND hwnd = shown->m_hWnd;
        shown->SendMessage(WM_COMMAND, IDCANCEL, 0);
        hl::DispatchPending();
        EXPECT_FALSE(::IsWindow(hwnd));
        EXPECT_EQ(CDialogBox::m_OpenDlgs.GetSize(), 0);
    }
}

TEST_F(UserMessageArrival, ADialogStillOpenGoesWithTheMainWindow) {
    CMainDlg& dlg = Open(false);
    dlg.OnUserMessageArrived(u"dana", 77, u"", eMsgItemWhereAreYou, u"Where are you?");
    CUserMessageNotifyDlg* shown = OpenDialog();
    ASSERT_NE(shown, nullptr);
    const HWND hwnd = shown->m_hWnd;
    dlg.DestroyWindow();
    hl::DispatchPending();
    EXPECT_FALSE(::IsWindow(hwnd));
    EXPECT_EQ(CDialogBox::m_OpenDlgs.GetSize(), 0);
}

}  // namespace
}  // namespace handlers_test
