// The headless display: a virtual screen whose size and work area a test
// sets, and an input API that injects the user's actions at screen points,
// routed exactly as a display's input would be.
#pragma once

#include <string>

#include "platform/ui/Backend.h"

namespace zuvo::ui::headless {

// Makes the headless backend current (if another is) and sets its screen.
// The default screen is 1024 x 768 with a 30-pixel task bar at the bottom.
void SetScreen(int width, int height, const RECT& workArea);
void SetScreenSaverRunning(bool running);
// Whether the top-level window asks for attention (FlashWindowEx) now.
bool IsFlashing(HWND hwnd);

void MouseMove(int x, int y);
void MouseDown(int x, int y, MouseButton button = MouseButton::Left);
void MouseUp(int x, int y, MouseButton button = MouseButton::Left);
// Down and up at one point (moving there first).
void Click(int x, int y, MouseButton button = MouseButton::Left);
// Two clicks in a row: the second down becomes a double-click message for
// windows whose class has CS_DBLCLKS.
void DoubleClick(int x, int y, MouseButton button = MouseButton::Left);
void Wheel(int x, int y, int delta);
void KeyDown(UINT virtualKey);
void KeyUp(UINT virtualKey);
// Down and up.
void KeyPress(UINT virtualKey);
// Each character as the keys that type it (letters, digits, space, common
// punctuation; upper case with shift).
void Type(const std::u16string& text);

// Dispatches what the calling thread's queue holds (sent, posted, input,
// paint and due timers, with TranslateMessage) until nothing is left.
// Returns how many messages it dispatched.
int DispatchPending();

}  // namespace zuvo::ui::headless
