// Message boxes: the template by the text's length, the don't-show value and
// when it is stored, the two-button results, a tracked popup menu closed by a
// box, the system box's edit field, and self-deleting modeless boxes.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>

#include "CBaseMsgBox.h"
#include "CFrameDlg.h"
#include "CODButton.h"
#include "CProperty.h"
#include "DialogTestSupport.h"
#include "MsgBoxFit.h"
#include "NGuiGlobals.h"
#include "NResMan.h"
#include "NRegEntries.h"
#include "platform/Registry.h"
#include "platform/ui/Input.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/WindowMessages.h"

namespace {

using zuvo::test::DialogTest;
using zuvo::test::kLayoutTemplate;
using zuvo::test::kSkinTemplate;
using zuvo::test::WindowRect;
namespace hl = zuvo::ui::headless;

// Steps run in turn on the current modal box once it is shown, from a thread
// timer that the modal loops dispatch.
std::deque<std::function<void(CDialogBox&)>> gMsgBoxSteps;

// Runs at most one step per tick. While no box is current, or the current one isn't visible yet,
// it returns without taking a step, so a step queued before DoModal waits until its box can be
// clicked and measured.
void MsgBoxStepTimer(HWND, UINT, UINT_PTR, DWORD) {
    auto* dlg = static_cast<CDialogBox*>(CDialogBox::sCurrDlg);
    if (gMsgBoxSteps.empty() || !dlg || !dlg->m_hWnd || !::IsWindowVisible(dlg->m_hWnd)) return;
    // The step is copied out and popped before it runs. A step may open another modal box, whose
    // loop dispatches this timer again; the nested tick must find the next step at the front, not
    // this one.
    auto step = gMsgBoxSteps.front();
    gMsgBoxSteps.pop_front();
    step(*dlg);
}

// The path is built from the current user id on every call, so it is meaningful once SetUp has
// called SetPropUserId.
CString DontShowKey() {
    CString key;
    key.Format(CBaseMsgBox::REG_DONT_SHOW_PATH, NRegEntries::PropUserId().c_str());
    return key;
}

// A new CProperty is made for each read, so a test compares what a closed box left behind and not
// a value held from before.
DWORD DontShowValue(const WCHAR* name) { return static_cast<DWORD>(CProperty(name, DontShowKey().GetString())); }
void SetDontShow(const WCHAR* name, DWORD value) { CProperty(name, DontShowKey().GetString()).Set(value); }

// Clicks by screen position at the control's centre, so the control must be shown and uncovered.
// It doesn't dispatch messages itself: a step either returns to the modal loop or calls
// DispatchPending, as Tick does.
void ClickCtrl(CDialogBox& dlg, int id) {
    const CRect r = WindowRect(::GetDlgItem(dlg.m_hWnd, id));
    hl::Click(r.CenterPoint().x, r.CenterPoint().y);
}

// FromHandlePermanent finds just those windows that already have a C++ object attached. A missing
// control, or one that is not a CODButton, therefore reads as unticked, the same as a clear box.
bool Ticked(CDialogBox& dlg) {
    auto* box = dynamic_cast<CODButton*>(CWnd::FromHandlePermanent(::GetDlgItem(dlg.m_hWnd, 1473)));
    return box && box->IsChecked();
}
// Dispatches at once, so that the new state is in place before the step reads it or ends the box.
void Tick(CDialogBox& dlg) {
    ClickCtrl(dlg, 1473);
    hl::DispatchPending();
}

// A popup's owner that records WM_CANCELMODE.
class MenuOwnerProbe : public CDialogBox {
public:
    MenuOwnerProbe() : CDialogBox(kSkinTemplate, nullptr, 0) {}
    // Counts the message and answers it without passing it to CDialogBox, so the count is the
    // probe's whole reaction.
    LRESULT OnCancelMode(WPARAM, LPARAM) {
        ++cancels;
        return 0;
    }
    int cancels = 0;
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(MenuOwnerProbe, CDialogBox)
    ON_MESSAGE(WM_CANCELMODE, &MenuOwnerProbe::OnCancelMode)
END_MESSAGE_MAP()

class MsgBoxes : public DialogTest {
protected:
    // The user id must be set before a test touches a don't-show value, since DontShowKey is built
    // from it. The timer starts last, when the queue is empty and the globals are in place.
    void SetUp() override {
        DialogTest::SetUp();
        NGuiGlobals::p_gFrameDlg = &frame;
        gMsgBoxSteps.clear();
        const std::u16string userKey = u"Software\\Zuvo\\Users\\tester";
        NRegEntries::SetPropUserId(userKey.c_str());
        // With no window the timer belongs to the thread and the id passed in is ignored. The
        // returned id is the one KillTimer needs.
        timer = SetTimer(nullptr, 0, 1, &MsgBoxStepTimer);
    }
    // Stops the timer first so that no step can run during the teardown. The menu owner is reset
    // here because a test may have pointed it at a local object that is gone by now, and the frame
    // pointer is cleared before the frame member is destroyed.
    void TearDown() override {
        KillTimer(nullptr, timer);
        gMsgBoxSteps.clear();
        NGuiGlobals::p_gContextMenuOwner = nullptr;
        NRegEntries::SetPropUserId(nullptr);
        CProperty::Release();
        NGuiGlobals::p_gFrameDlg = nullptr;
        DialogTest::TearDown();
    }
    // A member and not a local of SetUp, because p_gFrameDlg points at it for the whole test.
    CFrameDlg frame{kLayoutTemplate};
    UINT_PTR timer = 0;
};

// The border lies between 81 and 82 characters: 81 still gives template 558, 82 gives 607. The
// function is checked first, then real boxes on both sides of the border.
TEST_F(MsgBoxes, TheTemplateFollowsTheTextLength) {
    struct Case {
        int chars;
        UINT expected;
    } cases[] = {{0, 558}, {81, 558}, {82, 607}, {100000, 607}};
    for (const Case& c : cases) {
        const std::u16string text(static_cast<size_t>(c.chars), u'x');
        EXPECT_EQ(NMsgBox::TemplateForText(text.c_str()), c.expected) << c.chars;
    }
    // A null text counts as an empty one and gets the short template.
    EXPECT_EQ(NMsgBox::TemplateForText(nullptr), 558u);

    // The boxes really open from those templates: the long one is wider.
    int widths[2] = {};
    const std::u16string texts[2] = {std::u16string(81, u'a'), std::u16string(82, u'a')};
    for (int i = 0; i < 2; ++i) {
        for (int warn = 0; warn < 2; ++warn) {
            int width = 0;
            // The step writes to locals by reference. That holds because the modal call below
            // returns after the step has ended the box, while those locals still exist.
            gMsgBoxSteps.push_back([&](CDialogBox& box) {
                width = WindowRect(box.m_hWnd).Width();
                box.EndDialog(IDOK);
            });
            if (warn) NMsgBox::ShowWarnMB(texts[i].c_str());
            else NMsgBox::ShowInfoMsg(texts[i].c_str());
            // A width still at 0 means that the step never ran, so the comparisons below would say
            // nothing.
            ASSERT_GT(width, 0) << i << warn;
            if (warn) {
                // The information box runs first (warn is 0) and leaves its width in widths[i];
                // the warning box of the same text is compared with that.
                EXPECT_EQ(width, widths[i]) << "warning and information boxes share the template";
            }
            widths[i] = width;
        }
    }
    EXPECT_LT(widths[0], widths[1]);
}

// A suppressed box answers as if its first button had been pressed. For the two-button question
// that means IDOK, a yes, without the user being asked.
TEST_F(MsgBoxes, ADontShowValueOfOneEndsTheBoxUnseen) {
    SetDontShow(u"Seen", 1);
    bool shown = false;
    // Runs if the box does appear: it ends the box with IDCANCEL, so the test fails on the result
    // instead of waiting in the modal loop.
    gMsgBoxSteps.push_back([&](CDialogBox& box) {
        shown = true;
        box.EndDialog(IDCANCEL);
    });
    CBaseMsgBox box(u"Hello", u"Seen", 558, eMsgBoxInfo);
    EXPECT_EQ(box.DoModal(), IDOK);
    EXPECT_FALSE(shown);
    // Ending unseen must not write the state of a check box that nobody saw, so the stored 1
    // stays.
    EXPECT_EQ(DontShowValue(u"Seen"), 1u);

    CTwoButMsgBox question(u"Sure?", u"Seen", eButtonsYesNo, eMsgBoxWarning, false);
    EXPECT_EQ(question.DoModal(), IDOK);
    EXPECT_FALSE(shown);
    // The step above never ran and is still queued. Left there, it would take the next box in
    // place of the step that looks at the tick.
    gMsgBoxSteps.clear();

    // A value of another type counts as 0: the box is shown.
    HKEY key = nullptr;
    // The value is written through the registry calls because SetDontShow stores a DWORD, and this
    // case needs a string.
    ASSERT_EQ(
        RegCreateKeyExW(HKEY_CURRENT_USER, DontShowKey().GetString(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    const WCHAR one[] = u"1";
    // The size is in bytes and includes the terminator: two 16-bit units, 4 bytes.
    RegSetValueExW(key, u"Typed", 0, REG_SZ, reinterpret_cast<const BYTE*>(one), sizeof one);
    RegCloseKey(key);
    gMsgBoxSteps.push_back([&](CDialogBox& b) {
        shown = true;
        EXPECT_FALSE(Ticked(b));
        b.EndDialog(IDCANCEL);
    });
    CBaseMsgBox typed(u"Hello", u"Typed", 558, eMsgBoxInfo);
    EXPECT_EQ(typed.DoModal(), IDCANCEL);
    EXPECT_TRUE(shown);
}

// The stored 1 would normally keep this box from opening. Passing true as the last argument shows
// it all the same, with the tick clear, and pressing OK then replaces the 1 with 0.
TEST_F(MsgBoxes, AForcedBoxStartsUncheckedAndStoresItsState) {
    SetDontShow(u"Forced", 1);
    bool wasTicked = true;
    gMsgBoxSteps.push_back([&](CDialogBox& box) {
        wasTicked = Ticked(box);
        ClickCtrl(box, IDOK);
    });
    NMsgBox::ShowWarnMB(0, u"Forced", true);
    EXPECT_FALSE(wasTicked);
    EXPECT_EQ(DontShowValue(u"Forced"), 0u) << "closing wrote the unticked box";
}

// One-button boxes store the tick however they end; two-button boxes only
// when they end with the first button, so that a "no" is never remembered.
TEST_F(MsgBoxes, TheTickIsStoredByHowTheBoxEnds) {
    struct Case {
        const char* what;
        bool twoButtons;
        int end;  // IDOK, IDCANCEL (second button), VK_ESCAPE, SC_CLOSE
        DWORD stored;
    } cases[] = {
        {"one button, OK", false, IDOK, 1},
        {"one button, Cancel", false, IDCANCEL, 1},
        {"one button, Escape", false, VK_ESCAPE, 1},
        {"two buttons, first", true, IDOK, 1},
        {"two buttons, second", true, IDCANCEL, 0},
        {"two buttons, Escape", true, VK_ESCAPE, 0},
        {"two buttons, close box", true, SC_CLOSE, 0},
    };
    for (const Case& c : cases) {
        // Starts every row from 0. The first row stores 1, and with that left in place the second
        // row's box would end unseen.
        SetDontShow(u"Tick", 0);
        gMsgBoxSteps.push_back([&](CDialogBox& box) {
            Tick(box);
            EXPECT_TRUE(Ticked(box)) << c.what;
            // The end codes take different routes: Escape as a key press, the close box as a
            // system command, Cancel on a one-button box as a posted command, and the rest as
            // clicks on the button itself.
            if (c.end == VK_ESCAPE) hl::KeyPress(VK_ESCAPE);
            else if (c.end == SC_CLOSE) box.PostMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
            else if (c.end == IDCANCEL && !c.twoButtons) box.PostMessage(WM_COMMAND, IDCANCEL, 0);
            else ClickCtrl(box, c.end);
        });
        INT_PTR result = 0;
        if (c.twoButtons) {
            CTwoButMsgBox box(u"Connect?", u"Tick", eButtonsYesNo, eMsgBoxWarning, false);
            result = box.DoModal();
        } else {
            CBaseMsgBox box(u"Note", u"Tick", 558, eMsgBoxInfo);
            result = box.DoModal();
        }
        // Escape and the close box give the same result as the second button: a row with VK_ESCAPE
        // or SC_CLOSE expects IDCANCEL.
        EXPECT_EQ(result, c.end == IDOK ? IDOK : IDCANCEL) << c.what;
        EXPECT_EQ(DontShowValue(u"Tick"), c.stored) << c.what;
        // An empty queue proves that the box was shown and the step ran. Without this, a row
        // expecting 0 could pass on the value set at its start.
        EXPECT_TRUE(gMsgBoxSteps.empty()) << c.what;
        gMsgBoxSteps.clear();
    }

    // Answered "no" with the tick: asked again next time.
    bool askedAgain = false;
    // The table's last row left 0 stored although the box was ticked, so the same name must open a
    // box again.
    gMsgBoxSteps.push_back([&](CDialogBox& box) {
        askedAgain = true;
        ClickCtrl(box, IDCANCEL);
    });
    CTwoButMsgBox again(u"Connect?", u"Tick", eButtonsYesNo, eMsgBoxWarning, false);
    again.DoModal();
    EXPECT_TRUE(askedAgain);
}

// A one-button box hides and disables its unused don't-show box: the focus
// goes to OK, which Enter and Space press.
TEST_F(MsgBoxes, EnterAndSpaceCloseAOneButtonBoxWithOk) {
    // 90 characters are past the limit of 81, so this text takes the long template, and both
    // templates are tried.
    const std::u16string longText(90, u'x');
    // The lambdas capture nothing, so they convert to plain function pointers. They also bring
    // calls with different parameter lists to one form.
    const struct {
        const char* what;
        void (*show)(const WCHAR* text);
        const WCHAR* text;
    } boxes[] = {
        {"information, short", [](const WCHAR* t) { NMsgBox::ShowInfoMsg(t); }, u"Connected"},
        {"information, long", [](const WCHAR* t) { NMsgBox::ShowInfoMsg(t); }, longText.c_str()},
        {"plain box", [](const WCHAR* t) { NMsgBox::ShowMB(t); }, u"Connected"},
        {"warning", [](const WCHAR* t) { NMsgBox::ShowWarnMB(t); }, u"Weak signal"},
    };
    for (const auto& box : boxes) {
        for (UINT key : {VK_RETURN, VK_SPACE}) {
            SCOPED_TRACE(testing::Message() << box.what << (key == VK_RETURN ? ", Enter" : ", Space"));
            int focused = 0;
            bool stuck = false;
            // Reads the focus before sending the key, as the key should close the box and take the
            // focused button with it.
            gMsgBoxSteps.push_back([&](CDialogBox&) {
                focused = ::GetDlgCtrlID(::GetFocus());
                hl::KeyPress(key);
            });
            // Runs only when the key left the box open.
            gMsgBoxSteps.push_back([&](CDialogBox& dlg) {
                stuck = true;
                dlg.EndDialog(IDCANCEL);
            });
            box.show(box.text);
            EXPECT_EQ(focused, IDOK);
            EXPECT_FALSE(stuck);
            // When the key works, the fallback step is still queued, holding a reference to this
            // round's stuck. It must go before the next round.
            gMsgBoxSteps.clear();
        }
    }
    // The end code is OK's.
    gMsgBoxSteps.push_back([](CDialogBox&) { hl::KeyPress(VK_SPACE); });
    // If Space fails to close the box, this ends it with IDCANCEL, which the check for IDOK below
    // then reports.
    gMsgBoxSteps.push_back([](CDialogBox& dlg) { dlg.EndDialog(IDCANCEL); });
    CBaseMsgBox plain(u"Note", nullptr, 558, eMsgBoxInfo);
    EXPECT_EQ(plain.DoModal(), IDOK);
    gMsgBoxSteps.clear();
}

// The boolean form folds the ways of declining into false: the second button, Escape and the close
// box all count as no.
TEST_F(MsgBoxes, AQuestionIsTrueOnlyForTheFirstButton) {
    struct Case {
        const char* what;
        int end;
        bool expected;
    } cases[] = {
        {"first button", IDOK, true},
        {"second button", IDCANCEL, false},
        {"Escape", VK_ESCAPE, false},
        {"close box", SC_CLOSE, false},
    };
    for (const Case& c : cases) {
        CString first, second, check;
        bool checkShown = true;
        // Captions and visibility are read while the box is open, since its controls no longer
        // exist once ShowQueMB returns.
        gMsgBoxSteps.push_back([&](CDialogBox& box) {
            box.GetDlgItemText(IDOK, first);
            box.GetDlgItemText(IDCANCEL, second);
            checkShown = ::IsWindowVisible(::GetDlgItem(box.m_hWnd, 1473)) != FALSE;
            if (c.end == VK_ESCAPE) hl::KeyPress(VK_ESCAPE);
            else if (c.end == SC_CLOSE) box.PostMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
            else ClickCtrl(box, c.end);
        });
        EXPECT_EQ(NMsgBox::ShowQueMB(u"Go on?", false), c.expected) << c.what;
        EXPECT_EQ(first, CString(u"Yes")) << c.what;
        EXPECT_EQ(second, CString(u"No")) << c.what;
        EXPECT_FALSE(checkShown) << "a question has no don't-show name";
    }
}

// Opening a message box must cancel the menu being tracked, and the menu's owner hears of it
// exactly once.
TEST_F(MsgBoxes, ABoxOpenedUnderATrackedMenuClosesIt) {
    MenuOwnerProbe owner;
    ASSERT_TRUE(owner.Create(nullptr));
    NGuiGlobals::p_gContextMenuOwner = &owner;
    // Starts at -1, so a step that never ran can be told from an owner that got no message, which
    // would give 0.
    int cancelsSeen = -1;
    gMsgBoxSteps.push_back([&](CDialogBox& box) {
        // Lets a cancel message that is still queued reach the owner before the count is read.
        hl::DispatchPending();
        cancelsSeen = owner.cancels;
        box.EndDialog(IDOK);
    });
    NMsgBox::ShowMB(u"Battery low");
    EXPECT_EQ(cancelsSeen, 1);
}

// The first step opens the second box from inside itself. ShowInfoMsg runs a nested modal loop
// there, whose timer tick takes the second step; when that ends the inner box, the first step goes
// on and ends the outer one.
TEST_F(MsgBoxes, AModalBoxInsideAModalDialogIsOwnedByIt) {
    HWND outer = nullptr;
    HWND innerOwner = nullptr;
    gMsgBoxSteps.push_back([&](CDialogBox& box) {
        outer = box.m_hWnd;
        NMsgBox::ShowInfoMsg(u"Inner");
        box.EndDialog(IDOK);
    });
    gMsgBoxSteps.push_back([&](CDialogBox& box) {
        innerOwner = ::GetWindow(box.m_hWnd, GW_OWNER);
        box.EndDialog(IDOK);
    });
    NMsgBox::ShowInfoMsg(u"Outer");
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(innerOwner, outer);
}

// A long text shown in the system box's edit wraps at its width into lines
// the scroll bar reaches, instead of running on as one cut line.
TEST_F(MsgBoxes, ASystemBoxsLongTextWrapsInItsEditAndScrollsDown) {
    std::u16string text;
    while (text.size() < 2000) text += u"The adapter lost its network. ";
    // This box is modeless: the call returns with it still open, so the test finds it in
    // m_OpenDlgs and must close it itself. The text is 67 pieces of 30 characters, 2010 in all.
    NMsgBox::ShowSysMsgBox(text.c_str(), 19, 20, true, nullptr);
    ASSERT_EQ(CDialogBox::m_OpenDlgs.GetSize(), 1);
    auto* box = static_cast<CDialogBox*>(CDialogBox::m_OpenDlgs[0]);
    HWND edit = ::GetDlgItem(box->m_hWnd, 1488);
    hl::DispatchPending();
    EXPECT_EQ(static_cast<size_t>(::GetWindowTextLengthW(edit)), text.size());
    const auto style = static_cast<DWORD>(::GetWindowLongPtrW(edit, GWL_STYLE));
    // ES_AUTOHSCROLL is in the mask but not in the expected value, so it must be off. With it a
    // multiline edit scrolls sideways instead of wrapping.
    EXPECT_EQ(style & (ES_MULTILINE | ES_AUTOHSCROLL | WS_VSCROLL), static_cast<DWORD>(ES_MULTILINE | WS_VSCROLL));
    const auto lines = static_cast<int>(::SendMessageW(edit, EM_GETLINECOUNT, 0, 0));
    EXPECT_GT(lines, 10);
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL;
    ASSERT_TRUE(::GetScrollInfo(edit, SB_VERT, &si));
    // The scroll range includes both ends, hence the + 1 to get the number of lines.
    EXPECT_GT(si.nMax - si.nMin + 1, static_cast<int>(si.nPage)) << "more lines than the field shows";
    ::SendMessageW(edit, WM_VSCROLL, SB_BOTTOM, 0);
    EXPECT_GT(::SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    // The box goes before the test ends, as the other system box tests expect to find exactly one
    // open dialog.
    box->DestroyWindow();
    hl::DispatchPending();
}

// The text goes to the edit 1488 or to the label 1474, and exactly one of them is visible. Both
// are tried with a short text and with one of 100000 characters.
TEST_F(MsgBoxes, ASystemBoxShowsItsTextInTheEditFieldAndDeletesItselfWhenClosed) {
    struct Case {
        bool inEdit;
        size_t chars;
    } cases[] = {{true, 40}, {false, 40}, {true, 100000}, {false, 100000}};
    for (const Case& c : cases) {
        const std::u16string text(c.chars, u'e');
        NMsgBox::ShowSysMsgBox(text.c_str(), 19, 20, c.inEdit, nullptr);
        ASSERT_EQ(CDialogBox::m_OpenDlgs.GetSize(), 1);
        auto* box = static_cast<CDialogBox*>(CDialogBox::m_OpenDlgs[0]);
        HWND edit = ::GetDlgItem(box->m_hWnd, 1488);
        HWND label = ::GetDlgItem(box->m_hWnd, 1474);
        EXPECT_EQ(::IsWindowVisible(edit) != FALSE, c.inEdit);
        EXPECT_EQ(::IsWindowVisible(label) != FALSE, !c.inEdit);
        if (c.inEdit) {
            // A text longer than the field holds is cut, never lost whole.
            const auto shown = static_cast<size_t>(::GetWindowTextLengthW(edit));
            EXPECT_GT(shown, 0u);
            EXPECT_LE(shown, c.chars);
            // The edit may cut the 100000 characters, but 40 must arrive whole.
            if (c.chars < 1000) {
                EXPECT_EQ(shown, c.chars);
            }
        }
        CString first;
        box->GetDlgItemText(IDOK, first);
        EXPECT_EQ(first, CString(u"Yes"));
        EXPECT_EQ(::GetWindow(box->m_hWnd, GW_OWNER), nullptr) << "no parent";
        // Posted, so the box closes inside DispatchPending. It deletes itself there, and the
        // pointer must not be used afterwards.
        box->PostMessage(WM_COMMAND, IDOK, 0);
        hl::DispatchPending();
        EXPECT_EQ(CDialogBox::m_OpenDlgs.GetSize(), 0) << "deleted with its window";
    }

    // The one-button form closes the same way, by its close box too.
    NMsgBox::ShowSysMsgBox(u"Connected", nullptr);
    ASSERT_EQ(CDialogBox::m_OpenDlgs.GetSize(), 1);
    static_cast<CDialogBox*>(CDialogBox::m_OpenDlgs[0])->PostMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
    hl::DispatchPending();
    EXPECT_EQ(CDialogBox::m_OpenDlgs.GetSize(), 0);
}

// The lines come from string ids: 19 reads Yes, 20 reads No and 21 reads Retry, so the expected
// texts show which argument fills which control.
TEST_F(MsgBoxes, TheWarningBoxesShowTheirLines) {
    CString warn, tip;
    gMsgBoxSteps.push_back([&](CDialogBox& box) {
        box.GetDlgItemText(1475, warn);
        box.GetDlgItemText(1478, tip);
        ClickCtrl(box, IDCANCEL);
    });
    CTwoButMsgBoxWarnTip box(15, 19, 20);
    EXPECT_EQ(box.DoModal(), IDCANCEL);
    EXPECT_EQ(warn, CString(u"Yes"));
    EXPECT_EQ(tip, CString(u"No"));

    // Reuses warn, which still holds Yes from the first box. Finding Retry in it afterwards proves
    // that this step ran and read the second box.
    gMsgBoxSteps.push_back([&](CDialogBox& b) {
        b.GetDlgItemText(1475, warn);
        ClickCtrl(b, IDOK);
    });
    CTwoButMsgBoxWarn plain(15, 21);
    EXPECT_EQ(plain.DoModal(), IDOK);
    EXPECT_EQ(warn, CString(u"Retry"));
}

// Every kind of box shows its whole text however long it gets: the box
// grows to its text's lines, and to a network's or a user's name of 32 bytes
// that is wider than the template's line, on the small screen too.
TEST_F(MsgBoxes, EveryKindOfBoxGrowsToShowItsLongestTextWithAWideName) {
    const std::u16string name(32, u'W');
    // A short-template box's text stays under 82 characters.
    std::u16string shortText = u"Could not reach " + name + u". Try again later.";
    while (shortText.size() < 81) shortText.insert(shortText.size() - 1, u"!");
    // The sentence has 66 characters with the name in it and is padded with 15 exclamation marks
    // to 81, the longest text that still takes the short template.
    ASSERT_EQ(NMsgBox::TemplateForText(shortText.c_str()), NMsgBox::kShortTemplate);
    // A server's refusal has no bound of its own.
    std::u16string refusal = u"The server refused " + name + u".";
    while (refusal.size() < 900) refusal += u" The account is not allowed to log in from this place at this time.";
    const std::u16string question = u"Connect to " + name +
                                    u"?\n\nThis will disable Auto-Connect. When you want to switch it back on, "
                                    u"click the Auto-Connect button.";
    const std::u16string longest = NResMan::LoadResString(71).Str() + u" (" + name + u")";
    const std::u16string delivery = NResMan::FormatString(36, name.c_str()).Str();
    // The number is the largest signed 64-bit value, so the formatted text is as wide as such a
    // number can make it.
    const std::u16string available = NResMan::FormatString(89, 9223372036854775807ll).Str() + u" " + name;

    struct Case {
        const char* what;
        // A modal entry returns after its queued step has checked and ended the box. A modeless
        // one returns at once with the box in m_OpenDlgs, and the loop below then does the check
        // itself.
        std::function<void()> show;  // modal, or modeless and left open
    } cases[] = {
        {"information, short template", [&] { NMsgBox::ShowInfoMsg(shortText.c_str()); }},
        {"warning, short template", [&] { NMsgBox::ShowWarnMB(shortText.c_str()); }},
        {"information, long template", [&] { NMsgBox::ShowInfoMsg(refusal.c_str()); }},
        {"plain box", [&] { NMsgBox::ShowMB(refusal.c_str()); }},
        {"question", [&] { NMsgBox::ShowQueMB(longest.c_str(), false); }},
        {"question with its don't-ask box",
         [&] {
             // The step ends this box with IDCANCEL and never ticks it, so nothing is stored under
             // the name and it opens again on the second screen.
             CTwoButMsgBox box(question.c_str(), u"WideQuestion", eButtonsYesNo, eMsgBoxWarning, false);
             box.DoModal();
         }},
        {"event box", [&] { NMsgBox::ShowSysMsgBox(delivery.c_str(), nullptr); }},
        {"system-event box", [&] { NMsgBox::ShowSysMsgBox(available.c_str(), 19, 20, false, nullptr); }},
        {"warning line",
         [] {
             CTwoButMsgBoxWarn box(71, 71);
             box.DoModal();
         }},
        {"warning and tip lines",
         [] {
             CTwoButMsgBoxWarnTip box(71, 71, 71);
             box.DoModal();
         }},
    };
    const SIZE screens[] = {{1024, 768}, {800, 600}};
    for (const SIZE& screen : screens) {
        // The work area leaves out the bottom 30 pixels: on the 800x600 screen a box has 570 in
        // height to grow into.
        hl::SetScreen(screen.cx, screen.cy, RECT{0, 0, screen.cx, screen.cy - 30});
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << " on " << screen.cx << "x" << screen.cy);
            bool looked = false;
            gMsgBoxSteps.push_back([&](CDialogBox& box) {
                looked = true;
                EXPECT_TRUE(zuvo::test::MsgBoxShowsItsWholeText(box.m_hWnd));
                box.EndDialog(IDCANCEL);
            });
            c.show();
            // Reached with looked still false when the box is modeless, since no modal loop ran to
            // dispatch the step timer.
            if (!looked && CDialogBox::m_OpenDlgs.GetSize() == 1) {
                auto* box = static_cast<CDialogBox*>(CDialogBox::m_OpenDlgs[0]);
                looked = true;
                EXPECT_TRUE(zuvo::test::MsgBoxShowsItsWholeText(box->m_hWnd));
                box->DestroyWindow();
                hl::DispatchPending();
            }
            // Fails for an entry whose box was reached by neither way, which would otherwise pass
            // unchecked.
            EXPECT_TRUE(looked);
            // After a modeless entry the step is still queued and refers to this round's looked,
            // so it must not survive into the next one.
            gMsgBoxSteps.clear();
        }
    }
}

}  // namespace
