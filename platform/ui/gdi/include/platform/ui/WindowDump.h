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

namespace zuvo::gdi {

// The whole window as a display shows it (frame, client area and every
// visible child on top in z-order, as DumpWindowToPng writes it), drawn at
// (0, 0) of `surface` (an image surface at least the window's size). Paints
// nothing first: it lays out the pixels as they were last drawn. FALSE when
// the window is gone.
BOOL ComposeTopLevel(HWND hwnd, cairo_surface_t* surface);

}  // namespace zuvo::gdi
