// The skin's art: every picture drawn in code from what its role names, in
// one style (one palette, one stroke weight, soft gradients that sit on the
// dialogs' gradient). A picture is made from its role, kind and size alone:
// nothing else of its row reaches the pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zuvo::skin {

// Premultiplied ARGB32 pixels (Cairo's rows), row after row.
struct Art {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

// The picture a role names at that size. A bitmap (`icon` false) is opaque,
// composed over the background its control paints under it; an icon keeps
// its transparency. A role the art does not know becomes a soft panel.
Art DrawArt(const std::string& role, int width, int height, bool icon);

// Frame `index` of the `count` frames of an animation role (opaque).
Art DrawAnimationFrame(const std::string& role, int width, int height, int index, int count);

// The picture's pixels as straight (not premultiplied) 0xAARRGGBB.
uint32_t Unpremultiply(uint32_t pixel);

}  // namespace zuvo::skin
