#include "Sheet.h"

#include <cairo.h>

#include <algorithm>
#include <cstdio>

#include "Art.h"

namespace zuvo::skin {

namespace {

constexpr int kSheetWidth = 1100;
constexpr int kPad = 8;
constexpr int kMinCell = 132;
constexpr int kTextLine = 13;
constexpr double kFontSize = 10.5;

// What a row shows on the sheet: its picture, or every size of an icon, or
// every frame of an animation.
std::vector<Art> Shown(const PictureRow& row) {
    std::vector<Art> shown;
    if (row.kind == "bitmap") shown.push_back(DrawArt(row.role, row.width, row.height, false));
    else if (row.kind == "icon")
        for (int side : row.iconSizes) shown.push_back(DrawArt(row.role, side, side, true));
    else if (row.kind == "gif")
        for (int i = 0; i < row.frames; ++i)
            shown.push_back(DrawAnimationFrame(row.role, row.width, row.height, i, row.frames));
    return shown;
}

struct Cell {
    const PictureRow* row;
    std::vector<Art> shown;
    int contentWidth = 0, contentHeight = 0, width = 0, height = 0, x = 0, y = 0;
    bool stacked = false;
};

// Frames of a wide animation go under each other, small ones side by side.
void Measure(Cell& c) {
    c.stacked = !c.shown.empty() && c.shown.front().width * static_cast<int>(c.shown.size()) > kSheetWidth;
    for (const Art& a : c.shown) {
        if (c.stacked) {
            c.contentWidth = std::max(c.contentWidth, a.width);
            c.contentHeight += a.height + (c.contentHeight ? 4 : 0);
        } else {
            c.contentWidth += a.width + (c.contentWidth ? 6 : 0);
            c.contentHeight = std::max(c.contentHeight, a.height);
        }
    }
    c.width = std::max(c.contentWidth, kMinCell - 2 * kPad) + 2 * kPad;
    c.height = c.contentHeight + 2 * kPad + 2 * kTextLine + 4;
}

void Blit(cairo_t* cr, const Art& a, int x, int y) {
    cairo_surface_t* s = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(a.pixels.data())), CAIRO_FORMAT_ARGB32, a.width,
        a.height, a.width * 4);
    cairo_set_source_surface(cr, s, x, y);
    cairo_paint(cr);
    cairo_surface_destroy(s);
}

// The text cut to `width` pixels, ending in "..." when cut.
std::string Fit(cairo_t* cr, const std::string& text, double width) {
    cairo_text_extents_t e;
    cairo_text_extents(cr, text.c_str(), &e);
    if (e.x_advance <= width) return text;
    std::string cut = text;
    while (!cut.empty()) {
        cut.pop_back();
        const std::string shown = cut + "...";
        cairo_text_extents(cr, shown.c_str(), &e);
        if (e.x_advance <= width) return shown;
    }
    return "";
}

}  // namespace

bool WriteSheet(const std::vector<PictureRow>& rows, const std::string& path, std::string& error) {
    std::vector<Cell> cells;
    for (const PictureRow& row : rows) {
        Cell c;
        c.row = &row;
        c.shown = Shown(row);
        if (c.shown.empty()) continue;  // a sound
        Measure(c);
        cells.push_back(std::move(c));
    }
    // Flow the cells into lines.
    int x = kPad, y = kPad, lineHeight = 0;
    for (Cell& c : cells) {
        if (x + c.width > kSheetWidth - kPad && x > kPad) {
            x = kPad;
            y += lineHeight + kPad;
            lineHeight = 0;
        }
        c.x = x;
        c.y = y;
        x += c.width + kPad;
        lineHeight = std::max(lineHeight, c.height);
    }
    const int height = y + lineHeight + kPad;
    cairo_surface_t* sheet = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kSheetWidth, height);
    cairo_t* cr = cairo_create(sheet);
    cairo_set_source_rgb(cr, 0.90, 0.91, 0.89);
    cairo_paint(cr);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, kFontSize);
    for (const Cell& c : cells) {
        cairo_rectangle(cr, c.x + 0.5, c.y + 0.5, c.width - 1, c.height - 1);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_fill_preserve(cr);
        cairo_set_source_rgb(cr, 0.75, 0.78, 0.82);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        const bool stacked = c.stacked;
        int at = 0;
        for (const Art& a : c.shown) {
            const int px = c.x + (c.width - c.contentWidth) / 2 + (stacked ? 0 : at);
            const int py = c.y + kPad + (stacked ? at : 0);
            if (c.row->kind == "icon") {
                // A light check pattern shows the icon's transparent parts.
                for (int j = 0; j < a.height; j += 4)
                    for (int i = 0; i < a.width; i += 4) {
                        const bool dark = ((i + j) / 4) % 2;
                        cairo_rectangle(cr, px + i, py + j, std::min(4, a.width - i), std::min(4, a.height - j));
                        cairo_set_source_rgb(cr, dark ? 0.86 : 0.95, dark ? 0.87 : 0.95, dark ? 0.88 : 0.95);
                        cairo_fill(cr);
                    }
            }
            Blit(cr, a, px, py);
            at += stacked ? a.height + 4 : a.width + 6;
        }
        const PictureRow& r = *c.row;
        std::string size = std::to_string(r.width) + "x" + std::to_string(r.height);
        if (r.kind == "gif") size += ", " + std::to_string(r.frames) + " frames";
        const std::string first = std::to_string(r.id) + "  " + r.kind + "  " + size;
        cairo_set_source_rgb(cr, 0.15, 0.25, 0.37);
        const double textY = c.y + kPad + c.contentHeight + 4;
        cairo_move_to(cr, c.x + kPad, textY + kTextLine - 3);
        cairo_show_text(cr, Fit(cr, first, c.width - 2 * kPad).c_str());
        cairo_set_source_rgb(cr, 0.30, 0.33, 0.37);
        cairo_move_to(cr, c.x + kPad, textY + 2 * kTextLine - 3);
        cairo_show_text(cr, Fit(cr, r.role, c.width - 2 * kPad).c_str());
    }
    cairo_destroy(cr);
    const std::string temp = path + ".tmp";
    const cairo_status_t status = cairo_surface_write_to_png(sheet, temp.c_str());
    cairo_surface_destroy(sheet);
    if (status != CAIRO_STATUS_SUCCESS || std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace zuvo::skin
