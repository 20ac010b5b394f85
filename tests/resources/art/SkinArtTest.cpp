// The skin's art as the controls use it: every picture of both lists decodes
// at its size and kind and is made from its role alone; a framed edit or list
// of the templates' usual height shows a whole line; states stay apart; the
// pieces of each frame join without a step in colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Art.h"
#include "CODEdit.h"
#include "CODFrame.h"
#include "CODListBox.h"
#include "DialogTemplate.h"
#include "MachineRootFixture.h"
#include "Pictures.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Picture.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/afx/CWnd.h"

namespace {

using zuvo::skin::Art;
using zuvo::skin::PictureRow;

// A parse failure is reported here, but whatever rows were read are still returned, so the calling
// test goes on. Loops over the result therefore need their own check that they ran at all.
std::vector<PictureRow> ReadList(const std::string& name) {
    const std::string path = std::string(ZUVO_RESOURCES_DIR) + "/" + name;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::vector<PictureRow> rows;
    std::string error;
    EXPECT_TRUE(zuvo::skin::ReadPictureList(text.str(), path, rows, error)) << error;
    return rows;
}

// The skin's list is read once, on first use, so a parse failure shows up only in the test that
// got here first. The vector never changes afterwards, which keeps the references that Row hands
// out valid.
const std::vector<PictureRow>& SkinRows() {
    static const std::vector<PictureRow> rows = ReadList("skin/pictures.tsv");
    return rows;
}

// Both id and kind have to match. On a miss the test is marked failed and the caller gets an empty
// static row instead of a null, so it can carry on without a check of its own.
const PictureRow& Row(unsigned id, const std::string& kind) {
    for (const PictureRow& r : SkinRows())
        if (r.id == id && r.kind == kind) return r;
    static const PictureRow none;
    ADD_FAILURE() << "no " << kind << " " << id << " in the skin's list";
    return none;
}

// Draws a bitmap row at its listed size; the last argument of DrawArt is the icon flag.
Art Bitmap(unsigned id) {
    const PictureRow& r = Row(id, "bitmap");
    return zuvo::skin::DrawArt(r.role, r.width, r.height, false);
}

// Makes the encoded file for a row by its kind. A kind that is none of the three named falls
// through to the sound maker.
std::string Bytes(const PictureRow& row) {
    if (row.kind == "bitmap") return zuvo::skin::DrawBitmap(row);
    if (row.kind == "icon") return zuvo::skin::DrawIcon(row);
    if (row.kind == "gif") return zuvo::skin::DrawGif(row);
    return zuvo::skin::MakeWav(row);
}

int Channel(uint32_t p, int shift) { return static_cast<int>((p >> shift) & 0xff); }

// The largest difference in any one of the four bytes, not their sum. For 0x00102030 against
// 0x00142010 the bytes differ by 32, 0, 4 and 0, so the distance is 32.
int Distance(uint32_t a, uint32_t b) {
    int most = 0;
    for (int shift : {0, 8, 16, 24}) most = std::max(most, std::abs(Channel(a, shift) - Channel(b, shift)));
    return most;
}

// The share of pixels two pictures of one size show apart.
double ShareApart(const Art& a, const Art& b) {
    // Pictures of unequal size, or empty ones, count as not apart at all. Callers expect a share
    // above some bound, so a wrong size fails their check instead of passing it.
    if (a.width != b.width || a.height != b.height || a.pixels.empty()) return 0;
    size_t apart = 0;
    // A pixel counts only when some channel differs by more than 24, so slight shading differences
    // do not make two states distinct.
    for (size_t i = 0; i < a.pixels.size(); ++i)
        if (Distance(a.pixels[i], b.pixels[i]) > 24) ++apart;
    return static_cast<double>(apart) / static_cast<double>(a.pixels.size());
}

// Copies the columns from x to x + width at full height. The range must lie inside the picture:
// the index is computed from the row-major position without clipping, so a column past the right
// edge would read from the next row.
Art Cut(const Art& from, int x, int width) {
    Art a;
    a.width = width;
    a.height = from.height;
    for (int y = 0; y < from.height; ++y)
        for (int i = 0; i < width; ++i) a.pixels.push_back(from.pixels[static_cast<size_t>(y * from.width + x + i)]);
    return a;
}

// ---- Every picture -------------------------------------------------------------

TEST(SkinArt, EveryPictureOfBothListsDecodesAtItsSizeAndKindAndComesFromItsRoleAlone) {
    int pictures = 0;
    for (const char* list : {"skin/pictures.tsv", "setup/pictures.tsv", "setup/animation.tsv"}) {
        for (const PictureRow& row : ReadList(list)) {
            // Adds the list, kind, id and role to any failure below, since the same checks run for
            // each row.
            SCOPED_TRACE(std::string(list) + ": " + row.kind + " " + std::to_string(row.id) + " (" + row.role + ")");
            const std::string bytes = Bytes(row);
            // The id never reaches the picture: another id draws the same bytes.
            PictureRow other = row;
            other.id = row.id + 1000;
            // The row is drawn a second time for this, so drawing must also be repeatable:
            // anything random or time-based in it would fail here too.
            EXPECT_EQ(Bytes(other), bytes);
            if (row.kind == "bitmap") {
                HBITMAP h = zuvo::ui::DecodePicture(bytes.data(), bytes.size());
                // An assertion leaves the whole test, not just this row, so the rows after a
                // picture that does not decode stay unchecked.
                ASSERT_NE(h, nullptr);
                BITMAP info{};
                // The structure starts zeroed, so if nothing is filled in, the size checks fail
                // rather than compare garbage.
                GetObjectW(h, sizeof info, &info);
                EXPECT_EQ(info.bmWidth, row.width);
                EXPECT_EQ(info.bmHeight, row.height);
                DeleteObject(h);
            } else if (row.kind == "icon") {
                // The directory names each size the row holds, and the icon decodes.
                ASSERT_GE(bytes.size(), 6 + 16 * row.iconSizes.size());
                // The header takes 6 bytes, with the image count from byte 4, and 16-byte entries
                // follow. The cast keeps a byte above 127 from turning negative where char is
                // signed.
                EXPECT_EQ(static_cast<uint8_t>(bytes[4]), row.iconSizes.size());
                // Entries must come in the order of iconSizes. An entry begins with its width in
                // one byte, so 256 is stored as 0: 256 % 256 is 0, while 48 % 256 stays 48. Entry
                // 1 starts at byte 6 + 16 = 22.
                for (size_t i = 0; i < row.iconSizes.size(); ++i)
                    EXPECT_EQ(static_cast<uint8_t>(bytes[6 + 16 * i]), row.iconSizes[i] % 256);
                HBITMAP h = zuvo::ui::DecodePicture(bytes.data(), bytes.size());
                ASSERT_NE(h, nullptr);
                BITMAP info{};
                GetObjectW(h, sizeof info, &info);
                // Decoding an icon has to yield the first size listed, so the order of sizes in
                // the row matters.
                EXPECT_EQ(info.bmWidth, row.iconSizes.front());
                DeleteObject(h);
            } else if (row.kind == "gif") {
                // The frame count and delays the animations have always had.
                zuvo::ui::GifFile file;
                ASSERT_TRUE(zuvo::ui::ReadGifFrames(bytes.data(), bytes.size(), file));
                EXPECT_EQ(file.width, row.width);
                EXPECT_EQ(file.height, row.height);
                ASSERT_EQ(file.frames.size(), static_cast<size_t>(row.frames));
                for (size_t i = 0; i < file.frames.size(); ++i) {
                    // The last frame is held longer than the others: three frames have delays 12,
                    // 12 and 50, and a single frame has 50.
                    EXPECT_EQ(file.frames[i].delay, i + 1 == file.frames.size() ? 50u : 12u) << "frame " << i;
                    // A frame carries a complete GIF of its own, so it has to decode without the
                    // frames before it.
                    HBITMAP h = zuvo::ui::DecodePicture(file.frames[i].gif.data(), file.frames[i].gif.size());
                    EXPECT_NE(h, nullptr) << "frame " << i;
                    // The check above does not stop the test, so that the remaining frames are
                    // still tried; the handle may be null here.
                    if (h) DeleteObject(h);
                }
            } else {
                EXPECT_EQ(bytes.compare(0, 4, "RIFF"), 0);
            }
            ++pictures;
        }
    }
    // Without this bound, lists that came back empty would let the loops run zero times and the
    // test pass.
    EXPECT_GT(pictures, 240);
}

// A role that names what it shows gets a drawing of its own: only a role that
// asks for the soft panel may come out as one (the art's fallback for a role
// it does not know, which a list row must never reach by a typo or a comma).
TEST(SkinArt, EveryRoleButTheSoftPanelsIsDrawnAsWhatItNames) {
    int checked = 0;
    for (const char* list : {"skin/pictures.tsv", "setup/pictures.tsv"}) {
        for (const PictureRow& row : ReadList(list)) {
            if (row.kind != "bitmap" && row.kind != "icon") continue;
            // The words may stand anywhere in the role, so a longer role that contains them is
            // exempt as well.
            if (row.role.find("soft panel") != std::string::npos) continue;
            SCOPED_TRACE(std::string(list) + ": " + row.kind + " " + std::to_string(row.id) + " (" + row.role + ")");
            const bool icon = row.kind == "icon";
            // Icons are drawn square at their first listed size; the row's width and height are
            // used only for bitmaps.
            const int width = icon ? row.iconSizes.front() : row.width;
            const int height = icon ? row.iconSizes.front() : row.height;
            const Art drawn = zuvo::skin::DrawArt(row.role, width, height, icon);
            // The panel is drawn at the same size and with the same icon flag, so only the role
            // can make the pixels differ. One differing pixel is enough.
            const Art panel = zuvo::skin::DrawArt("soft panel", width, height, icon);
            EXPECT_TRUE(drawn.pixels != panel.pixels) << "drawn as the soft panel";
            ++checked;
        }
    }
    EXPECT_GT(checked, 200);
}

// ---- A framed edit or list of the templates' usual 12 dialog units ------------

class SkinArtControls : public zuvo::test::MachineRootTest {
protected:
    // Sets the headless screen before each test, so that the layout does not depend on what an
    // earlier test left.
    void SetUp() override { zuvo::ui::headless::SetScreen(1024, 768, RECT{0, 0, 1024, 738}); }
};

TEST_F(SkinArtControls, AFramedEditOrListOfTwelveDialogUnitsShowsAWholeLine) {
    // 0x81 and 0x83 are the predefined class atoms of the edit and the list box. Both controls are
    // 12 units high, and 101 and 102 are the ids looked up below.
    const std::vector<WORD> t = zuvo::test::BuildDialogTemplate(
        u"Framed", 200, 80,
        {{0x81, u"", ES_AUTOHSCROLL, 10, 10, 120, 12, 101},
         {0x83, u"", LBS_OWNERDRAWVARIABLE | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT, 10, 40, 120, 12, 102}});
    // The procedure handles no message and leaves them to the dialog's defaults. The dialog is
    // modeless, so the test has to destroy it itself.
    HWND dialog = CreateDialogIndirectParamW(
        nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(t.data()), nullptr,
        [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
    ASSERT_NE(dialog, nullptr);
    RECT twelve{0, 0, 10, 12};
    // Converts the rectangle in place from dialog units to pixels, by the dialog's font. With a
    // base height of 16 pixels, 12 units become 12 * 16 / 8 = 24.
    MapDialogRect(dialog, &twelve);
    CODEdit edit(u"", u"");
    CODListBox list;
    // The template has already created the controls; these calls attach the C++ objects to the
    // existing windows, before the dialog is shown.
    ASSERT_TRUE(edit.SubclassWindow(GetDlgItem(dialog, 101)));
    ASSERT_TRUE(list.SubclassWindow(GetDlgItem(dialog, 102)));
    list.AddString(u"A row");
    ShowWindow(dialog, SW_SHOW);
    UpdateWindow(dialog);
    // Lets queued messages run before anything is measured, as the sizes below are those of the
    // settled layout.
    zuvo::ui::headless::DispatchPending();

    // The frames took their place around the controls: the controls moved in.
    CRect framed;
    edit.GetWindowRect(&framed);
    // Proves that a frame is really there. An unframed edit would keep its full height and could
    // pass the line check below for the wrong reason.
    EXPECT_LT(framed.Height(), twelve.bottom);

    CRect client;
    edit.GetClientRect(&client);
    HDC dc = GetDC(edit.GetSafeHwnd());
    // A fresh device context does not carry the control's font, so the edit's own font is selected
    // before its line height is measured.
    HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HGDIOBJ>(edit.SendMessage(WM_GETFONT)));
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    // The earlier font goes back before the context is released, so the control's font is not left
    // selected in it.
    SelectObject(dc, previous);
    ReleaseDC(edit.GetSafeHwnd(), dc);
    // A height of zero would make the comparison below pass without proving anything.
    ASSERT_GT(tm.tmHeight, 0);
    // A single-line edit sets its line one pixel below its top.
    EXPECT_GE(client.Height() - 1, tm.tmHeight) << "a " << twelve.bottom << "-pixel framed edit shows "
                                                << client.Height() - 1 << " of its " << tm.tmHeight << "-pixel line";

    list.GetClientRect(&client);
    EXPECT_GE(client.Height(), CODListBox::DEF_ITEM_HEIGHT)
        << "a " << twelve.bottom << "-pixel framed list shows " << client.Height() << " of its rows' "
        << CODListBox::DEF_ITEM_HEIGHT << " pixels";
    // Detach the local objects while their windows still exist; destroying the dialog then no
    // longer involves them.
    edit.UnsubclassWindow();
    list.UnsubclassWindow();
    DestroyWindow(dialog);
}

// ---- States stay apart ---------------------------------------------------------------

TEST(SkinArt, NeighbouringStatesOfEveryStripDiffer) {
    // Check and radio sets, as the buttons read them: unchecked, checked,
    // unchecked pressed, checked pressed.
    const unsigned sets[][4] = {{35, 37, 36, 38}, {31, 33, 32, 34}, {40, 42, 41, 43}, {44, 46, 45, 47}};
    for (const auto& set : sets) {
        // The ids are listed as unchecked, checked, pressed, checked pressed. In the first set 37
        // is therefore checked and 36 is unchecked pressed.
        const Art unchecked = Bitmap(set[0]), checked = Bitmap(set[1]), pressed = Bitmap(set[2]),
                  checkedPressed = Bitmap(set[3]);
        // Each of the four comparisons changes one thing, the check or the press. The diagonal
        // pairs, such as unchecked against checked pressed, are not compared.
        EXPECT_GT(ShareApart(unchecked, checked), 0.05) << "checked against unchecked, set of " << set[0];
        EXPECT_GT(ShareApart(unchecked, pressed), 0.05) << "pressed against normal, set of " << set[0];
        EXPECT_GT(ShareApart(checked, checkedPressed), 0.05) << "pressed against normal, set of " << set[1];
        EXPECT_GT(ShareApart(pressed, checkedPressed), 0.05) << "checked against unchecked, set of " << set[2];
    }
    // The text buttons' faces, each made of its caps and middle: every face
    // differs from the normal one.
    auto face = [](unsigned left, unsigned middle, unsigned right) {
        const Art l = Bitmap(left), m = Bitmap(middle), r = Bitmap(right);
        Art a;
        // Ten middles stand in for a button's stretched centre, so the centre weighs in the share
        // along with the caps. With caps of 4 pixels and a middle of 2 the face is 4 + 20 + 4 = 28
        // wide.
        a.width = l.width + 10 * m.width + r.width;
        a.height = l.height;
        // Pixels are stored row by row, so each row needs its left cap, middles and right cap
        // before the next begins. The middle and right pieces must be at least as tall as the left
        // one.
        for (int y = 0; y < a.height; ++y) {
            for (int x = 0; x < l.width; ++x) a.pixels.push_back(l.pixels[static_cast<size_t>(y * l.width + x)]);
            for (int k = 0; k < 10; ++k)
                for (int x = 0; x < m.width; ++x) a.pixels.push_back(m.pixels[static_cast<size_t>(y * m.width + x)]);
            for (int x = 0; x < r.width; ++x) a.pixels.push_back(r.pixels[static_cast<size_t>(y * r.width + x)]);
        }
        return a;
    };
    // The ids run left, right, middle, while the arguments are left, middle, right; hence 203
    // before 202.
    const Art normal = face(201, 203, 202);
    const struct {
        const char* name;
        unsigned l, m, r;
    } faces[] = {
        {"pressed", 204, 206, 205}, {"disabled", 207, 209, 208}, {"hover", 210, 212, 211}, {"focus", 213, 215, 214}};
    for (const auto& f : faces) EXPECT_GT(ShareApart(normal, face(f.l, f.m, f.r)), 0.05) << f.name;
    // The notices' four-state buttons: normal, hover, pressed, disabled.
    for (unsigned id : {87u, 435u, 436u}) {
        const Art strip = Bitmap(id);
        // The states lie side by side at equal widths: a strip 40 pixels wide has them at 0, 10,
        // 20 and 30.
        const int frame = strip.width / 4;
        for (int i = 0; i + 1 < 4; ++i)
            EXPECT_GT(ShareApart(Cut(strip, i * frame, frame), Cut(strip, (i + 1) * frame, frame)), 0.05)
                << "bitmap " << id << ", states " << i << " and " << i + 1;
    }
    // The animations' neighbouring frames.
    for (const PictureRow& row : {Row(344, "gif"), ReadList("setup/animation.tsv").at(0)})
        for (int i = 0; i < row.frames; ++i) {
            // The modulo pairs the last frame with the first, the change seen when the animation
            // loops. The bound is a tenth of the one for button states: more than one pixel in 200
            // must change. A single frame would be compared with itself and fail.
            const int next = (i + 1) % row.frames;
            EXPECT_GT(ShareApart(zuvo::skin::DrawAnimationFrame(row.role, row.width, row.height, i, row.frames),
                                 zuvo::skin::DrawAnimationFrame(row.role, row.width, row.height, next, row.frames)),
                      0.005)
                << "GIF " << row.id << ", frames " << i << " and " << next;
        }
}

TEST(SkinArt, TheTraysSevenStatesDifferPairwiseAtSixteenPixels) {
    const unsigned states[] = {137, 401, 402, 403, 407, 138, 411};
    std::vector<Art> drawn;
    for (unsigned id : states) {
        const PictureRow& r = Row(id, "icon");
        // The size is fixed at 16 whatever sizes the row lists, and the icon flag is set.
        drawn.push_back(zuvo::skin::DrawArt(r.role, 16, 16, true));
    }
    // Seven states make 21 pairs. At 16 by 16 there are 256 pixels, so a share above 0.05 takes at
    // least 13 of them.
    for (size_t i = 0; i < drawn.size(); ++i)
        for (size_t j = i + 1; j < drawn.size(); ++j)
            EXPECT_GT(ShareApart(drawn[i], drawn[j]), 0.05) << "icons " << states[i] << " and " << states[j];
}

// ---- Seams ---------------------------------------------------------------------------

// Pieces placed on a canvas; where two pieces meet, the pixels on either
// side of the join must not step in colour.
class Tiling {
public:
    // An owner of -1 marks a canvas pixel that no piece covers; such pixels never form a join.
    Tiling(int width, int height)
        : width_(width),
          height_(height),
          owner_(static_cast<size_t>(width * height), -1),
          pixels_(static_cast<size_t>(width * height)) {}
    // Later pieces cover earlier ones, taking over both colour and owner, so joins are judged on
    // what remains visible. Each call gets its own index even under a repeated name, which makes
    // neighbouring tiles of one edge a join too.
    void Put(const Art& a, int x, int y, const std::string& name) {
        const int index = static_cast<int>(names_.size());
        names_.push_back(name);
        for (int j = 0; j < a.height; ++j)
            for (int i = 0; i < a.width; ++i) {
                // Parts beyond the canvas are dropped, so a piece may hang over an edge.
                if (x + i < 0 || x + i >= width_ || y + j < 0 || y + j >= height_) continue;
                const size_t at = static_cast<size_t>((y + j) * width_ + x + i);
                owner_[at] = index;
                pixels_[at] = a.pixels[static_cast<size_t>(j * a.width + i)];
            }
    }
    // Tiles `a` from `from` to `to` (exclusive) along x or y, the last tile cut.
    void TileX(const Art& a, int from, int to, int y, const std::string& name) {
        // The piece must have a width above zero, or x would never advance. A 10-pixel tile from 5
        // to 28 lands at 5, 15 and 25, the last cut to 3. When from is not below to, nothing is
        // placed.
        for (int x = from; x < to; x += a.width) Put(Cut(a, 0, std::min(a.width, to - x)), x, y, name);
    }
    void TileY(const Art& a, int x, int from, int to, const std::string& name) {
        for (int y = from; y < to; y += a.height) {
            Art part = a;
            part.height = std::min(a.height, to - y);
            // Rows are stored top to bottom, so shortening the vector cuts off just the lowest
            // rows. This works on a copy, leaving the caller's piece whole.
            part.pixels.resize(static_cast<size_t>(part.width * part.height));
            Put(part, x, y, name);
        }
    }
    // Every join: the largest step across it, with where it is.
    void ExpectNoStep(int most) const {
        int joins = 0;
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) {
                const size_t at = static_cast<size_t>(y * width_ + x);
                if (owner_[at] < 0) continue;
                // Looking only right and down visits each pair of neighbours once.
                for (auto [dx, dy] : {std::pair{1, 0}, std::pair{0, 1}}) {
                    if (x + dx >= width_ || y + dy >= height_) continue;
                    const size_t next = static_cast<size_t>((y + dy) * width_ + x + dx);
                    // Only a change from one piece to another is a join; steps inside a piece are
                    // part of its drawing and are not judged.
                    if (owner_[next] < 0 || owner_[next] == owner_[at]) continue;
                    ++joins;
                    const int step = Distance(pixels_[at], pixels_[next]);
                    EXPECT_LE(step, most)
                        << names_[static_cast<size_t>(owner_[at])] << " and "
                        << names_[static_cast<size_t>(owner_[next])] << " at (" << x << ", " << y << ")";
                    // Stops at the first step that is too large, so one bad seam does not report a
                    // failure for each pixel along it.
                    if (step > most) return;
                }
            }
        // A layout whose pieces never touch would otherwise pass with nothing compared.
        EXPECT_GT(joins, 0);
    }

private:
    int width_, height_;
    // Runs parallel to pixels_, row by row; a value of 0 or more is an index into names_.
    std::vector<int> owner_;
    std::vector<uint32_t> pixels_;
    std::vector<std::string> names_;
};

// The most two pixels on either side of a join may differ in any channel: less
// than a step the eye sees.
constexpr int kSeam = 16;

TEST(SkinArt, EachFramesPiecesTiledAroundARectangleJoinWithoutAStep) {
    const int W = 300, H = 200;
    {
        SCOPED_TRACE("the edit frame");
        const Art tl = Bitmap(62), tr = Bitmap(64), br = Bitmap(66), bl = Bitmap(68);
        const Art top = Bitmap(70), right = Bitmap(71), bottom = Bitmap(72), left = Bitmap(73);
        Tiling t(W, H);
        t.Put(tl, 0, 0, "top-left");
        t.Put(tr, W - tr.width, 0, "top-right");
        t.Put(br, W - br.width, H - br.height, "bottom-right");
        t.Put(bl, 0, H - bl.height, "bottom-left");
        // The edges fill exactly the span between the corners, as the end is exclusive: with
        // corners 10 pixels wide, the top runs from 10 up to 290.
        t.TileX(top, tl.width, W - tr.width, 0, "top");
        t.TileX(bottom, bl.width, W - br.width, H - bottom.height, "bottom");
        t.TileY(left, 0, tl.height, H - bl.height, "left");
        t.TileY(right, W - right.width, tr.height, H - br.height, "right");
        t.ExpectNoStep(kSeam);
    }
    {
        SCOPED_TRACE("the dialog frame");
        const Art caption = Bitmap(86), left = Bitmap(148), right = Bitmap(2), bottom = Bitmap(85);
        Tiling t(W, H);
        // The caption and the bottom are placed once and not tiled, so they must reach past W -
        // right.width to join the right border. The side borders fill the height between them.
        t.Put(caption, 0, 0, "caption");
        t.TileY(left, 0, caption.height, H - bottom.height, "left border");
        t.TileY(right, W - right.width, caption.height, H - bottom.height, "right border");
        t.Put(bottom, 0, H - bottom.height, "bottom");
        t.ExpectNoStep(kSeam);
    }
    const struct {
        const char* name;
        unsigned left, middle, right;
    } strips[] = {{"normal face", 201, 203, 202}, {"pressed face", 204, 206, 205}, {"disabled face", 207, 209, 208},
                  {"hover face", 210, 212, 211},  {"focus face", 213, 215, 214},   {"slider channel", 164, 165, 166}};
    for (const auto& s : strips) {
        SCOPED_TRACE(s.name);
        const Art l = Bitmap(s.left), m = Bitmap(s.middle), r = Bitmap(s.right);
        // The canvas is as tall as the left cap, and Put clips anything taller.
        Tiling t(W, l.height);
        t.Put(l, 0, 0, "left cap");
        // The repeated middle is also checked against itself: its last column must lead into its
        // first without a step.
        t.TileX(m, l.width, W - r.width, 0, "middle");
        t.Put(r, W - r.width, 0, "right cap");
        t.ExpectNoStep(kSeam);
    }
}

}  // namespace
