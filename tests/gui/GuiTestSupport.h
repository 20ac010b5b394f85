// Shared by the control library's tests: pictures read back from bitmaps and
// DCs, and the test skin bundle put in the product skin's place.
#pragma once

#include <string>

#include "NResMan.h"
#include "PictureCompare.h"
#include "platform/ui/CDC.h"
#include "platform/Module.h"
#include "platform/ui/Gdi.h"

namespace zuvo::test {

inline TestPicture PictureOfDc(HDC dc, int x, int y, int width, int height) {
    TestPicture p;
    p.width = width;
    p.height = height;
    p.pixels.resize(static_cast<size_t>(width) * height);
    for (int row = 0; row < height; ++row)
        for (int col = 0; col < width; ++col) {
            const COLORREF c = GetPixel(dc, x + col, y + row);
            p.pixels[static_cast<size_t>(row) * width + col] = (uint32_t(GetRValue(c)) << 16) |
                                                               (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
        }
    return p;
}

inline TestPicture PictureOfBitmap(HBITMAP bitmap) {
    BITMAP info{};
    GetObjectW(bitmap, sizeof info, &info);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(dc, bitmap);
    TestPicture p = PictureOfDc(dc, 0, 0, info.bmWidth, info.bmHeight);
    SelectObject(dc, previous);
    DeleteDC(dc);
    return p;
}

// While it lives, the skin lookups reach the test skin bundle
// "zuvo-gui-test-skin.dll" (beside the test program).
class TestSkin {
public:
    TestSkin() : m_handle(NResMan::ResSkinHandle), m_loaded(NResMan::ResSkinLoaded) {
        NResMan::ResSkinHandle = LoadLibraryW(u"zuvo-gui-test-skin.dll");
        NResMan::ResSkinLoaded = NResMan::ResSkinHandle != nullptr;
    }
    ~TestSkin() {
        if (NResMan::ResSkinHandle) FreeLibrary(NResMan::ResSkinHandle);
        NResMan::ResSkinHandle = m_handle;
        NResMan::ResSkinLoaded = m_loaded;
    }
    bool Loaded() const { return NResMan::ResSkinHandle != nullptr; }

private:
    HINSTANCE m_handle;
    bool m_loaded;
};

// The ids of the test skin (tests/gui/data/test-skin.tsv).
inline constexpr UINT kTestGifOnlyId = 9001;   // 20 x 10, only a "GIF" resource
inline constexpr UINT kTestTileId = 9002;      // 8 x 20 bitmap, the middle of the caps' face
inline constexpr UINT kTestCapId = 9003;       // 12 x 20 bitmap, the face's left cap
inline constexpr UINT kTestIconId = 9004;      // 16 x 16 icon
inline constexpr UINT kTestRightCapId = 9005;  // 12 x 20 bitmap, the face's right cap

inline std::string GuiTestOutput() { return ZUVO_GUI_TEST_OUTPUT; }
inline std::string GuiPicture(const std::string& name) { return std::string(ZUVO_GUI_PICTURES) + "/" + name; }

}  // namespace zuvo::test
