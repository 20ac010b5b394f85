// The two user-message dialogs on the headless display, modeless as the
// program opens them, their messages going to the community peer on
// loopback: the friend request with its length limit, the answers to a
// friend request, the where-are-you question's setting and web page, other
// users' texts shown as written, and the pictures of the three faces. Every
// button leaves neither a window nor an object behind.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "CCapMan.h"
#include "CCapServerRes.h"
#include "CConductorDatabase.h"
#include "CMessageQueue.h"
#include "CProperty.h"
#include "CUserMessageNotifyDlg.h"
#include "CUserMessageReqDlg.h"
#include "CUserPrefs.h"
#include "CapPeer.h"
#include "DialogsTestSupport.h"
#include "Eventually.h"
#include "NConductorGlobals.h"
#include "NResMan.h"
#include "ScopedEnv.h"
#include "TestWindow.h"
#include "platform/Text.h"

namespace user_message_test {

using dialogs_test::DialogsTest;
using dialogs_test::ItemText;
namespace hl = zuvo::ui::headless;

// Given to the peer and to the program alike in SetUp, so both ends work with the same ids.
constexpr uint32_t kMsgClient = 0x0A0B0C0D;
constexpr uint32_t kMsgUser = 41;
constexpr uint32_t kMsgSession = 0x5E55;
// The other party in most tests; it returns as the "77" in the expected "type|to|text" strings.
constexpr UINT kOtherUser = 77;

std::u16string Res(UINT id) { return NResMan::LoadResString(id).Str(); }

std::u16string Format(UINT id, const WCHAR* argument) { return NResMan::FormatString(id, argument).Str(); }

// The dialogs put their messages into the global queue, from where they go to the peer. The
// replies end at m_window, so the program's own logic doesn't finish a message; SentMessages does
// that after it has seen it. A test that sends must therefore call SentMessages before the next
// message.
class UserMessages : public DialogsTest {
protected:
    void SetUp() override {
        DialogsTest::SetUp();
        ASSERT_TRUE(m_peer.Ready());
        m_peer.SetIds(kMsgClient, kMsgUser, kMsgSession);
        // The port is known only once the peer is ready, which is why that is asserted first.
        WriteHosts("APP=127.0.0.3:" + std::to_string(m_peer.Port()) + "\nCHAT=127.0.0.1:1\n");
        CConductorDatabase& model = CConductorDatabase::GetInstance();
        CIPAddr address;
        address.SetIPAddress(127, 0, 0, 3);
        model.SetAppSrvIPAddr(address);
        model.SetAppSrvPort(80);
        model.SetClientId(kMsgClient);
        model.SetSessionId(kMsgSession);
        model.SetIsInternet(true);
        CUserPrefs& prefs = CUserPrefs::GetInstance();
        prefs.SetUserName(u"ann@example.org");
        prefs.SetUserID(kMsgUser);
        ASSERT_TRUE(CCapMan::GetInstance().SetHandle(m_window.Handle()));
        m_window.OnMessage(CCapMan::WM_CAP_ASYNC_EVENT, [](UINT, WPARAM status, LPARAM data) {
            // Status 0 hands over a heap object that this receiver has to delete; other statuses
            // aren't treated so.
            if (status == 0) delete reinterpret_cast<CCapServerRes*>(data);
            return std::to_string(status);
        });
        // Web pages go to a recording opener.
        m_opened = m_root.Path() + "/opened.txt";
        const std::string opener = m_root.Path() + "/opener.sh";
        // One line is written for an argument, which lets a test count the opened pages by
        // counting line ends.
        std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << m_opened << "'\n";
        std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
        m_openerEnv = std::make_unique<zuvo::test::ScopedEnv>("ZUVO_URL_OPENER", opener);
        // A known starting value, since the where-are-you dialog writes this property.
        CProperty(u"Where am I", u"").Set(1u);
    }
    // Dialogs go first, because a failed ASSERT may have left one open. The request manager is
    // stopped before the queue is cleared and before the window and the peer are destroyed with
    // the fixture.
    void TearDown() override {
        CDialogBox::CloseAllModelessDlgs();
        hl::DispatchPending();
        CCapMan::GetInstance().Terminate();
        // The queue is global, so a message or a sending mark left here would carry over into the
        // next test.
        NConductorGlobals::TxMessagesMan.Clear();
        NConductorGlobals::TxMessagesMan.SetSending(false);
        CConductorDatabase::GetInstance().SetIsInternet(false);
        DialogsTest::TearDown();
    }

    // The user messages the peer has had, "type|to|text" each, once it has
    // had `count` of them; the queue is then ready for the next message
    // (the test window, not the community logic, takes the replies).
    std::vector<std::string> SentMessages(size_t count) {
        std::vector<std::string> out;
        EXPECT_TRUE(zuvo::test::Eventually([&] {
            // The list is rebuilt from the start at each attempt; without this, messages found by
            // an earlier attempt would be counted twice.
            out.clear();
            for (const auto& r : m_peer.Requests())
                if (r.type == 8017 && r.fault.empty()) {
                    std::string text = r.Field("text");
                    // The text ends at its first zero character, and what follows is dropped.
                    // Without a zero, find gives npos and the text stays whole.
                    text = text.substr(0, text.find('\0'));
                    out.push_back(r.Field("itemType") + "|" + r.Field("to") + "|" + text);
                }
            // More messages than asked for also end the wait, so callers compare the size again to
            // catch one sent twice.
            return out.size() >= count;
        })) << count;
        // Also done when the wait ran out, so a failed case doesn't block the message of the next
        // one.
        NConductorGlobals::TxMessagesMan.Clear();
        NConductorGlobals::TxMessagesMan.SetSending(false);
        return out;
    }
    // Counts requests of every type, those with a fault included, which makes an unchanged number
    // a strict proof that nothing was sent.
    size_t Requests() const { return m_peer.Requests().size(); }

    std::string Opened() {
        std::ifstream in(m_opened);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // No dialog window and no dialog object left.
    static ::testing::AssertionResult NothingOpen(HWND was) {
        // Pending messages are dispatched first, as the end of a dialog may still be among them.
        // The count covers the open dialogs of the whole program, so a caller must have no other
        // one open.
        hl::DispatchPending();
        if (::IsWindow(was)) return ::testing::AssertionFailure() << "the window is still there";
        if (CDialogBox::m_OpenDlgs.GetSize() != 0)
            return ::testing::AssertionFailure() << CDialogBox::m_OpenDlgs.GetSize() << " dialogs still open";
        return ::testing::AssertionSuccess();
    }

    // The button may delete the dialog, so the reference can be dead afterwards. Callers save the
    // window handle beforehand and use just that until they know the dialog is still open.
    static void Press(CWnd& dlg, UINT id) {
        dlg.SendMessage(WM_COMMAND, id, 0);
        hl::DispatchPending();
    }
    static void SetText(HWND dlg, UINT id, const std::u16string& text) {
        ::SetDlgItemTextW(dlg, id, text.c_str());
        hl::DispatchPending();
    }
    static bool Visible(HWND dlg, UINT id) { return ::IsWindowVisible(::GetDlgItem(dlg, id)) != FALSE; }
    static bool Checked(HWND dlg, UINT id) { return ::SendDlgItemMessageW(dlg, id, BM_GETCHECK, 0, 0) == BST_CHECKED; }
    // BM_SETCHECK changes the box without the notice of a click, so the dialogs have to read its
    // state when a button is pressed.
    static void SetCheck(HWND dlg, UINT id, bool checked) {
        ::SendDlgItemMessageW(dlg, id, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
        hl::DispatchPending();
    }

    zuvo::test::CapPeer m_peer;
    zuvo::test::TestWindow m_window;
    std::string m_opened;
    std::unique_ptr<zuvo::test::ScopedEnv> m_openerEnv;
};

// --- The friend request ----------------------------------------------------------

TEST_F(UserMessages, AFriendRequestIsSentOnceAsTypeOneWithTheWrittenTextUpToItsLimit) {
    // The longest text that is accepted. The cases add one letter to reach 254, and the blanks of
    // the last case don't help, since trimming 258 characters still leaves 254.
    const std::u16string limit(253, u'a');
    struct Case {
        const char* what;
        bool edit;
        std::u16string typed;
        std::string sent;  // empty: nothing sent, the dialog stays with its error line
    } cases[] = {
        {"the default text", false, u"", "1|77|Hello dana, may I use your spot?"},
        {"a text of its own, trimmed", true, u"  be my friend  ", "1|77|be my friend"},
        {"253 characters", true, limit, "1|77|" + std::string(253, 'a')},
        {"254 characters", true, limit + u"b", ""},
        {"254 characters with blanks around", true, u"  " + limit + u"b  ", ""},
    };
    // The peer keeps its messages over the whole loop, so the expected number grows by one with
    // each sent case and the newest is the last in the list.
    size_t sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CUserMessageReqDlg* dlg = CUserMessageReqDlg::Open(nullptr, kOtherUser, u"dana", nullptr);
        ASSERT_NE(dlg, nullptr);
        // Taken now because the object is gone once OK has sent the message.
        const HWND hwnd = dlg->m_hWnd;
        EXPECT_EQ(ItemText(*dlg, CUserMessageReqDlg::IDC_TITLE), Format(107, u"dana"));
        EXPECT_EQ(ItemText(*dlg, CUserMessageReqDlg::IDC_TEXT), Format(274, u"dana"));
        EXPECT_EQ(ItemText(*dlg, CUserMessageReqDlg::IDC_ERROR), u"");
        if (c.edit) SetText(hwnd, CUserMessageReqDlg::IDC_TEXT, c.typed);
        const size_t before = Requests();
        Press(*dlg, IDOK);
        if (c.sent.empty()) {
            // The error line, the dialog still open, nothing queued or sent.
            ASSERT_TRUE(::IsWindow(hwnd));
            EXPECT_TRUE(::IsWindowVisible(hwnd));
            // OK was refused, so dlg is still valid here and can be read and cancelled.
            EXPECT_EQ(ItemText(*dlg, CUserMessageReqDlg::IDC_ERROR), Format(1715, u""));
            EXPECT_EQ(NConductorGlobals::TxMessagesMan.GetCount(), 0);
            Press(*dlg, IDCANCEL);
            EXPECT_TRUE(NothingOpen(hwnd));
            EXPECT_EQ(NConductorGlobals::TxMessagesMan.GetCount(), 0);
            EXPECT_EQ(Requests(), before);
        } else {
            // A sent message closes the dialog at once, without waiting for the peer's reply.
            EXPECT_TRUE(NothingOpen(hwnd));
            const std::vector<std::string> messages = SentMessages(++sent);
            ASSERT_EQ(messages.size(), sent);
            EXPECT_EQ(messages.back(), c.sent);
        }
    }
}

TEST_F(UserMessages, CancelSendsNothingAndANameIsCutAndShownAsWritten) {
    // A name with a format's marks and more than 15 characters.
    CUserMessageReqDlg* dlg = CUserMessageReqDlg::Open(nullptr, kOtherUser, u"%s%n%d 0123456789abc", nullptr);
    // The name has 20 characters. The title keeps 15 of them, the 7 of "%s%n%d " and the 8 of
    // "01234567", and adds three dots. The percent marks come out unchanged, so the name is used
    // as an argument and not as a format.
    ASSERT_NE(dlg, nullptr);
    const HWND hwnd = dlg->m_hWnd;
    EXPECT_EQ(ItemText(*dlg, CUserMessageReqDlg::IDC_TITLE), Format(107, u"%s%n%d 01234567..."));
    Press(*dlg, IDCANCEL);
    EXPECT_TRUE(NothingOpen(hwnd));
    EXPECT_EQ(NConductorGlobals::TxMessagesMan.GetCount(), 0);
}

// --- Messages from other users ---------------------------------------------------

TEST_F(UserMessages, AFriendRequestsAnswersGoToTheSenderAndCloseTheDialog) {
    // The answer's type depends on button and box: OK gives 3 with the box checked and 2 without
    // it, and the second button gives 4 with an empty text. OK sends the text of the request back
    // with the answer.
    struct Case {
        const char* what;
        bool uncheck;
        UINT button;
        std::string sent;  // empty: nothing
    } cases[] = {
        {"OK with the box checked", false, IDOK, "3|77|Please be my friend."},
        {"OK with the box unchecked", true, IDOK, "2|77|Please be my friend."},
        {"the second button", false, CUserMessageNotifyDlg::IDC_SECOND, "4|77|"},
        {"Cancel", false, IDCANCEL, ""},
    };
    size_t sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The 1 is the message type that makes the dialog a friend request; with 6 it asks the
        // where-are-you question.
        CUserMessageNotifyDlg* dlg = CUserMessageNotifyDlg::Open(nullptr, u"dana", kOtherUser, nullptr, 1,
                                                                 u"Please be my friend.");
        ASSERT_NE(dlg, nullptr);
        const HWND hwnd = dlg->m_hWnd;
        // Checked from the start, so a plain OK gives type 3.
        EXPECT_TRUE(Checked(hwnd, CUserMessageNotifyDlg::IDC_CHECK));
        EXPECT_EQ(ItemText(*dlg, IDOK), Res(280));
        EXPECT_EQ(ItemText(*dlg, CUserMessageNotifyDlg::IDC_TITLE), Format(277, u"dana"));
        EXPECT_EQ(ItemText(*dlg, CUserMessageNotifyDlg::IDC_MESSAGE), u"Please be my friend.");
        for (UINT id :
             {UINT(IDOK), UINT(IDCANCEL), CUserMessageNotifyDlg::IDC_SECOND, CUserMessageNotifyDlg::IDC_LABEL})
            EXPECT_TRUE(Visible(hwnd, id)) << id;
        if (c.uncheck) SetCheck(hwnd, CUserMessageNotifyDlg::IDC_CHECK, false);
        // Taken after earlier cases have sent their messages, so the comparison for Cancel
        // concerns this case alone.
        const size_t before = Requests();
        Press(*dlg, c.button);
        EXPECT_TRUE(NothingOpen(hwnd));
        if (c.sent.empty()) {
            EXPECT_EQ(NConductorGlobals::TxMessagesMan.GetCount(), 0);
            EXPECT_EQ(Requests(), before);
        } else {
            const std::vector<std::string> messages = SentMessages(++sent);
            ASSERT_EQ(messages.size(), sent);
            EXPECT_EQ(messages.back(), c.sent);
        }
    }
    // None of the four buttons of a friend request opens a web page.
    EXPECT_EQ(Opened(), "");
}

TEST_F(UserMessages, AWhereAreYouQuestionSetsWhereAmIByItsBoxAndItsSecondButtonOpensTheLocationPage) {
    // Both the second button and OK store 0 with the box checked and 1 without it, but just the
    // second button opens the page. Closing the dialog does neither.
    struct Case {
        const char* what;
        bool check;
        UINT button;
        DWORD whereAmI;
        bool pageOpened;
    } cases[] = {
        {"second button, box checked", true, CUserMessageNotifyDlg::IDC_SECOND, 0, true},
        {"second button, box unchecked", false, CUserMessageNotifyDlg::IDC_SECOND, 1, true},
        {"OK (Enter), box checked", true, IDOK, 0, false},
        {"OK (Enter), box unchecked", false, IDOK, 1, false},
        {"closed", true, IDCANCEL, 7, false},
    };
    size_t pages = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // 7 is a value that no button stores, so finding it unchanged after Cancel shows that
        // nothing was written.
        CProperty(u"Where am I", u"").Set(7u);
        CUserMessageNotifyDlg* dlg = CUserMessageNotifyDlg::Open(nullptr, u"dana", kOtherUser, nullptr, 6,
                                                                 u"Where are you, ann?");
        ASSERT_NE(dlg, nullptr);
        const HWND hwnd = dlg->m_hWnd;
        EXPECT_FALSE(Checked(hwnd, CUserMessageNotifyDlg::IDC_CHECK));
        EXPECT_EQ(ItemText(*dlg, CUserMessageNotifyDlg::IDC_CHECK), u"Don't show 'where are you' messages again");
        EXPECT_EQ(ItemText(*dlg, CUserMessageNotifyDlg::IDC_SECOND), Res(278));
        // OK and Cancel are hidden for this question, yet their commands still work, as the cases
        // for Enter and for closing need.
        for (UINT id : {UINT(IDOK), UINT(IDCANCEL), CUserMessageNotifyDlg::IDC_LABEL})
            EXPECT_FALSE(Visible(hwnd, id)) << id;
        // The focus is on the one button that is visible.
        EXPECT_EQ(::GetFocus(), ::GetDlgItem(hwnd, CUserMessageNotifyDlg::IDC_SECOND));
        if (c.check) SetCheck(hwnd, CUserMessageNotifyDlg::IDC_CHECK, true);
        Press(*dlg, c.button);
        EXPECT_TRUE(NothingOpen(hwnd));
        EXPECT_EQ(static_cast<DWORD>(CProperty(u"Where am I", u"")), c.whereAmI);
        if (c.pageOpened) ++pages;
        // Polled because the opener runs as its own process. The number must match exactly: a page
        // too many would keep the lines from ever equalling the count, and the wait would fail.
        EXPECT_TRUE(zuvo::test::Eventually([&] {
            const std::string opened = Opened();
            size_t lines = 0;
            for (char ch : opened) lines += ch == '\n';
            return lines == pages;
        })) << Opened();
    }
    // Page 14 with the client's query, nothing sent to the other user.
    const std::string opened = Opened();
    // Looks for the start of the query behind the page number, as the rest depends on the client.
    EXPECT_NE(opened.find("14&c="), std::string::npos) << opened;
    EXPECT_EQ(NConductorGlobals::TxMessagesMan.GetCount(), 0);
    EXPECT_EQ(Requests(), 0u);
}

TEST_F(UserMessages, OtherUsersTextsAreShownAsWrittenAndAVeryLongTextIsCut) {
    // The texts come from other users, so marks of a format must appear as they are and the length
    // has to be bounded: 10,000 characters stay whole, while 100,000 become the first 10,000 and
    // an ellipsis, 10,001 in all.
    struct Case {
        const char* what;
        std::u16string name, text;
        std::u16string title, shown;
    } cases[] = {
        {"format marks", u"%s%n", u"%s%n%x", Format(277, u"%s%n"), u"%s%n%x"},
        {"an empty text", u"", u"", Format(277, u""), u""},
        {"100,000 characters", u"dana", std::u16string(100000, u'x'), Format(277, u"dana"),
         std::u16string(10000, u'x') + u"\u2026"},
        {"10,000 characters", u"dana", std::u16string(10000, u'y'), Format(277, u"dana"), std::u16string(10000, u'y')},
        {"several lines", u"dana", u"one\r\ntwo", Format(277, u"dana"), u"one\r\ntwo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CUserMessageNotifyDlg* dlg = CUserMessageNotifyDlg::Open(nullptr, c.name.c_str(), kOtherUser, nullptr, 1,
                                                                 c.text.c_str());
        ASSERT_NE(dlg, nullptr);
        const HWND hwnd = dlg->m_hWnd;
        EXPECT_EQ(ItemText(*dlg, CUserMessageNotifyDlg::IDC_TITLE), c.title);
        // The length is asked first so that the buffer fits even the longest text. The extra place
        // is for the ending zero, which the resize below removes again.
        const int length = ::GetWindowTextLengthW(::GetDlgItem(hwnd, CUserMessageNotifyDlg::IDC_MESSAGE));
        std::u16string shown(static_cast<size_t>(length) + 1, u'\0');
        ::GetDlgItemTextW(hwnd, CUserMessageNotifyDlg::IDC_MESSAGE, shown.data(), length + 1);
        shown.resize(static_cast<size_t>(length));
        EXPECT_EQ(shown, c.shown);
        // The field is read-only.
        EXPECT_NE(::GetWindowLongW(::GetDlgItem(hwnd, CUserMessageNotifyDlg::IDC_MESSAGE), GWL_STYLE) & ES_READONLY, 0);
        Press(*dlg, IDCANCEL);
        EXPECT_TRUE(NothingOpen(hwnd));
    }
}

// Two dialogs of different kinds are open together, as they may be when the program ends without a
// button having been pressed.
TEST_F(UserMessages, ADialogStillOpenWhenTheProgramClosesIsDeleted) {
    CUserMessageReqDlg* request = CUserMessageReqDlg::Open(nullptr, kOtherUser, u"dana", nullptr);
    CUserMessageNotifyDlg* notify = CUserMessageNotifyDlg::Open(nullptr, u"eve", 78, nullptr, 6, u"Where?");
    ASSERT_NE(request, nullptr);
    ASSERT_NE(notify, nullptr);
    // Both handles are saved before closing, because the objects are deleted by it and the
    // pointers can't be followed afterwards.
    const HWND first = request->m_hWnd, second = notify->m_hWnd;
    EXPECT_EQ(CDialogBox::m_OpenDlgs.GetSize(), 2);
    CDialogBox::CloseAllModelessDlgs();
    // This also checks that the list of open dialogs is empty, so for the second one the window
    // test is enough.
    EXPECT_TRUE(NothingOpen(first));
    EXPECT_FALSE(::IsWindow(second));
    // Closing in this way isn't an answer: nothing goes to the peer.
    EXPECT_EQ(Requests(), 0u);
}

// --- Pictures --------------------------------------------------------------------

// A small portrait: a figure on a sky with a meadow.
bool WritePortrait(const std::string& path) {
    // The shapes are painted from back to front on 64 by 64 pixels, so a later one covers the
    // earlier. Drawing the file here gives the fixtures the same portrait on each run.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 64, 64);
    cairo_t* cr = cairo_create(s);
    cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, 64);
    cairo_pattern_add_color_stop_rgb(sky, 0, 0.45, 0.70, 0.95);
    cairo_pattern_add_color_stop_rgb(sky, 1, 0.85, 0.93, 1.0);
    cairo_set_source(cr, sky);
    cairo_paint(cr);
    // The context holds its own reference to its source, so this one can be given up after the
    // painting.
    cairo_pattern_destroy(sky);
    cairo_set_source_rgb(cr, 0.35, 0.65, 0.30);
    cairo_rectangle(cr, 0, 50, 64, 14);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.85, 0.35, 0.25);
    // The y axis points down, so the arc from pi to two pi is the upper half: shoulders that reach
    // from y 42 down to 62.
    cairo_arc(cr, 32, 62, 20, M_PI, 2 * M_PI);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.96, 0.80, 0.66);
    cairo_arc(cr, 32, 28, 12, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.35, 0.22, 0.12);
    // The hair is a half disc, slightly wider than the head and 4 pixels higher, drawn last so
    // that it lies over the head.
    cairo_arc(cr, 32, 24, 12.5, M_PI, 2 * M_PI);
    cairo_fill(cr);
    cairo_destroy(cr);
    // The result is kept in a variable so that the surface is released on success and failure
    // alike.
    const bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    return ok;
}

TEST_F(UserMessages, TheDialogsShowTheUsersPictureOrTheDefaultOne) {
    // A sender's picture as the community stores keep it: a portrait file.
    const std::string file = m_root.Path() + "/portrait.png";
    ASSERT_TRUE(WritePortrait(file));
    CBaseBitmap picture;
    ASSERT_TRUE(picture.SetBitmap(zuvo::text::FromUtf8(file).c_str()));
    // The handle still belongs to picture, so it is good just until the Release further down.
    const HBITMAP handle = static_cast<HBITMAP>(picture.GetSafeHandle());

    CUserMessageReqDlg* request = CUserMessageReqDlg::Open(nullptr, kOtherUser, u"dana", nullptr);
    ASSERT_NE(request, nullptr);
    // The sentence has 79 characters and the dots add 200. At 279 the text is over the limit of
    // 253, and OK leaves the dialog open with its error line for the picture.
    SetText(
        request->m_hWnd, CUserMessageReqDlg::IDC_TEXT,
        u"Hello dana, I am at the station most mornings and would like to use your spot. " + std::u16string(200, u'.'));
    Press(*request, IDOK);
    EXPECT_TRUE(MatchesFixture(request->m_hWnd, "user-message-request-too-long"));
    // Reached with the dialog still open, so it has to be closed here, or it would be counted at
    // the end of the test.
    Press(*request, IDCANCEL);

    CUserMessageNotifyDlg* friendRequest = CUserMessageNotifyDlg::Open(nullptr, u"dana", kOtherUser, handle, 1,
                                                                       u"Please be my friend.");
    ASSERT_NE(friendRequest, nullptr);
    // The dialog draws its own copy: the caller's picture may go at once.
    picture.Release();
    EXPECT_TRUE(MatchesFixture(friendRequest->m_hWnd, "user-message-friend-request"));
    Press(*friendRequest, IDCANCEL);

    // No picture is passed, so this one shows the default portrait, as the request dialog did
    // above.
    CUserMessageNotifyDlg* whereAreYou = CUserMessageNotifyDlg::Open(nullptr, u"dana", kOtherUser, nullptr, 6,
                                                                     u"Where are you, ann?");
    ASSERT_NE(whereAreYou, nullptr);
    EXPECT_TRUE(MatchesFixture(whereAreYou->m_hWnd, "user-message-where-are-you"));
    Press(*whereAreYou, IDCANCEL);
    EXPECT_EQ(CDialogBox::m_OpenDlgs.GetSize(), 0);
}

}  // namespace user_message_test
