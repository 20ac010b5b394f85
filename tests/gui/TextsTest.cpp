// Texts, formats, menus and saved sounds from the bundles beside the test
// program (the product's "lang.dll" and "Graphics.dll").
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "MachineRootFixture.h"
#include "NFileOpers.h"
#include "NResMan.h"
#include "SecondUsersFixture.h"
#include "platform/MachineRoot.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Resources.h"
#include "platform/ui/afx/AfxResources.h"
#include "platform/ui/afx/CDialog.h"
#include "platform/ui/afx/CMenu.h"
#include "zuvo/resources/LangIds.h"
#include "zuvo/resources/SkinIds.h"

namespace {

// `asksTheBundle` is false for ids that must be answered with an empty text before the bundle is
// touched.
struct TextCase {
    UINT id;
    const char16_t* text;
    bool asksTheBundle;
};

class ResourceTexts : public ::testing::TestWithParam<TextCase> {};

// Names a failing case by its id instead of its raw bytes.
void PrintTo(const TextCase& c, std::ostream* out) { *out << c.id; }

TEST_P(ResourceTexts, GiveTheBundlesTextOrEmpty) {
    const TextCase& c = GetParam();
    if (!c.asksTheBundle) {
        // With the bundle marked unloaded, any lookup would load it again.
        const HINSTANCE handle = NResMan::ResDllHandle;
        // The loaded flag and the handle are shared by the whole process, so both are put back
        // below. The checks in between use EXPECT, because an ASSERT would return before the
        // restore and leave later tests with a bundle marked unloaded.
        NResMan::ResDllLoaded = false;
        NResMan::ResDllHandle = nullptr;
        EXPECT_EQ(NResMan::LoadResString(c.id), CString(c.text));
        EXPECT_FALSE(NResMan::ResDllLoaded) << "the bundle was asked";
        NResMan::ResDllHandle = handle;
        NResMan::ResDllLoaded = true;
        return;
    }
    EXPECT_EQ(NResMan::LoadResString(c.id), CString(c.text));
}

INSTANTIATE_TEST_SUITE_P(Ids, ResourceTexts,
                         ::testing::Values(TextCase{0, u"", false}, TextCase{10, u"", false},
                                           TextCase{0xFFFFFFFFu, u"", false}, TextCase{IDS_11, u"Zuvo", true},
                                           TextCase{IDS_32, u"Finish", true}));

class ResourceLookups : public zuvo::test::MachineRootTest {};

// Unlike the ids that are refused at once, 12 is looked up. When the lookup fails the bundle is
// loaded again, so a handle kept from before the call must not be used after it.
TEST_F(ResourceLookups, AnIdWithoutTextReloadsTheBundleOnceAndTheFrameworkStillFindsTemplatesAndMenus) {
    const HINSTANCE before = NResMan::ResDllHandle;
    ASSERT_NE(before, nullptr);
    constexpr UINT kNoSuchText = 12;  // between 11 and 13, which exist
    EXPECT_EQ(NResMan::LoadResString(kNoSuchText), CString());
    const HINSTANCE after = NResMan::ResDllHandle;
    EXPECT_NE(after, nullptr);
    EXPECT_NE(after, before) << "loaded again once";
    EXPECT_TRUE(NResMan::ResDllLoaded);

    // The framework's search names the new bundle, never the released one.
    EXPECT_EQ(AfxFindResourceHandle(MAKEINTRESOURCEW(IDD_558), RT_DIALOG), after);
    CString text;
    // The framework's own loading goes through its resource search and not through NResMan, so it
    // shows that the search follows the new handle.
    EXPECT_TRUE(text.LoadString(IDS_11));
    EXPECT_EQ(text, CString(u"Zuvo"));
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(IDM_548));
    EXPECT_GT(menu.GetMenuItemCount(), 0u);
    menu.DestroyMenu();
    // This gives a bare menu handle that no object owns, so the test destroys it itself.
    HMENU own = NResMan::LoadResMenu(IDM_548);
    EXPECT_NE(own, nullptr);
    if (own) DestroyMenu(own);
    zuvo::ui::headless::SetScreen(1024, 768, RECT{0, 0, 1024, 738});
    CDialog box;
    ASSERT_TRUE(box.Create(IDD_558));
    box.DestroyWindow();
}

TEST_F(ResourceLookups, FormatTextsTakeTheirArguments) {
    EXPECT_EQ(NResMan::FormatString(IDS_191, 3), CString(u"Level 3"));
    EXPECT_EQ(NResMan::FormatString(IDS_98, u"Dana", 7), CString(u"Dana: 7"));
    EXPECT_EQ(NResMan::FormatString(u"%s has %d", u"list", 2), CString(u"list has 2"));
    // The cast picks the overload that takes a format text. A null format gives an empty text.
    EXPECT_EQ(NResMan::FormatString(static_cast<const WCHAR*>(nullptr)), CString());
}

// The product's paths use backslashes, while the standard streams and filesystem calls here need
// the host's form.
std::string HostPath(const std::u16string& path) {
    std::string host;
    zuvo::fs::ToHostPath(path.c_str(), host);
    return host;
}

// A file that cannot be opened reads as an empty string. A caller comparing contents must
// therefore first make sure that the expected bytes are not empty.
std::string ReadWholeFile(const std::u16string& path) {
    std::ifstream in(HostPath(path), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string SkinResourceBytes(UINT id, const char16_t* type) {
    const void* data = nullptr;
    DWORD size = 0;
    if (!zuvo::res::ResourceBytes(NResMan::GetSkinHandle(), MAKEINTRESOURCEW(id), type, &data, &size)) return {};
    // The size is passed along because sound data may contain zero bytes, at which a plain C
    // string would end.
    return std::string(static_cast<const char*>(data), size);
}

TEST_F(ResourceLookups, ASoundIsSavedToTheDataFolderAndOverwrittenAndAMissingOneLeavesNoFile) {
    const CString path = NResMan::SaveSndResToFile(IDR_WAV_228);
    EXPECT_TRUE(path.Str().ends_with(u"\\228.WAV")) << zuvo::text::ToUtf8(path.Str());
    const std::string wav = SkinResourceBytes(IDR_WAV_228, u"WAV");
    ASSERT_FALSE(wav.empty());
    EXPECT_EQ(ReadWholeFile(path.Str()), wav);

    // A changed file is written again whole.
    {
        // The inner block closes the stream, so the spoiled bytes are on disk before the sound is
        // saved again.
        std::ofstream spoil(HostPath(path.Str()), std::ios::binary | std::ios::trunc);
        spoil << "spoiled";
    }
    EXPECT_EQ(NResMan::SaveSndResToFile(IDR_WAV_228), path);
    EXPECT_EQ(ReadWholeFile(path.Str()), wav);

    // An id without a sound: the path, no file (an older one is gone too).
    constexpr UINT kNoSound = 229;
    // Seven characters are cut, the length of "228.WAV", which keeps the folder and its backslash.
    const std::u16string missing = path.Str().substr(0, path.Str().size() - 7) + u"229.WAV";
    {
        std::ofstream older(HostPath(missing), std::ios::binary);
        older << "older";
    }
    ASSERT_TRUE(std::filesystem::exists(HostPath(missing)));
    // The path comes back even though no file was written, so a caller cannot take it as a sign of
    // success.
    EXPECT_EQ(NResMan::SaveSndResToFile(kNoSound).Str(), missing);
    EXPECT_FALSE(std::filesystem::exists(HostPath(missing)));
    EXPECT_TRUE(NResMan::SaveMovResToFile(kNoSound).Str().ends_with(u"\\229.SWF"));
}

// args: the member to become. Exit 0 when the sound was written whole into
// the member's own folder.
ZUVO_CHILD_ROLE(gui_save_sound_as_member) {
    // Runs in a child process, since becoming another user changes the whole process. The exit
    // code tells the failed step: 10 the change of user, 11 the folder, 12 the bytes.
    if (!zuvo::test::BecomeUser(args.at(0))) return 10;
    const CString path = NResMan::SaveSndResToFile(IDR_WAV_228);
    const std::string own = zuvo::machine::UserFolder();
    // The added slash keeps a neighbour from matching: "/u/ab/x" starts with "/u/a" but not with
    // "/u/a/". An empty folder is refused first, as "/" alone would match any absolute path.
    if (own.empty() || !HostPath(path.Str()).starts_with(own + "/")) return 11;
    const std::string wav = SkinResourceBytes(IDR_WAV_228, u"WAV");
    if (wav.empty() || ReadWholeFile(path.Str()) != wav) return 12;
    return 0;
}

class ResourceLookupsOfMembers : public zuvo::test::SecondUsersOf<zuvo::test::MachineRootTest> {};

TEST_F(ResourceLookupsOfMembers, AMembersProcessSavesASoundInItsOwnFolderAndNeverTheDataFolder) {
    // The data folder and the users' folders as the machine's first process makes them.
    ASSERT_NE(NFileOpers::GetInstallPath(), nullptr);
    ASSERT_FALSE(zuvo::machine::UserFolder().empty());
    for (const std::string& member : Members()) {
        SCOPED_TRACE(member);
        EXPECT_EQ(zuvo::test::RunRoleBounded("gui_save_sound_as_member", {member}), 0);
    }
    // Checked by the parent after all members have run, so one stray write by any of them fails
    // the test.
    EXPECT_FALSE(std::filesystem::exists(HostPath(NFileOpers::GetFullPath(u"228.WAV"))));
}

TEST_F(ResourceLookups, SkinPicturesComeByIdAndMissingIdsGiveNull) {
    HBITMAP bitmap = NResMan::LoadResBitmap(IDB_31);
    ASSERT_NE(bitmap, nullptr);
    BITMAP info{};
    GetObjectW(bitmap, sizeof info, &info);
    EXPECT_EQ(info.bmWidth, 13);
    EXPECT_EQ(info.bmHeight, 13);
    DeleteObject(bitmap);
    // No skin picture has the id 1, and the answer is null rather than a substitute.
    EXPECT_EQ(NResMan::LoadResBitmap(1), nullptr);
    HICON icon = NResMan::LoadResIcon(IDI_136);
    EXPECT_NE(icon, nullptr);
    if (icon) DestroyIcon(icon);
    // With IMAGE_BITMAP the same function returns a bitmap, so the handle is released with
    // DeleteObject and not with DestroyIcon.
    HANDLE image = NResMan::LoadResIcon(IDB_31, IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR);
    EXPECT_NE(image, nullptr);
    if (image) DeleteObject(image);
}

}  // namespace
