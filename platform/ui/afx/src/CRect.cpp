#include "platform/ui/afx/CRect.h"

#include <algorithm>
#include <utility>

void CRect::NormalizeRect() {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
}

BOOL CRect::IntersectRect(const RECT* a, const RECT* b) {
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
           std::min(a->bottom, b->bottom)};
    if (r.left >= r.right || r.top >= r.bottom) {
        SetRectEmpty();
        return FALSE;
    }
    *static_cast<RECT*>(this) = r;
    return TRUE;
}

BOOL CRect::UnionRect(const RECT* a, const RECT* b) {
    auto empty = [](const RECT* r) { return r->left >= r->right || r->top >= r->bottom; };
    RECT ra = *a;
    RECT rb = *b;
    if (empty(&ra) && empty(&rb)) {
        SetRectEmpty();
        return FALSE;
    }
    if (empty(&ra)) {
        *static_cast<RECT*>(this) = rb;
    } else if (empty(&rb)) {
        *static_cast<RECT*>(this) = ra;
    } else {
        *static_cast<RECT*>(this) = RECT{std::min(ra.left, rb.left), std::min(ra.top, rb.top),
                                         std::max(ra.right, rb.right), std::max(ra.bottom, rb.bottom)};
    }
    return TRUE;
}
