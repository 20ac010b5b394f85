// The chat view on the headless display without a chat server: a
// conversation's look (against a fixture), the time text, sending (queued
// while the chat is logged out, refused once it is stopped), arriving
// messages and the blinking tabs, closing and blocking, drafts, the read-only
// history that still copies, and bad input.
#include <gtest/gtest.h>

#include <string>

#include "ButtonFades.h"
#include "ChatTestSupport.h"
#include "IIM_Controller.h"
#include "NResMan.h"
#include "platform/Clipboard.h"
#include "platform/ui/Input.h"
#include "zuvo/resources/LangIds.h"
#include "zuvo/resources/SkinIds.h"

namespace chat_view_test {

using chat_test::ChatViewTest;
using chat_test::ModalBoxes;
using chat_test::Partner;
namespace hl = zuvo::ui::headless;

std::u16string Res(UINT id) { return NResMan::LoadResString(id).Str(); }

// A message as the chat link hands it over (the record stays the test's).
struct SArrival {
    InstantMessaging::MsgInfo_t msg;
    std::u16string text;
    SArrival(const std::string& from, std::u16string body) : text(std::move(body)) {
        msg.from = from;
        msg.to = "dora^7@chat.zuvo.example";
        msg.text = text.data();
    }
};

// A picture file of the partner: a plain square.
std::string WritePartnerPicture(const std::string& folder) {
    zuvo::test::TestPicture picture;
    picture.width = picture.height = 24;
    picture.pixels.assign(24 * 24, 0x2E7D32);
    for (int y = 6; y < 18; ++y)
        for (int x = 6; x < 18; ++x) picture.pixels[static_cast<size_t>(y) * 24 + x] = 0xFFC107;
    const std::string path = folder + "/partner.png";
    EXPECT_TRUE(zuvo::test::WriteTestPicture(picture, path));
    return path;
}

// The view's picture as the user sees it.
zuvo::test::TestPicture DumpView(HWND view, const char* name) {
    const std::string out = std::string(ZUVO_CHAT_TEST_OUTPUT) + "/" + name;
    zuvo::test::EndButtonFades(view);
    zuvo::test::TestPicture dump;
    EXPECT_TRUE(DumpWindowToPng(view, zuvo::text::FromUtf8(out).c_str()));
    EXPECT_TRUE(zuvo::test::ReadTestPicture(out, dump));
    return dump;
}

// A pixel of a child's area in the window's dump.
uint32_t PixelIn(const zuvo::test::TestPicture& dump, HWND view, HWND child, int x, int y) {
    RECT window{}, area{};
    ::GetWindowRect(view, &window);
    ::GetWindowRect(child, &area);
    return dump.At(area.left - window.left + x, area.top - window.top + y);
}

// A partner without a picture of their own, as most users are, in a
// conversation of a line each way (the README shows this picture).
TEST_F(ChatViewTest, AConversationShowsThePartnerCutToTenTheLocationAndBothPictures) {
    auto partner = Partner(u"Alexandrinas", 41);
    m_view = std::make_unique<chat_test::CTestChatView>(partner);
    m_view->distance = u"Very close";
    m_view->direction = IDI_281;
    m_view->timeText = CChatView::FormatTime(SYSTEMTIME{2026, 12, 3, 16, 17, 42, 5, 0});
    ASSERT_TRUE(m_view->Create());
    m_view->SetWindowPos(nullptr, 20, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    m_view->ShowWindow(SW_SHOWNORMAL);
    chat_test::Pump();

    EXPECT_EQ(chat_test::WindowText(m_view->m_hWnd), Res(IDS_51) + u"  Alexandrinas");
    EXPECT_EQ(chat_test::ItemText(m_view->m_hWnd, CChatView::PARTNER_NAME_ID), u"Alexandrin..");
    EXPECT_EQ(chat_test::ItemText(m_view->m_hWnd, CChatView::PARTNER_LOCATION_ID), u"Very close");
    EXPECT_EQ(m_view->Tabs().GetItemCount(), 1);
    EXPECT_EQ(::GetFocus(), Item(CChatView::INPUT_ID));

    SArrival arrival("Alexandrinas^41@chat.zuvo.example/Zuvo", u"Hi Dora! Are you at the station caf\u00E9 too?");
    m_view->ReceiveMessage(&arrival.msg);
    TypeAndEnter(u"Yes, at the table by the window. Come over!");
    EXPECT_EQ(History(), u"  05:42:05 " + Res(IDS_29) +
                             u"   Alexandrinas:\r\n  Hi Dora! Are you at the station caf\u00E9 too?\r\n\r\n" +
                             u"  05:42:05 " + Res(IDS_29) +
                             u"   Dora:\r\n  Yes, at the table by the window. Come over!\r\n\r\n");

    const zuvo::test::TestPicture dump = DumpView(m_view->m_hWnd, "chat-view.dump.png");
    EXPECT_TRUE(zuvo::test::MatchesFixturePicture(dump, std::string(ZUVO_CHAT_PICTURES) + "/chat-view.png",
                                                  ZUVO_CHAT_TEST_OUTPUT));
}

// The partner's own picture file where they have one that loads; the skin's
// picture of a user without one otherwise (the same as the own picture
// without a file).
TEST_F(ChatViewTest, ThePartnersPictureFileIsShownAndAMissingOneGivesTheSkinsPicture) {
    struct SCase {
        const char* name;
        std::string file;
        bool own;  // the partner's area shows what the own area shows
    };
    const std::string file = WritePartnerPicture(m_root.Path());
    for (const SCase& c : {SCase{"file", file, false}, SCase{"missing file", m_root.Path() + "/gone.png", true},
                           SCase{"no file", "", true}}) {
        SCOPED_TRACE(c.name);
        Open(Partner(u"Bob", 41, c.file));
        const zuvo::test::TestPicture dump = DumpView(m_view->m_hWnd, "chat-view-picture.dump.png");
        const uint32_t partner = PixelIn(dump, m_view->m_hWnd, Item(CChatView::PARTNER_PICTURE_ID), 12, 12);
        const uint32_t own = PixelIn(dump, m_view->m_hWnd, Item(CChatView::OWN_PICTURE_ID), 12, 12);
        if (c.own) EXPECT_EQ(partner, own);
        else EXPECT_EQ(partner, 0xFFC107u);
        m_view.reset();
    }
}

TEST(ChatViewTime, KeepsTheTwelveHourRule) {
    struct SCase {
        WORD hour, minute, second;
        const char16_t* clock;
        UINT suffix;
    };
    for (const SCase& c : {SCase{0, 15, 0, u"00:15:00", IDS_28}, SCase{12, 30, 0, u"12:30:00", IDS_28},
                           SCase{13, 5, 9, u"01:05:09", IDS_29}, SCase{23, 59, 59, u"11:59:59", IDS_29}}) {
        SYSTEMTIME time{};
        time.wYear = 2026;
        time.wMonth = 12;
        time.wDay = 16;
        time.wHour = c.hour;
        time.wMinute = c.minute;
        time.wSecond = c.second;
        EXPECT_EQ(CChatView::FormatTime(time).Str(), std::u16string(c.clock) + u" " + Res(c.suffix))
            << zuvo::text::ToUtf8(c.clock);
    }
}

TEST_F(ChatViewTest, EnterSendsALineToTheHistoryAndAnEmptyLineSendsNothing) {
    Open(Partner(u"Bob", 41));
    TypeAndEnter(u"Hi Bob");
    const std::u16string history = History();
    // "  <time>   Dora:\r\n  Hi Bob\r\n\r\n"
    ASSERT_EQ(history.rfind(u"  ", 0), 0u) << zuvo::text::ToUtf8(history);
    EXPECT_NE(history.find(u"   Dora:\r\n  Hi Bob\r\n\r\n"), std::u16string::npos) << zuvo::text::ToUtf8(history);
    EXPECT_TRUE(history.find(Res(IDS_28)) != std::u16string::npos || history.find(Res(IDS_29)) != std::u16string::npos);
    EXPECT_EQ(Input(), u"");

    hl::KeyPress(VK_RETURN);
    m_view->OnLinkClicked(CChatView::SEND_LINK_ID);
    chat_test::Pump();
    EXPECT_EQ(History(), history);
}

TEST_F(ChatViewTest, ASendTheStoppedChatRefusesKeepsTheTextAndSaysItWasNotDelivered) {
    Open(Partner(u"Bob", 41));
    CCapMan::GetInstance().Terminate();
    TypeAndEnter(u"lost?");
    // The text was freed here (the sanitizer's leak check) and stays typed.
    EXPECT_EQ(History(), u"");
    EXPECT_EQ(Input(), u"lost?");
    const std::vector<std::u16string> boxes = chat_test::TakeModelessBoxes(m_view->m_hWnd);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], NResMan::FormatString(IDS_36, u"Bob").Str());
}

TEST_F(ChatViewTest, AMessageForAConversationNotShownHighlightsItsTabWhichBlinksUntilSelected) {
    Open(Partner(u"Bob", 41));
    m_view->AddConversation(Partner(u"Carol", 42), false);
    ASSERT_EQ(m_view->GetConversationCount(), 2);
    ASSERT_EQ(m_view->GetCurrentConversation(), 0);

    // The name matches without regard to case; the text is shown as sent.
    SArrival arrival("CAROL^42@chat.zuvo.example/Zuvo", u"%s%n <b>&amp;\uFFFD");
    m_view->ReceiveMessage(&arrival.msg);
    chat_test::Pump();
    EXPECT_EQ(History(), u"");
    EXPECT_EQ(m_view->Tabs().Highlighted(), std::vector<int>{1});
    const std::u16string carols = m_view->GetConversation(1)->history.Str();
    EXPECT_NE(carols.find(u"   CAROL:\r\n  %s%n <b>&amp;\uFFFD\r\n\r\n"), std::u16string::npos);

    // Timer 1 toggles the shade.
    const int shade = m_view->Tabs().GetHighlightShade();
    EXPECT_TRUE(chat_test::DispatchUntil([&] { return m_view->Tabs().GetHighlightShade() != shade; }));

    ClickTab(1);
    EXPECT_EQ(m_view->GetCurrentConversation(), 1);
    EXPECT_TRUE(m_view->Tabs().Highlighted().empty());
    EXPECT_EQ(History(), carols);
    EXPECT_EQ(m_view->GetConversationCount(), 2) << "the click that selected the tab closed it";

    // A message for the current conversation shows at once.
    SArrival again("carol^42@chat.zuvo.example", u"again");
    m_view->ReceiveMessage(&again.msg);
    EXPECT_NE(History().find(u"  again\r\n"), std::u16string::npos);
    EXPECT_TRUE(m_view->Tabs().Highlighted().empty());
}

TEST_F(ChatViewTest, DraftsSurviveTabChangesAndHiding) {
    Open(Partner(u"Bob", 41));
    m_view->AddConversation(Partner(u"Carol", 42), false);
    ::SetDlgItemTextW(m_view->m_hWnd, CChatView::INPUT_ID, u"for bob");
    ClickTab(1);
    EXPECT_EQ(Input(), u"");
    ::SetDlgItemTextW(m_view->m_hWnd, CChatView::INPUT_ID, u"for carol");
    ClickTab(0);
    EXPECT_EQ(Input(), u"for bob");

    // Escape hides; the view comes back with the draft.
    ::SetFocus(Item(CChatView::INPUT_ID));
    hl::KeyPress(VK_ESCAPE);
    chat_test::Pump();
    EXPECT_FALSE(::IsWindowVisible(m_view->m_hWnd));
    m_view->ShowWindow(SW_SHOWNORMAL);
    chat_test::Pump();
    EXPECT_EQ(Input(), u"for bob");
    ClickTab(1);
    EXPECT_EQ(Input(), u"for carol");
}

TEST_F(ChatViewTest, ClosingTheOnlyConversationHidesTheViewAndTheNextChatStartsANewTab) {
    Open(Partner(u"Bob", 41));
    m_view->AddConversation(Partner(u"Carol", 42), true);
    // Added again: only switched to.
    m_view->AddConversation(Partner(u"Bob", 99), true);
    EXPECT_EQ(m_view->GetConversationCount(), 2);
    EXPECT_EQ(m_view->GetCurrentConversation(), 0);

    // A click on the current tab closes it.
    ClickTab(0);
    EXPECT_EQ(m_view->GetConversationCount(), 1);
    EXPECT_EQ(m_view->GetConversation(0)->partner->m_nickName, CZuvoString(u"Carol"));
    EXPECT_TRUE(::IsWindowVisible(m_view->m_hWnd));
    ClickTab(0);
    EXPECT_EQ(m_view->GetConversationCount(), 0);
    EXPECT_FALSE(::IsWindowVisible(m_view->m_hWnd));
    EXPECT_EQ(chat_test::WindowText(m_view->m_hWnd), Res(IDS_51));

    m_view->AddConversation(Partner(u"Erin", 43), true);
    m_view->ShowWindow(SW_SHOWNORMAL);
    chat_test::Pump();
    EXPECT_EQ(m_view->Tabs().GetItemCount(), 1);
    EXPECT_EQ(chat_test::WindowText(m_view->m_hWnd), Res(IDS_51) + u"  Erin");
}

TEST_F(ChatViewTest, BlockAsksFirstAndClosesTheConversationOnlyAfterOk) {
    Open(Partner(u"Bob", 41));
    chat_test::g_boxAnswer = IDCANCEL;
    m_view->OnLinkClicked(CChatView::BLOCK_LINK_ID);
    ASSERT_EQ(ModalBoxes().size(), 1u);
    EXPECT_EQ(ModalBoxes()[0], NResMan::FormatString(IDS_108, u"Bob").Str());
    EXPECT_EQ(m_view->GetConversationCount(), 1);

    chat_test::g_boxAnswer = IDOK;
    m_view->OnLinkClicked(CChatView::BLOCK_LINK_ID);
    EXPECT_EQ(ModalBoxes().size(), 2u);
    EXPECT_EQ(m_view->GetConversationCount(), 0);
    EXPECT_FALSE(::IsWindowVisible(m_view->m_hWnd));
}

TEST_F(ChatViewTest, TheHistoryCopiesWithCtrlCAndTakesNoOtherKey) {
    Open(Partner(u"Bob", 41));
    SArrival arrival("bob^41@chat.zuvo.example", u"copy me");
    m_view->ReceiveMessage(&arrival.msg);
    const std::u16string history = History();
    HWND edit = Item(CChatView::HISTORY_ID);
    ::SetFocus(edit);
    ::SendMessageW(edit, EM_SETSEL, 0, -1);
    for (UINT key : {UINT{'X'}, UINT{VK_DELETE}, UINT{VK_BACK}, UINT{VK_RETURN}}) hl::KeyPress(key);
    chat_test::Pump();
    EXPECT_EQ(History(), history);

    hl::KeyDown(VK_CONTROL);
    hl::KeyPress('C');
    hl::KeyUp(VK_CONTROL);
    chat_test::Pump();
    ASSERT_TRUE(::OpenClipboard(nullptr));
    HANDLE data = ::GetClipboardData(CF_UNICODETEXT);
    const std::u16string copied = data ? static_cast<const char16_t*>(::GlobalLock(data)) : u"";
    if (data) ::GlobalUnlock(data);
    ::CloseClipboard();
    EXPECT_EQ(copied, history);
    EXPECT_EQ(History(), history);
}

TEST_F(ChatViewTest, AnArrivalShowsTheHistorysEndBeforeItsNextPaint) {
    Open(Partner(u"Bob", 41));
    HWND edit = Item(CChatView::HISTORY_ID);
    // More lines than the history shows: each arrival sets the whole text,
    // which starts at its top; the end must be in place before anything
    // paints, not only once the queue has run (the top would flash first).
    for (int i = 0; i < 40; ++i) {
        SArrival arrival("bob^41@chat.zuvo.example", u"line " + zuvo::text::FromUtf8(std::to_string(i)));
        m_view->ReceiveMessage(&arrival.msg);
        const LRESULT first = ::SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0);
        hl::DispatchPending();
        EXPECT_EQ(first, ::SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0)) << "after arrival " << i;
    }
    EXPECT_GT(::SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
}

// The history edit's whole text set by anyone (WM_SETTEXT), counted.
int g_historySets = 0;
WNDPROC g_historyProc = nullptr;
LRESULT CountingHistoryProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SETTEXT) ++g_historySets;
    return ::CallWindowProcW(g_historyProc, hwnd, message, wParam, lParam);
}

// An arriving or sent line is appended to what the history shows: its cost
// must not grow with the history, which setting the whole text again for
// every line made it do. Also across the cuts that keep the history bounded.
TEST_F(ChatViewTest, ALineIsAppendedToTheShownHistoryNotTheWholeHistorySetAgain) {
    Open(Partner(u"Bob", 41));
    HWND edit = Item(CChatView::HISTORY_ID);
    g_historySets = 0;
    g_historyProc = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CountingHistoryProc)));
    for (int i = 0; i < 400; ++i) {
        SArrival arrival("bob^41@chat.zuvo.example",
                         u"line " + std::u16string(1000, u'l') + zuvo::text::FromUtf8(std::to_string(i)));
        m_view->ReceiveMessage(&arrival.msg);
    }
    TypeAndEnter(u"my own line");
    ::SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_historyProc));
    EXPECT_EQ(g_historySets, 0);
    const CString& kept = m_view->GetConversation(0)->history;
    EXPECT_LE(kept.GetLength(), CChatView::HISTORY_KEEP_CHARS + CChatView::HISTORY_KEEP_CHARS / 4);
    EXPECT_NE(kept.Str().find(u"  my own line\r\n\r\n"), std::u16string::npos);
    EXPECT_EQ(History(), kept.Str());
    // Its end is shown.
    EXPECT_GT(::SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
}

TEST_F(ChatViewTest, BadInputStaysShownAndTheHistoryStaysBounded) {
    Open(Partner(u"Bob", 41));
    // A long text arrives whole.
    SArrival longOne("bob^41@chat.zuvo.example", std::u16string(10000, u'x'));
    m_view->ReceiveMessage(&longOne.msg);
    EXPECT_NE(History().find(std::u16string(10000, u'x')), std::u16string::npos);

    // Senders without a proper name still have a name; a message for nobody
    // here changes nothing.
    EXPECT_EQ(CChatView::GetSenderName("^123@chat.zuvo.example").Str(), u"^123");
    EXPECT_EQ(CChatView::GetSenderName("plain@chat.zuvo.example/Zuvo").Str(), u"plain");
    EXPECT_EQ(CChatView::GetSenderName("Jos\xC3\xA9\\20x^5@chat.zuvo.example").Str(), u"Jos\u00E9 x");
    EXPECT_EQ(CChatView::GetSenderName("a\nb^5@chat.zuvo.example").Str(), u"a b");
    SArrival stray("nobody^9@chat.zuvo.example", u"lost");
    const std::u16string before = History();
    m_view->ReceiveMessage(&stray.msg);
    EXPECT_EQ(History(), before);

    // A thousand messages: the history keeps its newest part, cut on a line.
    for (int i = 0; i < 1000; ++i) {
        SArrival many("bob^41@chat.zuvo.example",
                      u"message " + std::u16string(300, u'm') + zuvo::text::FromUtf8(std::to_string(i)));
        m_view->ReceiveMessage(&many.msg);
    }
    const CString& kept = m_view->GetConversation(0)->history;
    EXPECT_GE(kept.GetLength(), CChatView::HISTORY_KEEP_CHARS);
    EXPECT_LE(kept.GetLength(), CChatView::HISTORY_KEEP_CHARS + CChatView::HISTORY_KEEP_CHARS / 4);
    EXPECT_EQ(kept.Str().rfind(u"  ", 0), 0u);
    EXPECT_NE(kept.Str().find(u"m999\r\n\r\n"), std::u16string::npos);
    EXPECT_EQ(History(), kept.Str());
}

}  // namespace chat_view_test
