/*
 * Loads a picture from memory, a file or a resource and shows it through an off-screen bitmap that
 * OnPaint copies to the control. A still picture is rendered once by Draw. A GIF of several images
 * is cut into one small GIF per frame, each decoded on its own, and Draw starts a thread that
 * composes them in the bitmap one after another. Load only prepares, so Draw has to follow it.
 * m_DrawLock guards the bitmap between the thread and painting, and Stop must have ended the
 * thread before frames or bitmap are freed.
 */
#include "CPictureEx.h"

#include <cstring>
#include <string>

#include "platform/Clipboard.h"
#include "platform/Sync.h"
#include "platform/Threads.h"
#include "platform/ui/CDC.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Paint.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/Window.h"
#include "platform/ui/afx/AfxResources.h"
#include "platform/ui/afx/CFile.h"

#ifndef ZUVO_PICTURE_PLAIN_STATIC
#include "CLogger.h"
#include "CThreadNamer.h"
#endif

namespace {

// HIMETRIC units to the inch.
constexpr int kHimetricPerInch = 2540;
// Stop's wait for the thread before it says that the thread is late.
constexpr DWORD kStopWaitMs = 5000;
// The wait after a frame of a short delay (below kShortDelay hundredths) or
// without a graphic control extension.
constexpr UINT kShortDelay = 5;
constexpr DWORD kShortWaitMs = 100;

#ifndef ZUVO_PICTURE_PLAIN_STATIC
constexpr unsigned kPictureFileId = 106;
constexpr unsigned kMsgLockFailed = 741;
constexpr unsigned kMsgDrawNotPrepared = 742;
constexpr unsigned kMsgDrawWhilePlaying = 743;
constexpr unsigned kMsgThreadNotCreated = 744;
constexpr unsigned kMsgFileNotOpened = 745;
constexpr unsigned kMsgFileNoMemory = 746;
constexpr unsigned kMsgFileNotLocked = 747;
constexpr unsigned kMsgFileNotRead = 748;
constexpr unsigned kMsgResourceNotFound = 749;
constexpr unsigned kMsgResourceNoMemory = 750;
constexpr unsigned kMsgResourceNotLocked = 751;
// Stop has waited its time for the animation thread and goes on waiting.
constexpr unsigned kMsgThreadLate = 12871;
// A GIF held more frames than are kept (the count kept).
constexpr unsigned kMsgFramesDropped = 12872;

void Trace(unsigned line, LogTraceDebugLevel level, unsigned messageId) {
    CLogger& log = CLogger::GetInstance();
    if (log.IsEnabled()) log.LogTrace(LOG_MODULE_GENERAL, kPictureFileId, line, level, messageId, "");
}
void TraceText(unsigned line, LogTraceDebugLevel level, unsigned messageId, const WCHAR* text) {
    CLogger& log = CLogger::GetInstance();
    if (log.IsEnabled()) log.LogTrace(LOG_MODULE_GENERAL, kPictureFileId, line, level, messageId, "%S|", text);
}
void TraceNumber(unsigned line, LogTraceDebugLevel level, unsigned messageId, int number) {
    CLogger& log = CLogger::GetInstance();
    if (log.IsEnabled()) log.LogTrace(LOG_MODULE_GENERAL, kPictureFileId, line, level, messageId, "%d|", number);
}
// Macros, so that __LINE__ is the line of the call and not one inside the helpers. In the plain
// build they vanish together with their arguments, which must therefore have no side effects.
#define PICTURE_TRACE(level, id) Trace(__LINE__, level, id)
#define PICTURE_TRACE_TEXT(level, id, text) TraceText(__LINE__, level, id, text)
#define PICTURE_TRACE_NUMBER(level, id, number) TraceNumber(__LINE__, level, id, number)
#else
#define PICTURE_TRACE(level, id) ((void)0)
#define PICTURE_TRACE_TEXT(level, id, text) ((void)0)
#define PICTURE_TRACE_NUMBER(level, id, number) ((void)0)
#endif

// A resource's name as the trace shows it: its text, or "#" and its number.
std::u16string ResourceNameText(const WCHAR* name) {
    if (!name) return u"";
    // A numeric resource name is a number stored in the pointer itself and must not be read as
    // text: 130 becomes "#130".
    if (IS_INTRESOURCE(name)) {
        std::u16string text = u"#";
        for (char c : std::to_string(reinterpret_cast<ULONG_PTR>(name))) text.push_back(static_cast<char16_t>(c));
        return text;
    }
    return name;
}

// Low byte first, as GIF stores its numbers: 300 (0x012C) is written as 2C 01. The caller makes
// sure that both bytes exist.
void PutWord(std::vector<uint8_t>& bytes, size_t at, int value) {
    bytes[at] = static_cast<uint8_t>(value & 0xFF);
    bytes[at + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

// A cut-out frame becomes a picture of exactly its image: its logical screen
// takes the image's size and the image moves to the origin (the animation
// places it at its offset itself).
void FitScreenToImage(std::vector<uint8_t>& gif, int width, int height) {
    // The walk reads the same buffer that is patched below. Bytes are only overwritten and the
    // size stays, so the offset found remains valid. A frame of 40 x 30 at (10, 5) ends with a 40
    // x 30 screen and its image at (0, 0).
    CGifParser walk;
    if (!walk.Open(gif.data(), gif.size())) return;
    for (;;) {
        const GIFBlockTypes type = walk.GetNextBlock();
        if (type == BLOCK_IMAGE) break;
        // Without an image descriptor to patch, the data is left as it was.
        if (type == BLOCK_UNKNOWN || type == BLOCK_TRAILER || !walk.SkipNextBlock()) return;
    }
    const size_t image = walk.GetDataOffset();
    // The screen's width and height follow the six signature bytes; the
    // image's left and top follow its separator.
    PutWord(gif, 6, width);
    PutWord(gif, 8, height);
    PutWord(gif, image + 1, 0);
    PutWord(gif, image + 3, 0);
}

}  // namespace

BEGIN_MESSAGE_MAP(CPictureEx, CStatic)
    ON_WM_DESTROY()
    ON_WM_PAINT()
END_MESSAGE_MAP()

CPictureEx::CPictureEx() {
    // Both events are manual-reset and start unsignalled: a stop request stays visible to each
    // wait of the thread until Stop clears it.
    m_hExitEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    m_hShownEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

CPictureEx::~CPictureEx() {
    // Comes before the handles are closed, because it ends the thread that waits on these events.
    UnLoad();
    if (m_hThread) CloseHandle(m_hThread);
    if (m_hExitEvent) CloseHandle(m_hExitEvent);
    if (m_hShownEvent) CloseHandle(m_hShownEvent);
}

// Counts the frames that were really decoded, not the images in the file: a GIF of three images of
// which one could be read is not animated.
BOOL CPictureEx::IsAnimatedGIF() const { return m_bIsGIF && m_arrFrames.size() > 1; }

int CPictureEx::GetFrameCount() const { return IsAnimatedGIF() ? static_cast<int>(m_arrFrames.size()) : 0; }

// With freeWithStream the block is given away whatever the outcome: the stream frees it on its
// last release, or it is freed here if no stream was made. Otherwise it stays the caller's. The
// returned picture carries one reference, which the caller must release.
IPicture* CPictureEx::LoadPicture(HGLOBAL block, DWORD size, BOOL freeWithStream) const {
    IStream* stream = nullptr;
    if (FAILED(CreateStreamOnHGlobal(block, freeWithStream, &stream)) || !stream) {
        if (freeWithStream) GlobalFree(block);
        return nullptr;
    }
    IPicture* picture = nullptr;
    if (FAILED(
            OleLoadPicture(stream, static_cast<LONG>(size), FALSE, IID_IPicture, reinterpret_cast<void**>(&picture))))
        picture = nullptr;
    stream->Release();
    return picture;
}

// The block stays the caller's and is only locked for the time of the call. Any failure after the
// lock ends in UnLoad, so the control holds either a complete picture or none.
BOOL CPictureEx::Load(HGLOBAL data, DWORD size) {
    UnLoad();
    const BYTE* bytes = static_cast<const BYTE*>(GlobalLock(data));
    if (!bytes) {
        PICTURE_TRACE(LOG_LEVEL_TRACE, kMsgLockFailed);
        return FALSE;
    }
    // A size beyond the block would read past it.
    const SIZE_T blockSize = GlobalSize(data);
    if (size > blockSize) size = static_cast<DWORD>(blockSize);
    BOOL loaded = FALSE;
    if (CGifParser::HasSignature(bytes, size)) {
        loaded = LoadGif(bytes, size);
    } else {
        m_pPicture = LoadPicture(data, size, FALSE);
        if (m_pPicture) {
            OLE_XSIZE_HIMETRIC width = 0;
            OLE_YSIZE_HIMETRIC height = 0;
            m_pPicture->get_Width(&width);
            m_pPicture->get_Height(&height);
            HDC dc = ::GetDC(m_hWnd);
            // HIMETRIC to pixels: a width of 5080 at 96 dpi gives 5080 * 96 / 2540 = 192.
            m_PictureSize.cx = MulDiv(width, GetDeviceCaps(dc, LOGPIXELSX), kHimetricPerInch);
            m_PictureSize.cy = MulDiv(height, GetDeviceCaps(dc, LOGPIXELSY), kHimetricPerInch);
            ::ReleaseDC(m_hWnd, dc);
            loaded = PrepareDC(m_PictureSize.cx, m_PictureSize.cy);
        }
    }
    GlobalUnlock(data);
    // The parser was opened on the caller's block, which may be freed as soon as this returns.
    m_Parser.Close();
    if (!loaded) UnLoad();
    return loaded;
}

// Failures simply return FALSE, whatever has been set or collected by then; Load undoes it through
// UnLoad.
BOOL CPictureEx::LoadGif(const BYTE* data, DWORD size) {
    m_bIsGIF = TRUE;
    m_nDataSize = static_cast<int>(size);
    // The header, the screen and the colour table must all lie in the data,
    // and the screen must fit an off-screen bitmap.
    if (!m_Parser.Open(data, size)) return FALSE;
    m_nGlobalCTSize = m_Parser.GetGlobalTableSize();
    uint32_t background = 0;
    if (m_Parser.GetBackgroundColor(&background)) m_clrBackground = background;
    m_PictureSize = SIZE{m_Parser.GetWidth(), m_Parser.GetHeight()};

    bool more = false;
    const int count = m_Parser.CountGraphicBlocks(&more);
    if (more) PICTURE_TRACE_NUMBER(LOG_LEVEL_WARNING, kMsgFramesDropped, count);
    if (count == 0) return FALSE;
    // A single image needs no thread: the whole file is decoded as one still picture and
    // m_arrFrames stays empty.
    if (count == 1) {
        // The data is still locked by Load: a stream over it, kept by the caller.
        HGLOBAL whole = GlobalAlloc(GMEM_FIXED, size);
        if (!whole) return FALSE;
        std::memcpy(GlobalLock(whole), data, size);
        GlobalUnlock(whole);
        m_pPicture = LoadPicture(whole, size, TRUE);
        return m_pPicture && PrepareDC(m_PictureSize.cx, m_PictureSize.cy);
    }
    // Counting has moved the parser through the data, so the cutting starts again from the first
    // block.
    ResetDataPointer();
    for (int i = 0; i < count; ++i) {
        TFrame frame;
        UINT length = 0;
        HGLOBAL block = GetNextGraphicBlock(&length, &frame.m_nDelay, &frame.m_frameSize, &frame.m_frameOffset,
                                            &frame.m_nDisposal);
        // Either the data or the memory has run out; the frames gathered so far are still used.
        if (!block) break;
        // A block without an image of its own size (a plain-text block, an
        // image of no pixels) draws nothing: it is left out.
        if (frame.m_frameSize.cx <= 0 || frame.m_frameSize.cy <= 0) {
            GlobalFree(block);
            continue;
        }
        // The stream frees the block; a frame that cannot be decoded is left out.
        frame.m_pPicture = LoadPicture(block, length, TRUE);
        // The picture's reference now belongs to the list, and UnLoad releases it.
        if (frame.m_pPicture) m_arrFrames.push_back(frame);
    }
    if (m_arrFrames.empty()) return FALSE;
    return PrepareDC(m_PictureSize.cx, m_PictureSize.cy);
}

void CPictureEx::ResetDataPointer() { m_Parser.ResetDataPointer(); }

GIFBlockTypes CPictureEx::GetNextBlock() const { return m_Parser.GetNextBlock(); }

int CPictureEx::GetNextBlockLen() const { return m_Parser.GetNextBlockLen(); }

int CPictureEx::GetSubBlocksLen(UINT offset) const { return m_Parser.GetSubBlocksLen(offset); }

BOOL CPictureEx::SkipNextBlock() { return m_Parser.SkipNextBlock(); }

BOOL CPictureEx::SkipNextGraphicBlock() { return m_Parser.SkipNextGraphicBlock(); }

// Returns the next frame as a GIF of its own in a new block that the caller must free or hand to a
// stream. Each output pointer may be null, and none is written when the result is null.
HGLOBAL CPictureEx::GetNextGraphicBlock(UINT* length, UINT* delay, SIZE* frameSize, SIZE* frameOffset, UINT* disposal) {
    GifFrameBlock frame;
    if (!m_Parser.GetNextGraphicBlock(&frame)) return nullptr;
    if (frame.width > 0 && frame.height > 0) FitScreenToImage(frame.gif, frame.width, frame.height);
    HGLOBAL block = GlobalAlloc(GMEM_FIXED, frame.gif.size());
    if (!block) return nullptr;
    std::memcpy(GlobalLock(block), frame.gif.data(), frame.gif.size());
    GlobalUnlock(block);
    if (length) *length = static_cast<UINT>(frame.gif.size());
    if (delay) *delay = frame.delay;
    if (disposal) *disposal = frame.disposal;
    if (frameSize) *frameSize = SIZE{frame.width, frame.height};
    if (frameOffset) *frameOffset = SIZE{frame.x, frame.y};
    return block;
}

// Expects the previous bitmap and DC to be gone, as the handles are overwritten without being
// freed; Load sees to that by calling UnLoad first. The control itself is resized to the picture.
BOOL CPictureEx::PrepareDC(int cx, int cy) {
    if (cx <= 0 || cy <= 0) return FALSE;
    if (m_hWnd) SetWindowPos(nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER);
    HDC windowDc = ::GetDC(m_hWnd);
    if (!windowDc) return FALSE;
    HDC memDc = CreateCompatibleDC(windowDc);
    // Made compatible with the window's DC: a new memory DC holds a monochrome bitmap, and one
    // made to match it would have no colours.
    HBITMAP bitmap = memDc ? CreateCompatibleBitmap(windowDc, cx, cy) : nullptr;
    ::ReleaseDC(m_hWnd, windowDc);
    if (!bitmap) {
        if (memDc) DeleteDC(memDc);
        return FALSE;
    }
    std::lock_guard<std::mutex> hold(m_DrawLock);
    m_hMemDC = memDc;
    m_hBitmap = bitmap;
    // The DC's own bitmap is kept because it must be selected back before ours can be deleted.
    m_hOldBitmap = SelectObject(m_hMemDC, m_hBitmap);
    m_clrBackground = GetSysColor(COLOR_BTNFACE);
    const RECT whole{0, 0, cx, cy};
    ::FillRect(m_hMemDC, &whole, GetSysColorBrush(COLOR_MENU));
    m_bIsInitialized = TRUE;
    return TRUE;
}

// TRUE means that a still picture was rendered during this call. Starting the animation also
// returns FALSE, so that result alone does not tell a caller that nothing will be shown.
BOOL CPictureEx::Draw() {
    if (!m_bIsInitialized) {
        PICTURE_TRACE(LOG_LEVEL_TRACE, kMsgDrawNotPrepared);
        return FALSE;
    }
    if (!IsAnimatedGIF()) {
        // A GIF of several images of which one could be read shows that one
        // at its place (there is no single picture to draw).
        IPicture* picture = m_pPicture;
        // Used as x, y, width and height, the form Render takes, so right and bottom are sizes
        // here and not edges.
        RECT place{0, 0, m_PictureSize.cx, m_PictureSize.cy};
        if (!picture && m_arrFrames.size() == 1) {
            const TFrame& lone = m_arrFrames[0];
            picture = lone.m_pPicture;
            place = RECT{lone.m_frameOffset.cx, lone.m_frameOffset.cy, lone.m_frameSize.cx, lone.m_frameSize.cy};
        }
        if (!picture) return FALSE;
        OLE_XSIZE_HIMETRIC width = 0;
        OLE_YSIZE_HIMETRIC height = 0;
        picture->get_Width(&width);
        picture->get_Height(&height);
        HRESULT hr;
        {
            std::lock_guard<std::mutex> hold(m_DrawLock);
            // HIMETRIC y grows upwards, so the source starts at its full height and runs by
            // -height; otherwise the picture would be upside down.
            hr = picture->Render(m_hMemDC, place.left, place.top, place.right, place.bottom, 0, height, width, -height,
                                 nullptr);
        }
        if (FAILED(hr)) return FALSE;
        if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, FALSE);
        return TRUE;
    }
    // The handle stays set until Stop clears it, so there is at most one animation thread for the
    // control.
    if (m_hThread) {
        PICTURE_TRACE(LOG_LEVEL_TRACE, kMsgDrawWhilePlaying);
        return FALSE;
    }
    DWORD id = 0;
    // Created suspended so that m_hThread is already stored when the first frame is drawn.
    m_hThread = CreateThread(nullptr, 0, &CPictureEx::_ThreadAnimation, this, CREATE_SUSPENDED, &id);
    if (!m_hThread) {
        PICTURE_TRACE(LOG_LEVEL_TRACE, kMsgThreadNotCreated);
        return FALSE;
    }
    ResumeThread(m_hThread);
    return FALSE;
}

DWORD CPictureEx::_ThreadAnimation(LPVOID param) {
    auto* self = static_cast<CPictureEx*>(param);
#ifndef ZUVO_PICTURE_PLAIN_STATIC
    CThreadNamer::SetCurrentThreadName(u"Animation Thread");
#endif
    self->m_bIsPlaying = true;
    self->ThreadAnimation();
    self->m_bIsPlaying = false;
    return 0;
}

// Turns a GIF delay in hundredths of a second into milliseconds: 10 gives 100 and 5 gives 50,
// while 4, 0 or no delay at all give 100.
DWORD CPictureEx::FrameWait(UINT delay) {
    if (delay == CGifParser::kNoDelay || delay < kShortDelay) return kShortWaitMs;
    return static_cast<DWORD>(delay) * 10;
}

// TRUE means that a stop was requested. The exit event cuts the wait short, so even a long frame
// delay does not hold up Stop.
BOOL CPictureEx::WaitBetweenFrames(DWORD milliseconds) {
    return WaitForSingleObject(m_hExitEvent, milliseconds) == WAIT_OBJECT_0;
}

// Returns TRUE when the thread should end and FALSE when it may go on. Without a window or the
// event there is nothing to wait for, and only the stop flag decides.
BOOL CPictureEx::WaitWhileHidden() {
    if (!m_hWnd || !m_hShownEvent) return m_bExitThread.load();
    for (;;) {
        // Cleared before the look, so a paint after it ends the wait below.
        ResetEvent(m_hShownEvent);
        if (m_bExitThread) return TRUE;
        if (::IsWindowVisible(m_hWnd)) return FALSE;
        // Nothing of the animation can be seen: no frame is due until a
        // paint shows the control again.
        m_bIsPaused = true;
        const HANDLE wake[2] = {m_hExitEvent, m_hShownEvent};
        const DWORD woken = WaitForMultipleObjects(2, wake, FALSE, INFINITE);
        m_bIsPaused = false;
        // If both events are set the lower index is reported, so a stop wins over a paint. A
        // failed wait ends the thread too, rather than looping without pause.
        if (woken != WAIT_OBJECT_0 + 1) return TRUE;
    }
}

// The caller must hold m_DrawLock. It is not taken here because the callers already have it and a
// std::mutex cannot be locked twice by one thread.
void CPictureEx::FillBackground(int x, int y, int cx, int cy) {
    const RECT area{x, y, x + cx, y + cy};
    HBRUSH brush = CreateSolidBrush(m_clrBackground);
    ::FillRect(m_hMemDC, &area, brush);
    DeleteObject(brush);
}

void CPictureEx::DeleteSavedArea() {
    if (m_hDispMemDC) {
        // A bitmap still selected into a DC cannot be deleted, so the old one goes back in before
        // the DC and then the bitmap are removed. Called with m_DrawLock held.
        SelectObject(m_hDispMemDC, m_hDispOldBM);
        DeleteDC(m_hDispMemDC);
        m_hDispMemDC = nullptr;
        m_hDispOldBM = nullptr;
    }
    if (m_hDispMemBM) {
        DeleteObject(m_hDispMemBM);
        m_hDispMemBM = nullptr;
    }
}

// Undoes a frame before the next is drawn, with m_DrawLock held: 2 fills its area with the
// background, 3 puts back what RenderFrame saved from under it, and any other value leaves the
// image standing for later frames to build on.
void CPictureEx::DisposeFrame(const TFrame& frame) {
    const SIZE& at = frame.m_frameOffset;
    const SIZE& size = frame.m_frameSize;
    switch (frame.m_nDisposal) {
    case 2: FillBackground(at.cx, at.cy, size.cx, size.cy); break;
    case 3:
        if (m_hDispMemDC) {
            BitBlt(m_hMemDC, at.cx, at.cy, size.cx, size.cy, m_hDispMemDC, 0, 0, SRCCOPY);
            // The saved area serves once; disposing of the same frame again then changes nothing.
            DeleteSavedArea();
        }
        break;
    default: break;
    }
}

// Draws the current frame over what the bitmap already holds. The thread ignores the result, so a
// frame that fails to render still takes up its delay.
BOOL CPictureEx::RenderFrame() {
    const TFrame& frame = m_arrFrames[static_cast<size_t>(m_nCurrFrame)];
    if (!frame.m_pPicture) return FALSE;
    OLE_XSIZE_HIMETRIC width = 0;
    OLE_YSIZE_HIMETRIC height = 0;
    frame.m_pPicture->get_Width(&width);
    frame.m_pPicture->get_Height(&height);
    HRESULT hr;
    {
        std::lock_guard<std::mutex> hold(m_DrawLock);
        if (frame.m_nDisposal == 3) {
            // What lies under the frame comes back when it is disposed.
            DeleteSavedArea();
            m_hDispMemDC = CreateCompatibleDC(m_hMemDC);
            m_hDispMemBM = CreateCompatibleBitmap(m_hMemDC, frame.m_frameSize.cx, frame.m_frameSize.cy);
            if (m_hDispMemDC && m_hDispMemBM) {
                m_hDispOldBM = SelectObject(m_hDispMemDC, m_hDispMemBM);
                BitBlt(m_hDispMemDC, 0, 0, frame.m_frameSize.cx, frame.m_frameSize.cy, m_hMemDC, frame.m_frameOffset.cx,
                       frame.m_frameOffset.cy, SRCCOPY);
            } else {
                // Without both objects nothing is saved, and DisposeFrame then leaves the frame in
                // place.
                DeleteSavedArea();
            }
        }
        hr = frame.m_pPicture->Render(m_hMemDC, frame.m_frameOffset.cx, frame.m_frameOffset.cy, frame.m_frameSize.cx,
                                      frame.m_frameSize.cy, 0, height, width, -height, nullptr);
    }
    if (FAILED(hr)) return FALSE;
    // FALSE leaves the old background unerased, as the paint covers the picture's area anyway and
    // erasing would flicker.
    if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, FALSE);
    return TRUE;
}

// The old frame is disposed of before the index moves, since its own disposal method applies. With
// three frames, index 2 becomes 3 and wraps to 0.
void CPictureEx::NextFrame() {
    std::lock_guard<std::mutex> hold(m_DrawLock);
    DisposeFrame(m_arrFrames[static_cast<size_t>(m_nCurrFrame)]);
    if (++m_nCurrFrame >= static_cast<int>(m_arrFrames.size())) {
        // After the last frame the picture starts again on a clean background.
        m_nCurrFrame = 0;
        FillBackground(0, 0, m_PictureSize.cx, m_PictureSize.cy);
    }
}

void CPictureEx::ThreadAnimation() {
    if (m_arrFrames.empty()) return;
    {
        std::lock_guard<std::mutex> hold(m_DrawLock);
        // After a Stop the current frame may still stand in the bitmap, and it is about to be
        // drawn again. Undoing it first keeps a frame with disposal 3 from saving its own image as
        // the area beneath it.
        DisposeFrame(m_arrFrames[static_cast<size_t>(m_nCurrFrame)]);
    }
    while (!m_bExitThread) {
        RenderFrame();
        if (m_bExitThread) return;
        // The frame just drawn is what a paint shows when the control is
        // seen again; its delay runs from then.
        if (WaitWhileHidden()) return;
        // The result is not needed, as m_bExitThread is set before the event and is checked next.
        WaitBetweenFrames(FrameWait(m_arrFrames[static_cast<size_t>(m_nCurrFrame)].m_nDelay));
        if (m_bExitThread) return;
        NextFrame();
    }
}

// Ends the animation but keeps the frames and m_nCurrFrame, so a later Draw goes on from the same
// frame. Must not be called with m_DrawLock held or from the animation thread: the wait would
// never end.
void CPictureEx::Stop() {
    m_bIsPlaying = false;
    m_bExitThread = true;
    if (m_hExitEvent) SetEvent(m_hExitEvent);
    if (m_hThread) {
        // The thread looks at the stop request around every frame and wakes
        // on the event, so it ends within one frame's drawing; what it draws
        // into is freed only after it has ended.
        if (WaitForSingleObject(m_hThread, kStopWaitMs) != WAIT_OBJECT_0) {
            PICTURE_TRACE(LOG_LEVEL_WARNING, kMsgThreadLate);
            WaitForSingleObject(m_hThread, INFINITE);
        }
        CloseHandle(m_hThread);
        m_hThread = nullptr;
    }
    // Cleared only now that the thread is gone; earlier, it could miss the request. Left set, it
    // would end the next animation at once.
    if (m_hExitEvent) ResetEvent(m_hExitEvent);
    m_bExitThread = false;
}

void CPictureEx::UnLoad() {
    // Has to come first, because the thread reads the frames and draws into the bitmap released
    // below.
    Stop();
    if (m_pPicture) {
        m_pPicture->Release();
        m_pPicture = nullptr;
    }
    for (TFrame& frame : m_arrFrames)
        if (frame.m_pPicture) frame.m_pPicture->Release();
    m_arrFrames.clear();
    {
        std::lock_guard<std::mutex> hold(m_DrawLock);
        DeleteSavedArea();
        if (m_hMemDC) {
            SelectObject(m_hMemDC, m_hOldBitmap);
            DeleteDC(m_hMemDC);
            m_hMemDC = nullptr;
            m_hOldBitmap = nullptr;
        }
        if (m_hBitmap) {
            DeleteObject(m_hBitmap);
            m_hBitmap = nullptr;
        }
        m_clrBackground = 0xFFFFFF;
    }
    m_Parser.Close();
    // The paint rectangle goes with the picture, so SetPaintRect has to be called after Load, not
    // before.
    SetRectEmpty(&m_PaintRect);
    // No picture, no size: a load that failed leaves nothing of the last one.
    m_PictureSize = SIZE{0, 0};
    m_bIsInitialized = FALSE;
    m_bIsGIF = FALSE;
    m_nGlobalCTSize = 0;
    m_nCurrFrame = 0;
    m_nDataSize = 0;
}

// Works only once a picture is prepared, and the colour lasts until the next load. The fill covers
// whatever was drawn, so a still picture needs another Draw afterwards.
void CPictureEx::SetBkColor(COLORREF color) {
    if (!m_bIsInitialized) return;
    std::lock_guard<std::mutex> hold(m_DrawLock);
    m_clrBackground = color;
    FillBackground(0, 0, m_PictureSize.cx, m_PictureSize.cy);
}

void CPictureEx::SetPaintRect(const RECT* rect) {
    if (rect) m_PaintRect = *rect;
}

BOOL CPictureEx::GetPaintRect(RECT* rect) const {
    if (!rect) return FALSE;
    *rect = m_PaintRect;
    return TRUE;
}

void CPictureEx::OnDestroy() {
    // The thread uses the window handle, so it must have ended before the window is gone. Frames
    // and bitmap stay until UnLoad.
    Stop();
    CPictureExBase::OnDestroy();
}

void CPictureEx::OnPaint() {
    // Constructed before any return: it validates the window's dirty area, without which WM_PAINT
    // would keep coming.
    CPaintDC dc(this);
    // The control is seen: a held animation goes on.
    if (m_hShownEvent) SetEvent(m_hShownEvent);
    std::lock_guard<std::mutex> hold(m_DrawLock);
    if (!m_bIsInitialized || !m_hMemDC) return;
    // A set rectangle selects a part of the picture and shows it at the control's origin: {10, 5,
    // 50, 35} copies 40 x 30 pixels from (10, 5) to (0, 0). An empty one shows the whole picture.
    if (m_PaintRect.right - m_PaintRect.left > 0)
        BitBlt(dc.GetSafeHdc(), 0, 0, m_PaintRect.right - m_PaintRect.left, m_PaintRect.bottom - m_PaintRect.top,
               m_hMemDC, m_PaintRect.left, m_PaintRect.top, SRCCOPY);
    else BitBlt(dc.GetSafeHdc(), 0, 0, m_PictureSize.cx, m_PictureSize.cy, m_hMemDC, 0, 0, SRCCOPY);
}

BOOL CPictureEx::Load(const WCHAR* path) {
    // Whatever becomes of this load, the last picture is gone.
    UnLoad();
    CFile file;
    if (!path || !file.Open(path, CFile::modeRead | CFile::shareDenyWrite)) {
        PICTURE_TRACE_TEXT(LOG_LEVEL_ERROR, kMsgFileNotOpened, path ? path : u"");
        return FALSE;
    }
    const ULONGLONG length = file.GetLength();
    // The data's size is a DWORD.
    HGLOBAL block = length <= 0xFFFFFFFFull ? GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(length)) : nullptr;
    if (!block) {
        PICTURE_TRACE(LOG_LEVEL_ERROR, kMsgFileNoMemory);
        return FALSE;
    }
    void* target = GlobalLock(block);
    if (!target) {
        PICTURE_TRACE(LOG_LEVEL_ERROR, kMsgFileNotLocked);
        GlobalFree(block);
        return FALSE;
    }
    const UINT read = length ? file.Read(target, static_cast<UINT>(length)) : 0;
    GlobalUnlock(block);
    file.Close();
    // A short read counts as a failure, so a partly read file is never decoded.
    if (read != length) {
        PICTURE_TRACE_TEXT(LOG_LEVEL_ERROR, kMsgFileNotRead, path);
        GlobalFree(block);
        return FALSE;
    }
    const BOOL loaded = Load(block, static_cast<DWORD>(length));
    // The block is still owned here, whether or not the load succeeded.
    GlobalFree(block);
    return loaded;
}

BOOL CPictureEx::Load(const WCHAR* resourceName, const WCHAR* resourceType) {
    UnLoad();
    HINSTANCE module = AfxFindResourceHandle(resourceName, resourceType);
    HRSRC resource = FindResourceW(module, resourceName, resourceType);
    HGLOBAL data = resource ? LoadResource(module, resource) : nullptr;
    const void* source = data ? LockResource(data) : nullptr;
    // A missing resource, a failed load and a failed lock all arrive here as a null source.
    if (!source) {
        const std::u16string name = ResourceNameText(resourceName);
        PICTURE_TRACE_TEXT(LOG_LEVEL_ERROR, kMsgResourceNotFound, name.c_str());
        return FALSE;
    }
    const DWORD size = SizeofResource(module, resource);
    // Load locks and measures a global memory block, which a resource handle is not, so the bytes
    // are copied into one.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!block) {
        PICTURE_TRACE(LOG_LEVEL_ERROR, kMsgResourceNoMemory);
        return FALSE;
    }
    void* target = GlobalLock(block);
    if (!target) {
        PICTURE_TRACE(LOG_LEVEL_ERROR, kMsgResourceNotLocked);
        GlobalFree(block);
        return FALSE;
    }
    if (size) std::memcpy(target, source, size);
    GlobalUnlock(block);
    const BOOL loaded = Load(block, size);
    GlobalFree(block);
    return loaded;
}
