// Whether a message box shows its whole text: each shown text control's
// laid-out lines lie inside the control, the control inside the box's client
// area, no other shown control lies over the lines, and the box lies on the
// work area. For the tests of the control library and of the desktop.
#pragma once

#include <gtest/gtest.h>

#include "CODStatic.h"
#include "platform/Text.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/Window.h"
#include "platform/ui/afx/CRect.h"
#include "platform/ui/afx/CWnd.h"

namespace zuvo::test {

inline ::testing::AssertionResult MsgBoxShowsItsWholeText(HWND box) {
    // The text, the warning line and the tip line.
    constexpr int kTextIds[] = {1474, 1475, 1478};
    const auto inClient = [box](HWND child) {
        CRect r;
        ::GetWindowRect(child, &r);
        ::MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&r), 2);
        return r;
    };
    const auto shown = [](HWND child) { return (::GetWindowLongPtrW(child, GWL_STYLE) & WS_VISIBLE) != 0; };
    CRect client;
    ::GetClientRect(box, &client);
    int texts = 0;
    for (int id : kTextIds) {
        HWND item = ::GetDlgItem(box, id);
        if (!item || !shown(item)) continue;
        auto* text = dynamic_cast<CODStatic*>(CWnd::FromHandlePermanent(item));
        if (!text) return ::testing::AssertionFailure() << "text " << id << " is no skinned static";
        ++texts;
        const CRect ctrl = inClient(item);
        CRect lines = text->GetTextRect();
        lines.OffsetRect(ctrl.left, ctrl.top);
        if (lines.bottom > ctrl.bottom || lines.right > ctrl.right)
            return ::testing::AssertionFailure()
                   << "text " << id << "'s lines end at (" << lines.right << ", " << lines.bottom
                   << ") past its control's corner (" << ctrl.right << ", " << ctrl.bottom << ")";
        if (ctrl.bottom > client.bottom || ctrl.right > client.right)
            return ::testing::AssertionFailure()
                   << "text " << id << "'s control ends at (" << ctrl.right << ", " << ctrl.bottom
                   << ") past the client area's corner (" << client.right << ", " << client.bottom << ")";
        for (HWND other = ::GetWindow(box, GW_CHILD); other; other = ::GetWindow(other, GW_HWNDNEXT)) {
            if (other == item || !shown(other)) continue;
            CRect overlap;
            const CRect at = inClient(other);
            if (overlap.IntersectRect(&lines, &at)) {
                WCHAR className[64] = {};
                ::GetClassNameW(other, className, 64);
                return ::testing::AssertionFailure()
                       << "control " << ::GetDlgCtrlID(other) << " (" << zuvo::text::ToUtf8(className) << " at "
                       << at.left << ", " << at.top << ", " << at.right << ", " << at.bottom << ") lies over text "
                       << id << "'s lines (" << lines.left << ", " << lines.top << ", " << lines.right << ", "
                       << lines.bottom << ")";
            }
        }
    }
    if (texts == 0) return ::testing::AssertionFailure() << "no text shown";
    CRect window, work;
    ::GetWindowRect(box, &window);
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    CRect inside;
    inside.IntersectRect(&window, &work);
    if (!inside.EqualRect(&window))
        return ::testing::AssertionFailure() << "the box (" << window.left << ", " << window.top << ", " << window.right
                                             << ", " << window.bottom << ") leaves the work area";
    return ::testing::AssertionSuccess();
}

}  // namespace zuvo::test
