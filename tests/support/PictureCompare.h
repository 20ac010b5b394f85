// Compares a picture a test drew with a fixture PNG, pixel for pixel (text
// looks the same on every host through the project's own font
// configuration). On a mismatch the actual picture and a difference picture
// (mismatching pixels red on a grey copy of the fixture) are written beside
// the test's output. ZUVO_UPDATE_PICTURES=1 rewrites the fixture instead: a
// developer's step after a deliberate change, never one for CI. Links cairo.
#pragma once

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace zuvo::test {

// Opaque pixels, 0x00RRGGBB, row by row.
struct TestPicture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

inline bool WriteTestPicture(const TestPicture& picture, const std::string& path) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, picture.width, picture.height);
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            reinterpret_cast<uint32_t*>(data + y * stride)[x] = picture.At(x, y) & 0xFFFFFFu;
    cairo_surface_mark_dirty(s);
    const bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    return ok;
}

// False when the file is missing or no PNG.
inline bool ReadTestPicture(const std::string& path, TestPicture& out) {
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return false;
    }
    cairo_surface_t* rgb = cairo_image_surface_create(CAIRO_FORMAT_RGB24, cairo_image_surface_get_width(s),
                                                      cairo_image_surface_get_height(s));
    cairo_t* cr = cairo_create(rgb);
    cairo_set_source_surface(cr, s, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(rgb);
    out.width = cairo_image_surface_get_width(rgb);
    out.height = cairo_image_surface_get_height(rgb);
    out.pixels.assign(static_cast<size_t>(out.width) * out.height, 0);
    const unsigned char* data = cairo_image_surface_get_data(rgb);
    const int stride = cairo_image_surface_get_stride(rgb);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            out.pixels[static_cast<size_t>(y) * out.width + x] = reinterpret_cast<const uint32_t*>(data +
                                                                                                   y * stride)[x] &
                                                                 0xFFFFFFu;
    cairo_surface_destroy(rgb);
    cairo_surface_destroy(s);
    return true;
}

// `fixture` is the PNG's path; `outputFolder` takes <name>.actual.png and
// <name>.diff.png on a mismatch, <name> being the fixture's file name
// without ".png".
inline ::testing::AssertionResult MatchesFixturePicture(const TestPicture& actual, const std::string& fixture,
                                                        const std::string& outputFolder) {
    const char* update = std::getenv("ZUVO_UPDATE_PICTURES");
    if (update && std::string(update) == "1") {
        if (!WriteTestPicture(actual, fixture)) return ::testing::AssertionFailure() << "cannot write " << fixture;
        return ::testing::AssertionSuccess() << "rewrote " << fixture;
    }
    std::string name = fixture.substr(fixture.find_last_of('/') + 1);
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0) name.resize(name.size() - 4);
    const std::string actualPath = outputFolder + "/" + name + ".actual.png";
    TestPicture expected;
    if (!ReadTestPicture(fixture, expected)) {
        WriteTestPicture(actual, actualPath);
        return ::testing::AssertionFailure() << "no fixture " << fixture << "; the picture drawn is " << actualPath;
    }
    if (expected.width != actual.width || expected.height != actual.height) {
        WriteTestPicture(actual, actualPath);
        return ::testing::AssertionFailure() << "size " << actual.width << "x" << actual.height << ", fixture "
                                             << expected.width << "x" << expected.height << "; see " << actualPath;
    }
    TestPicture diff = expected;
    int wrong = 0;
    int firstX = -1, firstY = -1;
    for (int y = 0; y < actual.height; ++y)
        for (int x = 0; x < actual.width; ++x) {
            uint32_t& d = diff.pixels[static_cast<size_t>(y) * diff.width + x];
            if (actual.At(x, y) == expected.At(x, y)) {
                const uint32_t p = expected.At(x, y);
                const uint32_t grey = (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 6 + 128;
                d = (grey << 16) | (grey << 8) | grey;
                continue;
            }
            d = 0xFF0000u;
            if (wrong++ == 0) {
                firstX = x;
                firstY = y;
            }
        }
    if (wrong == 0) return ::testing::AssertionSuccess();
    const std::string diffPath = outputFolder + "/" + name + ".diff.png";
    WriteTestPicture(actual, actualPath);
    WriteTestPicture(diff, diffPath);
    return ::testing::AssertionFailure() << wrong << " pixels differ from " << fixture << ", the first at (" << firstX
                                         << ", " << firstY << "); see " << actualPath << " and " << diffPath;
}

}  // namespace zuvo::test
