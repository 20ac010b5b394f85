// The folder browser driven by keys on the headless display, as the
// installation wizard's "Change" link opens it (rooted at My Computer, new
// dialog style, file-system folders only).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "MachineRootFixture.h"
#include "platform/Com.h"
#include "platform/Paths.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/FolderPicker.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Input.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Window.h"

namespace {

std::function<void(HWND)> g_onOpenFolderPickerTest;
HWND g_dialogFolderPickerTest = nullptr;

// Runs the keys once the dialog's loop takes its messages.
void TimerFolderPickerTest(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    // A copy: the keys may hand over the next step.
    const std::function<void(HWND)> step = g_onOpenFolderPickerTest;
    if (step) step(g_dialogFolderPickerTest);
}

int CallbackFolderPickerTest(HWND hwnd, UINT msg, LPARAM, LPARAM) {
    if (msg == BFFM_INITIALIZED) {
        g_dialogFolderPickerTest = hwnd;
        SetTimer(nullptr, 0, 1, TimerFolderPickerTest);
    }
    return 0;
}

class FolderPicker : public zuvo::test::MachineRootTest {
protected:
    void SetUp() override {
        // Drive C: holds one folder that sorts before any other.
        ASSERT_TRUE(zuvo::fs::ToHostPath(u"C:\\00 Pick", pick));
        std::filesystem::create_directories(pick);
        ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &root), S_OK);
        info.pidlRoot = root;
        info.pszDisplayName = name;
        info.lpszTitle = u"Pick a Directory";
        info.ulFlags = BIF_NEWDIALOGSTYLE | BIF_RETURNONLYFSDIRS;
        info.lpfn = CallbackFolderPickerTest;
    }
    void TearDown() override {
        g_onOpenFolderPickerTest = nullptr;
        ILFree(root);
    }
    // Opens the browser; `keys` are pressed once it is up.
    LPITEMIDLIST Browse(std::function<void(HWND)> keys) {
        g_onOpenFolderPickerTest = std::move(keys);
        return SHBrowseForFolderW(&info);
    }
    std::string pick;
    LPITEMIDLIST root = nullptr;
    WCHAR name[MAX_PATH] = {};
    BROWSEINFOW info{};
};

TEST_F(FolderPicker, KeysPickAFolderAndCancelReturnsNull) {
    // My Computer, then drive C:, then its first folder; Enter is OK.
    LPITEMIDLIST list = Browse([](HWND) {
        zuvo::ui::headless::KeyPress(VK_DOWN);
        zuvo::ui::headless::KeyPress(VK_DOWN);
        zuvo::ui::headless::KeyPress(VK_RETURN);
    });
    ASSERT_NE(list, nullptr);
    WCHAR path[MAX_PATH];
    ASSERT_TRUE(SHGetPathFromIDListW(list, path));
    EXPECT_EQ(std::u16string(path), u"C:\\00 Pick");
    EXPECT_EQ(std::u16string(name), u"00 Pick");
    ILFree(list);

    // Cancel (Esc) returns null, after a move that changes nothing.
    EXPECT_EQ(Browse([](HWND) {
                  zuvo::ui::headless::KeyPress(VK_DOWN);
                  zuvo::ui::headless::KeyPress(VK_ESCAPE);
              }),
              nullptr);

    // My Computer itself has no file-system path: OK does nothing there.
    EXPECT_EQ(Browse([](HWND) {
                  zuvo::ui::headless::KeyPress(VK_RETURN);
                  zuvo::ui::headless::KeyPress(VK_ESCAPE);
              }),
              nullptr);
}

TEST_F(FolderPicker, NewFolderButtonMakesAFolderThatIsChosen) {
    LPITEMIDLIST list = Browse([](HWND) {
        zuvo::ui::headless::KeyPress(VK_DOWN);
        zuvo::ui::headless::KeyPress(VK_DOWN);
        // Once the keys are taken (a timer comes after input): the button,
        // as a click on it reports itself, then OK.
        g_onOpenFolderPickerTest = [](HWND dialog) {
            PostMessageW(dialog, WM_COMMAND, IDC_FOLDERPICKER_NEWFOLDER,
                         reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDC_FOLDERPICKER_NEWFOLDER)));
            PostMessageW(dialog, WM_COMMAND, IDOK, 0);
        };
        SetTimer(nullptr, 0, 1, TimerFolderPickerTest);
    });
    ASSERT_NE(list, nullptr);
    WCHAR path[MAX_PATH];
    ASSERT_TRUE(SHGetPathFromIDListW(list, path));
    EXPECT_EQ(std::u16string(path), u"C:\\00 Pick\\New Folder");
    EXPECT_TRUE(std::filesystem::is_directory(pick + "/New Folder"));
    ILFree(list);
}

TEST_F(FolderPicker, BadRecordsAndForeignPointers) {
    EXPECT_EQ(SHBrowseForFolderW(nullptr), nullptr);
    WCHAR path[MAX_PATH] = u"x";
    EXPECT_FALSE(SHGetPathFromIDListW(root, path)) << "My Computer has no path";
    int foreign[8] = {};
    EXPECT_FALSE(SHGetPathFromIDListW(reinterpret_cast<LPCITEMIDLIST>(foreign), path));
    EXPECT_FALSE(SHGetPathFromIDListW(nullptr, path));
    ILFree(reinterpret_cast<LPITEMIDLIST>(foreign));  // not ours: left alone
}

}  // namespace
