// One line of a tray notice: a text (bold, a link, cut with an ellipsis) or
// a skin bitmap in its place.
#pragma once

#include "platform/ui/afx/CString.h"

struct STrayNoticeLine {
    STrayNoticeLine() = default;
    explicit STrayNoticeLine(const WCHAR* text, bool bold = false, bool link = false, bool ellipsis = false,
                             int bitmapId = 0)
        : m_text(text), m_bold(bold), m_link(link), m_ellipsis(ellipsis), m_bitmapId(bitmapId) {}

    CString m_text;
    // Font weight 700 instead of 400.
    bool m_bold = false;
    // The line reports its clicks to the notice.
    bool m_link = false;
    // A text cut to fit ends in "...".
    bool m_ellipsis = false;
    // Not 0: the line shows this skin bitmap instead of its text.
    int m_bitmapId = 0;
};
