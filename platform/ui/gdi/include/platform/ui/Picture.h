// Pictures: the OLE picture object over streams and files (BMP, GIF, PNG,
// JPEG, ICO), and the frames of an animated GIF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Com.h"
#include "platform/ComTypes.h"
#include "platform/Dispatch.h"
#include "platform/FileApi.h"
#include "platform/Variant.h"
#include "platform/ui/Gdi.h"

using HGLOBAL = HANDLE;

#define STREAM_SEEK_SET 0u
#define STREAM_SEEK_CUR 1u
#define STREAM_SEEK_END 2u

struct IStream : IUnknown {
    virtual HRESULT Read(void* buffer, ULONG size, ULONG* read) = 0;
    virtual HRESULT Write(const void* buffer, ULONG size, ULONG* written) = 0;
    virtual HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULONGLONG* position) = 0;

protected:
    ~IStream() = default;
};

using OLE_HANDLE = UINT;
using OLE_XPOS_HIMETRIC = LONG;
using OLE_YPOS_HIMETRIC = LONG;
using OLE_XSIZE_HIMETRIC = LONG;
using OLE_YSIZE_HIMETRIC = LONG;

#define PICTYPE_NONE 0
#define PICTYPE_BITMAP 1
#define PICTYPE_ICON 3

// A picture's size is in HIMETRIC (hundredths of a millimetre; 2540 to the
// inch, the screen having 96 pixels to the inch). Render draws into device
// units; the source rectangle is in HIMETRIC with y growing upwards, so the
// whole picture upright is source (0, height) with extent (width, -height).
struct IPicture : IUnknown {
    // The picture's bitmap or icon (valid as long as the picture lives); our
    // handles are pointers, so the handle is also given whole by GetHandle.
    virtual HRESULT get_Handle(OLE_HANDLE* handle) = 0;
    virtual HRESULT get_Type(SHORT* type) = 0;
    virtual HRESULT get_Width(OLE_XSIZE_HIMETRIC* width) = 0;
    virtual HRESULT get_Height(OLE_YSIZE_HIMETRIC* height) = 0;
    virtual HRESULT Render(HDC hdc, LONG x, LONG y, LONG cx, LONG cy, OLE_XPOS_HIMETRIC xSrc, OLE_YPOS_HIMETRIC ySrc,
                           OLE_XSIZE_HIMETRIC cxSrc, OLE_YSIZE_HIMETRIC cySrc, LPCRECT bounds) = 0;
    virtual HANDLE GetHandle() = 0;

protected:
    ~IPicture() = default;
};

extern const IID IID_IPicture;
extern const IID IID_IStream;

#define CTL_E_INVALIDPICTURE static_cast<HRESULT>(0x800A01E1u)
#define CTL_E_FILENOTFOUND static_cast<HRESULT>(0x800A0035u)

// A stream over a movable memory block; deleteOnRelease frees the block
// with the stream.
HRESULT CreateStreamOnHGlobal(HGLOBAL block, BOOL deleteOnRelease, IStream** stream);
// Reads `size` bytes (0: the rest of the stream) and makes a picture of them.
HRESULT OleLoadPicture(IStream* stream, LONG size, BOOL runMode, REFIID iid, void** out);
// A picture from a file named by a string VARIANT.
HRESULT OleLoadPictureFile(VARIANT file, LPDISPATCH* out);

namespace zuvo::ui {

// One image of a GIF, cut out as a GIF of its own (the file's header,
// screen descriptor and global colours, the frame's blocks, a trailer).
struct GifFrame {
    std::string gif;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    // Hundredths of a second; 0xFFFFFFFF when the frame has no graphic
    // control extension.
    UINT delay = 0xFFFFFFFFu;
    UINT disposal = 0;  // 0 to 7
};

struct GifFile {
    int width = 0;  // the logical screen
    int height = 0;
    bool hasBackground = false;
    COLORREF background = 0;  // the global colour table's background entry
    std::vector<GifFrame> frames;
};

// The most frames a GIF gives, and the most pixels its frames give together
// (by their image descriptors): every frame kept is a copy of the file's
// header and the frame's blocks, so a file of many small frames would
// otherwise cost many times its own size.
inline constexpr size_t kGifMaxFrames = 1024;
inline constexpr uint64_t kGifMaxFramePixels = uint64_t(1) << 24;

// Walks a GIF's blocks; false when it is not a GIF or has no whole frame.
// Every length is checked against the bytes present. Reading stops after
// `maxFrames` frames (at most kGifMaxFrames), or before the frame that
// would take the frames past kGifMaxFramePixels; the frames before stay.
bool ReadGifFrames(const void* data, size_t size, GifFile& out, size_t maxFrames = kGifMaxFrames);

// Decodes any picture format we read into a new 32-bit bitmap; null when the
// bytes are not a picture.
HBITMAP DecodePicture(const void* data, size_t size);

}  // namespace zuvo::ui
