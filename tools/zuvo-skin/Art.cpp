/*
 * Draws a skin's pictures with cairo from a role, a short text such as "button face, hover: left
 * cap", and returns them as 32-bit premultiplied pixels. DrawArt sends roles that name part of a
 * larger shape to FramePiece, which draws the whole and crops it; other roles go to DrawRole,
 * which tests the text in order and calls one drawing function. Role texts are matched letter by
 * letter, so they are an interface with the caller. The drawing functions share the context's
 * path, source, line style and transform, so their order matters. Animation frames and
 * Unpremultiply stand beside this path.
 */
#include "Art.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zuvo::skin {

namespace {

// ---- The style: one palette, one stroke weight --------------------------

struct Rgb {
    // Channels run from 0 to 1, as cairo takes them, and are not premultiplied; alpha is given
    // separately where a colour is used.
    double r, g, b;
};

// Takes 0xRRGGBB and ignores the bits above. 0x2E7DD7 gives 46/255, 125/255 and 215/255, about
// 0.18, 0.49 and 0.84.
constexpr Rgb Hex(uint32_t v) { return Rgb{((v >> 16) & 0xff) / 255.0, ((v >> 8) & 0xff) / 255.0, (v & 0xff) / 255.0}; }

// t = 0 gives a and t = 1 gives b, with no clamping between, so callers keep t in that range.
// Mix(kBlue, kWhite, 0.35) is blue moved 35 percent of the way to white.
Rgb Mix(Rgb a, Rgb b, double t) { return Rgb{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

constexpr Rgb kWhite = Hex(0xFFFFFF);
constexpr Rgb kInk = Hex(0x27415E);
constexpr Rgb kOutline = Hex(0x7F9AB8);
// The hues come in threes, base, light and dark. Most shapes shade from light at the top to base
// at the bottom and take dark for the outline, so a new hue needs all three.
constexpr Rgb kBlue = Hex(0x2E7DD7);
constexpr Rgb kBlueLight = Hex(0x8CC0F2);
constexpr Rgb kBlueDark = Hex(0x1D5CA8);
constexpr Rgb kGreen = Hex(0x2F9E4F);
constexpr Rgb kGreenLight = Hex(0x8AD69B);
constexpr Rgb kGreenDark = Hex(0x1F7A3A);
constexpr Rgb kAmber = Hex(0xF4B400);
constexpr Rgb kAmberLight = Hex(0xFFE08A);
constexpr Rgb kAmberDark = Hex(0xB07F00);
constexpr Rgb kRed = Hex(0xD9443A);
constexpr Rgb kRedLight = Hex(0xF4958E);
constexpr Rgb kRedDark = Hex(0xA1271F);
constexpr Rgb kGrey = Hex(0x9AA3AD);
constexpr Rgb kGreyLight = Hex(0xDDE2E7);
constexpr Rgb kGreyDark = Hex(0x6B737C);
// The dialogs' gradient (top and bottom) and the boxes' solid background.
constexpr Rgb kDialogTop = Hex(0xF4F5EB);
constexpr Rgb kDialogBottom = Hex(0xDADADA);
// The flat tone behind button faces, bands and soft panels. It shows in the corners outside their
// rounded outlines, so it has to suit the middle of the dialogs' gradient.
const Rgb kDialogMid = Mix(kDialogTop, kDialogBottom, 0.5);
constexpr Rgb kBoxBack = Hex(0xF4F5EB);

// Pictograms are drawn on a 16-unit grid and scaled: the stroke is one unit.
constexpr double kGrid = 16.0;
// In grid units, so it grows with the picture: one pixel at 16 by 16, two at 32 by 32. Functions
// that draw without the grid get it in pixels.
constexpr double kStroke = 1.0;

// ---- Drawing helpers -----------------------------------------------------

class Canvas {
public:
    // A new image surface starts fully transparent, so whatever a function does not paint stays
    // see-through. The members are declared in the order they are set up here, as cr_ is made from
    // s_.
    Canvas(int width, int height)
        : width_(width),
          height_(height),
          s_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)),
          cr_(cairo_create(s_)) {}
    ~Canvas() {
        cairo_destroy(cr_);
        cairo_surface_destroy(s_);
    }
    // A copy would hold the same two handles, and both destructors would release them.
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    cairo_t* cr() { return cr_; }
    // Copies the pixels out, so the Art outlives the canvas. Each pixel is a 32-bit number with
    // alpha in the top byte and colours already multiplied by it.
    Art Take() {
        // cairo may hold back drawing; the flush completes it before the bytes are read directly.
        cairo_surface_flush(s_);
        Art a;
        a.width = width_;
        a.height = height_;
        a.pixels.resize(static_cast<size_t>(width_) * static_cast<size_t>(height_));
        const unsigned char* data = cairo_image_surface_get_data(s_);
        const int stride = cairo_image_surface_get_stride(s_);
        // Row by row, because cairo may pad its rows: the stride can be more than width times 4,
        // while the rows in Art follow each other without gaps.
        for (int y = 0; y < height_; ++y)
            std::memcpy(&a.pixels[static_cast<size_t>(y) * static_cast<size_t>(width_)], data + y * stride,
                        static_cast<size_t>(width_) * 4);
        return a;
    }

private:
    int width_, height_;
    cairo_surface_t* s_;
    cairo_t* cr_;
};

// Cuts w by h pixels out of a picture, starting at (x, y). The source must have at least one
// pixel, as the clamp below needs a valid range.
Art Crop(const Art& from, int x, int y, int w, int h) {
    Art a;
    a.width = w;
    a.height = h;
    a.pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            // Places outside the source take the nearest edge pixel. Cutting 50 columns from a
            // source 48 wide repeats column 47 for the last two, instead of reading past the row.
            const int sx = std::clamp(x + i, 0, from.width - 1), sy = std::clamp(y + j, 0, from.height - 1);
            a.pixels[static_cast<size_t>(j * w + i)] = from.pixels[static_cast<size_t>(sy * from.width + sx)];
        }
    return a;
}

void Source(cairo_t* cr, Rgb c, double alpha = 1.0) { cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha); }

// Fills all that the current clip lets through, whatever the scaling, so it can come before or
// after Grid.
void Paint(cairo_t* cr, Rgb c) {
    Source(cr, c);
    cairo_paint(cr);
}

// Sets the source only; the caller fills. The heights are in the units in force at this moment, so
// it must follow Grid where grid units are meant. Above y0 and below y1 the end colours simply
// continue.
void VGradient(cairo_t* cr, double y0, double y1, Rgb top, Rgb bottom) {
    cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1);
    cairo_pattern_add_color_stop_rgb(p, 0, top.r, top.g, top.b);
    cairo_pattern_add_color_stop_rgb(p, 1, bottom.r, bottom.g, bottom.b);
    cairo_set_source(cr, p);
    // The context keeps its own reference to the pattern, so this one can be given up at once.
    cairo_pattern_destroy(p);
}

void HGradient(cairo_t* cr, double x0, double x1, Rgb left, Rgb right) {
    cairo_pattern_t* p = cairo_pattern_create_linear(x0, 0, x1, 0);
    cairo_pattern_add_color_stop_rgb(p, 0, left.r, left.g, left.b);
    cairo_pattern_add_color_stop_rgb(p, 1, right.r, right.g, right.b);
    cairo_set_source(cr, p);
    cairo_pattern_destroy(p);
}

void RoundRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    // Keeps the corners from overlapping: the radius is at most half the shorter side.
    // SliderChannel relies on it, asking for height / 2 on a shape one pixel lower, and gets fully
    // round ends.
    r = std::min({r, w / 2, h / 2});
    // Starts apart from any point left in the path; otherwise the first arc would be joined to it
    // by a line. That lets several shapes gather in one path before a fill, as Spot does.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 1.5 * M_PI);
    cairo_close_path(cr);
}

// cairo_stroke uses up the path. Where a shape is both filled and outlined, the fill must
// therefore be cairo_fill_preserve and come first. The width is in current units, so it is scaled
// along with the picture.
void Stroke(cairo_t* cr, Rgb c, double width, double alpha = 1.0) {
    Source(cr, c, alpha);
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
}

// Only adds a segment, with its own start, so several lines can be gathered and drawn with one
// Stroke.
void Line(cairo_t* cr, double x0, double y0, double x1, double y1) {
    cairo_move_to(cr, x0, y0);
    cairo_line_to(cr, x1, y1);
}

// The rest of the role after "head: ", split at ", ".
struct Role {
    std::string head;                 // before ": " (all of it when there is none)
    std::vector<std::string> traits;  // after ": ", split at ", "
    // Compares whole traits: "paid" does not match "paid spot".
    bool Is(const std::string& t) const { return std::find(traits.begin(), traits.end(), t) != traits.end(); }
    std::string First() const { return traits.empty() ? std::string() : traits.front(); }
    // The number at the end of the first trait ("connecting 3" gives 3), or 0.
    int Number() const {
        // In "connecting 3" the last character that is no digit is the space at 10, so the number
        // is read from 11. A text without digits at its end gives 0, and so does one of digits
        // only.
        const std::string f = First();
        size_t at = f.find_last_not_of("0123456789");
        if (at == std::string::npos || at + 1 >= f.size()) return 0;
        return std::atoi(f.c_str() + at + 1);
    }
};

Role ParseRole(const std::string& role) {
    Role r;
    // Only the first ": " divides. "button face, hover: left cap" gives the head "button face,
    // hover" and one trait, "left cap"; commas in the head are left alone.
    size_t colon = role.find(": ");
    r.head = role.substr(0, colon);
    if (colon == std::string::npos) return r;
    std::string rest = role.substr(colon + 2);
    size_t from = 0;
    while (true) {
        size_t comma = rest.find(", ", from);
        // At the last trait comma is npos, and the very large count that results makes substr take
        // everything up to the end. A role that stops after ": " gives one empty trait.
        r.traits.push_back(rest.substr(from, comma - from));
        if (comma == std::string::npos) break;
        from = comma + 2;
    }
    return r;
}

bool StartsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

// A pictogram: the grid scaled onto the picture, centred when not square.
void Grid(cairo_t* cr, int width, int height) {
    // The shorter side becomes 16 units: a 24 by 16 picture is shifted 4 pixels right and not
    // scaled. The transform stays in force after the return, and a second call would add to it, so
    // functions that hand on to another that calls Grid reset the matrix first.
    const double side = std::min(width, height);
    cairo_translate(cr, (width - side) / 2, (height - side) / 2);
    cairo_scale(cr, side / kGrid, side / kGrid);
}

// ---- Glyphs (drawn on the grid) -------------------------------------------

void Tick(cairo_t* cr, double x, double y, double s) {
    // Lays the path only; the caller chooses colour and weight and strokes it. (x, y) is the top
    // left of a box s wide, not the middle as in Cross.
    cairo_move_to(cr, x + 0.0 * s, y + 0.5 * s);
    cairo_line_to(cr, x + 0.38 * s, y + 0.88 * s);
    cairo_line_to(cr, x + 1.0 * s, y + 0.1 * s);
}

// Also only a path. r is half the width of the box around the cross, not the length of an arm.
void Cross(cairo_t* cr, double cx, double cy, double r) {
    Line(cr, cx - r, cy - r, cx + r, cy + r);
    Line(cr, cx + r, cy - r, cx - r, cy + r);
}

// A white question mark at the middle of a 16-pixel pictogram: the hook's
// circle (the height of its centre, its radius), where the stem ends, the
// stroke's weight, and the dot (the height of its centre, its radius).
struct SQuestionMark {
    double hookY, hookR, stemEnd, weight, dotY, dotR;
};

void QuestionMark(cairo_t* cr, const SQuestionMark& q) {
    // Anything left in the path would be joined to the start of the hook by a line, so the path is
    // emptied first.
    cairo_new_path(cr);
    // Runs clockwise from just below the left side, over the top, to the lower right; the line
    // that follows continues from there to the middle as the stem, without a break.
    cairo_arc(cr, 8, q.hookY, q.hookR, -M_PI * 0.95, M_PI * 0.3);
    cairo_line_to(cr, 8, q.stemEnd);
    Stroke(cr, kWhite, q.weight);
    cairo_arc(cr, 8, q.dotY, q.dotR, 0, 2 * M_PI);
    Source(cr, kWhite);
    cairo_fill(cr);
}

// The question box's mark, and the help button's like it.
constexpr SQuestionMark kQuestionMark{6.2, 2.4, 9.6, 1.6, 12.2, 0.95};

// A disc with a soft top light, an outline and a shadow below.
void Disc(cairo_t* cr, double cx, double cy, double r, Rgb light, Rgb base, Rgb dark) {
    // Save and restore give back the caller's colour and line width, but the path is not part of
    // what they keep. The path should be empty on entry, or the first arc is joined to what is in
    // it.
    cairo_save(cr);
    // The shadow is the same circle 0.6 units lower and faint, drawn first so that the disc covers
    // all but its lower rim.
    Source(cr, kInk, 0.12);
    cairo_arc(cr, cx, cy + 0.6, r, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    VGradient(cr, cy - r, cy + r, light, base);
    // Keeps the circle in the path for the outline that follows.
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, kStroke * 0.75);
    Source(cr, dark);
    cairo_stroke(cr);
    cairo_restore(cr);
}

// Wi-Fi arcs rising from (cx, cy): `count` arcs and the dot.
void Waves(cairo_t* cr, double cx, double cy, double step, int count, Rgb c, double width) {
    // The round ends stay set after the return, so later strokes of the caller have them too.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (int i = 1; i <= count; ++i) {
        cairo_new_path(cr);
        // A quarter circle centred on straight up, from 135 to 45 degrees above the horizontal.
        // Radii are step, 2 * step and so on, so step 3.1 with three arcs reaches 9.3 units above
        // (cx, cy).
        cairo_arc(cr, cx, cy, step * i, -M_PI * 0.75, -M_PI * 0.25);
        Stroke(cr, c, width);
    }
    cairo_arc(cr, cx, cy, width * 0.8, 0, 2 * M_PI);
    Source(cr, c);
    cairo_fill(cr);
}

// Signal bars in the lower right: `lit` of four filled in `on`, the others
// hollow.
void Bars(cairo_t* cr, int lit, Rgb on, Rgb onDark) {
    // The bars stand on one line at 14.6 and are 4.6, 7.8, 11.0 and 14.2 high, so the last nearly
    // fills the grid. lit may be 0, which leaves all four hollow.
    for (int i = 0; i < 4; ++i) {
        const double h = 4.6 + i * 3.2, x = 1.8 + i * 3.6, w = 3.0;
        RoundRect(cr, x, 14.6 - h, w, h, 0.6);
        if (i < lit) {
            VGradient(cr, 14.6 - h, 14.6, Mix(on, kWhite, 0.35), on);
            cairo_fill_preserve(cr);
            Stroke(cr, onDark, kStroke * 0.7);
        } else {
            Source(cr, kGreyLight, 0.9);
            cairo_fill_preserve(cr);
            Stroke(cr, kGrey, kStroke * 0.7);
        }
    }
}

// A warning triangle with "!" centred at (cx, cy), `s` wide.
void WarningMark(cairo_t* cr, double cx, double cy, double s) {
    // The height follows from the width. In BoxPicture s is 14.6, so h is 13.14 and the triangle,
    // centred at 8.4, reaches from about 1.8 to 15.0, inside the 16 units.
    const double h = s * 0.9;
    cairo_save(cr);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_move_to(cr, cx, cy - h / 2);
    cairo_line_to(cr, cx + s / 2, cy + h / 2);
    cairo_line_to(cr, cx - s / 2, cy + h / 2);
    cairo_close_path(cr);
    VGradient(cr, cy - h / 2, cy + h / 2, kAmberLight, kAmber);
    cairo_fill_preserve(cr);
    Stroke(cr, kAmberDark, kStroke * 0.7);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    Line(cr, cx, cy - h * 0.12, cx, cy + h * 0.18);
    Stroke(cr, kInk, s * 0.13);
    cairo_arc(cr, cx, cy + h * 0.34, s * 0.07, 0, 2 * M_PI);
    Source(cr, kInk);
    cairo_fill(cr);
    cairo_restore(cr);
}

// ---- Check boxes and radio buttons -----------------------------------------
// The button draws one image per state on its white fill: unchecked and
// checked, each plain and pressed; a disabled one greys.

void CheckOrRadio(cairo_t* cr, int width, int height, const Role& role, bool radio) {
    // The whole picture is made white before the shape is drawn, so there is no see-through part
    // around a round button.
    Paint(cr, kWhite);
    const bool green = role.head.find("green") != std::string::npos;
    const bool checked = role.Is("checked");
    const bool pressed = role.Is("pressed");
    const bool disabled = role.Is("disabled");
    Rgb tone = green ? kGreen : kBlue, light = green ? kGreenLight : kBlueLight, dark = green ? kGreenDark : kBlueDark;
    // Replaces all three tones at once, so a disabled button keeps its shape and its mark and
    // loses only its colour, green or blue.
    if (disabled) tone = kGrey, light = kGreyLight, dark = kGreyDark;
    // One pixel less than the picture leaves half a pixel on either side for the outline. At 13 by
    // 13 the side is 12 and starts at 0.5, so a line one pixel wide falls exactly on pixels.
    const double side = std::min(width, height) - 1.0;
    const double x = (width - side) / 2, y = (height - side) / 2;
    if (radio) cairo_arc(cr, width / 2.0, height / 2.0, side / 2, 0, 2 * M_PI);
    else RoundRect(cr, x, y, side, side, side * 0.2);
    // A checked box is filled with the full tone because its tick is white. A checked radio button
    // keeps the pale fill of the other cases, as its dot carries the colour.
    if (checked && !radio) VGradient(cr, y, y + side, pressed ? tone : light, pressed ? dark : tone);
    else if (pressed) VGradient(cr, y, y + side, Mix(light, kWhite, 0.3), Mix(light, kWhite, 0.75));
    else VGradient(cr, y, y + side, kWhite, Mix(kGreyLight, kWhite, 0.4));
    cairo_fill_preserve(cr);
    // The outline is taken from the dark tone, softened towards grey while the button is neither
    // checked nor pressed.
    Stroke(cr, pressed ? dark : (checked ? dark : Mix(dark, kGrey, 0.45)), 1.0);
    if (!checked) return;
    if (radio) {
        cairo_arc(cr, width / 2.0, height / 2.0, side * 0.24, 0, 2 * M_PI);
        VGradient(cr, height / 2.0 - side * 0.24, height / 2.0 + side * 0.24, pressed ? tone : light, dark);
        cairo_fill(cr);
        return;
    }
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    Tick(cr, x + side * 0.2, y + side * 0.2, side * 0.6);
    // The floor of 1.5 pixels keeps the tick visible in small boxes; it takes over when the side
    // is under 10 pixels.
    Stroke(cr, kWhite, std::max(1.5, side * 0.15));
}

// ---- Pieces cut out of one whole drawing --------------------------------
// Frames, button faces and slider channels are drawn whole and cut into
// their pieces, so that the pieces meet as the whole did: a middle piece
// repeats along its length without a seam, and caps join it.

// A button face (normal, pressed, hover, focus, disabled), `width` wide.
void ButtonFace(cairo_t* cr, int width, int height, const std::string& face) {
    Paint(cr, kDialogMid);
    // The face leaves its last row to a soft shadow, so that a button one
    // row shorter than the face loses nothing but the shadow.
    const double body = height - 1;
    // These are the colours of the normal face. "focus" keeps them and adds a ring later, and a
    // name not tested below is drawn as normal.
    Rgb top = kWhite, bottom = Hex(0xDCE6F0), border = kOutline;
    if (face == "hover") bottom = Hex(0xC4DCF5), border = Hex(0x3E7CC4);
    if (face == "pressed") top = Hex(0xB9CFE8), bottom = Hex(0xE6EEF7), border = Hex(0x2F5F95);
    if (face == "disabled") top = Hex(0xF3F3F3), bottom = Hex(0xE2E2E2), border = Hex(0xBDBDBD);
    // This strip straddles the last two rows. The face drawn over it next hides the upper part, so
    // only the lower one shows as a shadow.
    RoundRect(cr, 0.5, body - 0.5, width - 1, 1, 3);
    Source(cr, kInk, 0.16);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    // The half pixel puts the middle of a one-pixel line in the middle of a pixel. On whole
    // numbers it would spread over two rows and look blurred.
    RoundRect(cr, 0.5, 0.5, width - 1, body - 1, 3);
    VGradient(cr, 0, body, top, bottom);
    cairo_fill_preserve(cr);
    Stroke(cr, border, 1);
    if (face == "pressed") {
        // Inset: a shadow under the top edge.
        Line(cr, 3, 1.5, width - 3, 1.5);
        Stroke(cr, Hex(0x8FA9C6), 1);
    } else if (face != "disabled") {
        // A light edge under the top outline raises the face. A disabled face gets neither this
        // nor the inset shadow and looks flat.
        Line(cr, 3, 1.5, width - 3, 1.5);
        Stroke(cr, kWhite, 1, 0.9);
    }
    if (face == "focus") {
        // Drawn inside the normal outline, so the focused face is no larger than the others and
        // its caps still fit.
        RoundRect(cr, 2.5, 2.5, width - 5, body - 5, 2);
        Stroke(cr, Hex(0x5B9BE0), 1);
    }
}

// The edit frame: an outline over an inner ring, shaded at the top and left
// and lighter at the right and bottom (close enough that the corners, where
// they meet, make no step).
void EditFrame(cairo_t* cr, int width, int height) {
    Paint(cr, kWhite);
    // The order builds the shading: the light ring first, then darker lines over its top and left,
    // and the outline last, over the ends of both.
    cairo_rectangle(cr, 1.5, 1.5, width - 3, height - 3);
    Stroke(cr, Hex(0xE8EDF2), 1);
    // The ring is two rows deep at the bottom: the framed control covers the
    // upper one.
    cairo_rectangle(cr, 1, height - 3, width - 2, 2);
    Source(cr, Hex(0xE8EDF2));
    cairo_fill(cr);
    Line(cr, 1, 1.5, width - 2, 1.5);
    Line(cr, 1.5, 1, 1.5, height - 2);
    Stroke(cr, Hex(0xDCE3EA), 1);
    // The corners round within their 2 pixels.
    RoundRect(cr, 0.5, 0.5, width - 1, height - 1, 1);
    Stroke(cr, Hex(0x8FA3B8), 1);
}

// The skinned dialog's frame: caption band over a bevelled border.
void DialogFrame(cairo_t* cr, int width, int height, int caption, int border) {
    // Across the border, from the outer edge in.
    HGradient(cr, 0, border, Hex(0x5C86B0), Hex(0x86A8CB));
    // The side borders run the full height, so the caption band below is drawn only between them,
    // and the bottom border is laid over their lower ends.
    cairo_rectangle(cr, 0, 0, border, height);
    cairo_fill(cr);
    HGradient(cr, width - border, width, Hex(0x86A8CB), Hex(0x5C86B0));
    cairo_rectangle(cr, width - border, 0, border, height);
    cairo_fill(cr);
    VGradient(cr, height - border, height, Hex(0x86A8CB), Hex(0x5C86B0));
    // A trapezoid, not a rectangle: its slanted ends meet the side borders at 45 degrees, so the
    // shading turns the corner as on a bevelled frame.
    cairo_move_to(cr, 0, height);
    cairo_line_to(cr, border, height - border);
    cairo_line_to(cr, width - border, height - border);
    cairo_line_to(cr, width, height);
    cairo_close_path(cr);
    cairo_fill(cr);
    // The caption band between the borders.
    VGradient(cr, 0, caption, Hex(0x7FB0E2), Hex(0x3F77B4));
    cairo_rectangle(cr, border, 0, width - 2 * border, caption);
    cairo_fill(cr);
    Line(cr, border, 1.5, width - border, 1.5);
    Stroke(cr, kWhite, 1, 0.35);
    // The inner line where the client area starts.
    cairo_rectangle(cr, border - 0.5, caption - 0.5, width - 2 * border + 1, height - border - caption + 1);
    Stroke(cr, Hex(0x3F6A96), 1);
    cairo_rectangle(cr, 0.5, 0.5, width - 1, height - 1);
    Stroke(cr, Hex(0x2B4A6B), 1);
}

// The slider's channel: a rounded groove, shaded at the top.
void SliderChannel(cairo_t* cr, int width, int height) {
    // White shows around the rounded ends, as the channel is painted on a white ground.
    Paint(cr, kWhite);
    RoundRect(cr, 0.5, 0.5, width - 1, height - 1, height / 2.0);
    VGradient(cr, 0, height, Hex(0xB5C3D2), Hex(0xE8EDF2));
    cairo_fill_preserve(cr);
    Stroke(cr, Hex(0x8C9BAB), 1);
}

// A band: the caption bar (blue), the compass bar and the page frame
// (light, outlined), a list row's bottom strip (a soft line).
void Band(cairo_t* cr, int width, int height, const std::string& kind) {
    Paint(cr, kDialogMid);
    // The test looks at the start only, so "caption bar, expanded" gets the same blue band as
    // "caption bar".
    if (StartsWith(kind, "caption bar")) {
        RoundRect(cr, 0.5, 0.5, width - 1, height - 1, std::min(6.0, height / 2.0));
        VGradient(cr, 0, height, Hex(0x7FB0E2), Hex(0x3F77B4));
        cairo_fill_preserve(cr);
        return Stroke(cr, Hex(0x2F5F95), 1);
    }
    if (StartsWith(kind, "list row")) {
        Paint(cr, kWhite);
        // The gradient spans the whole height while only the lower half is filled, so the strip
        // starts already half tinted, at about 0xEEF3F8, and reads as a line under the row.
        VGradient(cr, 0, height, kWhite, Hex(0xDCE6F0));
        cairo_rectangle(cr, 0, height / 2.0, width, height / 2.0);
        return cairo_fill(cr);
    }
    RoundRect(cr, 0.5, 0.5, width - 1, height - 1, std::min(5.0, height / 2.0));
    VGradient(cr, 0, height, kWhite, Hex(0xE3EAF2));
    cairo_fill_preserve(cr);
    Stroke(cr, kOutline, 1);
}

// Which piece of a whole a role names, and where the whole is cut.
Art FramePiece(const std::string& role, int w, int h) {
    const Role r = ParseRole(role);
    // The piece is the last trait, empty when there is none. An unknown piece is no error: each
    // branch ends in a crop for the names it does not test.
    const std::string piece = r.traits.empty() ? std::string() : r.traits.back();
    if (StartsWith(role, "button face")) {
        const int whole = 48;
        // The whole has the height of the piece asked for, so all pieces of one face must be
        // requested with the same height to fit together.
        Canvas c(whole, h);
        // The state stands after the comma in the head: "button face, hover" gives "hover". The
        // head has to hold that comma.
        ButtonFace(c.cr(), whole, h, r.head.substr(r.head.find(", ") + 2));
        Art a = c.Take();
        if (piece == "left cap") return Crop(a, 0, 0, w, h);
        if (piece == "right cap") return Crop(a, whole - w, 0, w, h);
        // Taken from the centre, where the columns are all alike. A piece 8 wide gets columns 20
        // to 27, well away from the rounded ends, so it can be repeated.
        return Crop(a, (whole - w) / 2, 0, w, h);
    }
    if (StartsWith(role, "edit frame")) {
        const int whole = 40;
        Canvas c(whole, whole);
        EditFrame(c.cr(), whole, whole);
        Art a = c.Take();
        // Starts the side pieces away from the corners, going by the longer side of the piece. A
        // strip 2 by 20 gives 10, so it covers rows 10 to 29 of 40.
        const int mid = (whole - std::max(w, h)) / 2;
        if (piece == "top-left corner") return Crop(a, 0, 0, w, h);
        if (piece == "top-right corner") return Crop(a, whole - w, 0, w, h);
        if (piece == "bottom-right corner") return Crop(a, whole - w, whole - h, w, h);
        if (piece == "bottom-left corner") return Crop(a, 0, whole - h, w, h);
        if (piece == "top side") return Crop(a, mid, 0, w, h);
        if (piece == "bottom side") return Crop(a, mid, whole - h, w, h);
        if (piece == "left side") return Crop(a, 0, mid, w, h);
        return Crop(a, whole - w, mid, w, h);  // right side
    }
    if (StartsWith(role, "dialog frame")) {
        // The whole: caption 26 high, borders and bottom 8 wide (the pieces'
        // own sizes set the cut).
        const int border = 8, caption = 26, width = 300, height = caption + 75 + border;
        // The whole is 300 by 109: 26 of caption, 75 of plain border and 8 of bottom.
        Canvas c(width, height);
        DialogFrame(c.cr(), width, height, caption, border);
        Art a = c.Take();
        if (piece == "simple caption") return Crop(a, 0, 0, w, h);
        // Side pieces start right under the caption. They are straight for 75 rows; a taller piece
        // would take in the slanted corner at the bottom.
        if (piece == "left border") return Crop(a, 0, caption, w, h);
        if (piece == "right border") return Crop(a, width - w, caption, w, h);
        // Measured from the lower edge, so the outer outline is in the piece whatever its height.
        return Crop(a, 0, height - h, w, h);  // bottom
    }
    if (StartsWith(role, "page frame")) {
        // The page buttons' baseline: a line with a light edge under it,
        // two rows down in the corners and the middle, at the top of the
        // piece under the buttons (the window draws that piece two rows
        // lower), so that the pieces make one straight line.
        Canvas c(w, h);
        Paint(c.cr(), kDialogTop);
        // In a very low piece the line moves up to stay inside: with h = 2 it is on row 1, with h
        // = 1 on row 0.
        const int line = piece == "under the buttons" ? 0 : std::min(2, h - 1);
        cairo_rectangle(c.cr(), 0, line, w, 1);
        Source(c.cr(), kOutline);
        cairo_fill(c.cr());
        // The light edge is left out where the line is already on the last row.
        if (line + 1 < h) {
            cairo_rectangle(c.cr(), 0, line + 1, w, 1);
            Source(c.cr(), kWhite);
            cairo_fill(c.cr());
        }
        return c.Take();
    }
    if (role == "caption bar, expanded: below the right end") {
        // Under the help button, between the bar and the header: the
        // window's own background, so that the bar ends where its right
        // end does.
        Canvas c(w, h);
        Paint(c.cr(), kDialogTop);
        return c.Take();
    }
    if (role == "compass bar: left end") {
        // The compass disc stands on the view's white beside the bar: the
        // bar's rounded end closes the piece, right of the disc's place.
        constexpr int kEnd = 12;
        Canvas c(w, h);
        Paint(c.cr(), kWhite);
        // The clip is set in the piece's own coordinates before the shift. The band's background
        // would otherwise cover the white kept for the disc.
        cairo_rectangle(c.cr(), w - kEnd, 0, kEnd, h);
        cairo_clip(c.cr());
        cairo_translate(c.cr(), w - kEnd, 0);
        // Drawn 60 wide, but only its first 12 columns, the round end, fall inside the clip.
        Band(c.cr(), 60, h, r.head);
        return c.Take();
    }
    if (StartsWith(role, "caption bar") || StartsWith(role, "compass bar") || StartsWith(role, "list row")) {
        // A band drawn whole 60 wide and cut: ends round, the middle repeats.
        const int whole = 60;
        Canvas c(whole, h);
        Band(c.cr(), whole, h, r.head);
        Art a = c.Take();
        // "left corner" and "under the buttons" are cut like a left end, the last at whatever
        // width the piece has. The two roles with pictures of their own were taken out above, so
        // their order before this branch matters.
        if (piece == "left end" || piece == "left corner" || piece == "under the buttons") return Crop(a, 0, 0, w, h);
        if (piece == "right end" || piece == "right corner" || piece == "below the right end")
            return Crop(a, whole - w, 0, w, h);
        return Crop(a, (whole - w) / 2, 0, w, h);
    }
    // Slider channel.
    const int whole = 40;
    // Reached by every piece role that no branch above took. DrawArt sends only what IsPiece
    // accepts, and the slider channel is the one left over.
    Canvas c(whole, h);
    SliderChannel(c.cr(), whole, h);
    Art a = c.Take();
    if (piece == "left cap") return Crop(a, 0, 0, w, h);
    if (piece == "right cap") return Crop(a, whole - w, 0, w, h);
    return Crop(a, (whole - w) / 2, 0, w, h);
}

void SliderThumb(cairo_t* cr, int width, int height) {
    Paint(cr, kWhite);
    RoundRect(cr, 0.5, 0.5, width - 1, height - 1, 3);
    VGradient(cr, 0, height, Hex(0x8CC0F2), kBlue);
    cairo_fill_preserve(cr);
    Stroke(cr, kBlueDark, 1);
    // Three light lines, 3 pixels apart around the middle, as a grip. They start 3 pixels in,
    // clear of the rounded corners.
    for (int i = -1; i <= 1; ++i) {
        Line(cr, 3, height / 2.0 + i * 3 + 0.5, width - 3, height / 2.0 + i * 3 + 0.5);
        Stroke(cr, kWhite, 1, 0.75);
    }
}

// ---- Boxes' pictures ---------------------------------------------------------

void BoxPicture(cairo_t* cr, int width, int height, const std::string& kind, Rgb back) {
    Paint(cr, back);
    Grid(cr, width, height);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    // The triangle stands alone; only the other kinds get a disc behind their mark.
    if (kind == "warning") {
        WarningMark(cr, 8, 8.4, 14.6);
        return;
    }
    const bool error = kind == "error";
    // With a radius of 7.1 the shadow ends at 15.7, just inside the grid. A kind that is neither
    // error nor question is drawn as information.
    Disc(cr, 8, 8, 7.1, error ? kRedLight : kBlueLight, error ? kRed : kBlue, error ? kRedDark : kBlueDark);
    if (error) {
        Cross(cr, 8, 8, 2.9);
        Stroke(cr, kWhite, 1.7);
    } else if (kind == "question") {
        QuestionMark(cr, kQuestionMark);
    } else {  // information
        cairo_arc(cr, 8, 4.6, 1.0, 0, 2 * M_PI);
        Source(cr, kWhite);
        cairo_fill(cr);
        Line(cr, 8, 7.4, 8, 12.2);
        Stroke(cr, kWhite, 1.8);
    }
}

// ---- The application and the tray ------------------------------------------------

void AppMark(cairo_t* cr, int width, int height) {
    // No background is painted, so the corners outside the tile stay transparent in an icon.
    Grid(cr, width, height);
    RoundRect(cr, 0.5, 0.5, 15, 15, 3.5);
    VGradient(cr, 0, 16, Hex(0x5FA6EE), kBlueDark);
    cairo_fill_preserve(cr);
    Stroke(cr, Hex(0x174C8C), kStroke * 0.7);
    Waves(cr, 8, 12.2, 3.1, 3, kWhite, 1.5);
}

void Tray(cairo_t* cr, int width, int height, const Role& role) {
    Grid(cr, width, height);
    const std::string state = role.First();
    if (StartsWith(state, "connecting")) {
        // "connecting 2" lights two bars. The clamp makes a missing number 1, so at least one bar
        // is lit, and anything above 4 counts as 4.
        Bars(cr, std::clamp(role.Number(), 1, 4), kBlue, kBlueDark);
        return;
    }
    // "connected without internet" passes this test too, so it has full green bars under its
    // warning sign. "not connected" does not begin with "connected" and falls to the grey ones.
    if (StartsWith(state, "connected") || StartsWith(state, "message waiting")) Bars(cr, 4, kGreen, kGreenDark);
    else Bars(cr, 0, kGrey, kGreyDark);
    if (state == "connected without internet") {
        WarningMark(cr, 4.4, 4.6, 7.6);
    } else if (state == "not connected") {
        Disc(cr, 4.2, 4.2, 3.4, kRedLight, kRed, kRedDark);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        Cross(cr, 4.2, 4.2, 1.4);
        Stroke(cr, kWhite, 1.1);
    } else if (StartsWith(state, "message waiting")) {
        // A speech bubble that pulses over the three frames.
        const int n = std::clamp(role.Number(), 1, 3);
        const Rgb fill = n == 1 ? kAmber : (n == 2 ? kAmberLight : kWhite);
        RoundRect(cr, 0.6, 0.8, 8, 5.8, 1.6);
        // The tail is an open shape: filling closes it, but stroking does not draw its upper edge.
        cairo_move_to(cr, 2.4, 6.4);
        cairo_line_to(cr, 2.0, 8.6);
        cairo_line_to(cr, 4.6, 6.4);
        Source(cr, fill);
        cairo_fill_preserve(cr);
        Stroke(cr, kAmberDark, kStroke * 0.7);
    }
}

// ---- Notices -------------------------------------------------------------------------

// An emblem in a 16-unit box: what a notice is about.
void Emblem(cairo_t* cr, const std::string& about) {
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    if (about == "premium") {
        Disc(cr, 8, 8, 7.2, kAmberLight, kAmber, kAmberDark);
        cairo_new_path(cr);
        for (int i = 0; i < 10; ++i) {
            // Ten points, 36 degrees apart, starting straight up, alternate between the outer
            // radius 4.8 and the inner 2.2, which makes a star of five points.
            const double a = -M_PI / 2 + i * M_PI / 5, r = i % 2 ? 2.2 : 4.8;
            // After cairo_new_path the first line_to only sets the starting point, so the loop
            // needs no separate move_to.
            cairo_line_to(cr, 8 + r * std::cos(a), 8.3 + r * std::sin(a));
        }
        cairo_close_path(cr);
        Source(cr, kWhite);
        cairo_fill(cr);
    } else if (about == "update" || about == "mandatory update") {
        // Both updates share the downward arrow; only the disc tells them apart, amber for the
        // mandatory one.
        if (about == "update") Disc(cr, 8, 8, 7.2, kGreenLight, kGreen, kGreenDark);
        else Disc(cr, 8, 8, 7.2, kAmberLight, kAmber, kAmberDark);
        Line(cr, 8, 3.8, 8, 11.2);
        cairo_move_to(cr, 4.9, 8.4);
        cairo_line_to(cr, 8, 11.5);
        cairo_line_to(cr, 11.1, 8.4);
        Stroke(cr, kWhite, 1.6);
    } else if (about == "synchronisation") {
        Disc(cr, 8, 8, 7.2, kBlueLight, kBlue, kBlueDark);
        cairo_new_path(cr);
        cairo_arc(cr, 8, 8, 3.8, -M_PI * 0.9, -M_PI * 0.1);
        // Each arc is stroked before the next is laid. In one path the end of the first would be
        // joined to the start of the second by a line across the disc.
        Stroke(cr, kWhite, 1.4);
        cairo_arc(cr, 8, 8, 3.8, M_PI * 0.1, M_PI * 0.9);
        Stroke(cr, kWhite, 1.4);
        // Both arrowheads can share one stroke, since each begins with a move_to.
        cairo_move_to(cr, 12.6, 5.2);
        cairo_line_to(cr, 11.9, 7.6);
        cairo_line_to(cr, 9.6, 6.7);
        cairo_move_to(cr, 3.4, 10.8);
        cairo_line_to(cr, 4.1, 8.4);
        cairo_line_to(cr, 6.4, 9.3);
        Stroke(cr, kWhite, 1.4);
    } else if (about == "user") {
        Disc(cr, 8, 8, 7.2, kGreenLight, kGreen, kGreenDark);
        cairo_arc(cr, 8, 6.2, 2.3, 0, 2 * M_PI);
        Source(cr, kWhite);
        cairo_fill(cr);
        // The shoulders are a piece of a circle cut off by a straight line, which cairo_close_path
        // draws.
        cairo_arc(cr, 8, 13.6, 4.4, M_PI * 1.15, M_PI * 1.85);
        cairo_close_path(cr);
        cairo_fill(cr);
    } else {
        // Any other subject, an empty one included, gets the blue disc with the waves.
        Disc(cr, 8, 8, 7.2, kBlueLight, kBlue, kBlueDark);
        Waves(cr, 8, 11.6, 2.6, 3, kWhite, 1.3);
    }
}

void NoticeBackground(cairo_t* cr, int width, int height, const Role& role) {
    Paint(cr, kWhite);
    // Body, header band and outline.
    VGradient(cr, 0, height, kWhite, Hex(0xE6EDF5));
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_fill(cr);
    // The header is 30 pixels high whatever the notice's size; only the body's gradient stretches
    // with it.
    VGradient(cr, 0, 30, Hex(0x7FB0E2), Hex(0x3F77B4));
    cairo_rectangle(cr, 0, 0, width, 30);
    cairo_fill(cr);
    Line(cr, 0, 30.5, width, 30.5);
    Stroke(cr, Hex(0x2F5F95), 1);
    cairo_rectangle(cr, 0.5, 0.5, width - 1, height - 1);
    Stroke(cr, Hex(0x2B4A6B), 1);
    // The emblem left of the lines (they start 70 pixels in).
    cairo_save(cr);
    // The emblem's 16 units become 40 pixels, a scale of 2.5, so it covers 15 to 55 across and
    // ends before the lines of text.
    cairo_translate(cr, 15, 44);
    cairo_scale(cr, 40 / kGrid, 40 / kGrid);
    // The first trait names the subject. Emblem changes line ends and joins, which the restore
    // below takes back along with the scale.
    Emblem(cr, role.First());
    cairo_restore(cr);
}

// A strip of four button states side by side: normal, hover, pressed,
// disabled.
void NoticeButtons(cairo_t* cr, int width, int height, const std::string& what) {
    // Whole pixels, so that each state starts on one. Columns left over when the width is no
    // multiple of 4 keep the background at the right.
    const int frame = width / 4;
    const bool close = what == "close";
    // The close button lies on the header, so its ground is close to the middle of the header's
    // gradient; the others stand on the body and take its lower colour.
    Paint(cr, close ? Hex(0x5F93C9) : Hex(0xE6EDF5));
    static const char* const kStates[] = {"normal", "hover", "pressed", "disabled"};
    for (int i = 0; i < 4; ++i) {
        const std::string state = kStates[i];
        cairo_save(cr);
        cairo_translate(cr, i * frame, 0);
        // The faces follow ButtonFace's colours state by state, with a colour for the glyph added.
        // A change to one set should be made in the other if they are to stay alike.
        Rgb top = kWhite, bottom = Hex(0xDCE6F0), border = kOutline, glyph = kBlueDark;
        if (state == "hover") bottom = Hex(0xC4DCF5), border = Hex(0x3E7CC4), glyph = kBlue;
        if (state == "pressed") top = Hex(0xB9CFE8), bottom = Hex(0xE6EEF7), border = Hex(0x2F5F95);
        if (state == "disabled") top = Hex(0xF3F3F3), bottom = Hex(0xE2E2E2), border = Hex(0xBDBDBD), glyph = kGrey;
        // A pressed face shrinks by a pixel on each side, and its glyph moves a pixel right and
        // down, which makes it look pushed in.
        const double inset = state == "pressed" ? 1 : 0;
        RoundRect(cr, 0.5 + inset, 0.5 + inset, frame - 1 - 2 * inset, height - 1 - 2 * inset, 3);
        VGradient(cr, 0, height, top, bottom);
        cairo_fill_preserve(cr);
        Stroke(cr, border, 1);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        // The glyph is sized by the height alone, so a wide button has the same glyph with more
        // room beside it.
        const double cx = frame / 2.0 + inset, cy = height / 2.0 + inset, s = height * 0.28;
        if (close) {
            Cross(cr, cx, cy, s * 0.9);
        } else if (what == "OK") {
            Tick(cr, cx - s * 1.1, cy - s, s * 2.2);
        } else {  // Continue: an arrow forward
            Line(cr, cx - s * 1.3, cy, cx + s * 1.2, cy);
            cairo_move_to(cr, cx + s * 0.2, cy - s);
            cairo_line_to(cr, cx + s * 1.2, cy);
            cairo_line_to(cr, cx + s * 0.2, cy + s);
        }
        // One stroke for whichever glyph was laid above; the branches only build the path.
        Stroke(cr, glyph, close ? 1.6 : 2);
        // Undoes the shift to this frame. Without it the shifts would add up: the third frame
        // would start at 3 * frame instead of 2 * frame.
        cairo_restore(cr);
    }
}

// ---- Neutral pieces ------------------------------------------------------------------

void SoftPanel(cairo_t* cr, int width, int height, bool icon) {
    // An icon is left transparent outside the panel's rounded corners; other pictures need a
    // ground there.
    if (!icon) Paint(cr, kDialogMid);
    const double r = std::min(width, height) * 0.18;
    RoundRect(cr, 0.5, 0.5, width - 1, height - 1, r);
    VGradient(cr, 0, height, kWhite, Hex(0xD9E4EF));
    cairo_fill_preserve(cr);
    Stroke(cr, Hex(0xA9B9CA), 1);
}

// Declared ahead of its definition because Pictogram hands "no spot" over to it.
void Spot(cairo_t* cr, int width, int height, const std::string& kind, bool icon);

// ---- The desktop's pictograms ----------------------------------------------------------

// An arrow from the centre towards `degrees` (0 north, clockwise).
void Arrow(cairo_t* cr, double cx, double cy, double length, double degrees, Rgb c, double width) {
    cairo_save(cr);
    // The arrow is drawn pointing up around the origin, then moved and turned. With y running
    // down, a positive angle turns clockwise, so 90 degrees points right, to the east.
    cairo_translate(cr, cx, cy);
    cairo_rotate(cr, degrees * M_PI / 180);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    Line(cr, 0, length * 0.55, 0, -length * 0.45);
    Stroke(cr, c, width);
    // The head's tip lies at half the length, slightly beyond the end of the shaft, so the shaft's
    // round end is hidden under it.
    cairo_move_to(cr, -length * 0.38, -length * 0.05);
    cairo_line_to(cr, 0, -length * 0.5);
    cairo_line_to(cr, length * 0.38, -length * 0.05);
    cairo_close_path(cr);
    Source(cr, c);
    cairo_fill(cr);
    cairo_restore(cr);
}

// The place in the table times 45: "south-west" is the sixth name, index 5, and gives 225. A name
// not in the table gives 0, the same as north.
double Bearing(const std::string& name) {
    static const char* const kNames[] = {"north", "north-east", "east", "south-east",
                                         "south", "south-west", "west", "north-west"};
    for (int i = 0; i < 8; ++i)
        if (name == kNames[i]) return i * 45.0;
    return 0;
}

void Compass(cairo_t* cr, int width, int height, double degrees) {
    Paint(cr, kWhite);
    Grid(cr, width, height);
    Disc(cr, 8, 8, 7.2, kWhite, Hex(0xE3EAF2), kOutline);
    for (int i = 0; i < 8; ++i) {
        // The marks end at 6.8 and start at 5.4 for the four main points and at 6.0 for those
        // between, so the main ones are longer. Angle 0 is up, because sine gives x and cosine,
        // negated, gives y.
        const double a = i * M_PI / 4, r0 = i % 2 ? 6.0 : 5.4;
        Line(cr, 8 + r0 * std::sin(a), 8 - r0 * std::cos(a), 8 + 6.8 * std::sin(a), 8 - 6.8 * std::cos(a));
    }
    // All eight marks are strokes of one path, as Line starts each anew.
    Stroke(cr, kOutline, 0.45);
    Arrow(cr, 8, 8, 10, degrees, kBlue, 1.3);
    cairo_arc(cr, 8, 8, 0.9, 0, 2 * M_PI);
    Source(cr, kInk);
    cairo_fill(cr);
}

void Pin(cairo_t* cr, Rgb base, Rgb dark) {
    // Starts at the tip, runs up the left side to (3.2, 6), over the head with an arc that begins
    // exactly there, and back down. The size is fixed on the 16-unit grid, so callers who need
    // another size scale the context around it.
    cairo_move_to(cr, 8, 15);
    cairo_curve_to(cr, 5, 10.5, 3.2, 8.6, 3.2, 6);
    cairo_arc(cr, 8, 6, 4.8, M_PI, 2 * M_PI);
    cairo_curve_to(cr, 12.8, 8.6, 11, 10.5, 8, 15);
    VGradient(cr, 1, 15, Mix(base, kWhite, 0.4), base);
    cairo_fill_preserve(cr);
    Stroke(cr, dark, 0.8);
    cairo_arc(cr, 8, 6, 1.8, 0, 2 * M_PI);
    Source(cr, kWhite);
    cairo_fill(cr);
}

void Person(cairo_t* cr, double cx, double cy, double s, Rgb c) {
    // s sets the whole figure: the head's centre is 0.45 s above cy, and the shoulders peak 0.05 s
    // below it, which leaves a small gap for the neck. With s = 9 at cy = 8.6 the head's top is at
    // about 2.
    cairo_arc(cr, cx, cy - s * 0.45, s * 0.28, 0, 2 * M_PI);
    Source(cr, c);
    cairo_fill(cr);
    cairo_arc(cr, cx, cy + s * 0.55, s * 0.5, M_PI * 1.05, M_PI * 1.95);
    cairo_close_path(cr);
    cairo_fill(cr);
}

void Star(cairo_t* cr, double cx, double cy, double r, Rgb fill, Rgb line) {
    cairo_new_path(cr);
    for (int i = 0; i < 10; ++i) {
        // As in the emblem's star, but the inner radius is a fixed 0.45 of the outer, so the shape
        // stays the same at each size.
        const double a = -M_PI / 2 + i * M_PI / 5, d = i % 2 ? r * 0.45 : r;
        cairo_line_to(cr, cx + d * std::cos(a), cy + d * std::sin(a));
    }
    cairo_close_path(cr);
    Source(cr, fill);
    cairo_fill_preserve(cr);
    Stroke(cr, line, 0.8);
}

// The desktop's small pictures; `what` is the role's trait.
void Pictogram(cairo_t* cr, int width, int height, const std::string& head, const std::string& what, bool icon) {
    // For an icon the ground is left out, so the space around the pictogram stays transparent.
    if (!icon) Paint(cr, kWhite);
    Grid(cr, width, height);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // Decided by the head, not the trait: here the trait is a direction, which Bearing turns into
    // degrees.
    if (head == "direction arrow") return Arrow(cr, 8, 8, 13, Bearing(what), kBlue, 2.0);
    if (what == "step done" || what == "done") {
        Disc(cr, 8, 8, 6.8, kGreenLight, kGreen, kGreenDark);
        Tick(cr, 4.6, 4.8, 6.8);
        // The glyph helpers lay a path only, so the branches of this function end in a Stroke or
        // fill that draws the last one.
        return Stroke(cr, kWhite, 1.8);
    }
    if (what == "step failed") {
        Disc(cr, 8, 8, 6.8, kRedLight, kRed, kRedDark);
        Cross(cr, 8, 8, 2.6);
        return Stroke(cr, kWhite, 1.8);
    }
    if (what == "step in progress") {
        Disc(cr, 8, 8, 6.8, kBlueLight, kBlue, kBlueDark);
        for (int i = -1; i <= 1; ++i) {
            cairo_arc(cr, 8 + i * 3.2, 8, 1.1, 0, 2 * M_PI);
            Source(cr, kWhite);
            cairo_fill(cr);
        }
        return;
    }
    if (what == "users") {
        // The lighter person is drawn first and so stands behind the blue one.
        Person(cr, 10.5, 7.5, 6, kBlueLight);
        return Person(cr, 6.5, 8.5, 7, kBlue);
    }
    if (what == "map" || what == "marker") return Pin(cr, kRed, kRedDark);
    if (what == "locate") {
        cairo_arc(cr, 8, 8, 5, 0, 2 * M_PI);
        Stroke(cr, kBlue, 1.4);
        Line(cr, 8, 1, 8, 4.5);
        Line(cr, 8, 11.5, 8, 15);
        Line(cr, 1, 8, 4.5, 8);
        Line(cr, 11.5, 8, 15, 8);
        Stroke(cr, kBlueDark, 1.4);
        cairo_arc(cr, 8, 8, 1.6, 0, 2 * M_PI);
        Source(cr, kRed);
        return cairo_fill(cr);
    }
    if (what == "bandwidth") {
        cairo_arc(cr, 8, 11, 6.2, M_PI, 2 * M_PI);
        Stroke(cr, kGreyLight, 2.2);
        // The track is half a circle, and the green part covers 0.65 of it from the left. It is a
        // fixed picture and does not show a measured value.
        cairo_arc(cr, 8, 11, 6.2, M_PI, M_PI * 1.65);
        Stroke(cr, kGreen, 2.2);
        Arrow(cr, 8, 11, 11, 40, kInk, 1.1);
        return;
    }
    if (what == "premium offer") return Star(cr, 8, 8.4, 7, kWhite, kAmberDark);
    if (what == "premium spot" || what == "premium") return Star(cr, 8, 8.4, 7, kAmber, kAmberDark);
    if (what == "not a premium spot") return Star(cr, 8, 8.4, 7, kGreyLight, kGrey);
    if (what == "balance known" || what == "balance unknown") {
        const bool known = what == "balance known";
        Disc(cr, 8, 8, 6.8, known ? kAmberLight : kGreyLight, known ? kAmber : kGrey, known ? kAmberDark : kGreyDark);
        cairo_arc(cr, 8, 8, 4.2, 0, 2 * M_PI);
        return Stroke(cr, kWhite, 0.9, 0.8);
    }
    if (StartsWith(what, "rank")) {
        // The 5 skips "rank ", so "rank 2" gives 2. Anything below 1 is drawn as 1.
        const int n = std::max(1, std::atoi(what.c_str() + 5));
        Disc(cr, 8, 6.5, 5.4, kAmberLight, kAmber, kAmberDark);
        for (int i = 0; i < n; ++i) {
            // Chevrons are 2.2 apart, and the last term centres them: one stands at 6.6, two at
            // 5.5 and 7.7, three at 4.4, 6.6 and 8.8.
            const double y = 4.4 + i * 2.2 + (3 - n) * 1.1;
            cairo_move_to(cr, 5.4, y + 1.4);
            cairo_line_to(cr, 8, y);
            cairo_line_to(cr, 10.6, y + 1.4);
        }
        Stroke(cr, kWhite, 1.1);
        cairo_move_to(cr, 5.5, 11);
        cairo_line_to(cr, 4.5, 15.2);
        cairo_line_to(cr, 8, 13.6);
        cairo_line_to(cr, 11.5, 15.2);
        cairo_line_to(cr, 10.5, 11);
        Source(cr, kBlue);
        return cairo_fill(cr);
    }
    if (what == "very close") {
        for (double r : {6.6, 4.2}) {
            cairo_arc(cr, 8, 8, r, 0, 2 * M_PI);
            // The outer ring is fainter than the inner one, so the rings seem to fade outwards.
            Stroke(cr, kGreen, 1.0, r > 5 ? 0.5 : 0.8);
        }
        cairo_arc(cr, 8, 8, 2, 0, 2 * M_PI);
        Source(cr, kGreen);
        return cairo_fill(cr);
    }
    if (what == "unmapped" || what == "not shared" || what == "offline") {
        Disc(cr, 8, 8, 6.4, kGreyLight, kGrey, kGreyDark);
        // All three share the grey disc: offline is the disc alone, unmapped adds the question
        // mark, and not shared falls through to the slash.
        if (what == "offline") return;
        if (what == "unmapped") return QuestionMark(cr, {6.4, 2.0, 9.4, 1.4, 11.8, 0.8});
        Line(cr, 4.2, 11.8, 11.8, 4.2);
        return Stroke(cr, kWhite, 1.5);
    }
    if (what == "info, captive spot" || what == "info, premium spot") {
        const bool premium = what == "info, premium spot";
        Disc(cr, 8, 8, 6.8, premium ? kAmberLight : kBlueLight, premium ? kAmber : kBlue,
             premium ? kAmberDark : kBlueDark);
        cairo_arc(cr, 8, 4.9, 0.95, 0, 2 * M_PI);
        Source(cr, kWhite);
        cairo_fill(cr);
        Line(cr, 8, 7.4, 8, 11.8);
        return Stroke(cr, kWhite, 1.7);
    }
    if (what == "connected without internet") {
        Disc(cr, 7, 8, 6.2, kGreenLight, kGreen, kGreenDark);
        Tick(cr, 4, 5, 6);
        Stroke(cr, kWhite, 1.6);
        return WarningMark(cr, 12, 11.6, 7.4);
    }
    if (StartsWith(what, "connecting, step")) {
        // The 17 skips "connecting, step ", so "connecting, step 2" lights two of the three dots.
        // Under the head "spots list" DrawRole has already sent this text to ConnectingStep.
        const int n = std::atoi(what.c_str() + 17);
        Disc(cr, 8, 8, 6.8, kBlueLight, kBlue, kBlueDark);
        for (int i = 0; i < 3; ++i) {
            cairo_arc(cr, 4.8 + i * 3.2, 8, 1.1, 0, 2 * M_PI);
            Source(cr, kWhite, i < n ? 1.0 : 0.35);
            cairo_fill(cr);
        }
        return;
    }
    if (what == "connect" || what == "disconnect" || what == "forget") {
        const bool on = what == "connect";
        if (what == "forget") Disc(cr, 8, 8, 6.8, kGreyLight, kGrey, kGreyDark);
        else Disc(cr, 8, 8, 6.8, on ? kGreenLight : kRedLight, on ? kGreen : kRed, on ? kGreenDark : kRedDark);
        // Each branch lays only its glyph: an arrow for connect, a cross for forget, a bar for
        // disconnect. The one Stroke after them draws it.
        if (on) {
            Line(cr, 4.6, 8, 11, 8);
            cairo_move_to(cr, 8.4, 5.2);
            cairo_line_to(cr, 11.2, 8);
            cairo_line_to(cr, 8.4, 10.8);
        } else if (what == "forget") {
            Cross(cr, 8, 8, 2.6);
        } else {
            Line(cr, 4.6, 8, 11.4, 8);
        }
        return Stroke(cr, kWhite, 1.7);
    }
    if (what == "spot page" || what == "web site") {
        cairo_arc(cr, 8, 8, 6.4, 0, 2 * M_PI);
        VGradient(cr, 1.6, 14.4, kBlueLight, kBlue);
        cairo_fill_preserve(cr);
        Stroke(cr, kBlueDark, 0.8);
        cairo_save(cr);
        cairo_translate(cr, 8, 8);
        // Squeezes a circle into the globe's narrow ellipse. The matrix is restored before the
        // stroke, because points are fixed when they are laid while the pen follows the matrix at
        // the stroke; the line would otherwise be thinner at the sides.
        cairo_scale(cr, 0.45, 1);
        cairo_arc(cr, 0, 0, 6.4, 0, 2 * M_PI);
        cairo_restore(cr);
        Line(cr, 1.6, 8, 14.4, 8);
        Line(cr, 2.6, 4.8, 13.4, 4.8);
        Line(cr, 2.6, 11.2, 13.4, 11.2);
        return Stroke(cr, kWhite, 0.7, 0.85);
    }
    if (what == "login" || what == "key") {
        cairo_arc(cr, 5, 8, 3.2, 0, 2 * M_PI);
        Source(cr, kAmber);
        cairo_fill_preserve(cr);
        Stroke(cr, kAmberDark, 0.8);
        cairo_arc(cr, 4.4, 8, 1.0, 0, 2 * M_PI);
        Source(cr, kWhite);
        cairo_fill(cr);
        Line(cr, 8.2, 8, 14.4, 8);
        Line(cr, 12.4, 8, 12.4, 10.4);
        Line(cr, 14.2, 8, 14.2, 10);
        return Stroke(cr, kAmberDark, 1.5);
    }
    if (what == "close") {
        Disc(cr, 8, 8, 6.8, kGreyLight, kGrey, kGreyDark);
        Cross(cr, 8, 8, 2.8);
        return Stroke(cr, kWhite, 1.7);
    }
    if (what == "help link") {
        Disc(cr, 8, 8, 6.8, kBlueLight, kBlue, kBlueDark);
        return QuestionMark(cr, {6.2, 2.3, 9.4, 1.5, 12, 0.9});
    }
    if (what == "settings") {
        cairo_new_path(cr);
        for (int i = 0; i < 16; ++i) {
            // Sixteen points alternate between 7 and 5.2, which makes a wheel with eight teeth.
            const double a = i * M_PI / 8, r = i % 2 ? 5.2 : 7;
            cairo_line_to(cr, 8 + r * std::cos(a), 8 + r * std::sin(a));
        }
        cairo_close_path(cr);
        VGradient(cr, 1, 15, kGreyLight, kGrey);
        cairo_fill_preserve(cr);
        Stroke(cr, kGreyDark, 0.7);
        cairo_arc(cr, 8, 8, 2.2, 0, 2 * M_PI);
        Source(cr, kWhite);
        return cairo_fill(cr);
    }
    if (what == "mark") {
        // AppMark calls Grid itself, so the scaling made above must be undone, or the picture
        // would be scaled twice. The branch for "no spot" does the same before Spot.
        cairo_identity_matrix(cr);
        return AppMark(cr, width, height);
    }
    if (what == "user without picture" || what == "default picture" || what == "guest" || what == "owner" ||
        what == "profile page") {
        Disc(cr, 8, 8, 7.2, kWhite, Hex(0xDCE6F0), kOutline);
        return Person(cr, 8, 8.6, 9, what == "guest" ? kGrey : kBlue);
    }
    if (what == "friend request" || what == "remove friend" || what == "new account") {
        Person(cr, 6.5, 8.6, 9, kBlue);
        const bool add = what != "remove friend";
        // The badge is green with a plus for adding and red with a minus for removing; the second
        // line below turns the minus into a plus.
        Disc(cr, 11.8, 11.6, 3.4, add ? kGreenLight : kRedLight, add ? kGreen : kRed, add ? kGreenDark : kRedDark);
        Line(cr, 10.2, 11.6, 13.4, 11.6);
        if (add) Line(cr, 11.8, 10, 11.8, 13.2);
        return Stroke(cr, kWhite, 1.1);
    }
    if (what == "spots page") return Waves(cr, 8, 12.6, 3.2, 3, kGreen, 1.6);
    if (what == "badge") return Star(cr, 8, 8.4, 6.8, kAmber, kAmberDark);
    if (what == "mapped spots" || what == "partition") return Pin(cr, kBlue, kBlueDark);
    if (what == "tab image") {
        RoundRect(cr, 1, 2, 14, 9.5, 2.4);
        cairo_move_to(cr, 4, 11);
        cairo_line_to(cr, 3.2, 15);
        cairo_line_to(cr, 8, 11);
        Source(cr, kBlue);
        return cairo_fill(cr);
    }
    if (what == "no spot") {
        cairo_identity_matrix(cr);
        return Spot(cr, width, height, "unknown", icon);
    }
    if (what == "who sees you") {
        cairo_move_to(cr, 1.2, 8);
        cairo_curve_to(cr, 4, 3.2, 12, 3.2, 14.8, 8);
        cairo_curve_to(cr, 12, 12.8, 4, 12.8, 1.2, 8);
        Source(cr, kWhite);
        cairo_fill_preserve(cr);
        Stroke(cr, kBlueDark, 1.1);
        Disc(cr, 8, 8, 2.8, kBlueLight, kBlue, kBlueDark);
        return;
    }
    if (what == "error mark") {
        Disc(cr, 8, 8, 6.8, kRedLight, kRed, kRedDark);
        Line(cr, 8, 4.2, 8, 9);
        Stroke(cr, kWhite, 1.8);
        cairo_arc(cr, 8, 11.6, 1.0, 0, 2 * M_PI);
        Source(cr, kWhite);
        return cairo_fill(cr);
    }
    if (what == "own user listed" || what == "nobody near") {
        const bool own = what == "own user listed";
        // Both cases share the two rings. With nobody near they stay grey and empty; the own user
        // adds the person in green.
        for (double r : {7.0, 4.8}) {
            cairo_arc(cr, 8, 8, r, 0, 2 * M_PI);
            Stroke(cr, own ? kGreen : kGrey, 0.9, 0.6);
        }
        if (own) Person(cr, 8, 8.4, 7, kGreen);
        return;
    }
    if (what == "search") {
        cairo_arc(cr, 6.6, 6.6, 4.4, 0, 2 * M_PI);
        Source(cr, kWhite);
        cairo_fill_preserve(cr);
        Stroke(cr, kBlueDark, 1.5);
        Line(cr, 9.9, 9.9, 14.2, 14.2);
        return Stroke(cr, kBlueDark, 2.2);
    }
    // Anything else the desktop shows: a soft panel.
    cairo_identity_matrix(cr);
    // SoftPanel works in pixels, hence the matrix reset above. An unknown trait ends here too, so
    // a misspelt role shows as a plain panel and not as an error.
    SoftPanel(cr, width, height, icon);
}

// The wordmark "Zuvo" in strokes of the style, `h` high from (x, y).
void Wordmark(cairo_t* cr, double x, double y, double h, Rgb c) {
    // All measures are shares of the height, so the word keeps its proportions. x moves on by a
    // letter and a gap after each of the first three.
    const double w = h * 0.62, gap = h * 0.22, weight = h * 0.16;
    cairo_save(cr);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // Z
    cairo_move_to(cr, x, y);
    cairo_line_to(cr, x + w, y);
    cairo_line_to(cr, x, y + h);
    cairo_line_to(cr, x + w, y + h);
    x += w + gap;
    // u (x-height 0.62 h)
    const double top = y + h * 0.38, xw = w * 0.9;
    cairo_move_to(cr, x, top);
    cairo_line_to(cr, x, y + h - xw / 2);
    // Goes the other way round than cairo_arc: from the left, through the bottom, to the right,
    // which makes the bowl of the u. cairo_arc would go over the top.
    cairo_arc_negative(cr, x + xw / 2, y + h - xw / 2, xw / 2, M_PI, 0);
    cairo_line_to(cr, x + xw, top);
    // The right stem is a stroke of its own that runs down to the baseline, past the point where
    // the bowl joins it.
    cairo_move_to(cr, x + xw, top);
    cairo_line_to(cr, x + xw, y + h);
    x += xw + gap;
    // v
    cairo_move_to(cr, x, top);
    cairo_line_to(cr, x + xw / 2, y + h);
    cairo_line_to(cr, x + xw, top);
    x += xw + gap;
    // The first three letters are drawn here, before the o. Its arc would otherwise be joined by a
    // line to the end of the v.
    Stroke(cr, c, weight);
    // o
    cairo_arc(cr, x + xw / 2, top + (y + h - top) / 2, xw / 2, 0, 2 * M_PI);
    Stroke(cr, c, weight);
    cairo_restore(cr);
}

double WordmarkWidth(double h) { return h * (0.62 + 0.9 * 3 + 0.22 * 3); }

// The installation wizard's pictures: banner, strips and logo.
void Installer(cairo_t* cr, int width, int height, const std::string& what) {
    // The gradient fills the picture for each kind, so an unknown name still gives the blue ground
    // with mark and word.
    VGradient(cr, 0, height, Hex(0x5FA6EE), kBlueDark);
    cairo_paint(cr);
    if (what == "top strip" || what == "offer page bottom strip") {
        // Soft waves across the strip.
        for (int i = 0; i < 3; ++i) {
            // Three curves, each a fifth of the height lower than the one before at its start. At
            // 0.18 alpha they only tint the gradient.
            cairo_move_to(cr, 0, height * (0.45 + i * 0.2));
            cairo_curve_to(cr, width * 0.3, height * (0.1 + i * 0.2), width * 0.6, height * (0.9 + i * 0.1), width,
                           height * (0.35 + i * 0.2));
            Stroke(cr, kWhite, std::max(1.0, height / 16.0), 0.18);
        }
        if (what == "offer page bottom strip") {
            const double h = height * 0.45;
            Wordmark(cr, width - WordmarkWidth(h) - height * 0.4, (height - h) / 2, h, kWhite);
        }
        return;
    }
    // The mark and the word take their share of the height, and fit the width.
    const double h = std::min(what == "logo" ? height * 0.5 : height * 0.32, width * 0.92 / (2.0 + WordmarkWidth(1)));
    const double markSide = h * 1.5;
    const double total = markSide + h * 0.5 + WordmarkWidth(h);
    // Only the logo is centred; the banners start at the left, with a margin taken from their
    // height.
    const double x = what == "logo" ? (width - total) / 2 : height * 0.3;
    const double y = (height - markSide) / 2;
    // The mark: waves in a light tile, then the word.
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, markSide / kGrid, markSide / kGrid);
    RoundRect(cr, 0.5, 0.5, 15, 15, 3.5);
    Source(cr, kWhite, 0.18);
    cairo_fill(cr);
    Waves(cr, 8, 12.2, 3.1, 3, kWhite, 1.5);
    cairo_restore(cr);
    Wordmark(cr, x + markSide + h * 0.5, (height - h) / 2, h, kWhite);
    if (what == "bottom banner") {
        for (int i = 1; i <= 4; ++i) {
            // The rings' centre lies below the lower edge, at 1.1 of the height, so only their
            // upper parts are seen.
            cairo_arc(cr, width * 0.85, height * 1.1, height * 0.3 * i, M_PI * 1.1, M_PI * 1.9);
            Stroke(cr, kWhite, 2, 0.12);
        }
    }
}

// A small lock, closed or open, with its body at (x, y) `s` wide.
void Lock(cairo_t* cr, double x, double y, double s, bool open, Rgb base, Rgb dark) {
    // The shackle's arc must not be joined to a path left by the caller.
    cairo_new_path(cr);
    // The open shackle is moved right by 0.45 s. It then spans 0.63 s to 1.27 s, so its left foot
    // stands on the body and its right one hangs free beside it.
    if (open) cairo_arc(cr, x + s * 0.5 + s * 0.45, y, s * 0.32, M_PI, 2 * M_PI);
    else cairo_arc(cr, x + s * 0.5, y, s * 0.32, M_PI, 2 * M_PI);
    Stroke(cr, dark, s * 0.2);
    // Drawn after the shackle, so the body covers its feet.
    RoundRect(cr, x, y, s, s * 0.75, s * 0.12);
    VGradient(cr, y, y + s * 0.75, Mix(base, kWhite, 0.35), base);
    cairo_fill_preserve(cr);
    Stroke(cr, dark, s * 0.08);
}

// A spot of the list: the waves in the colour of its kind, with a badge.
void Spot(cairo_t* cr, int width, int height, const std::string& kind, bool icon) {
    if (!icon) Paint(cr, kWhite);
    Grid(cr, width, height);
    // Green stands for every kind that no line below recolours, "open" and "free" among them.
    Rgb c = kGreen;
    if (kind == "unknown" || StartsWith(kind, "ad hoc")) c = kGrey;
    if (kind == "locked") c = kGreyDark;
    // These are whole names; the prefix tests around them also catch longer ones, such as "ad hoc,
    // locked".
    if (kind == "secured" || kind == "secured, key known") c = kBlue;
    if (StartsWith(kind, "captive portal")) c = Hex(0x8E5BC8);
    if (kind == "premium" || kind == "paid") c = kAmberDark;
    Waves(cr, 7, 12.6, 3.2, 3, c, 1.6);
    // The badge's corner is cleared first, so that it stands apart from the waves.
    if (kind != "open" && kind != "unknown") {
        cairo_save(cr);
        // In an icon the area is erased to transparent, so what lies behind shows through; an
        // opaque picture has white there instead. The restore below brings back normal drawing,
        // without which the badge would erase too.
        if (icon) cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        else Source(cr, kWhite);
        RoundRect(cr, 8.6, StartsWith(kind, "ad hoc") ? 8.6 : 6.6, 7.4, 9.4, 2);
        // Ad hoc kinds need a second cleared place, at the top left, where their lock goes; the
        // lower right holds the two machines. Both rectangles are filled together.
        if (StartsWith(kind, "ad hoc")) RoundRect(cr, 0, 0, 6.4, 6.4, 2);
        cairo_fill(cr);
        cairo_restore(cr);
    }
    if (kind == "locked") Lock(cr, 9.6, 9.6, 5.6, false, kGreyLight, kGreyDark);
    if (kind == "secured") Lock(cr, 9.6, 9.6, 5.6, false, kAmberLight, kAmberDark);
    if (kind == "secured, key known") Lock(cr, 9.6, 9.6, 5.6, true, kGreenLight, kGreenDark);
    if (kind == "premium" || kind == "paid") Star(cr, 12.2, 11.8, 3.6, kAmber, kAmberDark);
    if (StartsWith(kind, "captive portal")) {
        cairo_arc(cr, 12.4, 12, 3.2, 0, 2 * M_PI);
        Source(cr, kWhite);
        cairo_fill_preserve(cr);
        Stroke(cr, c, 0.8);
        cairo_save(cr);
        cairo_scale(cr, 0.45, 1);
        // The squeeze works from the origin, so the centre is divided by 0.45 first: 12.4 / 0.45
        // lands on 12.4 again. The matrix is restored before the stroke to keep the line even.
        cairo_arc(cr, 12.4 / 0.45, 12, 3.2, 0, 2 * M_PI);
        cairo_restore(cr);
        Line(cr, 9.2, 12, 15.6, 12);
        Stroke(cr, c, 0.6);
        // The sign for a known login goes to the top left, since the globe already holds the
        // badge's corner.
        if (kind == "captive portal, login known") Star(cr, 4, 4, 2.6, kGreen, kGreenDark);
    }
    if (kind == "open, login known") Star(cr, 12.6, 12, 2.8, kGreen, kGreenDark);
    if (StartsWith(kind, "ad hoc")) {
        // Two machines linked directly.
        for (double x : {9.2, 12.6}) {
            RoundRect(cr, x, 10.2, 2.8, 2.4, 0.4);
            Source(cr, kInk);
            cairo_fill(cr);
        }
        // Only these two kinds have a lock; a plain "ad hoc" keeps the cleared corner empty.
        if (kind == "ad hoc, locked") Lock(cr, 1, 1, 4.6, false, kAmberLight, kAmberDark);
        if (kind == "ad hoc, secured") Lock(cr, 1, 1, 4.6, false, kBlueLight, kBlueDark);
    }
    if (kind == "free") {
        Disc(cr, 12.4, 12, 3.3, kGreenLight, kGreen, kGreenDark);
    }
}

// A spot of a category: a tile in the category's colour holding the waves,
// with a coin in the corner when the spot is paid.
void CategorySpot(cairo_t* cr, int width, int height, const Role& role, bool icon) {
    if (!icon) Paint(cr, kWhite);
    Grid(cr, width, height);
    static const std::pair<const char*, uint32_t> kColours[] = {
        {"restaurant", 0xD9643A}, {"transport", 0x3A7BD9}, {"outdoors", 0x3E9A4A}, {"library", 0x8A5A2E},
        {"hotel", 0x6B4FC2},      {"cafe", 0x9C6B3C},      {"medical", 0xD23B4E},  {"retail", 0xC2489A},
        {"school", 0x2E8C99},     {"airport", 0x4A6FA5},   {"port", 0x1F6F9E},     {"entertainment", 0xB8489E},
        {"mall", 0xA64F8C},       {"bar", 0x8E3B5A},       {"tourist", 0x3C8F7A},  {"other", 0x6B737C}};
    // The same value as the colour of "other", so a category missing from the table looks like
    // "other".
    Rgb c = kGreyDark;
    // Goes through the whole table without stopping, so if a name stood there twice the later
    // colour would win.
    for (const auto& [name, colour] : kColours)
        if (role.First() == name) c = Hex(colour);
    RoundRect(cr, 1, 1, 14, 14, 3);
    VGradient(cr, 1, 15, Mix(c, kWhite, 0.35), c);
    cairo_fill_preserve(cr);
    Stroke(cr, Mix(c, kInk, 0.4), 0.8);
    Waves(cr, 8, 12.4, 3.0, 3, kWhite, 1.5);
    // Tests all traits, so "spot category: hotel, paid" finds its category in the first and the
    // coin in the second.
    if (role.Is("paid")) Disc(cr, 12.6, 3.6, 3.0, kAmberLight, kAmber, kAmberDark);
}

// The small badge drawn over a category icon.
void SpotBadge(cairo_t* cr, int width, int height, const std::string& what) {
    // Paints no ground, because the badge is laid over another picture and must let it show around
    // the shape.
    Grid(cr, width, height);
    if (what == "key known") return Lock(cr, 2, 5, 12, true, kGreenLight, kGreenDark);
    if (what == "locked") return Lock(cr, 2, 5, 12, false, kAmberLight, kAmberDark);
    if (what == "sign-in, login known") return Star(cr, 8, 8.4, 7, kGreen, kGreenDark);
    // What is left is a sign-in without a known login; any other text gets this disc as well.
    Disc(cr, 8, 8, 6.8, kWhite, Hex(0xE9DDF7), Hex(0x8E5BC8));
    Line(cr, 2, 8, 14, 8);
    Stroke(cr, Hex(0x8E5BC8), 1.0);
}

// A list caption's glyph: a triangle pointing down (expanded) or right.
void CaptionGlyph(cairo_t* cr, int width, int height, bool expanded) {
    Paint(cr, kWhite);
    Grid(cr, width, height);
    // Only the path differs between the two; closing and filling are shared below.
    if (expanded) {
        cairo_move_to(cr, 2, 4.5);
        cairo_line_to(cr, 14, 4.5);
        cairo_line_to(cr, 8, 12);
    } else {
        cairo_move_to(cr, 4.5, 2);
        cairo_line_to(cr, 12, 8);
        cairo_line_to(cr, 4.5, 14);
    }
    cairo_close_path(cr);
    Source(cr, Hex(0x335599));
    cairo_fill(cr);
}

// The main window's page and link buttons: a face by state and a pictogram.
void MainButton(cairo_t* cr, int width, int height, const Role& role) {
    // The state follows the comma in the head, as with button faces: "main window button, hover:
    // friends" gives "hover" and "friends". The head must hold that comma.
    const std::string state = role.head.substr(role.head.find(", ") + 2), what = role.First();
    ButtonFace(cr, width, height, state);
    cairo_save(cr);
    // The pictogram is a square 8 pixels lower than the button: 24 in a button 32 high. It is
    // centred across and set 3.5 from the top, as the face's last row is shadow. A pressed button
    // moves it by one pixel.
    const double side = height - 8, inset = state == "pressed" ? 1 : 0;
    cairo_translate(cr, (width - side) / 2 + inset, 3.5 + inset);
    cairo_scale(cr, side / kGrid, side / kGrid);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // Disabled buttons have no pictures of their own: each colour below is swapped for a grey. A
    // new branch has to do the same to look disabled.
    const bool off = state == "disabled";
    const Rgb c = off ? kGrey : (state == "hover" ? kBlue : kBlueDark);
    // A name that none of these branches knows leaves a bare button face.
    if (what == "spots around you") {
        Waves(cr, 8, 13, 3.6, 3, c, 1.7);
    } else if (what == "users near you") {
        Person(cr, 8, 8.4, 9, c);
        for (int i = 1; i <= 2; ++i) {
            cairo_new_path(cr);
            // Pairs of arcs right and left of the person with radii 7 and 9.2. The outer ones pass
            // the 16 units, into the space beside the square.
            cairo_arc(cr, 8, 8, 4.8 + i * 2.2, -M_PI * 0.3, M_PI * 0.3);
            Stroke(cr, c, 1.1);
            cairo_new_path(cr);
            cairo_arc(cr, 8, 8, 4.8 + i * 2.2, M_PI * 0.7, M_PI * 1.3);
            Stroke(cr, c, 1.1);
        }
    } else if (what == "friends") {
        Person(cr, 5.5, 8.6, 8, c);
        Person(cr, 10.5, 8.6, 8, off ? kGreyLight : kGreen);
    } else if (what == "community page") {
        Person(cr, 8, 7.6, 8.6, c);
        Person(cr, 3.4, 9.4, 6, Mix(c, kWhite, 0.4));
        Person(cr, 12.6, 9.4, 6, Mix(c, kWhite, 0.4));
    } else if (what == "my spots") {
        Star(cr, 8, 8.4, 7.4, off ? kGreyLight : kAmber, off ? kGrey : kAmberDark);
    } else if (what == "help") {
        Disc(cr, 8, 8, 7, off ? kGreyLight : kBlueLight, off ? kGrey : kBlue, off ? kGreyDark : kBlueDark);
        QuestionMark(cr, kQuestionMark);
    } else if (what == "spot page") {
        cairo_arc(cr, 8, 8, 6, 0, 2 * M_PI);
        Stroke(cr, c, 1.3);
        Line(cr, 2, 8, 14, 8);
        Line(cr, 8, 2, 8, 14);
        Stroke(cr, c, 0.9);
    } else if (what == "connect" || what == "start") {
        cairo_move_to(cr, 5, 3);
        cairo_line_to(cr, 13, 8);
        cairo_line_to(cr, 5, 13);
        cairo_close_path(cr);
        Source(cr, off ? kGrey : kGreen);
        cairo_fill(cr);
    } else if (what == "disconnect") {
        RoundRect(cr, 4, 4, 8, 8, 1.2);
        Source(cr, off ? kGrey : kRed);
        cairo_fill(cr);
    } else if (what == "automatic") {
        // An arc of 288 degrees, clockwise from just above the right side round to the top, where
        // the arrowhead is set at its end.
        cairo_arc(cr, 8, 8, 5, -M_PI * 0.1, M_PI * 1.5);
        Stroke(cr, c, 1.5);
        cairo_move_to(cr, 10.6, 1.4);
        cairo_line_to(cr, 8.2, 3);
        cairo_line_to(cr, 10.6, 4.8);
        Stroke(cr, c, 1.5);
    } else if (what == "manual") {
        Waves(cr, 8, 12.6, 3.2, 2, c, 1.5);
        Line(cr, 12, 2.5, 12, 7);
        Stroke(cr, c, 1.5);
    } else if (what == "chat") {
        RoundRect(cr, 1.5, 2.5, 13, 8.5, 2.4);
        cairo_move_to(cr, 4, 10.8);
        cairo_line_to(cr, 3.4, 14.2);
        cairo_line_to(cr, 7.6, 10.8);
        Source(cr, off ? kGreyLight : kBlueLight);
        cairo_fill_preserve(cr);
        Stroke(cr, c, 1.1);
        for (int i = -1; i <= 1; ++i) {
            cairo_arc(cr, 8 + i * 3, 6.8, 0.9, 0, 2 * M_PI);
            Source(cr, c);
            cairo_fill(cr);
        }
    } else if (what == "spots page") {
        Waves(cr, 8, 13, 3.4, 3, off ? kGrey : kGreen, 1.6);
    } else if (what == "friend request" || what == "remove friend" || what == "answer request") {
        Person(cr, 6.5, 8.6, 9, c);
        const bool remove = what == "remove friend";
        const Rgb light = remove ? kRedLight : kGreenLight, base = remove ? kRed : kGreen,
                  dark = remove ? kRedDark : kGreenDark;
        Disc(cr, 11.8, 11.6, 3.6, off ? kGreyLight : light, off ? kGrey : base, off ? kGreyDark : dark);
        // The answer has a tick; the other two share the bar, and adding turns it into a plus.
        if (what == "answer request") {
            Tick(cr, 10.1, 10.4, 3.4);
        } else {
            Line(cr, 10.2, 11.6, 13.4, 11.6);
            if (!remove) Line(cr, 11.8, 10, 11.8, 13.2);
        }
        Stroke(cr, kWhite, 1.1);
    } else if (what == "where are you") {
        Pin(cr, off ? kGreyLight : kBlue, off ? kGrey : kBlueDark);
    } else if (what == "collapse header") {
        cairo_move_to(cr, 3, 10.5);
        cairo_line_to(cr, 8, 5.5);
        cairo_line_to(cr, 13, 10.5);
        Stroke(cr, c, 2);
    }
    cairo_restore(cr);
}

// The registration wizard's side picture: a tall blue panel with waves.
void SidePicture(cairo_t* cr, int width, int height) {
    VGradient(cr, 0, height, Hex(0x6FAEEE), kBlueDark);
    cairo_paint(cr);
    for (int i = 1; i <= 5; ++i) {
        // Five arcs around one point, each 0.16 of the width further out. Their alpha falls from
        // 0.47 to 0.15, so they fade with distance.
        cairo_arc(cr, width / 2.0, height * 0.62, width * 0.16 * i, -M_PI * 0.8, -M_PI * 0.2);
        Stroke(cr, kWhite, 3, 0.55 - i * 0.08);
    }
    cairo_arc(cr, width / 2.0, height * 0.62, 4, 0, 2 * M_PI);
    Source(cr, kWhite, 0.8);
    cairo_fill(cr);
}

// The Wi-Fi help page: its background, the picture above the problems (the
// Wi-Fi sign with a warning) and the bullet before the restart links.
void WiFiHelp(cairo_t* cr, int width, int height, const std::string& what) {
    if (what == "page background") {
        // White where the page's pictures sit, a faint blue towards the foot.
        Paint(cr, kWhite);
        VGradient(cr, height * 0.55, height, kWhite, Hex(0xF2F7FC));
        // Only the lower 45 percent is filled again. The gradient begins in pure white at that
        // edge, so no line shows where it starts.
        cairo_rectangle(cr, 0, height * 0.55, width, height * 0.45);
        cairo_fill(cr);
        return;
    }
    if (what == "link bullet") {
        Paint(cr, kWhite);
        // The 0.8 leaves room inside the picture for the disc's outline and most of its shadow,
        // which Disc draws here in pixels, not grid units.
        const double cx = width / 2.0, cy = height / 2.0, r = std::min(width, height) / 2.0 - 0.8;
        Disc(cr, cx, cy, r, kBlueLight, kBlue, kBlueDark);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_move_to(cr, cx - r * 0.25, cy - r * 0.45);
        cairo_line_to(cr, cx + r * 0.3, cy);
        cairo_line_to(cr, cx - r * 0.25, cy + r * 0.45);
        return Stroke(cr, kWhite, std::max(1.2, r * 0.3));
    }
    // The top picture: Wi-Fi waves in grey with a warning sign at their foot.
    Paint(cr, kWhite);
    // This picture does not use Grid: sizes are shares of the shorter side, and the centre is
    // placed by the real width and height.
    const double s = std::min(width, height);
    const double cx = width / 2.0, cy = height * 0.78;
    Waves(cr, cx, cy, s * 0.17, 4, kGrey, s * 0.07);
    WarningMark(cr, cx + s * 0.3, cy - s * 0.05, s * 0.42);
}

// The users page's state pictures, as large as the page lays them out: the
// users around the own position on rings (as the compass shows them), and
// below, a button-like pill with what a click on the picture does. `what`:
// "guest" (the people around in grey, the own place a guest with a new
// account's plus: a click registers), "own user alone" (the own user in
// green at the centre, the rings empty: a click opens the own spots),
// "not listed" (the people around in blue, the own place empty but for a
// pin with a plus: a click maps a spot).
void UsersPagePicture(cairo_t* cr, int width, int height, const std::string& what) {
    Paint(cr, kWhite);
    // Neither of the two means "not listed", so an unknown text is drawn that way.
    const bool guest = what == "guest", alone = what == "own user alone";
    // The card.
    RoundRect(cr, 2.5, 2.5, width - 5, height - 5, 14);
    VGradient(cr, 0, height, Hex(0xF7FAFD), Hex(0xE4EEF8));
    cairo_fill_preserve(cr);
    Stroke(cr, Mix(kOutline, kWhite, 0.35), 1);
    // The pill at the foot, and the rings in the room above it.
    const double pillH = std::max(24.0, height * 0.11), pillW = width * 0.46;
    // Example for 400 by 300: the pill is 33 high and starts at 300 - 33 - 15 = 252. The rings get
    // the room from 10 to 246, so cy is 128 and r is the smaller of 168 and 118.
    const double pillY = height - pillH - std::max(10.0, height * 0.05);
    const double cx = width / 2.0, top = 10, cy = (top + pillY - 6) / 2;
    const double r = std::min(width * 0.42, (pillY - 6 - top) / 2);
    for (double f : {1.0, 0.66, 0.33}) {
        cairo_new_path(cr);
        cairo_arc(cr, cx, cy, r * f, 0, 2 * M_PI);
        // The largest ring comes first and alone is filled, so the smaller outlines are drawn on
        // top of its white.
        if (f == 1.0) {
            Source(cr, kWhite, 0.7);
            cairo_fill_preserve(cr);
        }
        Stroke(cr, Mix(kOutline, kWhite, 0.45), 1.2);
    }
    // Hairlines to the four points, as the compass has.
    for (int i = 0; i < 4; ++i) {
        const double a = i * M_PI / 2;
        // The lines start at 0.38 r, outside the inner ring, and leave the centre free for the own
        // place.
        Line(cr, cx + r * 0.38 * std::sin(a), cy - r * 0.38 * std::cos(a), cx + r * std::sin(a), cy - r * std::cos(a));
    }
    Stroke(cr, Mix(kOutline, kWhite, 0.6), 1);
    // One user: a disc with a figure, `s` across, centred at (x, y).
    auto user = [&](double x, double y, double s, Rgb c, Rgb ground) {
        Disc(cr, x, y, s / 2, kWhite, ground, Mix(c, kWhite, 0.2));
        cairo_save(cr);
        // Cuts the figure off inside the disc's outline, as its shoulders would reach over it. A
        // clip can only be made smaller, so the save and restore around it are what frees the
        // drawing that follows.
        cairo_arc(cr, x, y, s / 2 - 0.8, 0, 2 * M_PI);
        cairo_clip(cr);
        Person(cr, x, y + s * 0.06, s * 0.62, c);
        cairo_restore(cr);
    };
    // The people around: on the rings, at fixed bearings.
    static const struct {
        // bearing is in degrees clockwise from north, and ring is a share of r. The values 0.66
        // and 1.0 match rings drawn above, so people sit on the lines; the 0.33 ring is left to
        // the own place.
        double bearing, ring;
    } kAround[] = {{35, 0.66}, {110, 1.0}, {200, 0.66}, {255, 1.0}, {320, 1.0}, {290, 0.66}};
    const double s = std::max(14.0, r * 0.24);
    for (const auto& p : kAround) {
        const double a = p.bearing * M_PI / 180, x = cx + r * p.ring * std::sin(a), y = cy - r * p.ring * std::cos(a);
        if (alone) {
            // An empty place on the ring.
            cairo_new_path(cr);
            cairo_arc(cr, x, y, s * 0.32, 0, 2 * M_PI);
            const double dash[] = {2.5, 2.5};
            cairo_set_dash(cr, dash, 2, 0);
            Stroke(cr, Mix(kOutline, kWhite, 0.3), 1);
            // The dash pattern stays in the context until it is changed, and Stroke does not reset
            // it. Without this line the outlines that follow would be dashed too.
            cairo_set_dash(cr, nullptr, 0, 0);
        } else if (guest) {
            user(x, y, s, kGrey, kGreyLight);
        } else {
            user(x, y, s, kBlue, Hex(0xDCE6F0));
        }
    }
    // The own place at the centre, and its badge.
    const double own = std::max(22.0, r * 0.5);
    // Moved by 0.36 of the size both right and down, which is about 0.51 along the diagonal. The
    // badge's centre thus sits on the edge of the own disc, whose radius is 0.5.
    const double bx = cx + own * 0.36, by = cy + own * 0.36, br = own * 0.2;
    if (guest) {
        user(cx, cy, own, kGreyDark, kGreyLight);
        Disc(cr, bx, by, br, kGreenLight, kGreen, kGreenDark);
    } else if (alone) {
        cairo_new_path(cr);
        // A pale halo a little wider than the user's disc, drawn first so that only its rim shows
        // around it.
        cairo_arc(cr, cx, cy, own * 0.62, 0, 2 * M_PI);
        Source(cr, kGreenLight, 0.35);
        cairo_fill(cr);
        user(cx, cy, own, kGreen, Hex(0xDDF2E3));
        Star(cr, bx, by, br * 1.15, kAmber, kAmberDark);
    } else {
        cairo_new_path(cr);
        cairo_arc(cr, cx, cy, own / 2, 0, 2 * M_PI);
        const double dash[] = {4, 3};
        cairo_set_dash(cr, dash, 2, 0);
        Stroke(cr, kBlueDark, 1.2);
        cairo_set_dash(cr, nullptr, 0, 0);
        cairo_save(cr);
        const double pin = own * 0.62;
        // Puts the pin's 16-unit box around the centre, with a little more of it above than below,
        // so the round head and the tip balance.
        cairo_translate(cr, cx - pin / 2, cy - pin * 0.62);
        cairo_scale(cr, pin / kGrid, pin / kGrid);
        Pin(cr, kBlue, kBlueDark);
        cairo_restore(cr);
        Disc(cr, bx, by, br, kGreenLight, kGreen, kGreenDark);
    }
    if (!alone) {
        // The plus of the badge.
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        // Shared by the two pictures that have a plus. The star in the third is the whole badge.
        Line(cr, bx - br * 0.5, by, bx + br * 0.5, by);
        Line(cr, bx, by - br * 0.5, bx, by + br * 0.5);
        Stroke(cr, kWhite, std::max(1.5, br * 0.28));
    }
    // The pill: a button face with the click's pictogram and a chevron.
    const double px = cx - pillW / 2;
    RoundRect(cr, px + 0.5, pillY + 0.5, pillW - 1, pillH - 1, pillH / 2);
    VGradient(cr, pillY, pillY + pillH, Mix(kBlueLight, kWhite, 0.35), kBlue);
    cairo_fill_preserve(cr);
    Stroke(cr, kBlueDark, 1);
    // From here on the sizes come from the pill's height, so its contents keep their proportions
    // when the minimum of 24 takes over.
    const double g = pillH * 0.7, gx = px + pillH * 0.45, gy = pillY + (pillH - g) / 2;
    cairo_save(cr);
    cairo_translate(cr, gx, gy);
    cairo_scale(cr, g / kGrid, g / kGrid);
    if (guest) {
        Person(cr, 6.5, 8.6, 9, kWhite);
        Disc(cr, 11.8, 11.6, 3.6, kGreenLight, kGreen, kGreenDark);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        Line(cr, 10.2, 11.6, 13.4, 11.6);
        Line(cr, 11.8, 10, 11.8, 13.2);
        Stroke(cr, kWhite, 1.1);
    } else if (alone) {
        Star(cr, 8, 8.4, 7, kAmber, kAmberDark);
    } else {
        Pin(cr, kWhite, kBlueDark);
    }
    cairo_restore(cr);
    // Dots leading to the chevron.
    const double mid = pillY + pillH / 2;
    for (int i = 0; i < 3; ++i) {
        cairo_arc(cr, gx + g + pillH * 0.35 + i * pillH * 0.4, mid, std::max(1.2, pillH * 0.07), 0, 2 * M_PI);
        // The dots grow brighter towards the chevron: 0.55, 0.75 and 0.95.
        Source(cr, kWhite, 0.55 + i * 0.2);
        cairo_fill(cr);
    }
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    const double chevron = px + pillW - pillH * 0.6;
    cairo_move_to(cr, chevron - pillH * 0.14, mid - pillH * 0.22);
    cairo_line_to(cr, chevron + pillH * 0.1, mid);
    cairo_line_to(cr, chevron - pillH * 0.14, mid + pillH * 0.22);
    Stroke(cr, kWhite, std::max(2.0, pillH * 0.1));
}

// ---- Animations ----------------------------------------------------------------------

void TurningArc(cairo_t* cr, int width, int height, int index, int count) {
    Paint(cr, kWhite);
    const double cx = width / 2.0, cy = height / 2.0, r = std::min(width, height) * 0.36;
    const double weight = std::max(2.0, std::min(width, height) / 9.0);
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    Stroke(cr, kGreyLight, weight);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    // The head's angle, measured clockwise from the top: frame 3 of 12 is a quarter turn and
    // points right. count must be above 0; frame count would equal frame 0, so the turn closes
    // without a jump.
    const double start = -M_PI / 2 + 2 * M_PI * index / count;
    // A bright head with a fading tail.
    for (int i = 3; i >= 0; --i) {
        cairo_new_path(cr);
        // The tail is built of pieces 0.35 radians long, the furthest starting 1.4 behind the
        // head, and the head reaches 0.6 beyond it. The loop draws the tail first, so each
        // brighter piece covers the round end of the one behind.
        cairo_arc(cr, cx, cy, r, start - 0.35 * (i + 1), start - 0.35 * i + (i == 0 ? 0.6 : 0));
        Stroke(cr, Mix(kBlue, kGreyLight, i * 0.22), weight);
    }
}

void FillingBars(cairo_t* cr, int width, int height, int index, int count) {
    VGradient(cr, 0, height, kDialogTop, kDialogBottom);
    cairo_paint(cr);
    // One bar per frame, so the number of frames also decides how many bars there are and how
    // narrow they get.
    const int bars = count;
    // Bars and gaps take 70 percent of the width together. At 200 wide with 5 bars the gap is 4, a
    // bar is (140 - 16) / 5 = 24.8, and the row starts at 30.
    const double gap = width * 0.02, barWidth = (width * 0.7 - gap * (bars - 1)) / bars;
    const double left = (width - (barWidth * bars + gap * (bars - 1))) / 2;
    for (int i = 0; i < bars; ++i) {
        // Heights rise evenly to 0.68 of the picture. The bars share a foot near 0.82, as y is
        // counted back from there.
        const double h = height * (0.18 + 0.5 * (i + 1) / bars), x = left + i * (barWidth + gap);
        const double y = height * 0.82 - h;
        RoundRect(cr, x + 0.5, y + 0.5, barWidth - 1, h, std::min(4.0, barWidth / 4));
        // Bars up to and including index are filled: frame 0 has one, and frame count - 1 has all
        // of them.
        if (i <= index) VGradient(cr, y, y + h, kBlueLight, kBlue);
        else Source(cr, kWhite, 0.85);
        cairo_fill_preserve(cr);
        Stroke(cr, i <= index ? kBlueDark : kGrey, 1);
    }
}

// A connection's progress: a blue disc with three dots, the first `step`
// of them lit (the spots list's rows and the connecting notice show it).
void ConnectingStep(cairo_t* cr, int width, int height, int step) {
    Paint(cr, kWhite);
    Grid(cr, width, height);
    Disc(cr, 8, 8, 6.8, kBlueLight, kBlue, kBlueDark);
    // A step of 0 lights no dot, and 3 or more lights all. Pictogram draws the same picture for
    // its "connecting, step" text, so a change here belongs there too.
    for (int i = 0; i < 3; ++i) {
        cairo_arc(cr, 4.8 + i * 3.2, 8, 1.1, 0, 2 * M_PI);
        Source(cr, kWhite, i < step ? 1.0 : 0.35);
        cairo_fill(cr);
    }
}

// ---- The table of roles -------------------------------------------------------------

void DrawRole(cairo_t* cr, const std::string& role, int width, int height, bool icon) {
    const Role r = ParseRole(role);
    // Prefix tests hand on the whole role, whose head holds the variant, such as "green", and
    // whose traits hold the state.
    if (StartsWith(role, "check box")) return CheckOrRadio(cr, width, height, r, false);
    if (StartsWith(role, "radio button")) return CheckOrRadio(cr, width, height, r, true);
    if (role == "slider thumb") return SliderThumb(cr, width, height);
    if (role == "signal bar: full") {
        Paint(cr, kWhite);
        RoundRect(cr, 0.5, 0.5, width - 1, height - 1, 1);
        VGradient(cr, 0, height, kGreenLight, kGreen);
        cairo_fill_preserve(cr);
        return Stroke(cr, kGreenDark, 1);
    }
    if (role == "signal bar: empty" || role == "signal bar: half") {
        Paint(cr, kWhite);
        RoundRect(cr, 0.5, 0.5, width - 1, height - 1, 1);
        Source(cr, kGreyLight);
        cairo_fill_preserve(cr);
        Stroke(cr, kGrey, 1);
        if (role == "signal bar: empty") return;
        // The half bar is the empty one with its lower half drawn over in green.
        RoundRect(cr, 0.5, height / 2.0, width - 1, height / 2.0 - 0.5, 1);
        VGradient(cr, height / 2.0, height, kGreenLight, kGreen);
        cairo_fill_preserve(cr);
        return Stroke(cr, kGreenDark, 1);
    }
    if (r.head == "spot category") return CategorySpot(cr, width, height, r, icon);
    // The 12 skips "spot badge: ". The rest is taken whole, since a name such as "sign-in, login
    // known" holds a comma that ParseRole would split at.
    if (r.head == "spot badge") return SpotBadge(cr, width, height, role.substr(12));
    if (r.head == "list caption") return CaptionGlyph(cr, width, height, r.First() == "expanded");
    if (r.head == "box picture") return BoxPicture(cr, width, height, r.First(), kBoxBack);
    if (role == "application icon") return AppMark(cr, width, height);
    if (r.head == "tray") return Tray(cr, width, height, r);
    if (StartsWith(r.head, "notice background")) return NoticeBackground(cr, width, height, r);
    if (StartsWith(role, "notice close button")) return NoticeButtons(cr, width, height, "close");
    if (StartsWith(role, "notice OK button")) return NoticeButtons(cr, width, height, "OK");
    if (StartsWith(role, "notice Continue button")) return NoticeButtons(cr, width, height, "Continue");
    // The 18 skips "compass direction ", so "compass direction 3" is 3 * 45 = 135 degrees, the
    // south-east.
    if (StartsWith(r.head, "compass direction"))
        return Compass(cr, width, height, std::atoi(r.head.c_str() + 18) * 45.0);
    if (r.head == "installer") return Installer(cr, width, height, r.First());
    if (StartsWith(r.head, "main window button") || StartsWith(r.head, "spots list button") ||
        StartsWith(r.head, "spots view button") || StartsWith(r.head, "users list button"))
        return MainButton(cr, width, height, r);
    // The 6 skips "spot: " and keeps names such as "secured, key known" in one piece.
    if (r.head == "spot") return Spot(cr, width, height, role.substr(6), icon);
    if (role == "registration wizard side picture") return SidePicture(cr, width, height);
    if (r.head == "wi-fi help") return WiFiHelp(cr, width, height, r.First());
    if (r.head == "users page picture") return UsersPagePicture(cr, width, height, r.First());
    // Must stand before the general list below, which also takes "spots list". The role "spots
    // list: connecting, step 2" has "step 2" as its second trait, and the 5 skips "step ".
    if (r.head == "spots list" && r.First() == "connecting" && r.traits.size() > 1)
        return ConnectingStep(cr, width, height, std::atoi(r.traits[1].c_str() + 5));
    // These heads share one table of pictograms by trait. A new head must be added here, or it
    // gets the soft panel whatever its trait. The rest of the role starts after the head and ": ";
    // the minimum keeps a role without ": " from starting past its end, which would make substr
    // throw.
    if (r.head == "direction arrow" || r.head == "panel" || r.head == "users list" || r.head == "spots list" ||
        r.head == "spot menu" || r.head == "user menu" || r.head == "spot owner" || r.head == "about" ||
        r.head == "header" || r.head == "network key" || r.head == "options" || r.head == "users view" ||
        r.head == "chat" || r.head == "spots summary" || r.head == "spots view" || r.head == "user message" ||
        r.head == "registration wizard" || r.head == "toolbar offer")
        // The whole rest of the role: a pictogram's name may hold a comma
        // ("info, premium spot").
        return Pictogram(cr, width, height, r.head, role.substr(std::min(role.size(), r.head.size() + 2)), icon);
    SoftPanel(cr, width, height, icon);
}

// Roles named here go to FramePiece and never reach DrawRole. Each prefix needs a branch there,
// since one without it would be drawn as a slider channel.
bool IsPiece(const std::string& role) {
    for (const char* whole : {"button face", "edit frame", "dialog frame", "slider channel", "caption bar",
                              "compass bar", "page frame", "list row"})
        if (StartsWith(role, whole)) return true;
    return false;
}

}  // namespace

// Width and height are those of the finished picture, and for a piece those of the piece, not of
// the whole it is cut from. Pieces return early, so the alpha step below does not touch them.
Art DrawArt(const std::string& role, int width, int height, bool icon) {
    if (IsPiece(role)) return FramePiece(role, width, height);
    Canvas c(width, height);
    DrawRole(c.cr(), role, width, height, icon);
    Art a = c.Take();
    // Makes each pixel opaque without changing its colour. A pixel that was never painted is 0 and
    // turns black, so what is drawn for a picture that is no icon has to cover its ground first.
    if (!icon)
        for (uint32_t& p : a.pixels) p |= 0xff000000u;
    return a;
}

// The alpha step of DrawArt is not needed here, as both animations start by painting the whole
// frame in solid colour. A role without "filling bars" gets the turning arc.
Art DrawAnimationFrame(const std::string& role, int width, int height, int index, int count) {
    Canvas c(width, height);
    if (role.find("filling bars") != std::string::npos) FillingBars(c.cr(), width, height, index, count);
    else TurningArc(c.cr(), width, height, index, count);
    return c.Take();
}

uint32_t Unpremultiply(uint32_t p) {
    const uint32_t a = p >> 24;
    // A fully transparent pixel has no colour to recover, and the division below would be by zero.
    if (a == 0) return 0;
    if (a == 255) return p;
    auto channel = [&](int shift) {
        // Divides by alpha, rounded to nearest by adding half of it: 0x80400000 has alpha 128 and
        // red 64, and (64 * 255 + 64) / 128 = 128, so it gives 0x80800000.
        const uint32_t c = (p >> shift) & 0xff;
        // A channel larger than its alpha would come out above 255 and spill into the next
        // channel's bits; the cap prevents that.
        return std::min<uint32_t>(255, (c * 255 + a / 2) / a) << shift;
    };
    return (a << 24) | channel(16) | channel(8) | channel(0);
}

}  // namespace zuvo::skin
