// Fonts and text with Pango, through the project's own font configuration so
// that every host measures text alike.
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <cstring>
#include <list>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "GdiObjects.h"
#include "platform/ui/FontCoverage.h"
#include "platform/Text.h"
#include "platform/WinError.h"

using namespace zuvo::gdi;

namespace {

// Every face the product names (Tahoma, Arial, "MS Shell Dlg", its own
// misspelt "vardena" and any other) ends on the bundled sans-serif family.
// Only its upright faces are admitted, and slanted text is slanted from them,
// so a host with more of the family installed draws the same pixels.
// Characters that family lacks (Chinese, Japanese, Korean, emoji: common in
// network names) fall back to named font files, and to no other font the
// same folders may hold. What the shaper finds to be an emoji sequence (it
// asks for the family "emoji") is drawn from the colour emoji face first, so
// that a sequence whose first character the text face has too (a keycap's
// digit, a heart asked for as emoji) is drawn whole from one face, not as the
// text face's character beside an empty key cap. The colour emoji face has bitmaps of one large size
// only: a face without outlines is scaled to the size asked for, or an
// emoji sequence (joined, a flag) would draw at the bitmaps' own size.
// The host's font caches are read first, as its own configuration reads
// them: the user's cache folder is written only when those are missing or
// out of date, not by every process of a user that never ran the cacher.
constexpr const char* kFontConfig = R"(<?xml version="1.0"?>
<fontconfig>
  <dir>/usr/share/fonts/truetype/dejavu</dir>
  <dir>/usr/share/fonts/truetype/noto</dir>
  <dir>/usr/share/fonts/opentype/noto</dir>
  <cachedir>/var/cache/fontconfig</cachedir>
  <cachedir prefix="xdg">fontconfig</cachedir>
  <selectfont>
    <acceptfont>
      <glob>/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf</glob>
      <glob>/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc</glob>
      <glob>/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc</glob>
    </acceptfont>
    <rejectfont>
      <glob>/usr/share/fonts/truetype/noto/*</glob>
      <glob>/usr/share/fonts/opentype/noto/*</glob>
      <glob>*Oblique*</glob>
      <glob>*Condensed*</glob>
      <glob>*ExtraLight*</glob>
      <glob>*Serif*</glob>
      <glob>*Mono*</glob>
      <glob>*Math*</glob>
    </rejectfont>
  </selectfont>
  <match target="pattern">
    <test name="family" compare="eq"><string>emoji</string></test>
    <edit name="family" mode="assign_replace" binding="strong">
      <string>Noto Color Emoji</string><string>DejaVu Sans</string>
      <string>Noto Sans CJK SC</string><string>Noto Sans CJK JP</string><string>Noto Sans CJK KR</string>
    </edit>
  </match>
  <match target="pattern">
    <test name="family" qual="all" compare="not_eq"><string>Noto Color Emoji</string></test>
    <edit name="family" mode="assign_replace" binding="strong">
      <string>DejaVu Sans</string><string>Noto Color Emoji</string>
      <string>Noto Sans CJK SC</string><string>Noto Sans CJK JP</string><string>Noto Sans CJK KR</string>
    </edit>
  </match>
  <match target="font">
    <test name="slant" compare="eq"><const>roman</const></test>
    <test target="pattern" name="slant" compare="not_eq"><const>roman</const></test>
    <edit name="matrix" mode="assign">
      <times><name>matrix</name><matrix><double>1</double><double>0.2</double><double>0</double><double>1</double></matrix></times>
    </edit>
    <edit name="slant" mode="assign"><const>oblique</const></edit>
  </match>
  <match target="font">
    <test name="outline" compare="eq"><bool>false</bool></test>
    <edit name="pixelsizefixupfactor" mode="assign">
      <divide><name target="pattern">pixelsize</name><name target="font">pixelsize</name></divide>
    </edit>
    <edit name="matrix" mode="assign">
      <times><name>matrix</name>
        <matrix><name>pixelsizefixupfactor</name><double>0</double><double>0</double><name>pixelsizefixupfactor</name></matrix>
      </times>
    </edit>
  </match>
  <match target="font">
    <test name="weight" compare="less_eq"><const>medium</const></test>
    <test target="pattern" name="weight" compare="more_eq"><const>bold</const></test>
    <edit name="embolden" mode="assign"><bool>true</bool></edit>
  </match>
</fontconfig>
)";

std::recursive_mutex& TextLock() {
    static std::recursive_mutex m;
    return m;
}

PangoFontMap* FontMap() {
    static PangoFontMap* map = [] {
        FcConfig* config = FcConfigCreate();
        FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(kFontConfig), FcTrue);
        FcConfigBuildFonts(config);
        PangoFontMap* m = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
        pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(m), config);
        FcConfigDestroy(config);
        return m;
    }();
    return map;
}

std::string FaceName(const LOGFONTW& lf) {
    size_t n = 0;
    while (n < LF_FACESIZE && lf.lfFaceName[n]) ++n;
    return n ? zuvo::text::ToUtf8(std::u16string_view(lf.lfFaceName, n)) : std::string("MS Shell Dlg");
}

// The colour emoji face, asked for by name for a keycap.
constexpr const char* kEmojiFamily = "Noto Color Emoji";

// The UTF-8 byte ranges of the keycaps of a text: a character (a digit, '#'
// or '*') with the enclosing keycap mark (U+20E3), an emoji presentation
// selector (U+FE0F) between them or not. The shaper takes a keycap without
// the selector for text, and would draw its character from the text face
// beside an empty key cap from the emoji face.
std::vector<std::pair<guint, guint>> Keycaps(const std::u16string& text) {
    std::vector<std::pair<guint, guint>> out;
    // Bytes counted as the text is converted, whatever it holds.
    auto bytesBefore = [&](size_t units) {
        return static_cast<guint>(zuvo::text::ToUtf8(std::u16string_view(text).substr(0, units)).size());
    };
    for (size_t at = text.find(u'\u20E3'); at != std::u16string::npos; at = text.find(u'\u20E3', at + 1)) {
        size_t base = at;
        if (base > 0 && text[base - 1] == 0xFE0F) --base;
        if (base == 0) continue;
        const char16_t c = text[--base];
        if ((c >= u'0' && c <= u'9') || c == u'#' || c == u'*')
            out.emplace_back(bytesBefore(base), bytesBefore(at + 1));
    }
    return out;
}

PangoLayout* NewLayout(Font* font, const std::u16string& text) {
    PangoLayout* layout = pango_layout_new(TextContext());
    pango_layout_set_font_description(layout, font->description);
    pango_layout_set_single_paragraph_mode(layout, TRUE);
    std::string utf8 = zuvo::text::ToUtf8(text);
    pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.size()));
    PangoAttrList* attrs = pango_attr_list_new();
    if (font->logFont.lfUnderline) pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    if (font->logFont.lfStrikeOut) pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
    for (const auto& [from, to] : Keycaps(text)) {
        PangoAttribute* face = pango_attr_family_new(kEmojiFamily);
        face->start_index = from;
        face->end_index = to;
        pango_attr_list_insert(attrs, face);
    }
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);
    // Tab stops every eight average characters.
    PangoTabArray* tabs = pango_tab_array_new(1, TRUE);
    pango_tab_array_set_tab(tabs, 0, PANGO_TAB_LEFT, std::max(font->averageWidth, 1) * 8);
    pango_layout_set_tabs(layout, tabs);
    pango_tab_array_free(tabs);
    return layout;
}

int LayoutWidth(PangoLayout* layout) {
    PangoRectangle logical;
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    return logical.width;
}

// Shaping is most of a text's cost, and windows lay out the same labels
// again and again (each dialog that opens, each measure before a draw): the
// last texts shaped are kept, by font and text, with what was learnt of
// them. A shaped layout is never changed once kept; each user holds a
// reference of its own. Under the text lock.
// A line shaped in one font, holding a reference to its layout.
struct ShapedLine {
    HeldLayout layout;
    int width = 0;
};

// Enough for every label of a few windows at once.
constexpr size_t kShapedLines = 2048;
constexpr size_t kWrappedParagraphs = 256;

std::string TextKey(const Font* font, std::u16string_view text, int extra = 0) {
    std::string key = font->textKey;
    key.append(reinterpret_cast<const char*>(&extra), sizeof extra);
    key.append(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t));
    return key;
}

// The line shaped in the font, from the recent ones when it is there: a
// reference of the caller's own, which a later line pushing this one out of
// the recent ones leaves valid.
ShapedLine Shaped(Font* font, const std::u16string& line) {
    static Recent<ShapedLine> lines(kShapedLines);
    const std::string key = TextKey(font, line);
    auto another = [](PangoLayout* layout) { return HeldLayout(static_cast<PangoLayout*>(g_object_ref(layout))); };
    if (const ShapedLine* kept = lines.Find(key)) return ShapedLine{another(kept->layout.get()), kept->width};
    HeldLayout made(NewLayout(font, line));
    ShapedLine out{another(made.get()), LayoutWidth(made.get())};
    lines.Keep(key, ShapedLine{std::move(made), out.width});
    return out;
}

int LineWidth(Font* font, const std::u16string& text) {
    if (text.empty()) return 0;
    return Shaped(font, text).width;
}

void ShowLayout(cairo_t* cr, PangoLayout* layout, int x, int y) {
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout);
}

Font* FontOf(Dc* dc) {
    Font* f = dc->state.font ? dc->state.font : StockFont(SYSTEM_FONT);
    ResolveFont(f);
    return f;
}

void SetSourceColor(cairo_t* cr, COLORREF c) {
    cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
}

void FillBackground(cairo_t* cr, COLORREF c, int x, int y, int w, int h) {
    cairo_save(cr);
    SetSourceColor(cr, c);
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
    cairo_restore(cr);
}

std::u16string TextOf(LPCWSTR text, int length) {
    if (!text) return {};
    return length < 0 ? std::u16string(text) : std::u16string(text, static_cast<size_t>(length));
}

// Lines of a DrawTextW call, worked out once and used both to measure and to draw.
struct TextLines {
    TextLines() = default;
    TextLines(const TextLines&) = delete;
    TextLines& operator=(const TextLines&) = delete;
    ~TextLines() {
        for (auto* l : layouts)
            if (l) g_object_unref(l);
    }
    std::vector<std::u16string> lines;
    std::vector<PangoLayout*> layouts;  // null for an empty line
    std::vector<int> widths;
    std::vector<std::vector<size_t>> marked;  // per line, the places of its underlined characters
    int lineHeight = 0;
    int maxWidth = 0;
};

// The text without its '&' marks; `marked` gets the place (in the text
// returned) of each character a single '&' marks, which is drawn underlined.
std::u16string WithoutPrefixes(const std::u16string& text, std::vector<size_t>* marked = nullptr) {
    std::u16string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'&') {
            if (i + 1 < text.size() && text[i + 1] == u'&') out += u'&';
            ++i;
            if (i < text.size() && text[i] != u'&') {
                if (marked && text[i] != u'\r' && text[i] != u'\n') marked->push_back(out.size());
                out += text[i];
            }
            continue;
        }
        out += text[i];
    }
    return out;
}

// A line cut to fit `width` with "..." at its end: the longest run of
// whole characters whose right edge leaves room for the dots, read from the
// line's own shaping.
std::u16string Ellipsized(Font* font, PangoLayout* layout, const std::u16string& line, int width) {
    static const std::u16string dots = u"...";
    if (font->dotsWidth < 0) font->dotsWidth = LineWidth(font, dots);
    int room = (width - font->dotsWidth) * PANGO_SCALE;
    const char* utf8 = pango_layout_get_text(layout);
    int attrCount = 0;
    const PangoLogAttr* attrs = pango_layout_get_log_attrs_readonly(layout, &attrCount);
    long chars = std::min<long>(g_utf8_strlen(utf8, -1), attrCount - 1);
    // The left edge of character c (the width of the first c characters)
    // grows with c: the longest fitting run is found by halving.
    auto edge = [&](long c) {
        PangoRectangle pos;
        pango_layout_index_to_pos(layout, static_cast<int>(g_utf8_offset_to_pointer(utf8, c) - utf8), &pos);
        return pos.x;
    };
    long lo = 0, hi = chars - 1;  // the whole line does not fit, or no cut would be needed
    while (lo < hi) {
        long mid = (lo + hi + 1) / 2;
        if (edge(mid) <= room) lo = mid;
        else hi = mid - 1;
    }
    long keep = lo;
    while (keep > 0 && !attrs[keep].is_cursor_position) --keep;  // never inside a cluster
    // Characters to code units (a character above U+FFFF takes two).
    size_t units = 0;
    for (long c = 0; c < keep && units < line.size(); ++c)
        units += (line[units] >= 0xD800 && line[units] < 0xDC00 && units + 1 < line.size()) ? 2 : 1;
    return line.substr(0, units) + dots;
}

void LayOut(Font* font, const std::u16string& raw, const RECT& rect, UINT format, TextLines& out) {
    out.lineHeight = font->ascent + font->descent;
    // The letter after '&' is underlined unless the caller hides the marks.
    std::vector<size_t> marks;
    std::u16string text = (format & DT_NOPREFIX) ? raw
                                                 : WithoutPrefixes(raw, (format & DT_HIDEPREFIX) ? nullptr : &marks);
    std::vector<std::u16string> paragraphs;
    std::vector<std::vector<size_t>> paragraphMarks;  // places within each paragraph
    auto markIn = [&](size_t from, size_t to, size_t shift) {
        std::vector<size_t> in;
        for (size_t m : marks)
            if (m >= from && m < to) in.push_back(m - from - shift);
        return in;
    };
    if (format & DT_SINGLELINE) {
        std::u16string one;
        std::vector<size_t> oneMarks;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == u'\r' || text[i] == u'\n') continue;
            if (std::find(marks.begin(), marks.end(), i) != marks.end()) oneMarks.push_back(one.size());
            one += text[i];
        }
        paragraphs.push_back(one);
        paragraphMarks.push_back(oneMarks);
    } else if (!text.empty()) {
        std::u16string current;
        size_t start = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == u'\r' || text[i] == u'\n') {
                paragraphs.push_back(current);
                paragraphMarks.push_back(markIn(start, i, 0));
                current.clear();
                if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
                start = i + 1;
            } else {
                current += text[i];
            }
        }
        paragraphs.push_back(current);
        paragraphMarks.push_back(markIn(start, text.size(), 0));
    }
    int width = rect.right - rect.left;
    bool wrap = (format & DT_WORDBREAK) && !(format & DT_SINGLELINE);
    for (size_t p = 0; p < paragraphs.size(); ++p) {
        const auto& paragraph = paragraphs[p];
        if (!wrap || paragraph.empty()) {
            out.lines.push_back(paragraph);
            out.marked.push_back(paragraphMarks[p]);
            continue;
        }
        // A wrapped paragraph's marks go to the line that starts before them
        // (its pieces keep their start; only spaces at a break are dropped).
        auto markPieces = [&](const std::vector<std::u16string>& pieces) {
            size_t start = 0;
            for (const auto& piece : pieces) {
                size_t at = paragraph.find(piece, start);
                if (at == std::u16string::npos) at = start;
                std::vector<size_t> in;
                for (size_t m : paragraphMarks[p])
                    if (m >= at && m < at + piece.size()) in.push_back(m - at);
                out.marked.push_back(in);
                start = at + piece.size();
            }
        };
        // Breaks fall between words; a word wider than the rectangle keeps its
        // own line and overhangs, and spaces at a break are not drawn.
        static Recent<std::vector<std::u16string>> wrapped(kWrappedParagraphs);
        const std::string key = TextKey(font, paragraph, std::max(width, 1));
        if (const std::vector<std::u16string>* pieces = wrapped.Find(key)) {
            out.lines.insert(out.lines.end(), pieces->begin(), pieces->end());
            markPieces(*pieces);
            continue;
        }
        PangoLayout* layout = NewLayout(font, paragraph);
        pango_layout_set_width(layout, std::max(width, 1) * PANGO_SCALE);
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
        std::string utf8 = zuvo::text::ToUtf8(paragraph);
        std::vector<std::u16string> pieces;
        for (GSList* l = pango_layout_get_lines_readonly(layout); l; l = l->next) {
            auto* line = static_cast<PangoLayoutLine*>(l->data);
            std::u16string piece = zuvo::text::FromUtf8(std::string_view(utf8).substr(line->start_index, line->length));
            while (!piece.empty() && (piece.back() == u' ' || piece.back() == u'\t')) piece.pop_back();
            pieces.push_back(piece);
        }
        g_object_unref(layout);
        out.lines.insert(out.lines.end(), pieces.begin(), pieces.end());
        markPieces(pieces);
        wrapped.Keep(key, std::move(pieces));
    }
    // Each line is shaped once, for measuring and drawing alike.
    for (auto& line : out.lines) {
        PangoLayout* layout = nullptr;
        int w = 0;
        if (!line.empty()) {
            ShapedLine shaped = Shaped(font, line);
            if ((format & DT_END_ELLIPSIS) && shaped.width > width && width > 0) {
                line = Ellipsized(font, shaped.layout.get(), line, width);
                shaped = Shaped(font, line);
                auto& m = out.marked[out.layouts.size()];
                m.erase(std::remove_if(m.begin(), m.end(), [&](size_t at) { return at + 3 >= line.size(); }), m.end());
            }
            layout = shaped.layout.release();
            w = shaped.width;
        }
        out.layouts.push_back(layout);
        out.widths.push_back(w);
        out.maxWidth = std::max(out.maxWidth, w);
    }
}

}  // namespace

namespace zuvo::gdi {

PangoContext* TextContext() {
    static PangoContext* context = [] {
        PangoContext* c = pango_font_map_create_context(FontMap());
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
        pango_cairo_context_set_font_options(c, options);
        cairo_font_options_destroy(options);
        pango_context_set_language(c, pango_language_from_string("en"));
        return c;
    }();
    return context;
}

namespace {

// What a font resolved to, kept for the next font made alike (windows make
// their fonts anew, and finding a cell height measures up to a dozen sizes).
struct ResolvedFont {
    HeldDescription description;
    int ascent, descent, emHeight, averageWidth, maxWidth;
};

constexpr size_t kResolvedFonts = 256;

// The LOGFONT with nothing after its face name's end.
std::string FontKey(const LOGFONTW& lf) {
    LOGFONTW clean{};
    clean.lfHeight = lf.lfHeight;
    clean.lfWidth = lf.lfWidth;
    clean.lfEscapement = lf.lfEscapement;
    clean.lfOrientation = lf.lfOrientation;
    clean.lfWeight = lf.lfWeight;
    clean.lfItalic = lf.lfItalic;
    clean.lfUnderline = lf.lfUnderline;
    clean.lfStrikeOut = lf.lfStrikeOut;
    clean.lfCharSet = lf.lfCharSet;
    clean.lfOutPrecision = lf.lfOutPrecision;
    clean.lfClipPrecision = lf.lfClipPrecision;
    clean.lfQuality = lf.lfQuality;
    clean.lfPitchAndFamily = lf.lfPitchAndFamily;
    for (size_t i = 0; i < LF_FACESIZE && lf.lfFaceName[i]; ++i) clean.lfFaceName[i] = lf.lfFaceName[i];
    return std::string(reinterpret_cast<const char*>(&clean), sizeof clean);
}

}  // namespace

void ResolveFont(Font* font) {
    std::lock_guard lock(TextLock());
    if (font->description) return;
    static Recent<ResolvedFont> resolved(kResolvedFonts);
    font->textKey = FontKey(font->logFont);
    if (const ResolvedFont* known = resolved.Find(font->textKey)) {
        font->description = pango_font_description_copy(known->description.get());
        font->ascent = known->ascent;
        font->descent = known->descent;
        font->emHeight = known->emHeight;
        font->averageWidth = known->averageWidth;
        font->maxWidth = known->maxWidth;
        return;
    }
    const LOGFONTW& lf = font->logFont;
    PangoFontDescription* d = pango_font_description_new();
    pango_font_description_set_family(d, FaceName(lf).c_str());
    int weight = lf.lfWeight == FW_DONTCARE ? FW_NORMAL : std::clamp<int>(lf.lfWeight, 100, 1000);
    pango_font_description_set_weight(d, static_cast<PangoWeight>(weight));
    pango_font_description_set_style(d, lf.lfItalic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    // A negative height is the character (em) height; a positive one the
    // cell height (ascent plus descent), turned into an em height through the
    // family's proportions; 0 is the default cell of 16.
    // The cell of an em height: the extents of a line, which decide where
    // its pixels go, so that lines stack without overlapping.
    auto measure = [&](int em, int& ascent, int& descent) {
        pango_font_description_set_absolute_size(d, em * static_cast<double>(PANGO_SCALE));
        PangoLayout* probe = pango_layout_new(TextContext());
        pango_layout_set_font_description(probe, d);
        pango_layout_set_text(probe, "Wg", -1);
        PangoRectangle logical;
        pango_layout_get_pixel_extents(probe, nullptr, &logical);
        ascent = PANGO_PIXELS(pango_layout_get_baseline(probe));
        descent = std::max(logical.height - ascent, 0);
        g_object_unref(probe);
    };
    int em = 0, ascent = 0, descent = 0;
    if (lf.lfHeight < 0) {
        em = -lf.lfHeight;
    } else {
        // The largest em height whose cell fits (the smallest when none does).
        int cell = lf.lfHeight == 0 ? 16 : lf.lfHeight;
        em = std::max(1, cell * 86 / 100 + 2);
        for (; em > 1; --em) {
            measure(em, ascent, descent);
            if (ascent + descent <= cell) break;
        }
    }
    measure(em, ascent, descent);
    font->description = d;
    font->emHeight = em;
    font->ascent = ascent;
    font->descent = descent;
    PangoFontMetrics* m = pango_context_get_metrics(TextContext(), d, nullptr);
    font->averageWidth = std::max(1, PANGO_PIXELS(pango_font_metrics_get_approximate_char_width(m)));
    pango_font_metrics_unref(m);
    PangoLayout* probe = pango_layout_new(TextContext());
    pango_layout_set_font_description(probe, d);
    pango_layout_set_text(probe, "W", -1);
    PangoRectangle logical;
    pango_layout_get_pixel_extents(probe, nullptr, &logical);
    font->maxWidth = logical.width;
    g_object_unref(probe);
    resolved.Keep(font->textKey,
                  ResolvedFont{HeldDescription(pango_font_description_copy(font->description)), font->ascent,
                               font->descent, font->emHeight, font->averageWidth, font->maxWidth});
}

Font::~Font() {
    if (description) pango_font_description_free(description);
}

}  // namespace zuvo::gdi

HFONT CreateFontIndirectW(const LOGFONTW* lf) {
    if (!lf) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* f = new Font;
    f->logFont = *lf;
    f->logFont.lfFaceName[LF_FACESIZE - 1] = 0;
    Register(f);
    return reinterpret_cast<HFONT>(f);
}

HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, LPCWSTR face) {
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = static_cast<BYTE>(italic != 0);
    lf.lfUnderline = static_cast<BYTE>(underline != 0);
    lf.lfStrikeOut = static_cast<BYTE>(strikeOut != 0);
    lf.lfCharSet = static_cast<BYTE>(charSet);
    lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
    lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
    lf.lfQuality = static_cast<BYTE>(quality);
    lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
    for (int i = 0; face && face[i] && i < LF_FACESIZE - 1; ++i) lf.lfFaceName[i] = face[i];
    return CreateFontIndirectW(&lf);
}

int SetBkMode(HDC hdc, int mode) {
    Dc* d = AsDc(hdc);
    if (!d || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
    return std::exchange(d->state.bkMode, mode);
}

int GetBkMode(HDC hdc) {
    Dc* d = AsDc(hdc);
    return d ? d->state.bkMode : 0;
}

COLORREF SetTextColor(HDC hdc, COLORREF color) {
    Dc* d = AsDc(hdc);
    return d ? std::exchange(d->state.textColor, color & 0xFFFFFF) : CLR_INVALID;
}

COLORREF GetTextColor(HDC hdc) {
    Dc* d = AsDc(hdc);
    return d ? d->state.textColor : CLR_INVALID;
}

COLORREF SetBkColor(HDC hdc, COLORREF color) {
    Dc* d = AsDc(hdc);
    return d ? std::exchange(d->state.bkColor, color & 0xFFFFFF) : CLR_INVALID;
}

COLORREF GetBkColor(HDC hdc) {
    Dc* d = AsDc(hdc);
    return d ? d->state.bkColor : CLR_INVALID;
}

int DrawTextW(HDC hdc, LPCWSTR text, int length, LPRECT rect, UINT format) {
    Dc* d = AsDc(hdc);
    if (!d || !rect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard lock(TextLock());
    Font* font = FontOf(d);
    TextLines laid;
    LayOut(font, TextOf(text, length), *rect, format, laid);
    int height = static_cast<int>(laid.lines.size()) * laid.lineHeight;
    if (format & DT_CALCRECT) {
        rect->right = rect->left + laid.maxWidth;
        rect->bottom = rect->top + height;
        return height;
    }
    int top = rect->top;
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER) top = rect->top + (rect->bottom - rect->top - laid.lineHeight) / 2;
        else if (format & DT_BOTTOM) top = rect->bottom - laid.lineHeight;
    }
    cairo_t* cr = CairoFor(d);
    if (cr) {
        POINT o = d->state.origin;
        if (!(format & DT_NOCLIP)) {
            cairo_rectangle(cr, rect->left + o.x, rect->top + o.y, rect->right - rect->left, rect->bottom - rect->top);
            cairo_clip(cr);
        }
        for (size_t i = 0; i < laid.lines.size(); ++i) {
            int w = laid.widths[i];
            int x = (format & DT_CENTER)  ? rect->left + (rect->right - rect->left - w) / 2
                    : (format & DT_RIGHT) ? rect->right - w
                                          : rect->left;
            int y = top + static_cast<int>(i) * laid.lineHeight;
            if (d->state.bkMode == OPAQUE) FillBackground(cr, d->state.bkColor, x + o.x, y + o.y, w, laid.lineHeight);
            SetSourceColor(cr, d->state.textColor);
            if (laid.layouts[i]) {
                ShowLayout(cr, laid.layouts[i], x + o.x, y + o.y);
                for (size_t at : laid.marked[i]) {
                    // The mark's underline: one pixel under the baseline, as wide as its character.
                    if (at >= laid.lines[i].size()) continue;
                    int index = static_cast<int>(zuvo::text::ToUtf8(laid.lines[i].substr(0, at)).size());
                    PangoRectangle pos;
                    pango_layout_index_to_pos(laid.layouts[i], index, &pos);
                    int left = PANGO_PIXELS(std::min(pos.x, pos.x + pos.width));
                    int wide = std::max(1, PANGO_PIXELS(std::abs(pos.width)));
                    cairo_rectangle(cr, x + o.x + left, y + o.y + font->ascent + 1, wide, 1);
                    cairo_fill(cr);
                }
            }
        }
        cairo_destroy(cr);
    }
    // With vertical placement the result is the offset of the text's bottom.
    if ((format & DT_SINGLELINE) && (format & (DT_VCENTER | DT_BOTTOM))) return top - rect->top + height;
    return height;
}

BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT length, const INT*) {
    Dc* d = AsDc(hdc);
    if (!d) return FALSE;
    std::lock_guard lock(TextLock());
    Font* font = FontOf(d);
    std::u16string line = text ? std::u16string(text, length) : std::u16string();
    if (rect && (options & ETO_OPAQUE)) WillCover(d, ToDevice(d, *rect));
    cairo_t* cr = CairoFor(d);
    if (!cr) return TRUE;
    POINT o = d->state.origin;
    if (rect && (options & ETO_OPAQUE))
        FillBackground(cr, d->state.bkColor, rect->left + o.x, rect->top + o.y, rect->right - rect->left,
                       rect->bottom - rect->top);
    if (rect && (options & ETO_CLIPPED)) {
        cairo_rectangle(cr, rect->left + o.x, rect->top + o.y, rect->right - rect->left, rect->bottom - rect->top);
        cairo_clip(cr);
    }
    if (!line.empty()) {
        const ShapedLine shaped = Shaped(font, line);
        if (d->state.bkMode == OPAQUE)
            FillBackground(cr, d->state.bkColor, x + o.x, y + o.y, shaped.width, font->ascent + font->descent);
        SetSourceColor(cr, d->state.textColor);
        ShowLayout(cr, shaped.layout.get(), x + o.x, y + o.y);
    }
    cairo_destroy(cr);
    return TRUE;
}

BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR text, int length) {
    if (length < 0) return FALSE;
    return ExtTextOutW(hdc, x, y, 0, nullptr, text, static_cast<UINT>(length), nullptr);
}

BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int length, LPSIZE size) {
    Dc* d = AsDc(hdc);
    if (!d || !size || length < 0 || (!text && length > 0)) return FALSE;
    std::lock_guard lock(TextLock());
    Font* font = FontOf(d);
    size->cx = LineWidth(font, std::u16string(text ? text : u"", static_cast<size_t>(length)));
    size->cy = font->ascent + font->descent;
    return TRUE;
}

int zuvo::gdi::UnknownGlyphs(HDC hdc, const std::u16string& text) {
    Dc* d = AsDc(hdc);
    if (!d || text.empty()) return 0;
    std::lock_guard lock(TextLock());
    PangoLayout* layout = NewLayout(FontOf(d), text);
    const int unknown = pango_layout_get_unknown_glyphs_count(layout);
    g_object_unref(layout);
    return unknown;
}

BOOL GetTextMetricsW(HDC hdc, TEXTMETRICW* tm) {
    Dc* d = AsDc(hdc);
    if (!d || !tm) return FALSE;
    std::lock_guard lock(TextLock());
    Font* font = FontOf(d);
    *tm = TEXTMETRICW{};
    tm->tmAscent = font->ascent;
    tm->tmDescent = font->descent;
    tm->tmHeight = font->ascent + font->descent;
    tm->tmInternalLeading = std::max(tm->tmHeight - font->emHeight, 0);
    tm->tmAveCharWidth = font->averageWidth;
    tm->tmMaxCharWidth = font->maxWidth;
    tm->tmWeight = font->logFont.lfWeight == FW_DONTCARE ? FW_NORMAL : font->logFont.lfWeight;
    tm->tmItalic = font->logFont.lfItalic;
    tm->tmUnderlined = font->logFont.lfUnderline;
    tm->tmStruckOut = font->logFont.lfStrikeOut;
    tm->tmDigitizedAspectX = tm->tmDigitizedAspectY = 96;
    tm->tmFirstChar = 0x20;
    tm->tmLastChar = 0xFFFC;
    tm->tmDefaultChar = 0x1F;
    tm->tmBreakChar = 0x20;
    tm->tmCharSet = font->logFont.lfCharSet;
    return TRUE;
}
