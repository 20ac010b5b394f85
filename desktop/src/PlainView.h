// The place a page view of the main window takes as the header above it
// collapses or expands and the banner strip below it shows or hides: the
// part every view shares, kept by the plain forms until each view lays out
// its own controls as well.
#pragma once

#include "platform/ui/afx/CRect.h"
#include "platform/ui/afx/CWnd.h"

class CPlainViewPlace {
public:
    // The view moves to rc with its top raised by delta when collapsed and
    // lowered when expanded; nothing when the state is unchanged. Returns
    // how much taller the view became (negative: shorter), which the view's
    // own size record must follow, or the next size the window is given
    // would lay it out at its old height.
    int OnHeader(CWnd& view, bool collapsed, CRect rc, int delta) {
        if (m_bKnown && collapsed == m_bCollapsed) return 0;
        const bool first = !m_bKnown;
        m_bKnown = true;
        m_bCollapsed = collapsed;
        // The template's place is the expanded one: a first expansion moves nothing.
        if (first && !collapsed) return 0;
        rc.top += collapsed ? -delta : delta;
        Move(view, rc);
        return collapsed ? delta : -delta;
    }
    // The view moves to rc with its bottom raised by delta while the strip
    // shows and lowered otherwise; nothing when unchanged. Returns how much
    // taller the view became, as OnHeader.
    int OnStrip(CWnd& view, bool shown, CRect rc, int delta) {
        if (shown == m_bStripShown) return 0;
        m_bStripShown = shown;
        rc.bottom += shown ? -delta : delta;
        Move(view, rc);
        return shown ? -delta : delta;
    }

private:
    static void Move(CWnd& view, const CRect& rc) {
        if (!view.m_hWnd) return;
        view.SetWindowPos(nullptr, rc.left, rc.top, rc.Width(), rc.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
        view.Invalidate();
    }

    bool m_bKnown = false;
    bool m_bCollapsed = false;
    // The template's place leaves room for the strip.
    bool m_bStripShown = true;
};
