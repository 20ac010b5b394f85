// The system-event boxes: each event type's box and text (or none), the
// boxes' own buttons, and the list shown through the manager one event at
// a time.
#include <gtest/gtest.h>

#include "CAppSysEventsMan.h"
#include "CDialogBox.h"
#include "HandlerTestSupport.h"
#include "NConductorGlobals.h"
#include "zuvo/resources/LangIds.h"

namespace handlers_test {
namespace {

struct SShownBox {
    std::u16string text, first;
    HWND hwnd = nullptr;
};

// The modeless boxes open now, oldest first.
std::vector<SShownBox> OpenBoxes() {
    std::vector<SShownBox> boxes;
    for (INT_PTR i = 0; i < CDialogBox::m_OpenDlgs.GetSize(); ++i) {
        auto* box = static_cast<CDialogBox*>(CDialogBox::m_OpenDlgs[i]);
        if (!box || !box->m_hWnd || !::IsWindowVisible(box->m_hWnd)) continue;
        WCHAR text[512] = {}, first[64] = {};
        ::GetDlgItemTextW(box->m_hWnd, 1474, text, 512);
        ::GetDlgItemTextW(box->m_hWnd, IDOK, first, 64);
        boxes.push_back({text, first, box->m_hWnd});
    }
    return boxes;
}

void CloseAll() {
    for (const SShownBox& box : OpenBoxes()) ::PostMessageW(box.hwnd, WM_COMMAND, IDOK, 0);
    hl::DispatchPending();
}

CSysEvent* Answer(bool granted) {
    auto* answer = new SAccReqResInfo;
    answer->m_nickName = u"dana";
    answer->m_userId = 7;
    answer->m_confirmed = granted;
    return answer;
}

CSysEvent* Note(uint8_t type) {
    auto* note = new SNoteArrvInfo;
    note->m_noteType = type;
    return note;
}

class SysEventBoxes : public HandlersTest {};

TEST_F(SysEventBoxes, EachEventTypeShowsItsBoxOrNone) {
    CAppSysEventsMan events;
    EXPECT_EQ(NConductorGlobals::SysEventsMan, &events);
    const std::u16string fullId = u"9223372036854775808";
    struct Case {
        const char* name;
        CSysEvent* event;
        std::u16string text;  // empty: no box
        std::u16string first;
    };
    std::u16string spotText = Text(IDS_89);
    spotText.replace(spotText.find(u"%I64d"), 5, fullId);
    std::u16string granted = Text(IDS_90), refused = Text(IDS_91);
    granted.replace(granted.find(u"%s"), 2, u"dana");
    refused.replace(refused.find(u"%s"), 2, u"dana");
    const Case cases[] = {
        {"a spot available, id 2^63: the whole id", new SSpotAvlInfo(9223372036854775808ull), spotText, Text(IDS_55)},
        {"an access request", new SAccReqInfo, u"", u""},
        {"access granted", Answer(true), granted, u""},
        {"access refused", Answer(false), refused, u""},
        {"a message note", Note(1), Text(IDS_93), Text(IDS_95)},
        {"a friend-request note", Note(2), Text(IDS_94), Text(IDS_95)},
        {"a note of another type", Note(3), Text(IDS_92), Text(IDS_95)},
        {"logged in twice", new SLoginTwiceInfo, u"", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        events.OnShowSysEvent(c.event);
        delete c.event;
        hl::DispatchPending();
        const std::vector<SShownBox> boxes = OpenBoxes();
        if (c.text.empty()) {
            EXPECT_TRUE(boxes.empty());
            continue;
        }
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, c.text);
        if (!c.first.empty()) {
            EXPECT_EQ(boxes[0].first, c.first);
        }
        // Its first button ends it; the box goes with its window.
        CloseAll();
        EXPECT_TRUE(OpenBoxes().empty());
    }
}

TEST_F(SysEventBoxes, TheManagerShowsTheOldestWaitingEventAndKeepsTheRest) {
    CAppSysEventsMan events;
    events.SetFile(u"HandlersSysEvents.inf");
    ASSERT_TRUE(events.AddEvent(Note(1)));
    ASSERT_TRUE(events.AddEvent(new SSpotAvlInfo(42)));
    ASSERT_EQ(events.GetNumMsgs(), 2);
    events.ShowSysEvent();
    hl::DispatchPending();
    EXPECT_EQ(events.GetNumMsgs(), 1);
    std::vector<SShownBox> boxes = OpenBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, Text(IDS_93));
    CloseAll();
    events.ShowSysEvent();
    hl::DispatchPending();
    EXPECT_EQ(events.GetNumMsgs(), 0);
    boxes = OpenBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find(u"42"), std::u16string::npos);
    // The box keeps its own copy of the event: the list's is gone.
    CloseAll();
}

}  // namespace
}  // namespace handlers_test
