// The picture object, memory streams, and loading bitmaps and icons.
#include "platform/ui/Picture.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "GdiObjects.h"
#include "PictureDecoder.h"
#include "platform/Bstr.h"
#include "platform/Clipboard.h"
#include "platform/WinError.h"

using namespace zuvo::gdi;

const IID IID_IStream = {0x0000000C, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IPicture = {0x7BF80980, 0xBF32, 0x101A, {0x8B, 0xBB, 0x00, 0xAA, 0x00, 0x30, 0x0C, 0xAB}};

namespace {

constexpr int kHimetricPerInch = 2540;
constexpr int kPixelsPerInch = 96;

class MemoryStream final : public IStream {
public:
    MemoryStream(HGLOBAL block, bool owns) : block_(block), owns_(owns) {}
    HRESULT QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (!(iid == IID_IUnknown) && !(iid == IID_IStream)) return E_NOINTERFACE;
        *out = static_cast<IStream*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        ULONG left = --refs_;
        if (left == 0) {
            if (owns_) GlobalFree(block_);
            delete this;
        }
        return left;
    }
    HRESULT Read(void* buffer, ULONG size, ULONG* read) override {
        if (read) *read = 0;
        if (!buffer && size) return E_POINTER;
        SIZE_T total = GlobalSize(block_);
        ULONG n = position_ >= total ? 0 : static_cast<ULONG>(std::min<uint64_t>(size, total - position_));
        if (n) {
            auto* base = static_cast<uint8_t*>(GlobalLock(block_));
            if (!base) return E_FAIL;
            std::memcpy(buffer, base + position_, n);
            GlobalUnlock(block_);
        }
        position_ += n;
        if (read) *read = n;
        return n == size ? S_OK : S_FALSE;
    }
    HRESULT Write(const void* buffer, ULONG size, ULONG* written) override {
        if (written) *written = 0;
        SIZE_T total = GlobalSize(block_);
        if (position_ > total || size > total - position_) return static_cast<HRESULT>(0x80030070u);  // medium full
        auto* base = static_cast<uint8_t*>(GlobalLock(block_));
        if (!base) return E_FAIL;
        std::memcpy(base + position_, buffer, size);
        GlobalUnlock(block_);
        position_ += size;
        if (written) *written = size;
        return S_OK;
    }
    HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULONGLONG* position) override {
        int64_t base = origin == STREAM_SEEK_SET   ? 0
                       : origin == STREAM_SEEK_CUR ? static_cast<int64_t>(position_)
                       : origin == STREAM_SEEK_END ? static_cast<int64_t>(GlobalSize(block_))
                                                   : -1;
        if (base < 0 || base + move.QuadPart < 0) return E_INVALIDARG;
        position_ = static_cast<uint64_t>(base + move.QuadPart);
        if (position) *position = position_;
        return S_OK;
    }

private:
    std::atomic<ULONG> refs_{1};
    HGLOBAL block_;
    bool owns_;
    uint64_t position_ = 0;
};

// A picture holds a bitmap (or an icon) of its own, deleted with it. The
// picture draws from its decoded pixels, which never change; the bitmap, a
// copy of them, is made when its handle is first asked for, as most callers
// only draw the picture (a large one would otherwise be copied for nothing).
class PictureObject final : public IPicture, public IDispatch {
public:
    PictureObject(cairo_surface_t* surface, bool icon) : icon_(icon) {
        width_ = cairo_image_surface_get_width(surface);
        height_ = cairo_image_surface_get_height(surface);
        if (icon) {
            auto* i = new Icon;
            i->surface = cairo_surface_reference(surface);
            i->width = width_;
            i->height = height_;
            Register(i);
            handle_ = i;
        }
        surface_ = cairo_surface_reference(surface);
    }
    HRESULT QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (iid == IID_IUnknown || iid == IID_IPicture) *out = static_cast<IPicture*>(this);
        else if (iid == IID_IDispatch) *out = static_cast<IDispatch*>(this);
        else return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    HRESULT get_Handle(OLE_HANDLE* handle) override {
        if (!handle) return E_POINTER;
        *handle = static_cast<OLE_HANDLE>(reinterpret_cast<uintptr_t>(Handle()));
        return S_OK;
    }
    HANDLE GetHandle() override { return Handle(); }
    HRESULT get_Type(SHORT* type) override {
        if (!type) return E_POINTER;
        *type = icon_ ? PICTYPE_ICON : PICTYPE_BITMAP;
        return S_OK;
    }
    HRESULT get_Width(OLE_XSIZE_HIMETRIC* width) override {
        if (!width) return E_POINTER;
        *width = MulDiv(width_, kHimetricPerInch, kPixelsPerInch);
        return S_OK;
    }
    HRESULT get_Height(OLE_YSIZE_HIMETRIC* height) override {
        if (!height) return E_POINTER;
        *height = MulDiv(height_, kHimetricPerInch, kPixelsPerInch);
        return S_OK;
    }
    HRESULT Render(HDC hdc, LONG x, LONG y, LONG cx, LONG cy, OLE_XPOS_HIMETRIC xSrc, OLE_YPOS_HIMETRIC ySrc,
                   OLE_XSIZE_HIMETRIC cxSrc, OLE_YSIZE_HIMETRIC cySrc, LPCRECT) override {
        Dc* dc = AsDc(hdc);
        if (!dc) return E_INVALIDARG;
        if (cx == 0 || cy == 0 || cxSrc == 0 || cySrc == 0) return CTL_E_INVALIDPICTURE;
        OLE_XSIZE_HIMETRIC hmWidth = 0;
        OLE_YSIZE_HIMETRIC hmHeight = 0;
        get_Width(&hmWidth);
        get_Height(&hmHeight);
        // Source edges in pixels: HIMETRIC y runs upwards from the bottom edge.
        double left = static_cast<double>(xSrc) * width_ / hmWidth;
        double right = static_cast<double>(xSrc + cxSrc) * width_ / hmWidth;
        double top = static_cast<double>(hmHeight - ySrc) * height_ / hmHeight;
        double bottom = static_cast<double>(hmHeight - (ySrc + cySrc)) * height_ / hmHeight;
        cairo_t* cr = CairoFor(dc);
        if (!cr) return S_OK;
        RECT dev = ToDevice(dc, RECT{x, y, x + cx, y + cy});
        cairo_rectangle(cr, std::min(dev.left, dev.right), std::min(dev.top, dev.bottom), std::abs(cx), std::abs(cy));
        cairo_clip(cr);
        cairo_translate(cr, dev.left, dev.top);
        double sx = cx / (right - left), sy = cy / (bottom - top);
        cairo_scale(cr, sx, sy);
        cairo_translate(cr, -left, -top);
        cairo_set_source_surface(cr, surface_, 0, 0);
        bool exact = std::fabs(std::fabs(sx) - 1) < 1e-9 && std::fabs(std::fabs(sy) - 1) < 1e-9;
        cairo_pattern_set_filter(cairo_get_source(cr), exact ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
        cairo_paint(cr);
        cairo_destroy(cr);
        return S_OK;
    }

private:
    ~PictureObject() {
        if (icon_) DestroyIcon(static_cast<HICON>(handle_));
        else if (handle_) DeleteObject(handle_);
        cairo_surface_destroy(surface_);
    }
    // The same handle for the picture's whole life, made once.
    void* Handle() {
        if (!icon_) std::call_once(bitmapMade_, [this] { handle_ = BitmapFromSurface(surface_); });
        return handle_;
    }
    std::atomic<ULONG> refs_{1};
    bool icon_;
    std::once_flag bitmapMade_;
    void* handle_ = nullptr;
    cairo_surface_t* surface_ = nullptr;
    int width_ = 0;
    int height_ = 0;
};

HRESULT MakePicture(const std::string& bytes, REFIID iid, void** out) {
    PictureFormat format = FormatOf(bytes.data(), bytes.size());
    cairo_surface_t* surface = DecodeSurface(bytes.data(), bytes.size());
    if (!surface) return CTL_E_INVALIDPICTURE;
    auto* picture = new PictureObject(surface, format == PictureFormat::Ico);
    cairo_surface_destroy(surface);
    HRESULT hr = picture->QueryInterface(iid, out);
    picture->Release();
    return hr;
}

GdiResourceSource g_resources = nullptr;

// A picture's bytes: a module's resource where the module keeps it, or a
// file's bytes read into `read`.
bool ImageBytes(HINSTANCE module, LPCWSTR name, UINT type, UINT flags, std::string_view& bytes, std::string& read) {
    if (!name) return false;
    if (flags & LR_LOADFROMFILE) {
        if (IS_INTRESOURCE(name) || !ReadPictureFile(name, read)) return false;
        bytes = read;
        return true;
    }
    return g_resources && g_resources(module, name, type, bytes, read);
}

// Windows decode the same skin pictures each time one opens: the last
// pictures decoded are kept, by their very bytes and the size asked of an
// icon, and each caller gets its own copy of the pixels.
constexpr size_t kDecodedPictures = 256;
// Larger pictures (a banner, a user's photo) are decoded each time.
constexpr size_t kLargestKeptPicture = 256 * 1024;

// A kept picture: its pixels and the bytes they were decoded from.
struct DecodedPicture {
    std::string bytes;
    HeldSurface pixels;
};
// The pictures kept under one key, the most recently kept last; pictures of
// one size that begin and end alike (the states of one button) share a key.
constexpr size_t kPicturesPerKey = 8;
using DecodedPictures = std::vector<DecodedPicture>;

// The key of a picture: the size asked of an icon, the picture's length and
// a hash of its first and last bytes, which tell most pictures apart at
// once; the bytes themselves are then compared in place. A key made of the
// whole bytes, or a hash of them all, cost a copy or a pass over every
// byte of the picture at each load, more than the bitmap's own copy.
std::string PictureKey(std::string_view bytes, int want) {
    constexpr size_t kEdge = 256;
    const size_t edge = std::min(kEdge, bytes.size());
    const size_t head = std::hash<std::string_view>{}(bytes.substr(0, edge));
    const size_t tail = std::hash<std::string_view>{}(bytes.substr(bytes.size() - edge));
    const size_t length = bytes.size();
    std::string key(reinterpret_cast<const char*>(&want), sizeof want);
    for (const size_t* part : {&length, &head, &tail}) key.append(reinterpret_cast<const char*>(part), sizeof *part);
    return key;
}

// A reference to the decoded pixels, which stay as they are: the caller
// copies them before anything changes them or keeps them.
cairo_surface_t* DecodeKept(std::string_view bytes, int want) {
    static std::mutex lock;
    static Recent<DecodedPictures> decoded(kDecodedPictures);
    if (bytes.size() > kLargestKeptPicture) return DecodeSurface(bytes.data(), bytes.size(), want);
    const std::string key = PictureKey(bytes, want);
    {
        std::lock_guard hold(lock);
        if (const DecodedPictures* kept = decoded.Find(key))
            for (const DecodedPicture& picture : *kept)
                if (picture.bytes == bytes) return cairo_surface_reference(picture.pixels.get());
    }
    cairo_surface_t* surface = DecodeSurface(bytes.data(), bytes.size(), want);
    if (!surface) return nullptr;
    DecodedPicture picture{std::string(bytes), HeldSurface(cairo_surface_reference(surface))};
    std::lock_guard hold(lock);
    if (DecodedPictures* kept = decoded.Find(key)) {
        for (const DecodedPicture& other : *kept)
            if (other.bytes == bytes) return surface;  // kept meanwhile by another thread
        if (kept->size() >= kPicturesPerKey) kept->erase(kept->begin());
        kept->push_back(std::move(picture));
    } else {
        DecodedPictures pictures;
        pictures.push_back(std::move(picture));
        decoded.Keep(key, std::move(pictures));
    }
    return surface;
}

}  // namespace

HRESULT CreateStreamOnHGlobal(HGLOBAL block, BOOL deleteOnRelease, IStream** stream) {
    if (!stream) return E_INVALIDARG;
    *stream = nullptr;
    bool owns = deleteOnRelease != FALSE;
    if (!block) {
        block = GlobalAlloc(GMEM_MOVEABLE, 0);
        owns = true;
        if (!block) return E_OUTOFMEMORY;
    }
    *stream = new MemoryStream(block, owns);
    return S_OK;
}

HRESULT OleLoadPicture(IStream* stream, LONG size, BOOL, REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!stream || size < 0) return E_INVALIDARG;
    std::string bytes;
    constexpr ULONG kChunk = 64 * 1024;
    constexpr size_t kMaxBytes = size_t(64) << 20;
    for (;;) {
        ULONG want = size > 0 ? static_cast<ULONG>(std::min<size_t>(kChunk, size - bytes.size())) : kChunk;
        if (want == 0) break;
        size_t at = bytes.size();
        bytes.resize(at + want);
        ULONG got = 0;
        HRESULT hr = stream->Read(bytes.data() + at, want, &got);
        bytes.resize(at + got);
        if (FAILED(hr)) return hr;
        if (got < want || bytes.size() > kMaxBytes) break;
    }
    if (bytes.size() > kMaxBytes) return E_OUTOFMEMORY;
    return MakePicture(bytes, iid, out);
}

HRESULT OleLoadPictureFile(VARIANT file, LPDISPATCH* out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (file.vt != VT_BSTR || !file.bstrVal) return DISP_E_TYPEMISMATCH;
    std::u16string path(file.bstrVal, SysStringLen(file.bstrVal));
    std::string bytes;
    if (!ReadPictureFile(path.c_str(), bytes)) return CTL_E_FILENOTFOUND;
    return MakePicture(bytes, IID_IDispatch, reinterpret_cast<void**>(out));
}

void SetGdiResourceSource(GdiResourceSource source) { g_resources = source; }

HANDLE LoadImageW(HINSTANCE module, LPCWSTR name, UINT type, int width, int height, UINT flags) {
    std::string read;
    std::string_view bytes;
    if ((type != IMAGE_BITMAP && type != IMAGE_ICON) || !ImageBytes(module, name, type, flags, bytes, read)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    if (type == IMAGE_ICON && (flags & LR_DEFAULTSIZE)) {
        if (width == 0) width = 32;
        if (height == 0) height = 32;
    }
    cairo_surface_t* surface = DecodeKept(bytes, type == IMAGE_ICON ? width : 0);
    if (!surface) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    // An asked size other than the picture's scales it.
    if ((width && width != w) || (height && height != h)) {
        int tw = width ? width : w, th = height ? height : h;
        cairo_surface_t* scaled = NewSurface(tw, th);
        cairo_t* cr = cairo_create(scaled);
        cairo_scale(cr, static_cast<double>(tw) / w, static_cast<double>(th) / h);
        cairo_set_source_surface(cr, surface, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        surface = scaled;
        w = tw;
        h = th;
    }
    if (type == IMAGE_ICON) {
        auto* icon = new Icon;
        icon->surface = CopySurface(surface);
        cairo_surface_destroy(surface);
        icon->width = w;
        icon->height = h;
        Register(icon);
        return icon;
    }
    Bitmap* bitmap = BitmapFromSurface(surface);
    cairo_surface_destroy(surface);
    return bitmap;
}

HBITMAP LoadBitmapW(HINSTANCE module, LPCWSTR name) {
    return static_cast<HBITMAP>(LoadImageW(module, name, IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
}

HICON LoadIconW(HINSTANCE module, LPCWSTR name) {
    return static_cast<HICON>(LoadImageW(module, name, IMAGE_ICON, 0, 0, LR_DEFAULTSIZE));
}

BOOL DestroyIcon(HICON icon) {
    auto* i = As<Icon>(icon, Kind::Icon);
    return i && Unregister(i) ? TRUE : FALSE;
}

bool GetIconSize(HICON icon, SIZE& size) {
    auto* i = As<Icon>(icon, Kind::Icon);
    if (!i) return false;
    size = SIZE{i->width, i->height};
    return true;
}
