// The network key dialog on a real X server, driven by the real keyboard
// while its modal loop serves it: Enter wherever the focus lies takes the
// typed key with the default button.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "CEnterKeyDlg.h"
#include "DumpOnScreenTest.h"
#include "RunProgram.h"
#include "X11TestSupport.h"

namespace {

class KeyDialogX11 : public zuvo::test::DumpOnScreenTest {};

TEST_F(KeyDialogX11, EnterOnTheEditOrTheShowCharactersBoxTakesTheTypedKey) {
    const struct {
        const char* focus;
        UINT id;
    } cases[] = {{"the key's edit", CEnterKeyDlg::IDC_KEY}, {"the show-characters box", CEnterKeyDlg::IDC_SHOW}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.focus);
        CEnterKeyDlg dlg(CRect(), nullptr, false);
        std::atomic<bool> ended{false}, active{false}, typed{false}, focused{false}, endedByEnter{false};
        std::atomic<LRESULT> checkBefore{-1};
        // The user, from a thread of its own while the dialog's loop serves it.
        std::thread user([&] {
            HWND hwnd = nullptr;
            PollUntil([&] { return (hwnd = dlg.m_hWnd) != nullptr && ::IsWindowVisible(hwnd); }, 30000);
            const uint64_t xid = hwnd ? PlacedXWindow(hwnd, false) : 0;
            active = xid != 0 && PollUntil([&] { return ActiveXWindow() == xid && ::GetForegroundWindow() == hwnd; });
            if (active) {
                const HWND edit = ::GetDlgItem(hwnd, CEnterKeyDlg::IDC_KEY);
                typed = zuvo::test::RunProgram({"xdotool", "type", "k3y"}).exitCode == 0 &&
                        PollUntil([&] { return ::GetWindowTextLengthW(edit) == 3; });
                const HWND target = ::GetDlgItem(hwnd, static_cast<int>(c.id));
                ::SendMessageW(hwnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(target), TRUE);
                const HWND show = ::GetDlgItem(hwnd, CEnterKeyDlg::IDC_SHOW);
                checkBefore = ::SendMessageW(show, BM_GETCHECK, 0, 0);
                focused = true;
                zuvo::test::RunProgram({"xdotool", "key", "Return"});
                endedByEnter = PollUntil([&] { return ended.load(); });
            }
            // Ends a dialog that Enter left open.
            if (!ended && hwnd) ::PostMessageW(hwnd, WM_COMMAND, IDCANCEL, 0);
        });
        const INT_PTR result = dlg.DoModal();
        ended = true;
        user.join();
        ASSERT_TRUE(active) << "the window manager never placed and focused the dialog";
        ASSERT_TRUE(typed) << "the typed key did not reach the edit";
        ASSERT_TRUE(focused);
        EXPECT_TRUE(endedByEnter) << "Enter left the dialog open";
        EXPECT_EQ(result, IDOK);
        EXPECT_TRUE(dlg.IsKeyEntered());
        EXPECT_EQ(dlg.GetEnteredKey().Str(), u"k3y");
        EXPECT_EQ(checkBefore.load(), BST_UNCHECKED);
    }
}

}  // namespace
