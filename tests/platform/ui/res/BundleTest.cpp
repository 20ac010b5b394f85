// Resource bundles: zuvo-rc's sources compiled and read back through the
// module calls, and the refusals of malformed bundles.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "Compiler.h"
#include "MachineRootFixture.h"
#include "RunProgram.h"
#include "platform/FileApi.h"
#include "platform/WinError.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/ResourceBundle.h"
#include "platform/ui/Resources.h"

namespace {

using zuvo::res::Bundle;
using zuvo::res::NewResource;
using zuvo::res::ResKey;

// Binary mode keeps the bytes as they are in the file. A file that cannot be opened gives an empty
// string.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string ProgramFolder() {
    char exe[4096];
    // readlink writes no terminator, so one byte is held back for it. On failure n is -1, the
    // terminator goes to index 0 and the folder comes out empty.
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    exe[n > 0 ? n : 0] = 0;
    return std::filesystem::path(exe).parent_path().string();
}

// Widens byte by byte without decoding UTF-8, so it is right for ASCII paths only.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

class BundleTest : public zuvo::test::MachineRootTest {
protected:
    void SetUp() override {
        // A bare name, so the bundle is looked up beside the test program; it must lie there
        // before these tests run.
        module_ = LoadLibraryW(u"zuvo-test-res.dll");
        ASSERT_NE(module_, nullptr) << GetLastError();
    }
    void TearDown() override {
        if (module_) FreeLibrary(module_);
    }
    std::string Resource(LPCWSTR name, LPCWSTR type) {
        HRSRC r = FindResourceW(module_, name, type);
        if (!r) return "<none>";
        const void* p = LockResource(LoadResource(module_, r));
        return std::string(static_cast<const char*>(p), SizeofResource(module_, r));
    }
    HMODULE module_ = nullptr;
};

TEST_F(BundleTest, SourcesComeBackFromTheBundleByteForByte) {
    WCHAR text[64];
    EXPECT_EQ(LoadStringW(module_, 11, text, 64), 15);
    EXPECT_EQ(std::u16string(text), u"Connected to %s");
    // The escapes count as one character each and so does the accented letter: 3 + 1 + 4 + 1 + 15
    // + 1 = 25.
    EXPECT_EQ(LoadStringW(module_, 12, text, 64), 25);
    EXPECT_EQ(std::u16string(text), u"Tab\there\nand a new line \u00e9");
    // Cut to the buffer and terminated.
    EXPECT_EQ(LoadStringW(module_, 200, text, 4), 3);
    EXPECT_EQ(std::u16string(text), u"Two");
    // Size 0: a pointer to the read-only text.
    LPCWSTR direct = nullptr;
    // In this form the buffer argument is really the address of a pointer, hence the cast. The
    // string below is built with the returned length, so no terminator is relied on.
    EXPECT_EQ(LoadStringW(module_, 200, reinterpret_cast<LPWSTR>(&direct), 0), 11);
    EXPECT_EQ(std::u16string(direct, 11), u"Two hundred");

    EXPECT_EQ(Resource(MAKEINTRESOURCEW(300), u"GIF"), ReadAll(ZUVO_TEST_RES_DATA "/dot.gif"));
    EXPECT_EQ(Resource(MAKEINTRESOURCEW(12), u"wav"), ReadAll(ZUVO_TEST_RES_DATA "/tick.wav"));
    // "#300" is the text form of the integer id 300 and must reach the same resource as
    // MAKEINTRESOURCEW(300).
    EXPECT_EQ(Resource(u"#300", u"GIF"), ReadAll(ZUVO_TEST_RES_DATA "/dot.gif"));
    EXPECT_NE(Resource(MAKEINTRESOURCEW(12), RT_MENU), "<none>");
    EXPECT_NE(Resource(MAKEINTRESOURCEW(129), RT_DIALOG), "<none>");

    HBITMAP bitmap = LoadBitmapW(module_, MAKEINTRESOURCEW(134));
    ASSERT_NE(bitmap, nullptr);
    BITMAP info{};
    GetObjectW(bitmap, sizeof info, &info);
    EXPECT_EQ(info.bmWidth, 2);
    DeleteObject(bitmap);
    // A bitmap loaded with LR_SHARED belongs to the system, so it is not deleted here, unlike the
    // ones from LoadBitmapW.
    EXPECT_NE(LoadImageW(module_, MAKEINTRESOURCEW(134), IMAGE_BITMAP, 0, 0, LR_SHARED | LR_LOADTRANSPARENT), nullptr);
    // With a null module the OBM_ ids name the system's own bitmaps, not resources of the test
    // bundle.
    HBITMAP check = LoadBitmapW(nullptr, MAKEINTRESOURCEW(OBM_CHECK));
    ASSERT_NE(check, nullptr) << GetLastError();
    GetObjectW(check, sizeof info, &info);
    EXPECT_EQ(info.bmWidth, 13);
    DeleteObject(check);
}

TEST_F(BundleTest, MissingIdsGiveNothing) {
    WCHAR text[8] = u"x";
    // String tables are kept in blocks of 16 ids: 13 shares block 13 / 16 + 1 = 1 with strings 11
    // and 12, while 5000 would be in block 313. The two misses therefore take different paths. The
    // buffer starts as "x" so that the next check proves it was emptied.
    EXPECT_EQ(LoadStringW(module_, 13, text, 8), 0);  // in a block that exists
    EXPECT_EQ(text[0], 0);
    EXPECT_EQ(LoadStringW(module_, 5000, text, 8), 0);  // in one that does not
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
    EXPECT_EQ(FindResourceW(module_, MAKEINTRESOURCEW(301), u"GIF"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
    // The error tells how far the search came: a known type without the id gives the name error
    // above, an unknown type gives the type error.
    EXPECT_EQ(FindResourceW(module_, MAKEINTRESOURCEW(300), u"SWF"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_TYPE_NOT_FOUND);
    EXPECT_EQ(LoadBitmapW(module_, MAKEINTRESOURCEW(135)), nullptr);
    // A resource handle of another module is not taken.
    HRSRC gif = FindResourceW(module_, MAKEINTRESOURCEW(300), u"GIF");
    EXPECT_EQ(LoadResource(nullptr, gif), nullptr);
    EXPECT_EQ(SizeofResource(nullptr, gif), 0u);
}

TEST_F(BundleTest, BareNamesAreFoundBesideTheProgramThenInTheCurrentFolderAndRetried) {
    // The bundle lies beside the test program: found from any current folder.
    char previous[4096];
    // The current folder belongs to the whole process, so it is remembered here and put back at
    // the end for the tests that follow.
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    std::string here = m_root.Path() + "/cwd";
    std::filesystem::create_directories(here);
    ASSERT_EQ(chdir(here.c_str()), 0);
    // The fixture already holds this module. This load is paired with its own FreeLibrary, and
    // module_ keeps its own for TearDown.
    HMODULE again = LoadLibraryW(u"zuvo-test-res.dll");
    EXPECT_NE(again, nullptr);
    FreeLibrary(again);

    // Not there yet: refused, and found once it is there.
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(u"Zuvo-Fallback.dll"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    std::filesystem::copy_file(ProgramFolder() + "/zuvo-test-res.dll", here + "/Zuvo-Fallback.dll");
    // The same name failed a moment ago, so this passes only if a failed search is not remembered.
    HMODULE fallback = LoadLibraryW(u"Zuvo-Fallback.dll");
    EXPECT_NE(fallback, nullptr);
    WCHAR text[32];
    EXPECT_EQ(LoadStringW(fallback, 200, text, 32), 11);
    EXPECT_TRUE(FreeLibrary(fallback));
    // The one load has been released, so the handle no longer names a loaded module and a second
    // release is refused.
    EXPECT_FALSE(FreeLibrary(fallback));
    ASSERT_EQ(chdir(previous), 0);
}

// A well-formed bundle of two resources to damage.
std::string Good() {
    // A key is either a number with an empty name or number 0 with a name. The first entry has a
    // numbered type and 8 bytes of data, the second a named type, so the damage cases can reach
    // both kinds.
    return zuvo::res::WriteBundle({NewResource{ResKey{10, {}}, ResKey{1, {}}, "abcdefgh"},
                                   NewResource{ResKey{0, u"GIF"}, ResKey{7, {}}, "GIF89a"}});
}

// Overwrites four bytes in place, lowest byte first, and never grows the string: `at` + 4 must not
// exceed its size.
void SetU32(std::string& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
}

TEST(BundleFormat, MalformedBundlesAreRefusedAndNothingIsReadPastTheirEnd) {
    Bundle ok;
    ASSERT_TRUE(ok.Parse(Good()));
    ASSERT_EQ(ok.Entries().size(), 2u);
    // The type was written as "GIF" and is found as "gif", so type names are compared without
    // regard to case.
    ASSERT_NE(ok.Find(ResKey{0, u"gif"}, ResKey{7, {}}), nullptr);

    // Index entries follow the header directly. The cases below use these places in an entry: 0
    // for the type's number, 8 for the length of its name, 12 for the resource's number, 24 for
    // the data's offset and 28 for its size.
    const size_t e0 = zuvo::res::kHeaderSize, e1 = e0 + zuvo::res::kEntrySize;
    // Each case damages one rule of an otherwise good bundle. For "offset wraps", 0xfffffffc plus
    // the size 8 is 4 in 32 bits, so an end check done in 32-bit arithmetic would let it through.
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
    } cases[] = {
        {"bad magic", [](std::string& b) { b[0] = 'X'; }},
        {"truncated header", [](std::string& b) { b.resize(12); }},
        {"truncated index", [](std::string& b) { b.resize(40); }},
        {"absurd count", [](std::string& b) { SetU32(b, 8, 0x7fffffff); }},
        {"reserved field", [](std::string& b) { SetU32(b, 12, 1); }},
        {"data past the end", [&](std::string& b) { SetU32(b, e0 + 28, 0x10000); }},
        {"offset wraps", [&](std::string& b) { SetU32(b, e0 + 24, 0xfffffffc); }},
        {"data over the index", [&](std::string& b) { SetU32(b, e0 + 24, 16); }},
        {"overlap",
         [&](std::string& b) {
             // Reads the low 16 bits of the first entry's data offset, enough for a bundle this
             // small. The casts stop a byte above 0x7F from being sign-extended. Moving the second
             // entry's data 4 bytes past that offset puts it in the middle of the first entry's 8
             // bytes.
             uint32_t first = static_cast<uint32_t>(static_cast<uint8_t>(b[e0 + 24]) | static_cast<uint8_t>(b[e0 + 25])
                                                                                           << 8);
             SetU32(b, e1 + 24, first + 4);
         }},
        {"name past the end", [&](std::string& b) { SetU32(b, e1 + 8, 200); }},
        {"zero id", [&](std::string& b) { SetU32(b, e0 + 12, 0); }},
        {"id above 65535", [&](std::string& b) { SetU32(b, e0 + 12, 0x10000); }},
        {"duplicate id",
         [&](std::string& b) { SetU32(b, e1, 10), SetU32(b, e1 + 4, 0), SetU32(b, e1 + 8, 0), SetU32(b, e1 + 12, 1); }},
        {"misaligned data",
         [&](std::string& b) { SetU32(b, e0 + 24, static_cast<uint32_t>(b.size() - 3)), SetU32(b, e0 + 28, 1); }},
    };
    for (const Case& c : cases) {
        // Damage is done to a fresh bundle each time, so one case cannot hide behind another.
        std::string bytes = Good();
        c.damage(bytes);
        // Exactly the bytes given: ASan sees any read past them.
        Bundle b;
        EXPECT_FALSE(b.Parse(bytes)) << c.what;
        // A refusal must leave no entries behind, even when the fault lies in the second entry and
        // the first was fine.
        EXPECT_TRUE(b.Entries().empty()) << c.what;
    }
}

TEST_F(BundleTest, LoadLibraryRefusesAMalformedBundleWithBadFormat) {
    std::string bad = Good();
    // Claims 1000 entries where the index holds two.
    SetU32(bad, 8, 1000);
    std::string path = m_root.Path() + "/bad.dll";
    // The temporary stream closes at the end of the statement, so the whole file is on disk before
    // it is loaded.
    std::ofstream(path, std::ios::binary).write(bad.data(), static_cast<std::streamsize>(bad.size()));
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(Wide(path).c_str()), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_BAD_FORMAT);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << "MZ not ours";
    EXPECT_EQ(LoadLibraryW(Wide(path).c_str()), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_BAD_FORMAT);
}

TEST(ProgramResources, RegisteredBundleServesTheNullModule) {
    std::string own = zuvo::res::WriteBundle({NewResource{ResKey{10, {}}, ResKey{77, {}}, "own"}});
    // Registration is given a bare pointer and size, so the bytes are kept in static storage and
    // stay valid after this test ends.
    static std::string keep = own;
    ASSERT_TRUE(zuvo::res::RegisterProgramResources(reinterpret_cast<const unsigned char*>(keep.data()), keep.size()));
    // Refusing bad bytes must not drop the bundle registered just before; the lookup of 77 that
    // follows shows it still answers.
    EXPECT_FALSE(zuvo::res::RegisterProgramResources(reinterpret_cast<const unsigned char*>("junk"), 4));
    HRSRC r = FindResourceW(nullptr, MAKEINTRESOURCEW(77), RT_RCDATA);
    ASSERT_NE(r, nullptr);
    // The handle was found through the null module and is used here with the program's own handle:
    // both must mean the same module.
    EXPECT_EQ(SizeofResource(GetModuleHandleW(nullptr), r), 3u);
    EXPECT_EQ(std::memcmp(LockResource(LoadResource(nullptr, r)), "own", 3), 0);
}

TEST(ResourceCompiler, FaultySourcesAreRefusedWithTheirLine) {
    // `message` is only the start of the expected error, so "a.tsv:2:" checks the place and leaves
    // the wording free. An overlap is reported at the later control. In j.zrc the check box spans
    // 7 to 117 across and 50 to 60 down, the button 88 to 138 and 49 to 63, so they share 88 to
    // 117 by 50 to 60.
    struct Case {
        const char* file;
        const char* text;
        const char* message;
    } cases[] = {
        {"a.tsv", "11\tok\nx\tbad\n", "a.tsv:2:"},
        {"b.tsv", "11\tone\n11\ttwo\n", "b.tsv:2: string id given twice"},
        {"c.tsv", "11\tbad \\q\n", "c.tsv:1: unknown escape"},
        {"d.zrc", "MENU 3\n    MENUITEM \"x\"\n", "d.zrc:2:"},
        {"e.zrc", "DIALOG 5 0, 0, 10, 10\n    STYLE WS_NOPE\n", "e.zrc:2: unknown style name WS_NOPE"},
        {"f.zrc", "FILE GIF 3 \"missing.gif\"\n", "f.zrc:1: cannot read"},
        {"g.zrc", "MENU 3\n    MENUITEM \"x\", 1\nMENU 3\n    MENUITEM \"y\", 2\n", "g.zrc:3: resource given twice"},
        {"h.zrc", "WHATEVER 1\n", "h.zrc:1: unknown statement"},
        {"i.zrc", "DIALOG 5 0, 0, 10, 10\n    CONTROL \"x\", 1, \"Button\", WS_TABSTOP, 1, 2, 3\n", "i.zrc:2:"},
        // A check box over a push button: a click there reaches the wrong one.
        {"j.zrc",
         "DIALOG 559 0, 0, 200, 70\n    LTEXT \"Text\", 1474, 36, 7, 157, 24\n"
         "    AUTOCHECKBOX \"Do not show this again\", 1473, 7, 50, 110, 10\n"
         "    DEFPUSHBUTTON \"OK\", 1, 88, 49, 50, 14\n",
         "j.zrc:4: controls 1473 and 1 overlap"},
        // An edit under a closed combo's field; the combo's list height does not count.
        {"k.zrc",
         "DIALOG 6 0, 0, 100, 100\n    COMBOBOX 10, 5, 5, 80, 60, CBS_DROPDOWNLIST\n"
         "    EDITTEXT 11, 5, 15, 80, 12\n",
         "k.zrc:3: controls 10 and 11 overlap"},
        // Two pictures on each other, and a label over a picture: neither can be seen whole.
        {"l.zrc",
         "DIALOG 611 0, 0, 200, 102\n    CONTROL \"\", 1476, \"STATIC\", SS_BITMAP, 7, 34, 22, 20\n"
         "    CONTROL \"\", 1477, \"STATIC\", SS_BITMAP, 7, 48, 22, 20\n",
         "l.zrc:3: controls 1476 and 1477 overlap"},
        {"m.zrc",
         "DIALOG 624 0, 0, 260, 78\n    CONTROL \"\", 1486, \"STATIC\", SS_BITMAP, 7, 23, 22, 20\n"
         "    LTEXT \"Text\", 1659, 7, 39, 110, 10, WS_DISABLED\n",
         "m.zrc:3: controls 1486 and 1659 overlap"},
    };
    for (const Case& c : cases) {
        // A new compiler for each case, so that no resource or error is carried over from the one
        // before.
        zuvo::rc::Compiler compiler;
        std::string name = c.file;
        // The suffix picks the parser: .tsv files are string tables, the others are scripts, which
        // are also given the test data folder.
        bool ok = name.ends_with(".tsv") ? compiler.AddStrings(c.text, name)
                                         : compiler.AddScript(c.text, name, ZUVO_TEST_RES_DATA);
        EXPECT_FALSE(ok) << c.file;
        EXPECT_EQ(compiler.Error().rfind(c.message, 0), 0u) << compiler.Error();
    }
}

TEST(ResourceCompiler, ControlsThatOnlyTouchOrAreNotInteractiveMayShareSpace) {
    // Labels, pictures and group boxes under buttons, a hidden or disabled
    // control, buttons edge to edge, a combo's dropped list over an edit, and
    // pictures and labels that only touch or lie in a frame.
    const char* text =
        "DIALOG 7 0, 0, 200, 100\n"
        "    GROUPBOX \"Group\", 20, 2, 2, 190, 90\n"
        "    LTEXT \"Label\", 21, 7, 10, 100, 10\n"
        "    PUSHBUTTON \"A\", 22, 7, 10, 50, 14\n"
        "    PUSHBUTTON \"B\", 23, 57, 10, 50, 14\n"
        "    CONTROL \"C\", 24, \"Button\", NOT WS_VISIBLE, 60, 12, 50, 14\n"
        "    PUSHBUTTON \"D\", 25, 60, 12, 50, 14, WS_DISABLED\n"
        "    COMBOBOX 26, 7, 30, 80, 60, CBS_DROPDOWNLIST\n"
        "    EDITTEXT 27, 7, 50, 80, 12\n"
        // Pictures edge to edge, a label in an etched frame, a hidden label on a picture.
        "    CONTROL \"\", 28, \"Static\", SS_BITMAP, 120, 30, 20, 19\n"
        "    CONTROL \"\", 29, \"Static\", SS_BITMAP, 120, 49, 20, 19\n"
        "    CONTROL \"\", 30, \"Static\", SS_ETCHEDFRAME, 145, 30, 50, 30\n"
        "    LTEXT \"Framed\", 31, 150, 35, 40, 10\n"
        "    CONTROL \"Hidden\", 32, \"Static\", SS_LEFT | NOT WS_VISIBLE, 120, 30, 40, 10\n";
    // Touching is not overlapping: button A ends at 7 + 50 = 57, where B starts, and the first
    // picture ends at 30 + 19 = 49, where the second starts. The edit begins 20 units below the
    // combo's top and passes, while in k.zrc above one 10 units below is refused, so the closed
    // field is taken as taller than 10 and at most 20.
    zuvo::rc::Compiler compiler;
    EXPECT_TRUE(compiler.AddScript(text, "ok.zrc", ZUVO_TEST_RES_DATA)) << compiler.Error();
}

TEST_F(BundleTest, TheToolExitsWithOneOnAFaultySourceAndWritesNothing) {
    std::string src = m_root.Path() + "/bad.zrc", out = m_root.Path() + "/out.dll";
    // A menu without items is the fault in this source.
    std::ofstream(src) << "MENU 3\n";
    EXPECT_EQ(zuvo::test::RunProgram({ZUVO_RC_PROGRAM, "-o", out, src}).exitCode, 1);
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_EQ(zuvo::test::RunProgram({ZUVO_RC_PROGRAM, "-o", out, ZUVO_TEST_RES_DATA "/test.zrc"}).exitCode, 0);
    // The tool must give the same bytes for the same source on each run, since this output is
    // compared whole with the bundle that lies beside the program.
    EXPECT_EQ(ReadAll(out), ReadAll(ProgramFolder() + "/zuvo-test-res.dll"));
}

}  // namespace

namespace {

// RegisteredBundleServesTheNullModule registers raw data under id 77 as well. The type differs, so
// the two do not clash, and when both tests run in one process this string must still be found
// after that registration.
TEST(ProgramResources, CompiledInResourcesAnswerTheProgramsModule) {
    WCHAR text[16];
    EXPECT_EQ(LoadStringW(nullptr, 77, text, 16), 8);
    EXPECT_EQ(std::u16string(text), u"Own text");
    EXPECT_EQ(LoadStringW(GetModuleHandleW(nullptr), 77, text, 16), 8);
}

}  // namespace
