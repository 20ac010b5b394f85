// The notification-area icon on the headless host: what the product's tray
// object does with it (add with the callback message only, then picture and
// tip every tick, a balloon, add again after every tip) and what reaches its
// window.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "Eventually.h"
#include "MachineRootFixture.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Headless.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/ShellNotify.h"
#include "platform/ui/TrayHost.h"
#include "platform/ui/Window.h"

namespace {

constexpr UINT kTrayNotifyTrayTest = WM_USER + 333;  // the product's callback message, 1357
constexpr UINT kTrayIdTrayTest = 10;

// One callback as the window procedure received it: wParam carries the icon's id and lParam the
// event, a mouse message or a balloon notice.
struct TrayCallbackTrayTest {
    WPARAM id;
    LPARAM what;
};
// Filled while messages are dispatched. These globals outlive a test, so SetUp resets both before
// each one.
std::vector<TrayCallbackTrayTest> g_callbacksTrayTest;
int g_ticksTrayTest = 0;

// Plays the owning window: it notes tray callbacks in arrival order, answers a timer tick with a
// fresh add, and leaves other messages to the default handling.
LRESULT TrayOwnerProcTrayTest(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == kTrayNotifyTrayTest) {
        g_callbacksTrayTest.push_back({wParam, lParam});
        return 0;
    }
    if (msg == WM_TIMER) {
        // The product's refresh: add again after every tip, so the icon
        // comes back after the task bar was re-created.
        ++g_ticksTrayTest;
        // Built from zero on each tick, apart from the fixture's record, so an icon added here
        // takes nothing from what a test set before.
        NOTIFYICONDATAW data{};
        data.cbSize = NOTIFYICONDATAW_V3_SIZE;
        data.hWnd = hwnd;
        data.uID = kTrayIdTrayTest;
        data.uFlags = NIF_MESSAGE | NIF_ICON;
        data.uCallbackMessage = kTrayNotifyTrayTest;
        // The result is dropped on purpose: while the icon still exists this add fails and leaves
        // it as it is; only after the host has lost it does the call take effect.
        Shell_NotifyIconW(NIM_ADD, &data);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// A 16 x 16 icon of one opaque colour (0xRRGGBB).
HICON SolidIconTrayTest(uint32_t rgb) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 16;
    // A negative height stores the rows from the top down.
    info.bmiHeader.biHeight = -16;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    // 16 x 16 gives 256 pixels of 32 bits, so rows need no padding. The top byte is made opaque:
    // 0x2040C0 is stored as 0xFF2040C0.
    for (int i = 0; i < 256; ++i) static_cast<uint32_t*>(bits)[i] = 0xFF000000u | rgb;
    // The image list serves only to turn the bitmap into an icon. The icon has its own picture, so
    // list and bitmap can be released before returning; the caller must destroy the icon.
    HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR32, 1, 1);
    ImageList_Add(list, bmp, nullptr);
    HICON icon = ImageList_GetIcon(list, 0, 0);
    ImageList_Destroy(list);
    DeleteObject(bmp);
    return icon;
}

// Copies the terminator too, 14 units for the 13 characters of "Not connected". The length is not
// checked against the field, so the text must be shorter than it.
void CopyTextTrayTest(WCHAR* field, const std::u16string& text) {
    std::memcpy(field, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
}

class Tray : public zuvo::test::MachineRootTest {
protected:
    void SetUp() override {
        g_callbacksTrayTest.clear();
        g_ticksTrayTest = 0;
        WNDCLASSW wc{};
        wc.lpfnWndProc = TrayOwnerProcTrayTest;
        wc.lpszClassName = u"ZuvoTrayTestOwner";
        // The result is not looked at, since an earlier test in the same process may have
        // registered the class; the check on the window below decides.
        RegisterClassW(&wc);
        owner = CreateWindowExW(0, u"ZuvoTrayTestOwner", u"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(owner, nullptr);
        data.cbSize = NOTIFYICONDATAW_V3_SIZE;  // what the product passes
        data.hWnd = owner;
        data.uID = kTrayIdTrayTest;
        data.uCallbackMessage = kTrayNotifyTrayTest;
    }
    void TearDown() override {
        // Deletes while the owner still exists, because the window is half of the icon's identity.
        // A test may have removed the icon already, so failure is ignored. The last dispatch
        // drains what is still queued.
        data.uFlags = 0;
        Shell_NotifyIconW(NIM_DELETE, &data);
        DestroyWindow(owner);
        zuvo::ui::headless::DispatchPending();
    }
    // The record lives through the whole test, so fields set earlier stay in it; the flags given
    // here say which of them count for this call.
    BOOL Call(DWORD message, UINT flags) {
        data.uFlags = flags;
        return Shell_NotifyIconW(message, &data);
    }
    std::vector<zuvo::ui::TrayIcon> Icons() { return zuvo::ui::headless::TrayIcons(); }

    HWND owner = nullptr;
    NOTIFYICONDATAW data{};
};

TEST_F(Tray, AddWithMessageOnlyThenIconAndTipTextsCutAtTheirFields) {
    ASSERT_TRUE(Call(NIM_ADD, NIF_MESSAGE));
    auto icons = Icons();
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0].owner, owner);
    EXPECT_EQ(icons[0].id, kTrayIdTrayTest);
    EXPECT_EQ(icons[0].callbackMessage, kTrayNotifyTrayTest);
    EXPECT_EQ(icons[0].width, 0) << "no picture before the first tick";

    HICON icon = SolidIconTrayTest(0x2040C0);
    data.hIcon = icon;
    ASSERT_TRUE(Call(NIM_MODIFY, NIF_ICON));
    DestroyIcon(icon);  // the host keeps its own copy of the picture
    CopyTextTrayTest(data.szTip, u"Not connected");
    ASSERT_TRUE(Call(NIM_MODIFY, NIF_TIP));
    icons = Icons();
    ASSERT_EQ(icons.size(), 1u);
    ASSERT_EQ(icons[0].width, 16);
    ASSERT_EQ(icons[0].height, 16);
    ASSERT_EQ(icons[0].pixels.size(), 256u);
    // The top byte is masked off, so only the colour is compared, at the first and the last pixel.
    EXPECT_EQ(icons[0].pixels[0] & 0x00FFFFFFu, 0x2040C0u);
    EXPECT_EQ(icons[0].pixels[255] & 0x00FFFFFFu, 0x2040C0u);
    EXPECT_EQ(icons[0].tip, u"Not connected");

    // Texts that fill their fields to the end: cut and terminated, never read past.
    struct {
        UINT flag;
        size_t kept;
    } const cases[] = {{NIF_TIP, 127}, {NIF_INFO, 255}};
    // The tip field holds 128 units and the balloon text 256; one of each goes to the terminator,
    // which leaves 127 and 255.
    for (const auto& c : cases) {
        if (c.flag == NIF_TIP) {
            // Overwrites every unit, the terminator included, so the host has to find the end by
            // the field's size.
            std::fill(std::begin(data.szTip), std::end(data.szTip), u'T');
        } else {
            std::fill(std::begin(data.szInfo), std::end(data.szInfo), u'B');
            data.szInfoTitle[0] = 0;
            data.dwInfoFlags = NIIF_INFO;
        }
        ASSERT_TRUE(Call(NIM_MODIFY, c.flag));
        icons = Icons();
        ASSERT_EQ(icons.size(), 1u);
        const std::u16string& got = c.flag == NIF_TIP ? icons[0].tip : icons[0].balloonText;
        EXPECT_EQ(got, std::u16string(c.kept, c.flag == NIF_TIP ? u'T' : u'B'));
    }
    EXPECT_EQ(icons[0].balloonTitle, u"");
    EXPECT_EQ(icons[0].balloonKind, NIIF_INFO);
    // Only one call carried NIF_INFO; the tip and picture changes did not count as balloons.
    EXPECT_EQ(icons[0].balloonSerial, 1u);
}

TEST_F(Tray, SecondAddLeavesOneIconAndBadCallsFail) {
    ASSERT_TRUE(Call(NIM_ADD, NIF_MESSAGE));
    CopyTextTrayTest(data.szTip, u"first");
    ASSERT_TRUE(Call(NIM_MODIFY, NIF_TIP));
    EXPECT_FALSE(Call(NIM_ADD, NIF_MESSAGE | NIF_ICON | NIF_TIP));
    auto icons = Icons();
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0].tip, u"first") << "the second add changes nothing";

    // Bad records: an unknown size, a null window, an icon that does not exist.
    NOTIFYICONDATAW bad = data;
    // Each bad record starts as a copy of the good one, so a single field is the reason for the
    // refusal.
    bad.cbSize = 500;
    EXPECT_FALSE(Shell_NotifyIconW(NIM_MODIFY, &bad));
    bad = data;
    bad.hWnd = nullptr;
    EXPECT_FALSE(Shell_NotifyIconW(NIM_ADD, &bad));
    bad = data;
    // Same window but an id that was never added: window and id together name an icon.
    bad.uID = 11;
    EXPECT_FALSE(Shell_NotifyIconW(NIM_MODIFY, &bad));
    EXPECT_FALSE(Shell_NotifyIconW(NIM_DELETE, &bad));
    EXPECT_FALSE(Shell_NotifyIconW(NIM_ADD, nullptr));
    // sizeof the record is as good as the Win32 sizes.
    bad = data;
    bad.cbSize = sizeof(NOTIFYICONDATAW);
    bad.uFlags = NIF_TIP;
    CopyTextTrayTest(bad.szTip, u"second");
    EXPECT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &bad));
    EXPECT_EQ(Icons().at(0).tip, u"second");
    // The oldest record has no balloon: the field past its size is not read.
    bad.cbSize = NOTIFYICONDATAW_V1_SIZE;
    bad.uFlags = NIF_INFO;
    CopyTextTrayTest(bad.szInfo, u"unread");
    // The call still succeeds with NIF_INFO set; the balloon text simply stays empty.
    EXPECT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &bad));
    EXPECT_EQ(Icons().at(0).balloonText, u"");
}

TEST_F(Tray, HostEventsReachTheOwnerAsItsCallbackMessage) {
    ASSERT_TRUE(Call(NIM_ADD, NIF_MESSAGE));
    for (UINT what : {static_cast<UINT>(WM_RBUTTONUP), static_cast<UINT>(WM_LBUTTONUP),
                      static_cast<UINT>(WM_LBUTTONDBLCLK), static_cast<UINT>(NIN_BALLOONUSERCLICK)})
        ASSERT_TRUE(zuvo::ui::headless::TrayEvent(kTrayIdTrayTest, what));
    // An id without an icon is refused and sends nothing, which the count of four below confirms.
    EXPECT_FALSE(zuvo::ui::headless::TrayEvent(kTrayIdTrayTest + 1, WM_RBUTTONUP));
    zuvo::ui::headless::DispatchPending();
    ASSERT_EQ(g_callbacksTrayTest.size(), 4u);
    EXPECT_EQ(g_callbacksTrayTest[0].id, kTrayIdTrayTest);
    EXPECT_EQ(g_callbacksTrayTest[0].what, static_cast<LPARAM>(WM_RBUTTONUP));
    EXPECT_EQ(g_callbacksTrayTest[3].what, static_cast<LPARAM>(NIN_BALLOONUSERCLICK));
}

TEST_F(Tray, IconComesBackAfterTheHostRestarts) {
    ASSERT_TRUE(Call(NIM_ADD, NIF_MESSAGE));
    // A timer without a callback function sends WM_TIMER to the owner's window procedure. Its id
    // belongs to the window's timers and has no tie to the icon's id, also 10.
    ASSERT_NE(SetTimer(owner, 10, 700, nullptr), 0u);
    zuvo::ui::headless::TrayHostRestart();
    EXPECT_TRUE(Icons().empty());
    EXPECT_FALSE(Call(NIM_MODIFY, NIF_TIP)) << "the icon is gone with the host";
    // The next refresh tick adds it again.
    EXPECT_TRUE(zuvo::test::Eventually([&] {
        // Ticks arrive only while messages are dispatched, so each poll has to do it; waiting
        // alone would never bring the icon back.
        zuvo::ui::headless::DispatchPending();
        return Icons().size() == 1;
    }));
    EXPECT_GE(g_ticksTrayTest, 1);
    KillTimer(owner, 10);
    auto icons = Icons();
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0].callbackMessage, kTrayNotifyTrayTest);
}

TEST_F(Tray, DeleteRemovesTheIconAtOnce) {
    ASSERT_TRUE(Call(NIM_ADD, NIF_MESSAGE));
    ASSERT_EQ(Icons().size(), 1u);
    // No flags are needed, as window and id are enough to find the icon.
    ASSERT_TRUE(Call(NIM_DELETE, 0));
    // Checked without dispatching anything first: the removal does not wait for the message loop.
    EXPECT_TRUE(Icons().empty());
    EXPECT_TRUE(zuvo::ui::TrayIcons().empty());
    EXPECT_FALSE(Call(NIM_DELETE, 0));
}

}  // namespace
