// The window system's own state: classes, windows, the per-thread records
// (sent messages, timers, focus) and the lock that guards them. Window
// procedures are never called with the lock held.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/WakeWord.h"
#include "platform/ui/Backend.h"
#include "platform/ui/PaintRegion.h"
#include "platform/ui/User.h"

namespace zuvo::ui::detail {

struct Class {
    std::u16string name;  // as registered; found with ASCII case folded
    ATOM atom = 0;
    WNDCLASSEXW wc{};  // the name pointers point into this record
    std::u16string menuName;
    int windows = 0;  // live windows of the class
};

struct Wnd {
    HWND hwnd = nullptr;
    DWORD thread = 0;
    std::shared_ptr<Class> cls;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    HWND parent = nullptr;       // child windows only
    HWND owner = nullptr;        // top-level windows only
    int ownedWindows = 0;        // windows whose owner this one is (spares a walk of every window)
    std::vector<HWND> children;  // z-order, top first
    RECT rect{};                 // window rectangle in the parent's client coordinates (screen for top-level)
    RECT client{};               // client rectangle in the same coordinates
    RECT restore{};              // where a minimised or maximised window goes back to
    LONG_PTR id = 0;             // GWLP_ID of a child (its menu handle slot)
    LONG_PTR userData = 0;
    HINSTANCE instance = nullptr;
    HMENU menu = nullptr;  // a top-level window's menu
    std::vector<BYTE> extra;
    std::u16string text;
    std::map<std::u16string, HANDLE> props;
    // Paint bookkeeping.
    std::vector<RECT> update;  // client coordinates, not overlapping
    bool erase = false;
    bool internalPaint = false;
    bool frame = false;
    bool redraw = true;  // WM_SETREDRAW
    // Layered attributes.
    COLORREF layeredKey = 0;
    BYTE layeredAlpha = 255;
    DWORD layeredFlags = 0;
    bool destroying = false;
    bool created = false;                 // WM_NCCREATE answered
    bool messageOnly = false;             // made with HWND_MESSAGE: never shown or listed
    HICON icons[2] = {nullptr, nullptr};  // WM_SETICON: small, big
};

// A message one thread sent to a window of another, or work to run there.
struct SendRecord {
    HWND hwnd = nullptr;
    UINT msg = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    std::function<LRESULT()> call;  // instead of a message when set
    LRESULT result = 0;
    DWORD error = 0;                    // why it failed (another process's answer), under the sender's lock
    bool done = false;                  // under the sender's lock
    struct ThreadUi* sender = nullptr;  // null for a notification nobody waits for
    std::shared_ptr<struct ThreadUi> senderKeep;
};

struct Timer {
    HWND hwnd;
    UINT_PTR id;
    UINT periodMs;  // product milliseconds
    TIMERPROC proc;
    uint64_t due;  // monotonic real milliseconds
};

// The user's input as the display reported it, waiting in the queue of the
// thread that owns the window it was routed to. That thread asks the window
// what part was hit (and which cursor to show) when it takes the event out,
// so a busy thread never holds up the display or another thread's input.
struct RawInput {
    enum class Kind : uint8_t { Move, Button, Wheel, Key } kind = Kind::Move;
    MouseButton button = MouseButton::Left;
    bool down = false;
    POINT pt{0, 0};  // screen
    int delta = 0;   // wheel
    UINT vk = 0;     // keys
    bool wasDown = false;
    bool alt = false;
    bool hasText = false;  // the display gave the key's text
    std::u16string text;
    WPARAM keys = 0;  // MK_ state when it happened
    uint64_t ms = 0;  // monotonic real milliseconds when it happened
    HWND target = nullptr;
    std::vector<HWND> skip;  // windows that answered HTTRANSPARENT
    int hops = 0;            // times passed on to another thread
};

// What the window system keeps per thread.
struct ThreadUi {
    DWORD thread = 0;
    // The thread's message queue, woken when another thread sends to it.
    std::shared_ptr<zuvo::msg::QueueHandle> queue;
    std::mutex lock;  // guards `incoming` and the records this thread sent
    // Woken (after `lock` is let go) when an answer or a send for it arrives.
    zuvo::kernel::WakeWord wake;
    std::deque<std::shared_ptr<SendRecord>> incoming;
    std::atomic<int> pending{0};
    std::deque<RawInput> input;  // under `lock`
    std::atomic<int> inputPending{0};
    bool gone = false;
    // Under the global lock.
    std::vector<Timer> timers;
    HWND focus = nullptr;
    HWND active = nullptr;
    int inSend = 0;                                    // depth of messages from other threads being handled
    std::vector<std::pair<HHOOK, HOOKPROC>> cbtHooks;  // newest first
};

struct State {
    std::mutex lock;
    std::unordered_map<HWND, std::unique_ptr<Wnd>> windows;
    std::vector<HWND> topLevel;  // z-order, top first (topmost windows lead)
    std::vector<std::shared_ptr<Class>> classes;
    ATOM nextAtom = 0xC000;
    std::unordered_map<DWORD, std::shared_ptr<ThreadUi>> threads;
    HWND foreground = nullptr;
    HWND capture = nullptr;
    HWND tracking = nullptr;  // TrackMouseEvent(TME_LEAVE)
    DWORD trackingFlags = 0;
    POINT cursor{0, 0};
    HCURSOR cursorShape = nullptr;
    BYTE keys[256] = {};  // bit 0x80 down, 0x01 toggled
    // A caption drag in progress (the window follows the mouse until the button goes up).
    HWND dragging = nullptr;
    POINT dragStart{0, 0};
    RECT dragRect{};
    // The edge (WMSZ_*) of a sizing drag; 0 while the drag moves the window.
    UINT dragEdge = 0;
    // The last button press, for double clicks.
    HWND lastClickWnd = nullptr;
    UINT lastClickMsg = 0;
    POINT lastClickPt{0, 0};
    uint64_t lastClickMs = 0;
    std::shared_ptr<Backend> backend;
    PaintHooks paintHooks;
    // The windows that hear kAncestorPlaced (zuvo::ui::FollowAncestors).
    std::vector<HWND> ancestorFollowers;
};

State& S();
using Guard = std::lock_guard<std::mutex>;

// Under the lock.
Wnd* Find(HWND hwnd);
ThreadUi* ThreadOf(DWORD thread);
// The calling thread's record, made on first use (takes the lock itself).
ThreadUi& Me();
// The same record as a shared pointer, without taking the lock once made.
std::shared_ptr<ThreadUi> MeShared();
// Offset of the window's parent client area on the screen.
POINT ParentOrigin(const Wnd& w);
POINT ClientOrigin(const Wnd& w);
RECT ScreenRect(const Wnd& w);
bool VisibleChain(const Wnd& w);
// The siblings list that holds the window.
std::vector<HWND>& Siblings(const Wnd& w);
HWND Root(HWND hwnd);
// Tells the windows inside `hwnd` that follow their ancestors that it was
// shown, hidden, moved, sized or framed anew. Called without the lock.
void TellAncestorFollowers(HWND hwnd);
bool IsDescendant(HWND ancestor, HWND hwnd);

// The calling thread's record if it has one (no lock needed).
ThreadUi* MeIfAny();
// The character a key makes (0 for none) and the key that makes a character.
char16_t VkToChar(UINT vk, bool shift, bool caps, bool ctrl);
bool CharToVk(char16_t ch, UINT* vk, bool* shift);
// Under the lock: moves the window in its siblings' z-order.
void PlaceZ(Wnd& w, HWND after, bool moveOwned);
HWND NextToActivate(HWND gone);

// On the calling thread: handles the input queued to it (true when any). A
// key is handled only once the key and button messages before it have been
// taken from the queue: it goes to the focus as they leave it.
bool ServeInput();
// Whether ServeInput would handle anything now.
bool InputReady();
// On the calling thread: the text the display's layout gave a key press
// just posted; TranslateMessage turns that press into this text.
void NoteKeyText(UINT vk, std::u16string text);

// Without the lock.
LRESULT Send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Runs `fn` on the window's thread (directly on that thread).
LRESULT RunOnOwner(HWND hwnd, std::function<LRESULT()> fn);
// The same without waiting for it (a thread never blocks on another's
// activation: that thread may be busy or waiting for this one).
// False when the window or its thread is gone.
bool RunOnOwnerLater(HWND hwnd, std::function<LRESULT()> fn);
// Waits until `r` is answered (serving what other threads send to the
// calling thread meanwhile unless `block`) or the deadline passes (false,
// ERROR_TIMEOUT). `me` is the calling thread's record, set as r's sender
// before `r` was handed to whoever answers it.
bool AwaitAnswer(const std::shared_ptr<ThreadUi>& me, SendRecord& r, uint64_t deadline, bool block);
// Whether AttachThreadInput joined the two threads' input.
bool InputAttached(DWORD a, DWORD b);
// The calling thread's key state as its retrieved messages show it.
BYTE SyncKeyState(UINT vk);
Backend& TheBackend();
// The same under the lock (spares taking it again).
Backend& TheBackendLocked();
void NotifyChanged(HWND hwnd);
void WakeOwner(DWORD thread);
// Non-client thickness for a style (left, top, right, bottom).
RECT FrameFor(DWORD style, DWORD exStyle, bool menu);
void KillWindowTimers(HWND hwnd);
void ForgetInput(HWND hwnd);
// False when the window is not this process's.
bool InvalidateInternal(HWND hwnd, const RECT* rect, UINT flags);
// Paint a window now if it has anything to paint (UpdateWindow).
void PaintNow(HWND hwnd, bool children);
// Activation of a top-level window of the calling thread.
void Activate(HWND hwnd, UINT how);
// A move of the whole window that follows the mouse until the left button
// comes up. `from` is where the mouse was when the drag began: the press's own
// screen point, not the cursor when the window's thread takes the press (on a
// busy thread the mouse has moved on by then); each later move is measured
// from it.
void StartCaptionDrag(HWND hwnd, POINT from);
// A press on a sizing border (edge a WMSZ_* value): the edge follows the
// mouse, each step offered to the window as WM_SIZING, until the button comes
// up; `from` as above.
void StartSizeDrag(HWND hwnd, UINT edge, POINT from);
// Without the lock: offers the proposed window rectangle to the window
// (WM_SIZING with the edge) and gives the one it leaves, within the window
// system's size limits.
RECT OfferSizing(HWND hwnd, UINT edge, RECT proposed);
// A press on a non-client scroll bar (HTVSCROLL or HTHSCROLL), tracked until
// the button comes up.
void TrackNonClientScrollBar(HWND hwnd, int hit, POINT screen);
// Without the lock: when the calling thread's focus is `hwnd` or inside it,
// gives it to `parent`.
void MoveFocusToParent(HWND hwnd, HWND parent);
void EndCaptionDrag();
bool RectEmpty(const RECT& r);
// Without the lock: offers a notice to the calling thread's WH_CBT chain
// (0 when the thread has no hooks).
LRESULT CallCbtHooks(int code, WPARAM wParam, LPARAM lParam);

}  // namespace zuvo::ui::detail
