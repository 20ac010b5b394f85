// Shared by the chat view's tests: a fresh machine root and headless screen,
// the own nick name, partners as the users list holds them, the view with
// the users view's location answers given by the test, the boxes it opens
// (the modal ones answered, the modeless ones read and closed), and waits
// with a deadline.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CCapMan.h"
#include "CChatView.h"
#include "CDialogBox.h"
#include "CUserPrefs.h"
#include "MachineRootFixture.h"
#include "PictureCompare.h"
#include "SGuiUserInfo.h"
#include "platform/Text.h"
#include "platform/ui/Headless.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowDump.h"

namespace chat_test {

namespace hl = zuvo::ui::headless;

// The view with what the users view and the profile header would answer.
class CTestChatView : public CChatView {
public:
    using CChatView::CChatView;
    CString distance;
    UINT direction = 0;
    CString ownPicture;
    CString timeText;  // the history lines' time when set (the clock's otherwise)

protected:
    CString GetPartnerDistanceText(const CRefCountPtr<SGuiUserInfo>&) override { return distance; }
    UINT GetPartnerDirectionIcon(const CRefCountPtr<SGuiUserInfo>&) override { return direction; }
    CString GetOwnPicturePath() override { return ownPicture; }
    CString GetTimeText() override { return timeText.IsEmpty() ? CChatView::GetTimeText() : timeText; }
};

inline CRefCountPtr<SGuiUserInfo> Partner(const char16_t* nick, DWORD id, const std::string& picture = {}) {
    CRefCountPtr<SGuiUserInfo> user(new SGuiUserInfo);
    user->m_nickName = CZuvoString(nick);
    user->m_userId = id;
    if (!picture.empty()) user->m_secondPicturePath = CZuvoString(zuvo::text::FromUtf8(picture).c_str());
    return user;
}

// Dispatches what the thread's queue holds as the program's message loop
// does: each window on the way to the top gets PreTranslateMessage first.
inline void Pump() {
    MSG m;
    while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == WM_QUIT) {
            ::PostQuitMessage(static_cast<int>(m.wParam));
            break;
        }
        if (CWnd::WalkPreTranslateTree(nullptr, &m)) continue;
        ::TranslateMessage(&m);
        ::DispatchMessageW(&m);
    }
}

// What the modal boxes showed (their text), answered with g_boxAnswer.
inline std::vector<std::u16string>& ModalBoxes() {
    static std::vector<std::u16string> boxes;
    return boxes;
}
inline int g_boxAnswer = IDOK;
inline void AnswerModalBox(HWND, UINT, UINT_PTR, DWORD) {
    auto* box = static_cast<CDialogBox*>(CDialogBox::sCurrDlg);
    if (!box || !box->m_hWnd || !::IsWindowVisible(box->m_hWnd)) return;
    WCHAR text[512] = {};
    ::GetDlgItemTextW(box->m_hWnd, 1474, text, 512);
    ModalBoxes().push_back(text);
    ::ShowWindow(box->m_hWnd, SW_HIDE);
    box->PostMessage(WM_COMMAND, static_cast<WPARAM>(g_boxAnswer), 0);
}

// The texts of the visible modeless boxes (a text in control 1474), which
// are closed.
inline std::vector<std::u16string> TakeModelessBoxes(HWND except) {
    struct SFound {
        HWND except;
        std::vector<HWND> boxes;
    } found{except, {}};
    ::EnumWindows(
        [](HWND hwnd, LPARAM data) -> BOOL {
            auto* f = reinterpret_cast<SFound*>(data);
            if (hwnd != f->except && ::IsWindowVisible(hwnd) && ::GetDlgItem(hwnd, 1474)) f->boxes.push_back(hwnd);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    std::vector<std::u16string> texts;
    for (HWND box : found.boxes) {
        WCHAR text[512] = {};
        ::GetDlgItemTextW(box, 1474, text, 512);
        texts.push_back(text);
        ::SendMessageW(box, WM_COMMAND, IDOK, 0);
    }
    Pump();
    return texts;
}

// Dispatches the thread's messages until the condition holds or the limit
// passes.
template <class Condition>
bool DispatchUntil(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        Pump();
        if (condition()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

inline std::u16string WindowText(HWND hwnd) {
    WCHAR text[4096] = {};
    ::GetWindowTextW(hwnd, text, 4096);
    return text;
}

inline std::u16string ItemText(HWND dialog, int id) {
    const int length = ::GetWindowTextLengthW(::GetDlgItem(dialog, id));
    std::u16string text(static_cast<size_t>(length) + 1, u'\0');
    ::GetDlgItemTextW(dialog, id, text.data(), length + 1);
    text.resize(static_cast<size_t>(length));
    return text;
}

class ChatViewTest : public zuvo::test::MachineRootTest {
protected:
    void SetUp() override {
        hl::SetScreen(1024, 768, RECT{0, 0, 1024, 738});
        ModalBoxes().clear();
        g_boxAnswer = IDOK;
        m_timer = ::SetTimer(nullptr, 0, 1, &AnswerModalBox);
        CUserPrefs& prefs = CUserPrefs::GetInstance();
        prefs.SetNickName(u"Dora");
        prefs.SetUserID(7);
    }
    void TearDown() override {
        ::KillTimer(nullptr, m_timer);
        m_view.reset();
        TakeModelessBoxes(nullptr);
        Pump();
        CCapMan::GetInstance().Terminate();
    }

    // The view as the main window makes it: created hidden, then shown.
    CTestChatView& Open(const CRefCountPtr<SGuiUserInfo>& first, bool show = true) {
        m_view = std::make_unique<CTestChatView>(first);
        EXPECT_TRUE(m_view->Create());
        m_view->SetWindowPos(nullptr, 20, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        if (show) m_view->ShowWindow(SW_SHOWNORMAL);
        Pump();
        return *m_view;
    }

    HWND Item(int id) const { return ::GetDlgItem(m_view->m_hWnd, id); }
    std::u16string History() const { return ItemText(m_view->m_hWnd, CChatView::HISTORY_ID); }
    std::u16string Input() const { return ItemText(m_view->m_hWnd, CChatView::INPUT_ID); }

    // A click at a point of a child's client area.
    void ClickIn(HWND child, POINT at) {
        ::ClientToScreen(child, &at);
        hl::Click(at.x, at.y);
        Pump();
    }
    void ClickTab(int index) {
        RECT rc{};
        ASSERT_TRUE(m_view->Tabs().GetItemRect(index, &rc));
        ClickIn(m_view->Tabs().m_hWnd, POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2});
    }
    void TypeAndEnter(const std::u16string& text) {
        ::SetFocus(Item(CChatView::INPUT_ID));
        hl::Type(text);
        hl::KeyPress(VK_RETURN);
        Pump();
    }

    std::unique_ptr<CTestChatView> m_view;
    UINT_PTR m_timer = 0;
};

}  // namespace chat_test
