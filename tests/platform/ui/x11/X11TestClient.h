// The tests' own X client (a second program on the display), kept apart
// from GoogleTest: Xlib's macros clash with its names.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace zuvo::test::x11client {

// A window's pixels on the server (XGetImage), as 0x00RRGGBB words.
std::vector<uint32_t> Grab(uint64_t xid, int* width, int* height);

// Paints a rectangle straight into a window from this client (no expose
// follows: the window's program does not hear of it).
void Scribble(uint64_t xid, int x, int y, int width, int height, uint32_t rgb);

// Cursors of the server's cursor font.
enum class FontCursor { Arrow, Hand, IBeam };

// The pointer's cursor as the server shows it now (XFixes): its size and
// ARGB pixels.
std::vector<uint32_t> CursorImage();

// The cursor the server shows for a cursor font's shape, over a window of
// this client's at (x, y) (the pointer is moved there).
std::vector<uint32_t> FontCursorImage(FontCursor shape, int x, int y);

// The window manager's close button: WM_DELETE_WINDOW to the window.
void SendWmDelete(uint64_t xid);

// Input that another program of the display sends to a window with
// XSendEvent (the events carry the send_event mark): a key's press and
// release (by its keysym's name, "x"), a move to a screen point and a left
// click there.
void SendKeyAsOtherClient(uint64_t xid, const char* keysym);
void SendClickAsOtherClient(uint64_t xid, int rootX, int rootY);
// Asks for a new size of a top-level window as another program would; the
// window manager gives it (a ConfigureRequest it grants).
void Resize(uint64_t xid, int width, int height);

// Pastes the clipboard as UTF-8 text (nothing when no answer came in time).
std::optional<std::string> PasteText();

// Owns the clipboard with a text and answers paste requests until gone.
class ClipboardOwner {
public:
    explicit ClipboardOwner(std::string text);
    ~ClipboardOwner();
    bool Owns() const { return m_owns; }

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    bool m_owns = false;
};

// A window of another program (unmapped at first), filled with one colour,
// as a web host's plug is.
class ForeignWindow {
public:
    ForeignWindow(uint32_t rgb, int width, int height);
    ~ForeignWindow();
    uint64_t Id() const { return m_id; }
    // Where the window lies now (nothing when it is gone).
    struct Where {
        uint64_t parent;
        int x, y, width, height;
        bool viewable;
    };
    std::optional<Where> Now() const;
    static uint64_t Root();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    uint64_t m_id = 0;
};

// A panel of another program that reserves a band at the screen's bottom.
class BottomPanel {
public:
    BottomPanel(int screenWidth, int screenHeight, int height);
    ~BottomPanel();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace zuvo::test::x11client
