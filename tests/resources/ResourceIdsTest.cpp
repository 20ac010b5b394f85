// The program's resources: the id checker of zuvo-rc against a deliberately
// broken mini set and against the real bundles, the pictures zuvo-skin
// draws, the templates, and the text and sound lookups the control library
// relies on.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ui/Controls.h"
#include "platform/ui/web/WebBrowser.h"
#include "Checker.h"
#include "DialogTemplate.h"
#include "ToolRun.h"
#include "platform/Module.h"
#include "zuvo/resources/LangIds.h"
#include "zuvo/resources/SetupIds.h"
#include "zuvo/resources/SkinIds.h"
#include "platform/Text.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Picture.h"
#include "platform/WinError.h"
#include "platform/ui/ResourceBundle.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowDump.h"
#include "platform/ui/Resources.h"

namespace resource_ids_test {

namespace fs = std::filesystem;

// Binary mode keeps a bundle's bytes as they are, zeros included. A file that cannot be opened
// gives an empty string and no error, so a caller has to assert on what it gets back.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Makes the parent folders first, so a test can write "src/Panel.cpp" without creating src itself.
// The temporary stream is closed at the end of its statement, so a tool started next reads the
// complete file.
void WriteAll(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The newline that ends the text adds no empty last element: "a\nb\n" gives two lines. The tests
// depend on this when they take back() as the summary line and compare size() with an exact count.
// Empty text gives an empty vector, which is why they assert on empty() before calling back().
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A scratch folder of its own per test.
class ScratchFolder {
public:
    // Needs a running test, as current_test_info() is null outside one. The name is made of the
    // process id and the test's name, so test programs running side by side stay apart, but two
    // objects alive in the same test would share one folder and the second would wipe it.
    ScratchFolder() {
        path_ = fs::temp_directory_path() / ("zuvo-resources-" + std::to_string(getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A folder left behind by an earlier process with the same id would otherwise lend its old
        // files to this test.
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    // Runs as well when a failed ASSERT leaves the test early, because that is an ordinary return
    // from the test body.
    ~ScratchFolder() { fs::remove_all(path_); }
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

const fs::path kResources = ZUVO_RESOURCES_DIR;

// The mini set: a text that is there, one that is missing, a format text
// with a wide placeholder where its caller passes narrow text, a check box
// that is a static in the template, a bitmap of another size, and a source
// that passes a bare number to a loader.
TEST(ResourceIdsChecker, BrokenMiniSetReportsEachFaultOnceWithItsPlace) {
    ScratchFolder dir;
    const fs::path d = dir.Path();
    // Text 100 is the correct one. 101 holds %s where the manifest's row says S, 102 is left out,
    // and 103 has no row in the manifest, which is only a warning.
    WriteAll(d / "strings.tsv", "100\tHello\n101\tCannot reach %s\n103\tNot in the manifest\n");
    // LTEXT makes control 300 a Static, while the manifest asks for BUTTON/check. Control 1 is a
    // real button and matches its row.
    WriteAll(d / "dialog.rc",
             "DIALOG 200 0, 0, 100, 50\n"
             "    FONT 8, \"MS Shell Dlg\"\n"
             "    LTEXT \"Remember\", 300, 5, 5, 60, 10\n"
             "    DEFPUSHBUTTON \"OK\", 1, 5, 30, 40, 14\n");
    WriteAll(d / "pictures.tsv", "50\tbitmap\t10x10\tplate\tgui/bitmaps\n");
    WriteAll(d / "manifest.tsv",
             "# part, kind, id, detail\n"
             "gui/texts\tstring\t100\t\n"
             "gui/texts\tstring\t102\t\n"
             "desktop/keys\tformat\t101\tS\n"
             "gui/boxes\tdialog\t200\t1:BUTTON,300:BUTTON/check\n"
             "gui/bitmaps\tbitmap\t50\t12x10\n");
    // Three lines with one call to report: the first is a comment, the second passes a name, and
    // the third passes the bare 38, hence the place ":3" in the expected message.
    WriteAll(d / "src" / "Panel.cpp",
             "// LoadResString(5) in a comment is not a call\n"
             "CString a = NResMan::LoadResString(IDS_100);\n"
             "CString b = NResMan::LoadResString(38);\n");
    fs::create_directories(d / "skin");
    // Both inputs go into one bundle, so the texts and the dialog are looked up in the same
    // lang.dll.
    auto rc = zuvo::test::RunTool(ZUVO_RC_PROGRAM, {"-o", (d / "lang.dll").string(), "--", (d / "strings.tsv").string(),
                                                    (d / "dialog.rc").string()});
    ASSERT_EQ(rc.exitCode, 0) << rc.err;
    // The order of these runs matters: zuvo-skin writes skin.rc into the skin folder, and the next
    // zuvo-rc run compiles that script into Graphics.dll.
    auto skin = zuvo::test::RunTool(ZUVO_SKIN_PROGRAM, {"-o", (d / "skin").string(), (d / "pictures.tsv").string()});
    ASSERT_EQ(skin.exitCode, 0) << skin.err;
    auto graphics = zuvo::test::RunTool(ZUVO_RC_PROGRAM,
                                        {"-o", (d / "Graphics.dll").string(), "--", (d / "skin" / "skin.rc").string()});
    ASSERT_EQ(graphics.exitCode, 0) << graphics.err;

    const std::string manifest = (d / "manifest.tsv").string();
    auto check = zuvo::test::RunTool(ZUVO_RC_PROGRAM, {"--check", manifest, (d / "lang.dll").string(),
                                                       (d / "Graphics.dll").string(), "--scan", (d / "src").string()});
    EXPECT_EQ(check.exitCode, 1) << check.out << check.err;
    // Messages about the manifest start with its full path as it was given on the command line,
    // while the bundle appears by its file name alone. A bare number is placed in the scanned
    // source instead.
    const std::vector<std::string> expected = {
        manifest + ":3: gui/texts: text 102 is missing from lang.dll",
        manifest + ":4: desktop/keys: text 101 takes the arguments s, its callers pass S",
        manifest + ":5: gui/boxes: dialog template 200: control 300 is a Static, expected BUTTON",
        manifest + ":6: gui/bitmaps: bitmap 50 is 10x10, expected 12x10",
        (d / "src" / "Panel.cpp").string() + ":3: LoadResString is given the bare number 38 instead of a named id",
    };
    std::vector<std::string> out = Lines(check.out);
    // Counting whole lines catches both a message that is absent and one printed twice. The order
    // of the messages is left open.
    for (const std::string& e : expected)
        EXPECT_EQ(std::count(out.begin(), out.end(), e), 1) << "expected once: " << e << "\n" << check.out;
    EXPECT_EQ(std::count(out.begin(), out.end(), "warning: lang.dll: text 103 is not in the manifest"), 1) << check.out;
    ASSERT_FALSE(out.empty());
    // The summary has to be the last line. Missing is text 102; wrong are the arguments of 101,
    // control 300 and bitmap 50; the bare number is 38 and the warning is text 103.
    EXPECT_NE(out.back().find("1 missing, 3 wrong, 1 bare numbers, 1 warnings"), std::string::npos) << out.back();
    // Nothing else: no fault for the comment or for the named id.
    EXPECT_EQ(out.size(), expected.size() + 2) << check.out;

    // A folder to scan that is not there is an error, unless it is marked
    // optional: it would otherwise pass unscanned.
    const std::string missing = (d / "not-yet").string();
    auto absent = zuvo::test::RunTool(ZUVO_RC_PROGRAM, {"--check", manifest, (d / "lang.dll").string(),
                                                        (d / "Graphics.dll").string(), "--scan", missing});
    // Exit code 2 means that the check could not be carried out, as opposed to 1, which means that
    // it ran and found faults.
    EXPECT_EQ(absent.exitCode, 2) << absent.out << absent.err;
    EXPECT_NE(absent.err.find("--scan " + missing + ": No such file or directory"), std::string::npos) << absent.err;
    // The existing src folder is scanned in the same run, so the counts and the exit code 1 must
    // equal those of the first check: an absent optional folder adds a note and no fault.
    auto optional = zuvo::test::RunTool(
        ZUVO_RC_PROGRAM, {"--check", manifest, (d / "lang.dll").string(), (d / "Graphics.dll").string(), "--scan",
                          (d / "src").string(), "--scan-optional", missing});
    EXPECT_EQ(optional.exitCode, 1) << optional.out << optional.err;
    EXPECT_NE(optional.out.find("not scanned: " + missing + " does not exist (optional)"), std::string::npos)
        << optional.out;
    EXPECT_NE(optional.out.find("1 missing, 3 wrong, 1 bare numbers, 1 warnings"), std::string::npos) << optional.out;
}

TEST(ResourceIdsChecker, ControlKindsAndMenusAreHeldToTheManifest) {
    ScratchFolder dir;
    const fs::path d = dir.Path();
    // Each kind of control appears in a form that fits the manifest, and two do not: 11 is a plain
    // BS_CHECKBOX, which does not toggle by itself, and 13 is an edit without ES_PASSWORD. Command
    // 501 sits in a nested popup, so the checker has to descend into submenus to find it.
    WriteAll(d / "lang.rc",
             "DIALOG 300 0, 0, 100, 80\n"
             "    AUTOCHECKBOX \"Keep\", 10, 5, 5, 60, 10\n"
             "    CONTROL \"Plain\", 11, \"BUTTON\", BS_CHECKBOX, 5, 20, 60, 10\n"
             "    EDITTEXT 12, 5, 35, 60, 12, ES_PASSWORD\n"
             "    EDITTEXT 13, 5, 50, 60, 12\n"
             "    LISTBOX 14, 5, 65, 60, 12, LBS_OWNERDRAWVARIABLE\n"
             "MENU 40\n"
             "    POPUP \"Spot\"\n"
             "        MENUITEM \"Connect\", 500\n"
             "        POPUP \"More\"\n"
             "            MENUITEM \"Forget\", 501\n"
             "        SEPARATOR\n"
             "        MENUITEM \"Exit\", 502\n");
    WriteAll(d / "manifest.tsv",
             "desktop/logins\tdialog\t300\t10:BUTTON/check,11:BUTTON/check,12:EDIT/password,13:EDIT/password,"
             "14:LISTBOX/ownerdrawvariable\n"
             "desktop/spots\tmenu\t40\t500,501,502,503\n");
    // The check is given a second bundle as well. A list with nothing but a comment compiles to
    // one without resources, which is enough because no row here names a picture.
    WriteAll(d / "empty.tsv", "# nothing\n");
    ASSERT_EQ(
        zuvo::test::RunTool(ZUVO_RC_PROGRAM, {"-o", (d / "lang.dll").string(), (d / "lang.rc").string()}).exitCode, 0);
    ASSERT_EQ(
        zuvo::test::RunTool(ZUVO_RC_PROGRAM, {"-o", (d / "skin.dll").string(), (d / "empty.tsv").string()}).exitCode,
        0);
    const std::string manifest = (d / "manifest.tsv").string();
    auto check = zuvo::test::RunTool(ZUVO_RC_PROGRAM,
                                     {"--check", manifest, (d / "lang.dll").string(), (d / "skin.dll").string()});
    EXPECT_EQ(check.exitCode, 1);
    std::vector<std::string> out = Lines(check.out);
    // The style in the message is the whole control style: 0x50000002 is WS_CHILD and WS_VISIBLE
    // with 2, BS_CHECKBOX, in the low bits. An automatic check box would have 3 there.
    EXPECT_EQ(
        std::count(
            out.begin(), out.end(),
            manifest + ":1: desktop/logins: dialog template 300: control 11 is not a check BUTTON (style 0x50000002)"),
        1)
        << check.out;
    // 0x50810080 is made of WS_CHILD, WS_VISIBLE, WS_BORDER, WS_TABSTOP and ES_AUTOHSCROLL (0x80).
    // The password bit, 0x20, is not set.
    EXPECT_EQ(
        std::count(
            out.begin(), out.end(),
            manifest + ":1: desktop/logins: dialog template 300: control 13 is not a password EDIT (style 0x50810080)"),
        1)
        << check.out;
    EXPECT_EQ(std::count(out.begin(), out.end(), manifest + ":2: desktop/spots: menu 40 lacks the command 503"), 1)
        << check.out;
    ASSERT_FALSE(out.empty());
    // The absent menu command counts as missing, the two controls of the wrong style as wrong.
    EXPECT_NE(out.back().find("1 missing, 2 wrong"), std::string::npos) << out.back();
}

// A bundle made elsewhere (the compiler refuses such a template) whose box
// has its check box over its OK button.
TEST(ResourceIdsChecker, OverlappingControlsOfABundlesTemplateAreRefused) {
    ScratchFolder dir;
    const fs::path d = dir.Path();
    // The check box covers x 7 to 117 and y 50 to 60, the OK button x 88 to 138 and y 49 to 63, so
    // they share x 88 to 117. The text ends at y 31 and Cancel starts at x 143, so no other pair
    // touches. Class 0x80 is a button and 0x82 a static.
    const std::vector<WORD> box = zuvo::test::BuildDialogTemplate(
        u"Zuvo", 200, 70,
        {{0x82, u"Text", SS_LEFT, 36, 7, 157, 24, 1474},
         {0x80, u"Do not show this again", BS_AUTOCHECKBOX | WS_TABSTOP, 7, 50, 110, 10, 1473},
         {0x80, u"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 88, 49, 50, 14, 1},
         {0x80, u"Cancel", BS_PUSHBUTTON | WS_TABSTOP, 143, 49, 50, 14, 2}});
    // The template is built in 16-bit words and a bundle entry holds bytes, so the length is the
    // word count times two. The explicit length also keeps the zero bytes inside the template.
    const std::string bytes(reinterpret_cast<const char*>(box.data()), box.size() * sizeof(WORD));
    // Type 5 is RT_DIALOG and 559 is the template's name; both keys are numeric, with their text
    // part left empty. Writing the bundle directly goes round the compiler.
    std::ofstream(d / "lang.dll", std::ios::binary)
        << zuvo::res::WriteBundle({{zuvo::res::ResKey{5, {}}, zuvo::res::ResKey{559, {}}, bytes}});
    std::ofstream(d / "skin.dll", std::ios::binary) << zuvo::res::WriteBundle({});
    // The detail field is empty, so no control is asked for by id or kind, and the overlap has to
    // be found from the template alone.
    WriteAll(d / "manifest.tsv", "# part, kind, id, detail\ngui/message-boxes\tdialog\t559\t\n");
    const std::string manifest = (d / "manifest.tsv").string();
    auto check = zuvo::test::RunTool(ZUVO_RC_PROGRAM,
                                     {"--check", manifest, (d / "lang.dll").string(), (d / "skin.dll").string()});
    EXPECT_EQ(check.exitCode, 1) << check.out << check.err;
    std::vector<std::string> out = Lines(check.out);
    EXPECT_EQ(
        std::count(out.begin(), out.end(),
                   manifest + ":2: gui/message-boxes: dialog template 559 in lang.dll: controls 1473 and 1 overlap"),
        1)
        << check.out;
}

TEST(ResourceIdsChecker, FaultyManifestLinesAreRefusedWithTheirPlace) {
    // Each line breaks one rule of the manifest's format. The last case holds two rows, because a
    // duplicate needs a first row to clash with.
    struct Case {
        const char* line;
        const char* reason;
    } const cases[] = {
        {"gui/texts\ttext\t100\t", "unknown kind text"},
        {"gui/texts\tstring\t70000\t", "id out of range: 70000"},
        {"gui/texts\tstring\t10\t", "texts 0 to 10 are never looked up: 10"},
        {"gui/texts\tformat\t38\tS,q", "unknown argument kind q"},
        {"gui/boxes\tdialog\t558\t1472:STATIC/round", "unknown control kind in 1472:STATIC/round"},
        {"gui/boxes\tdialog\t558\t1472", "bad control 1472"},
        {"gui/bitmaps\tbitmap\t137\t32 by 32", "bad size 32 by 32"},
        {"gui/texts\tstring\t100", "expected four tab-separated fields"},
        {"gui/texts\tstring\t100\t\ngui/texts\tstring\t100\t", "gui/texts names the string 100 twice"},
    };
    for (const Case& c : cases) {
        std::vector<zuvo::rc::ManifestRow> rows;
        std::string error;
        // Rows and error are fresh in each round, so a message left from the case before cannot
        // satisfy the next one.
        EXPECT_FALSE(zuvo::rc::ReadManifest(std::string("# head\n") + c.line + "\n", "m.tsv", rows, error)) << c.line;
        // rfind with position 0 matches only at the very start, so this asks that the message
        // begins with the manifest's name.
        EXPECT_EQ(error.rfind("m.tsv:", 0), 0u) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    // The program says so with exit code 2.
    ScratchFolder dir;
    // Ids are read as decimal only: 0x20 would be 32 and in range, yet it is refused.
    WriteAll(dir.Path() / "m.tsv", "gui/texts\tstring\t0x20\t\n");
    // The test makes neither a.dll nor b.dll, so the manifest's own error has to be reported
    // whether or not the bundles can be opened.
    auto check = zuvo::test::RunTool(ZUVO_RC_PROGRAM, {"--check", (dir.Path() / "m.tsv").string(), "a.dll", "b.dll"});
    EXPECT_EQ(check.exitCode, 2);
    EXPECT_NE(check.err.find("m.tsv:1: id out of range: 0x20"), std::string::npos) << check.err;
}

TEST(ResourceIdsChecker, FormatArgumentsFollowTheFormattersRules) {
    // The kinds name what the caller has to pass. An s is wide text and an S narrow text, so %hs
    // becomes S while %ls and %ws become s. Integers of up to 32 bits are d, 64-bit ones I64d
    // whether signed or not, and %% takes nothing. A star takes an argument of its own, so %*d
    // gives d twice.
    struct Case {
        const char16_t* format;
        std::vector<std::string> kinds;
    } const cases[] = {
        {u"plain 100%% sure", {}},
        {u"%s and %S", {"s", "S"}},
        {u"%hs %ls %ws", {"S", "s", "s"}},
        {u"%d %ld %u %x %I32d", {"d", "d", "d", "d", "d"}},
        {u"%I64d %I64u %lld", {"I64d", "I64d", "I64d"}},
        {u"%.1f %5.2lf %g", {"f", "f", "f"}},
        {u"%*d %-8s %c", {"d", "d", "s", "c"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> kinds;
        EXPECT_TRUE(zuvo::rc::FormatArguments(c.format, kinds)) << zuvo::text::ToUtf8(c.format);
        EXPECT_EQ(kinds, c.kinds) << zuvo::text::ToUtf8(c.format);
    }
    std::vector<std::string> kinds;
    // An unknown conversion and a lone % at the end are refused instead of skipped: skipping one
    // would leave the list of kinds out of step with the arguments.
    EXPECT_FALSE(zuvo::rc::FormatArguments(u"%q", kinds));
    EXPECT_FALSE(zuvo::rc::FormatArguments(u"ends with %", kinds));
}

TEST(ResourceIdsBundles, RealBundlesPassTheCheck) {
    // The first run names the bundles without a folder, which works when the test is started in
    // the folder that holds them.
    auto check = zuvo::test::RunTool(ZUVO_RC_PROGRAM,
                                     {"--check", (kResources / "manifest.tsv").string(), "lang.dll", "Graphics.dll",
                                      ZUVO_WIZARD_BUNDLE, "--scan", (kResources / "files").string()});
    // The tests run beside the bundles.
    if (check.exitCode == 3) {
        // The link leads to the running test program, whose folder holds the bundles whatever the
        // current directory is.
        std::string bin = fs::read_symlink("/proc/self/exe").parent_path().string();
        check = zuvo::test::RunTool(ZUVO_RC_PROGRAM, {"--check", (kResources / "manifest.tsv").string(),
                                                      bin + "/lang.dll", bin + "/Graphics.dll", ZUVO_WIZARD_BUNDLE});
    }
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
    // The space before the first 0 is part of the search: without it "10 missing" would match too.
    EXPECT_NE(check.out.find(" 0 missing, 0 wrong, 0 bare numbers, 0 warnings"), std::string::npos) << check.out;
}

// Loads a bundle beside the test program by its bare name.
class ResourceIdsModules : public ::testing::Test {
protected:
    // All three bundles are loaded before the first assertion. A failed ASSERT here skips the test
    // body but still runs TearDown, which therefore has to cope with null handles and frees those
    // that were loaded.
    void SetUp() override {
        lang_ = LoadLibraryW(u"lang.dll");
        fallback_ = LoadLibraryW(u"EngRes.dll");
        skin_ = LoadLibraryW(u"Graphics.dll");
        ASSERT_NE(lang_, nullptr);
        ASSERT_NE(fallback_, nullptr);
        ASSERT_NE(skin_, nullptr);
    }
    void TearDown() override {
        for (HMODULE m : {lang_, fallback_, skin_})
            if (m) FreeLibrary(m);
    }
    // Copies the resource into a string of its own, with an explicit length because the data may
    // hold zeros. An absent resource gives an empty string, so a test has to check the size before
    // it reads any byte.
    std::string Bytes(HMODULE module, UINT id, LPCWSTR type) {
        HRSRC r = FindResourceW(module, MAKEINTRESOURCEW(id), type);
        if (!r) return {};
        auto* p = static_cast<const char*>(LockResource(LoadResource(module, r)));
        return std::string(p, SizeofResource(module, r));
    }
    HMODULE lang_ = nullptr, fallback_ = nullptr, skin_ = nullptr;
};

TEST_F(ResourceIdsModules, TextLookupsTheControlLibraryReliesOn) {
    WCHAR buffer[256];
    // Text 11 is the first one looked up; 0 to 10 are never in the bundle.
    EXPECT_GT(LoadStringW(lang_, 11, buffer, 256), 0);
    for (UINT id = 0; id <= 10; ++id) EXPECT_EQ(LoadStringW(lang_, id, buffer, 256), 0) << id;
    // The wizard's Next button on its last and other pages, the boxes' buttons.
    for (UINT id : {32u, 33u, 15u, 16u, 19u, 20u, 21u, 31u}) EXPECT_GT(LoadStringW(lang_, id, buffer, 256), 0) << id;
    // The fallback bundle holds the same texts.
    WCHAR other[256];
    // The lengths are compared first, and with ASSERT: only when both are n do the first n
    // characters of the two buffers belong to these texts. The count leaves out the terminating
    // zero, and memcmp needs it in bytes.
    for (UINT id : {11u, 38u, 89u, 677u}) {
        int n = LoadStringW(lang_, id, buffer, 256);
        ASSERT_EQ(LoadStringW(fallback_, id, other, 256), n) << id;
        EXPECT_EQ(std::memcmp(buffer, other, static_cast<size_t>(n) * sizeof(WCHAR)), 0) << id;
    }
}

TEST_F(ResourceIdsModules, SoundIsAWaveFile) {
    std::string wav = Bytes(skin_, 228, u"WAV");
    // 44 bytes is the length of the plain RIFF and format header, so more than that means there
    // are samples too. It is an ASSERT because the lines below index into the first bytes.
    ASSERT_GT(wav.size(), 44u);
    EXPECT_EQ(wav.compare(0, 4, "RIFF"), 0);
    EXPECT_EQ(wav.compare(8, 8, "WAVEfmt "), 0);
    // The step through uint8_t matters where char is signed: 0xE0 would otherwise widen to
    // 0xFFFFFFE0 and its high bits would spoil the combined number.
    auto byte = [&](size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(wav[i])); };
    // The RIFF size is little-endian and leaves out the first eight bytes, the tag and the size
    // itself. A file of 1000 bytes stores 992, that is E0 03 00 00: 224 + 3 * 256 = 992, and
    // adding 8 gives 1000 again.
    EXPECT_EQ((byte(4) | byte(5) << 8 | byte(6) << 16 | byte(7) << 24) + 8, wav.size());
}

// The picture list as zuvo-skin reads it: kind and id to size.
std::map<std::pair<std::string, unsigned>, std::pair<int, int>> PictureSizes(const fs::path& list) {
    std::map<std::pair<std::string, unsigned>, std::pair<int, int>> sizes;
    for (const std::string& line : Lines(ReadAll(list))) {
        // Has to come before the id is converted, since std::stoul throws on text that does not
        // start with a number.
        if (line.empty() || line[0] == '#') continue;
        std::istringstream in(line);
        std::string id, kind, size;
        std::getline(in, id, '\t');
        std::getline(in, kind, '\t');
        std::getline(in, size, '\t');
        int w = 0, h = 0;
        // A size without an x, such as a sound's length of 300, gives 300 and 0. The caller
        // ignores sizes of kinds it does not decode.
        std::sscanf(size.c_str(), "%dx%d", &w, &h);
        // The key holds the kind as well as the id, because a bitmap and an icon may both be
        // number 12.
        sizes[{kind, static_cast<unsigned>(std::stoul(id))}] = {w, h};
    }
    return sizes;
}

TEST_F(ResourceIdsModules, EveryPictureDecodesAtItsListedSize) {
    auto sizes = PictureSizes(kResources / "skin" / "pictures.tsv");
    // Without this floor, an unreadable list would give an empty map and the loop would pass
    // without looking at a picture.
    ASSERT_GT(sizes.size(), 100u);
    int bitmaps = 0, icons = 0;
    for (auto& [key, size] : sizes) {
        const auto& [kind, id] = key;
        if (kind == "bitmap") {
            // Width and height 0 without LR_DEFAULTSIZE ask for the picture's own size, so the
            // comparison below is with what is stored and not with a scaled copy.
            HANDLE h = LoadImageW(skin_, MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, 0);
            ASSERT_NE(h, nullptr) << "bitmap " << id;
            BITMAP info{};
            GetObjectW(h, sizeof info, &info);
            EXPECT_EQ(info.bmWidth, size.first) << "bitmap " << id;
            EXPECT_EQ(info.bmHeight, size.second) << "bitmap " << id;
            DeleteObject(h);
            ++bitmaps;
        } else if (kind == "icon") {
            // The tray's small icons and the standard size.
            for (int side : {16, 32}) {
                // An icon is held to the side that was asked for, 16 or 32, and not to the size in
                // the list.
                auto icon = static_cast<HICON>(LoadImageW(skin_, MAKEINTRESOURCEW(id), IMAGE_ICON, side, side, 0));
                ASSERT_NE(icon, nullptr) << "icon " << id;
                SIZE got{};
                EXPECT_TRUE(GetIconSize(icon, got));
                EXPECT_EQ(got.cx, side) << "icon " << id;
                DestroyIcon(icon);
            }
            ++icons;
        } else if (kind == "gif") {
            std::string gif = Bytes(skin_, id, u"GIF");
            zuvo::ui::GifFile file;
            ASSERT_TRUE(zuvo::ui::ReadGifFrames(gif.data(), gif.size(), file)) << "GIF " << id;
            EXPECT_EQ(file.width, size.first);
            EXPECT_EQ(file.height, size.second);
            // Two frames at least, checked with ASSERT because frames[0] and frames[1] are read
            // next.
            ASSERT_GE(file.frames.size(), 2u);
            // In a GIF, disposal 1 leaves a frame standing and 2 clears its area to the background
            // before the next one. So the first frame stays as the base, the second is wiped after
            // its turn, and the last is shown longer than the first.
            EXPECT_EQ(file.frames[0].disposal, 1u);
            EXPECT_EQ(file.frames[1].disposal, 2u);
            EXPECT_GT(file.frames.back().delay, file.frames[0].delay);
            // Each frame is handed over as a complete GIF of its own, so the ordinary picture
            // decoder has to accept it without the rest of the file.
            HBITMAP first = zuvo::ui::DecodePicture(file.frames[0].gif.data(), file.frames[0].gif.size());
            EXPECT_NE(first, nullptr) << "GIF " << id;
            if (first) DeleteObject(first);
        }
    }
    // Counts what was really decoded, so a list whose kinds no longer match the names compared
    // above does not pass unnoticed.
    EXPECT_GT(bitmaps, 50);
    EXPECT_GT(icons, 10);
}

TEST(ResourceIdsBundles, EveryTemplateParsesAndTheBoxTemplatesAgree) {
    zuvo::res::Bundle lang, wizard;
    std::string bin = fs::read_symlink("/proc/self/exe").parent_path().string();
    ASSERT_TRUE(lang.Parse(ReadAll(bin + "/lang.dll")));
    ASSERT_TRUE(wizard.Parse(ReadAll(ZUVO_WIZARD_BUNDLE)));
    // Filled from both bundles with the template's number as the key. The wizard's bundle is read
    // second, so its layout is the one kept if both hold the same number.
    std::map<unsigned, zuvo::ui::DialogLayout> layouts;
    for (const zuvo::res::Bundle* b : {&lang, &wizard})
        for (const zuvo::res::ResEntry& e : b->Entries()) {
            // Dialog templates are the entries whose type is the number 5, RT_DIALOG. A type with
            // a text name is something else, whatever its id field holds.
            if (!e.type.text.empty() || e.type.id != 5) continue;
            zuvo::ui::DialogLayout layout;
            EXPECT_TRUE(zuvo::ui::ReadDialogTemplate(e.data.data(), e.data.size(), layout)) << "template " << e.name.id;
            EXPECT_EQ(layout.face, u"MS Shell Dlg") << "template " << e.name.id;
            layouts[e.name.id] = layout;
        }
    EXPECT_GE(layouts.size(), 50u);
    // The box picks 558 or 607 by the text's length: both need the same controls.
    auto ids = [&](unsigned t) {
        std::vector<std::pair<DWORD, std::u16string>> out;
        // Extended templates store 32-bit ids. The low 16 bits are the control's number, so a
        // static stored as -1 appears here as 65535.
        for (auto& item : layouts[t].items) out.emplace_back(item.id & 0xffff, item.className);
        // Sorting takes the order of the controls out of the comparison: the two templates may
        // list them differently, but need the same ids with the same classes.
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(ids(558), ids(607));
    // The welcome page's geometry as the wizard lays it out.
    const zuvo::ui::DialogLayout& welcome = layouts[129];
    EXPECT_EQ(welcome.cx, 309);
    EXPECT_EQ(welcome.cy, 211);
    // Records that control 1004 was met. The expectations inside the loop are not reached if the
    // template lacks it.
    bool edit = false;
    for (auto& item : welcome.items)
        if ((item.id & 0xffff) == 1004) {
            edit = true;
            EXPECT_EQ(item.x, 69);
            EXPECT_EQ(item.y, 52);
            EXPECT_EQ(item.cx, 136);
            EXPECT_EQ(item.cy, 14);
            EXPECT_TRUE(item.style & 0x80u);  // ES_AUTOHSCROLL
        }
    EXPECT_TRUE(edit);
    // The hidden controls of the installing page stay hidden; its banner names
    // its picture by number.
    for (auto& item : layouts[132].items) {
        const DWORD id = item.id & 0xffff;
        if (id == 1031 || id == 1032 || id == 1033) {
            // 0x10000000 is WS_VISIBLE.
            EXPECT_FALSE(item.style & 0x10000000u) << id;
        }
        if (id == 1031) {
            // The title of this control is a number instead of text, and the layout reader has to
            // keep it in textOrdinal.
            EXPECT_EQ(item.textOrdinal, 134);
        }
    }
}

TEST(ResourceIdsSkin, FaultyPictureListsAreRefusedAndNothingIsWritten) {
    struct Case {
        const char* line;
        const char* reason;
        int at = 2;  // the line the fault is reported at
    } const cases[] = {
        {"12\tbitmap\t10x10\tplate", "expected five tab-separated fields"},
        {"0\tbitmap\t10x10\tplate\tgui/bitmaps", "id out of range: 0"},
        {"12\tpicture\t10x10\tplate\tgui/bitmaps", "unknown kind picture"},
        {"12\tbitmap\t10 by 10\tplate\tgui/bitmaps", "bad bitmap size 10 by 10"},
        {"12\ticon\t16x20\tplate\tgui/bitmaps", "bad icon size 16x20"},
        {"12\tgif\t10x10\tplate\tgui/bitmaps", "bad GIF size 10x10"},
        {"12\twav\t300\ttone\tdesktop/sounds", "bad sound length 300"},
        {"12\tbitmap\t10x10\ta\t1\n12\tbitmap\t12x12\tb\t1", "the bitmap 12 is given twice", 3},
    };
    for (const Case& c : cases) {
        // A new folder for each case: the one from the round before is deleted first, so a skin.rc
        // found below can only come from this run.
        ScratchFolder dir;
        WriteAll(dir.Path() / "list.tsv", std::string("# pictures\n") + c.line + "\n");
        auto run = zuvo::test::RunTool(ZUVO_SKIN_PROGRAM,
                                       {"-o", dir.Path().string(), (dir.Path() / "list.tsv").string()});
        EXPECT_EQ(run.exitCode, 1) << c.line;
        EXPECT_NE(run.err.find("list.tsv:" + std::to_string(c.at) + ": " + c.reason), std::string::npos) << run.err;
        // The list is written to the output folder beforehand, so the folder exists and the
        // script's absence shows that the tool stopped before writing it.
        EXPECT_FALSE(fs::exists(dir.Path() / "skin.rc")) << c.line;
    }
    // A bitmap and an icon may share an id.
    ScratchFolder dir;
    WriteAll(dir.Path() / "list.tsv", "12\tbitmap\t10x10\ta\t1\n12\ticon\t16x16\tb\t1\n");
    auto run = zuvo::test::RunTool(ZUVO_SKIN_PROGRAM, {"-o", dir.Path().string(), (dir.Path() / "list.tsv").string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadAll(dir.Path() / "skin.rc").find("BITMAP 12 \"12.bmp\"") != std::string::npos, true);
}

// Code names resources through the headers made from the bundles.
TEST_F(ResourceIdsModules, NamedIdsReachTheirResources) {
    WCHAR buffer[64];
    EXPECT_GT(LoadStringW(lang_, IDS_11, buffer, 64), 0);
    EXPECT_NE(FindResourceW(lang_, MAKEINTRESOURCEW(IDD_558), RT_DIALOG), nullptr);
    EXPECT_NE(FindResourceW(lang_, MAKEINTRESOURCEW(IDM_12), RT_MENU), nullptr);
    EXPECT_NE(FindResourceW(skin_, MAKEINTRESOURCEW(IDB_137), RT_BITMAP), nullptr);
    // An icon is looked up through its group, the entry that carries the icon's id and points to
    // the pictures of each size.
    EXPECT_NE(FindResourceW(skin_, MAKEINTRESOURCEW(IDI_136), RT_GROUP_ICON), nullptr);
    EXPECT_NE(FindResourceW(skin_, MAKEINTRESOURCEW(IDR_WAV_228), u"WAV"), nullptr);
    // These compare the constants themselves, without a lookup, so a name whose number has drifted
    // from its value fails here.
    EXPECT_EQ(IDD_129, 129u);
    EXPECT_EQ(IDC_1472, 1472u);
    EXPECT_EQ(IDM_33022, 33022u);
}

TEST(ResourceIdsHeader, NamedIdsComeFromTheBundle) {
    std::string bin = fs::read_symlink("/proc/self/exe").parent_path().string();
    zuvo::res::Bundle lang;
    ASSERT_TRUE(lang.Parse(ReadAll(bin + "/lang.dll")));
    // The header is generated afresh from the built bundle, so this tests the generator's output,
    // while the test above uses the header compiled into the program.
    std::string header = zuvo::rc::IdHeader(lang, "lang.dll");
    for (const char* line : {"#define IDS_11 11u\n", "#define IDS_89 89u\n", "#define IDD_558 558u\n",
                             "#define IDC_1472 1472u\n", "#define IDM_12 12u\n", "#define IDM_33022 33022u\n"})
        EXPECT_NE(header.find(line), std::string::npos) << line;
    // The space after the name is needed: without it IDS_100 would match as well.
    EXPECT_EQ(header.find("IDS_10 "), std::string::npos);
}

}  // namespace resource_ids_test

namespace resource_ids_test {

// Returning FALSE for every message leaves all of them to the dialog's default handling, so
// nothing but the template and the control classes shapes the dialogs.
INT_PTR QuietDialogProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// Every template of the bundles becomes a dialog with all its controls; a
// template whose control classes this build does not register yet is left
// for later. With ZUVO_RESOURCE_PNG_DIR set, the message boxes and the
// wizard's welcome page are dumped there as PNG pictures.
TEST(ResourceIdsDialogs, EveryTemplateCreatesWithAllItsControls) {
    std::string bin = fs::read_symlink("/proc/self/exe").parent_path().string();
    // The path is kept with the bundle because each file is read twice: parsed here to list its
    // templates, and loaded as a module so that controls can find the pictures they name by
    // number.
    struct Source {
        zuvo::res::Bundle bundle;
        std::string path;
    } sources[2];
    sources[0].path = bin + "/lang.dll";
    sources[1].path = ZUVO_WIZARD_BUNDLE;
    const char* pngDir = std::getenv("ZUVO_RESOURCE_PNG_DIR");
    // The control classes the templates name: the standard and common
    // controls, and the browser control, whose hosts are never started here.
    ASSERT_TRUE(zuvo::ui::RegisterStandardControls());
    // The starter hands back an empty optional in place of a channel, so a browser control can be
    // created without a host process. It is set for the whole program and is not put back after
    // the test.
    zuvo::web::SetHostStarter([](const zuvo::web::HostLaunch&) { return std::optional<zuvo::web::HostChannel>(); });
    int created = 0, waiting = 0;
    for (Source& s : sources) {
        ASSERT_TRUE(s.bundle.Parse(ReadAll(s.path))) << s.path;
        std::u16string modulePath = zuvo::text::FromUtf8(s.path);
        HMODULE module = LoadLibraryW(modulePath.c_str());
        ASSERT_NE(module, nullptr) << s.path;
        for (const zuvo::res::ResEntry& e : s.bundle.Entries()) {
            if (!e.type.text.empty() || e.type.id != 5) continue;
            const unsigned tid = e.name.id;
            zuvo::ui::DialogLayout layout;
            ASSERT_TRUE(zuvo::ui::ReadDialogTemplate(e.data.data(), e.data.size(), layout)) << "template " << tid;
            // Pages and forms are made as windows of their own here: the
            // extended template's style (at offset 12) loses WS_CHILD and
            // WS_DISABLED and gains WS_POPUP.
            std::string copy(e.data);  // heap bytes, aligned as a template must be
            uint32_t style = 0;
            // In an extended template the style follows the version and signature (2 bytes each),
            // the help id and the extended style (4 bytes each): 4 + 4 + 4 = 12.
            std::memcpy(&style, copy.data() + 12, 4);
            // Only child templates are changed. For example 0x48000000, a disabled child, loses
            // both bits and becomes 0x80000000, a popup, while a template without WS_CHILD keeps
            // its style.
            if (style & 0x40000000u) style = (style & ~(0x40000000u | 0x08000000u)) | 0x80000000u;
            std::memcpy(copy.data() + 12, &style, 4);
            // Clears what an earlier call may have left, so that the error read after a failed
            // creation belongs to this template.
            SetLastError(0);
            HWND dialog = CreateDialogIndirectParamW(module, reinterpret_cast<LPCDLGTEMPLATEW>(copy.data()), nullptr,
                                                     &QuietDialogProc, 0);
            if (!dialog) {
                EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS)) << "template " << tid;
                ++waiting;
                continue;
            }
            ++created;
            for (const zuvo::ui::DialogItem& item : layout.items) {
                // The cast turns 0xffff back into -1, the id of controls nobody looks up. Several
                // controls may share it, so it is left out of the search.
                const int id = static_cast<int16_t>(item.id & 0xffff);
                if (id != -1) {
                    EXPECT_NE(GetDlgItem(dialog, id), nullptr) << "template " << tid << " control " << id;
                }
            }
            // The wizard's pictures, named by number in its own bundle, are
            // loaded by their statics (hidden ones too).
            int pictures = 0;
            // The comparison of the sources in the loop's condition limits this to the wizard's
            // bundle; for lang.dll the body never runs.
            for (HWND c = GetWindow(dialog, GW_CHILD); c && &s == &sources[1]; c = GetWindow(c, GW_HWNDNEXT)) {
                if ((GetWindowLongPtrW(c, GWL_STYLE) & SS_TYPEMASK) != SS_BITMAP) continue;
                ++pictures;
                // A nonzero answer is the handle of the picture the static loaded. The empty
                // window text shows that the number was taken as a picture and not left as a
                // title.
                EXPECT_NE(SendMessageW(c, STM_GETIMAGE, IMAGE_BITMAP, 0), 0) << "template " << tid;
                EXPECT_EQ(GetWindowTextLengthW(c), 0) << "template " << tid;
            }
            if (&s == &sources[1] && tid == 129) {
                EXPECT_EQ(pictures, 3);
            }
            // Number 129 counts only in the wizard's bundle, as the same number in lang.dll would
            // not be the welcome page.
            if (pngDir && (tid == 558 || tid == 559 || tid == 607 || (tid == 129 && &s == &sources[1]))) {
                std::u16string path = zuvo::text::FromUtf8(std::string(pngDir) + "/dialog-" + std::to_string(tid) +
                                                           ".png");
                ShowWindow(dialog, SW_SHOWNOACTIVATE);
                EXPECT_TRUE(DumpWindowToPng(dialog, path.c_str()));
            }
            // Each dialog goes before the next is made, and all of them before the module that
            // supplied their pictures is freed.
            DestroyWindow(dialog);
        }
        FreeLibrary(module);
    }
    // Every control class a template names is registered by the libraries
    // this test links (the standard and common controls, the browser).
    EXPECT_GT(created, 0);
    // A template whose class is not registered is only counted in the loop, so one run goes
    // through all of them before the test fails here.
    EXPECT_EQ(waiting, 0);
}

}  // namespace resource_ids_test
