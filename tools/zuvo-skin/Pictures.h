// The picture writers of zuvo-skin: Windows bitmaps, icons, GIF animations
// and WAV sounds, from the art its role names (Art.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zuvo::skin {

// One picture of the list: "id, kind, size, role, user" (tab separated).
struct PictureRow {
    int line = 0;
    unsigned id = 0;
    std::string kind;  // bitmap, icon, gif or wav
    int width = 0, height = 0;
    int frames = 0;              // gif: frame count
    int milliseconds = 0;        // wav: length
    std::vector<int> iconSizes;  // icon: square sizes held
    std::string role;
    std::string user;  // the part of the program that sizes it
};

// Reads the list; false with "file:line: reason" in `error`.
bool ReadPictureList(const std::string& text, const std::string& name, std::vector<PictureRow>& rows,
                     std::string& error);

// The file bytes of one picture.
std::string DrawBitmap(const PictureRow& row);
std::string DrawIcon(const PictureRow& row);
std::string DrawGif(const PictureRow& row);
std::string MakeWav(const PictureRow& row);

// GIF89a of paletted frames (indices into `palette`, RGB triples), with the
// delay (hundredths) and disposal of each frame and an endless loop.
struct GifFrame {
    std::vector<uint8_t> pixels;
    int delay = 10;
    int disposal = 1;
};
std::string EncodeGif(int width, int height, const std::vector<uint8_t>& palette, const std::vector<GifFrame>& frames);

}  // namespace zuvo::skin
