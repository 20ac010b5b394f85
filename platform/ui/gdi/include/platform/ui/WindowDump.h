// For tests and screenshots: a window and its visible children drawn into one
// PNG file, as the headless backend holds them.
#pragma once

#include "platform/ui/Gdi.h"

// Paints whatever is pending (the window and its children, at once, on the
// calling thread), then writes the whole window (its frame and caption as
// WM_NCPAINT drew them, then its client area) with every visible child on top
// in z-order. `path` is a Windows path (a host path starting with "/"
// stands as it is). FALSE when the window or the file fails.
BOOL DumpWindowToPng(HWND hwnd, LPCWSTR path);

typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo_region cairo_region_t;

namespace zuvo::gdi {

// The whole window as a display shows it (frame, client area and every
// visible child on top in z-order, as DumpWindowToPng writes it), drawn at
// (0, 0) of `surface` (an ARGB32 or RGB24 image surface). Paints nothing
// first: it lays out the pixels as they were last drawn. With `area` (window
// coordinates), only the pixels inside it are written. FALSE when the window
// is gone or the surface is of another kind.
BOOL ComposeTopLevel(HWND hwnd, cairo_surface_t* surface, const cairo_region_t* area = nullptr);

}  // namespace zuvo::gdi
