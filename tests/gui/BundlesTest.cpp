// Which language bundle the library starts with, and what it does without
// one or without the skin: each case runs this test program again from a
// program folder of its own, with the bundles it wants hard-linked beside it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "MachineRootFixture.h"
#include "NResMan.h"
#include "platform/Text.h"
#include "zuvo/resources/LangIds.h"
#include "zuvo/resources/SkinIds.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string ReadBundleTestFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A program folder holding a link of this test program and the bundles
// asked for (each a link of a bundle beside the real program, under the
// name given), removed afterwards.
class ProgramFolder {
public:
    explicit ProgramFolder(const std::string& name) {
        m_real = fs::read_symlink("/proc/self/exe");
        m_folder = fs::path(ZUVO_GUI_TEST_OUTPUT) / "programs" / (name + "-" + std::to_string(getpid()));
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
        fs::create_hard_link(m_real, m_folder / "gui_tests");
    }
    ~ProgramFolder() {
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }
    void Link(const std::string& bundle, const std::string& as) {
        fs::create_hard_link(m_real.parent_path() / bundle, m_folder / as);
    }
    const fs::path& Folder() const { return m_folder; }
    fs::path RealFolder() const { return m_real.parent_path(); }

    // Runs `role` with `args` from the current folder `cwd`; the libraries
    // come from the real program's folder. Returns the exit code (-1 for a
    // signal); stderr is kept in ErrorText.
    int Run(const std::string& role, const std::vector<std::string>& args, const fs::path& cwd) {
        const fs::path errors = m_folder / "stderr.txt";
        std::vector<std::string> argv{(m_folder / "gui_tests").string(), "--zuvo-child-role=" + role};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> argp;
        for (auto& a : argv) argp.push_back(a.data());
        argp.push_back(nullptr);
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            if (std::string(*e).rfind("LD_LIBRARY_PATH=", 0) != 0) env.emplace_back(*e);
        env.push_back("LD_LIBRARY_PATH=" + RealFolder().string());
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
        pid_t pid = -1;
        const int rc = posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) return -2;
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_errors = ReadBundleTestFile(errors);
        if (WIFSIGNALED(status)) return -1;
        return WEXITSTATUS(status);
    }
    const std::string& ErrorText() const { return m_errors; }

private:
    fs::path m_real;
    fs::path m_folder;
    std::string m_errors;
};

}  // namespace

// Writes text 11 to the file args[0].
ZUVO_CHILD_ROLE(gui_text_of_the_bundle) {
    std::ofstream out(args.at(0), std::ios::binary);
    out << zuvo::text::ToUtf8(NResMan::LoadResString(IDS_11).Str());
    return 0;
}

// Without a skin bundle: null pictures, and a retry at each lookup; the
// bundle at args[0] is then put in place as "Graphics.dll" beside the
// program (args[1]) and found.
ZUVO_CHILD_ROLE(gui_skin_appears) {
    if (NResMan::LoadResBitmap(IDB_31) != nullptr) return 10;
    if (NResMan::ResSkinLoaded || NResMan::GetSkinHandle() != nullptr) return 11;
    if (NResMan::LoadResIcon(IDI_136) != nullptr) return 12;
    std::error_code error;
    fs::create_hard_link(args.at(0), args.at(1), error);
    if (error) return 13;
    HBITMAP bitmap = NResMan::LoadResBitmap(IDB_31);
    if (!bitmap) return 14;
    DeleteObject(bitmap);
    return NResMan::ResSkinLoaded ? 0 : 15;
}

namespace {

struct BundleCase {
    const char* name;
    bool lang;         // the test language bundle as "lang.dll"
    bool damagedLang;  // a "lang.dll" of junk bytes
    bool engRes;       // the product's bundle as "EngRes.dll"
    bool elsewhere;    // started from another current folder
    int exitCode;
    const char* text;  // text 11, when it starts
};

class LanguageBundle : public ::testing::TestWithParam<BundleCase> {
protected:
    zuvo::test::MachineRoot m_root;  // the children's machine root too
};

void PrintTo(const BundleCase& c, std::ostream* out) { *out << c.name; }

class SkinBundle : public zuvo::test::MachineRootTest {};

TEST_P(LanguageBundle, IsChosenBesideTheProgramOrTheStartIsRefused) {
    const BundleCase& c = GetParam();
    ProgramFolder program(std::string("lang-") + c.name);
    if (c.lang) program.Link("zuvo-gui-test-lang.dll", "lang.dll");
    if (c.engRes) program.Link("EngRes.dll", "EngRes.dll");
    if (c.damagedLang) std::ofstream(program.Folder() / "lang.dll", std::ios::binary) << "not a bundle at all";
    const fs::path other = program.Folder() / "elsewhere";
    fs::create_directories(other);
    const fs::path cwd = c.elsewhere ? other : program.Folder();
    const fs::path out = program.Folder() / "text.txt";
    const int code = program.Run("gui_text_of_the_bundle", {out.string()}, cwd);
    ASSERT_EQ(code, c.exitCode) << program.ErrorText();
    if (code == 0) {
        EXPECT_EQ(ReadBundleTestFile(out), c.text);
        return;
    }
    // One line naming both bundles and the folders looked in; no role ran.
    const std::string& e = program.ErrorText();
    EXPECT_NE(e.find("\"lang.dll\""), std::string::npos) << e;
    EXPECT_NE(e.find("\"EngRes.dll\""), std::string::npos) << e;
    EXPECT_NE(e.find(program.Folder().string()), std::string::npos) << e;
    EXPECT_NE(e.find(cwd.string()), std::string::npos) << e;
    EXPECT_EQ(std::count(e.begin(), e.end(), '\n'), 1) << e;
    EXPECT_FALSE(fs::exists(out));
}

INSTANTIATE_TEST_SUITE_P(Folders, LanguageBundle,
                         ::testing::Values(BundleCase{"both", true, false, true, false, 0, "Zuvo of the test language"},
                                           BundleCase{"fallback", false, false, true, false, 0, "Zuvo"},
                                           BundleCase{"neither", false, false, false, false, 1, ""},
                                           BundleCase{"damaged", false, true, true, false, 1, ""},
                                           BundleCase{"besideTheProgram", true, false, true, true, 0,
                                                      "Zuvo of the test language"}),
                         [](const ::testing::TestParamInfo<BundleCase>& info) { return std::string(info.param.name); });

TEST_F(SkinBundle, WithoutItPicturesAreNullUntilTheFileIsPutInPlace) {
    ProgramFolder program("skin");
    program.Link("lang.dll", "lang.dll");
    const int code = program.Run(
        "gui_skin_appears",
        {(program.RealFolder() / "Graphics.dll").string(), (program.Folder() / "Graphics.dll").string()},
        program.Folder());
    EXPECT_EQ(code, 0) << program.ErrorText();
}

}  // namespace
