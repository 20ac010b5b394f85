// Shared pieces of the standard controls' tests: a headless screen, a fresh
// machine root, and a borderless host window at the screen's origin (its
// client points are screen points) that records what its controls tell it.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "MachineRootFixture.h"
#include "platform/ui/CommonControls.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Headless.h"

namespace zuvo::test {

struct ControlNotice {
    UINT message;  // WM_COMMAND, WM_VSCROLL or WM_HSCROLL
    UINT id;       // the control's id (0 for a scroll request of the host's own bar)
    UINT code;     // the notification or scroll request
    int pos;       // a scroll request's thumb position
};

struct DrawNotice {
    UINT ctlType;
    UINT ctlId;
    UINT itemId;
    UINT action;
    UINT state;
    RECT rect;
    ULONG_PTR data;
};

class ControlsTest : public MachineRootTest {
protected:
    void SetUp() override;
    void TearDown() override;

    HWND Make(LPCWSTR className, LPCWSTR text, DWORD style, int x, int y, int width, int height, int id,
              DWORD exStyle = 0);
    // Pumps what the thread's queue holds.
    static void Pump() { zuvo::ui::headless::DispatchPending(); }
    // A click at a point of the control's client area.
    void ClickIn(HWND control, int x, int y);
    // A press at `from` of the control's client area, a move to `to` and the
    // release there.
    void DragIn(HWND control, POINT from, POINT to);
    // The WM_COMMAND codes that control `id` sent, in order.
    std::vector<UINT> Codes(int id) const;
    int Count(int id, UINT code) const;

    HWND host_ = nullptr;
    std::vector<ControlNotice> notices_;
    std::vector<DrawNotice> draws_;
    std::vector<MEASUREITEMSTRUCT> measures_;
    std::vector<DELETEITEMSTRUCT> deletes_;
    int compares_ = 0;
    // WM_CTLCOLOR... messages and the control that asked.
    std::vector<std::pair<UINT, HWND>> colors_;
    // Link notices (NM_CLICK, NM_RETURN) as their records.
    std::vector<NMLINK> links_;
    // Every WM_NOTIFY code, in order; the answer to TCN_SELCHANGING.
    std::vector<UINT> notifyCodes_;
    LRESULT refuseSelChanging_ = FALSE;
    // The text handed back for TTN_NEEDTEXTW, and the tool ids asked.
    std::u16string tipText_;
    std::vector<UINT_PTR> tipIds_;
    // Answers for owner-drawn rows; by default every row is 16 high and
    // rows compare by their data.
    std::function<UINT(UINT itemId, ULONG_PTR data)> rowHeight_;
    // Whether WM_DRAWITEM should paint the item (fill its rectangle).
    bool paintItems_ = false;

private:
    static LRESULT HostProc(HWND, UINT, WPARAM, LPARAM);
    static ControlsTest* s_current;
};

}  // namespace zuvo::test
