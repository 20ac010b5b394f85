// Controls of a dialog template that cover each other: a click on the
// covered part reaches the wrong one, and a text or picture under another
// cannot be seen. Two kinds are held apart among themselves: buttons (not
// group boxes), edits, lists, combos, list and tree views when visible and
// enabled; and labels and pictures (statics that show text or a picture, not
// rectangles, frames or lines) when visible. A button may lie on a picture.
// A combo box counts with the height of its closed field (its template
// height includes the dropped list).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zuvo::rc {

struct PlacedControl {
    unsigned id = 0;
    std::u16string className;
    uint32_t style = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
    int line = 0;  // where the source gives it (0: not known)
};

// The first pair (a before b in template order) that overlaps; false when none.
bool FirstOverlap(const std::vector<PlacedControl>& controls, size_t& a, size_t& b);

}  // namespace zuvo::rc
