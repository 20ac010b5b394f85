// The picture control: a static that shows a picture loaded from memory, a
// file or a resource. A GIF of more than one image plays as an animation on
// a thread of its own, which composes the frames into an off-screen bitmap
// (each at its offset, with its delay and disposal) and invalidates the
// control; painting only copies that bitmap. Any other picture is rendered
// once into the off-screen bitmap. While the control cannot be seen (it or
// a window it lies in is hidden) the animation holds its frame and the
// thread sleeps until the control is painted again.
//
// The installer carries its own copy of this control on a plain static,
// without traces and without naming its thread: it compiles this file and
// CPictureEx.cpp with ZUVO_PICTURE_PLAIN_STATIC defined.
#pragma once

#include <atomic>
#include <mutex>
#include <vector>

#include "CGifParser.h"
#include "GuiApi.h"
#include "platform/ui/Picture.h"

#ifdef ZUVO_PICTURE_PLAIN_STATIC
#include "platform/ui/afx/CStatic.h"
using CPictureExBase = CStatic;
#else
#include "CODStatic.h"
using CPictureExBase = CODStatic;
#endif

class GUI_API CPictureEx : public CPictureExBase {
public:
    CPictureEx();
    ~CPictureEx() override;

    // TRUE when the picture is ready to draw. The data stays the caller's.
    BOOL Load(HGLOBAL data, DWORD size);
    BOOL Load(const WCHAR* path);
    BOOL Load(const WCHAR* resourceName, const WCHAR* resourceType);

    // Shows the loaded picture; an animated GIF starts playing (the result
    // is then FALSE: the thread draws the frames).
    BOOL Draw();
    void Stop();
    void UnLoad();

    BOOL IsGIF() const { return m_bIsGIF; }
    BOOL IsAnimatedGIF() const;
    // The frames of an animated GIF, else 0.
    int GetFrameCount() const;
    BOOL IsPlaying() const { return m_bIsPlaying.load(); }
    // TRUE while a playing animation holds its frame because the control
    // cannot be seen.
    BOOL IsPaused() const { return m_bIsPaused.load(); }
    SIZE GetSize() const { return SIZE{m_PictureSize.cx, m_PictureSize.cy}; }
    void SetBkColor(COLORREF color);
    COLORREF GetBkColor() const { return m_clrBackground; }
    void SetPaintRect(const RECT* rect);
    BOOL GetPaintRect(RECT* rect) const;

protected:
    // One image of an animated GIF.
    struct TFrame {
        IPicture* m_pPicture = nullptr;
        SIZE m_frameSize{0, 0};
        SIZE m_frameOffset{0, 0};
        UINT m_nDelay = 0;     // hundredths of a second; CGifParser::kNoDelay without a control extension
        UINT m_nDisposal = 0;  // 0 to 7
    };

    // The GIF walk, at the parser's offset in the data being loaded.
    void ResetDataPointer();
    GIFBlockTypes GetNextBlock() const;
    int GetNextBlockLen() const;
    int GetSubBlocksLen(UINT offset) const;
    BOOL SkipNextBlock();
    BOOL SkipNextGraphicBlock();
    // The next graphic block as a GIF of its own in a new fixed memory block
    // (the caller frees it); null when none can be read.
    HGLOBAL GetNextGraphicBlock(UINT* length, UINT* delay, SIZE* frameSize, SIZE* frameOffset, UINT* disposal);
    BOOL PrepareDC(int cx, int cy);
    void ThreadAnimation();
    // One step of the animation: the current frame drawn into the off-screen
    // bitmap (the control invalidated), then disposed and the next one made
    // current.
    BOOL RenderFrame();
    void NextFrame();

    // The wait between frames, on the stop event; TRUE when the wait ended
    // because a stop was asked for. Tests step the animation through it.
    virtual BOOL WaitBetweenFrames(DWORD milliseconds);
    // While the control cannot be seen, waits without a period until it is
    // painted; TRUE when the wait ended because a stop was asked for.
    BOOL WaitWhileHidden();
    // The wait after a frame of this delay, in milliseconds.
    static DWORD FrameWait(UINT delay);

    void OnDestroy();
    void OnPaint();

    // The composed picture; the lock is held while a frame is rendered and
    // disposed and while painting copies it.
    HDC m_hMemDC = nullptr;
    std::mutex m_DrawLock;

private:
    static DWORD _ThreadAnimation(LPVOID param);
    IPicture* LoadPicture(HGLOBAL block, DWORD size, BOOL freeWithStream) const;
    BOOL LoadGif(const BYTE* data, DWORD size);
    // Disposal of the current frame (2: background, 3: what lay under it).
    void DisposeFrame(const TFrame& frame);
    void FillBackground(int x, int y, int cx, int cy);
    void DeleteSavedArea();

    RECT m_PaintRect{0, 0, 0, 0};
    SIZE m_PictureSize{0, 0};
    COLORREF m_clrBackground = 0xFFFFFF;
    int m_nCurrFrame = 0;
    int m_nDataSize = 0;
    int m_nGlobalCTSize = 0;
    BOOL m_bIsGIF = FALSE;
    std::atomic<bool> m_bIsPlaying{false};
    std::atomic<bool> m_bExitThread{false};
    std::atomic<bool> m_bIsPaused{false};
    BOOL m_bIsInitialized = FALSE;

    HBITMAP m_hBitmap = nullptr;
    HGDIOBJ m_hOldBitmap = nullptr;
    HDC m_hDispMemDC = nullptr;
    HBITMAP m_hDispMemBM = nullptr;
    HGDIOBJ m_hDispOldBM = nullptr;

    HANDLE m_hThread = nullptr;
    HANDLE m_hExitEvent = nullptr;
    HANDLE m_hShownEvent = nullptr;  // set by every paint
    IPicture* m_pPicture = nullptr;
    CGifParser m_Parser;
    std::vector<TFrame> m_arrFrames;

    DECLARE_MESSAGE_MAP()
};
