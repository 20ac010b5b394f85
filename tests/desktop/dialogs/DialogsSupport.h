// What the dialogs' tests share: a fresh machine root on the headless
// screen, the desktop's command queue over a recording engine, and the
// message boxes a dialog shows, read and closed as they open.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ButtonFades.h"
#include "CBaseMsgBox.h"
#include "CDialogBox.h"
#include "CGUIToCore.h"
#include "CZuvoApp.h"
#include "DialogsTarget.h"
#include "MachineRootFixture.h"
#include "PictureCompare.h"
#include "platform/Text.h"
#include "platform/ui/Headless.h"
#include "platform/ui/User.h"
#include "platform/ui/WindowDump.h"

namespace dialogs_support {

namespace hl = zuvo::ui::headless;

// The texts of the boxes shown while a BoxWatch lived, each closed with
// its first button (or `answer`).
struct SBoxes {
    CDialogBox* owner = nullptr;
    std::vector<std::u16string> texts;
    INT_PTR answer = IDOK;
};
inline SBoxes g_boxes;

inline void CloseShownBoxes(HWND, UINT, UINT_PTR, DWORD) {
    auto* box = static_cast<CDialogBox*>(CDialogBox::sCurrDlg);
    if (!box || box == g_boxes.owner || !box->m_hWnd || !::IsWindowVisible(box->m_hWnd)) return;
    CString text;
    box->GetDlgItemText(1474, text);
    g_boxes.texts.push_back(text.Str());
    box->EndDialog(g_boxes.answer);
}

// Closes every box shown while it lives.
class BoxWatch {
public:
    explicit BoxWatch(CDialogBox* owner, INT_PTR answer = IDOK) {
        g_boxes = SBoxes{owner, {}, answer};
        m_timer = SetTimer(nullptr, 0, 1, &CloseShownBoxes);
    }
    ~BoxWatch() {
        KillTimer(nullptr, m_timer);
        g_boxes.owner = nullptr;
    }
    const std::vector<std::u16string>& Texts() const { return g_boxes.texts; }

private:
    UINT_PTR m_timer = 0;
};

class DialogsTest : public zuvo::test::MachineRootTest {
protected:
    void SetUp() override {
        hl::SetScreen(1024, 768, RECT{0, 0, 1024, 738});
        m_queue = std::make_unique<CGUIToCore>(m_target, 5000);
        CZuvoApp::UseQueue(m_queue.get());
    }
    void TearDown() override {
        hl::DispatchPending();
        CZuvoApp::UseQueue(nullptr);
        m_queue->Terminate();
        m_queue.reset();
    }

    // The window's picture against the fixture of that name.
    static void ExpectPicture(HWND window, const std::string& name) {
        const std::string out = std::string(ZUVO_DESKTOP_DIALOGS_OUTPUT) + "/" + name + ".dump.png";
        zuvo::test::EndButtonFades(window);
        ASSERT_TRUE(DumpWindowToPng(window, zuvo::text::FromUtf8(out).c_str()));
        zuvo::test::TestPicture picture;
        ASSERT_TRUE(zuvo::test::ReadTestPicture(out, picture));
        EXPECT_TRUE(zuvo::test::MatchesFixturePicture(
            picture, std::string(ZUVO_DESKTOP_DIALOGS_PICTURES) + "/" + name + ".png", ZUVO_DESKTOP_DIALOGS_OUTPUT));
    }

    DialogsTarget m_target;
    std::unique_ptr<CGUIToCore> m_queue;
};

}  // namespace dialogs_support
