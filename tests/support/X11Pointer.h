// The real pointer on the X server, moved, clicked and dragged with xdotool
// as a user does it. Every move waits until the pointer is where it was
// sent ("mousemove --sync" waits for the motion), but a pointer already at
// the place makes no motion and xdotool would then wait about 15 s (longer
// on a loaded machine) before giving up: a repeated click at the same place
// (a retry, a double click after a click) or a drag whose steps meet did
// that. So the move is left out when the pointer is already there.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "RunProgram.h"
#include "platform/ui/User.h"

namespace zuvo::test {

// xdotool's words that put the real pointer at (x, y) and wait until it is
// there; only "xdotool" when it is there already.
inline std::vector<std::string> PointerTo(int x, int y) {
    int px = -1, py = -1;
    std::sscanf(RunProgram({"xdotool", "getmouselocation"}).output.c_str(), "x:%d y:%d", &px, &py);
    if (px == x && py == y) return {"xdotool"};
    return {"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y)};
}

// Puts the real pointer at (x, y), then has xdotool do `then` there (a
// click, a press, a release); true when xdotool did it all.
inline bool PointerAt(int x, int y, const std::vector<std::string>& then = {}) {
    std::vector<std::string> words = PointerTo(x, y);
    words.insert(words.end(), then.begin(), then.end());
    if (words.size() == 1) return true;  // there already, nothing to do
    return RunProgram(words).exitCode == 0;
}

// A real click of `button` at (x, y).
inline bool ClickAt(int x, int y, const char* button = "1") { return PointerAt(x, y, {"click", button}); }

// A real drag with the left button: pressed at the path's first point,
// moved through the others in turn, released at the last. The windows
// under it must be served by another thread meanwhile.
inline bool DragAlong(const std::vector<POINT>& path) {
    if (path.size() < 2) return false;
    bool done = PointerAt(path.front().x, path.front().y, {"mousedown", "1"});
    for (size_t i = 1; i + 1 < path.size(); ++i) done = PointerAt(path[i].x, path[i].y) && done;
    // The release comes in any case, so that a failed step leaves no button down.
    return PointerAt(path.back().x, path.back().y, {"mouseup", "1"}) && done;
}

}  // namespace zuvo::test
