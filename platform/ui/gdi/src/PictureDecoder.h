// Decoding picture bytes into surfaces, shared by the picture object, the
// image loaders and the image lists.
#pragma once

#include <cairo.h>

#include <string>

#include "GdiObjects.h"

namespace zuvo::gdi {

enum class PictureFormat { None, Bmp, Gif, Png, Jpeg, Ico };

// The format by the bytes' signature; only these formats are read.
PictureFormat FormatOf(const void* data, size_t size);
// A premultiplied ARGB32 surface of the picture (the first frame of a GIF;
// for an icon, the entry nearest `want` pixels wide, or the first when
// want is 0); null when the bytes are not a whole picture.
cairo_surface_t* DecodeSurface(const void* data, size_t size, int want = 0);
// The width and height a JPEG's frame header (its start-of-frame segment)
// states, read by walking the segments before it; false when there is no
// whole frame header before the image data.
bool JpegFrameSize(const void* data, size_t size, int& width, int& height);
// A bitmap object owning a copy of the surface's pixels.
Bitmap* BitmapFromSurface(cairo_surface_t* surface);
// Reads a whole picture file (at most 64 MB) named by a Windows path.
bool ReadPictureFile(LPCWSTR path, std::string& bytes);

// The ICO entry nearest `want` pixels wide (0: the first), as the bytes of a
// one-entry ICO file, or the entry's PNG bytes; empty when the directory is
// damaged.
std::string PickIconEntry(const void* data, size_t size, int want);

}  // namespace zuvo::gdi
