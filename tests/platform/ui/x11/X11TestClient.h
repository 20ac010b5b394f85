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

// The window manager's close button: WM_DELETE_WINDOW to the window.
void SendWmDelete(uint64_t xid);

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
