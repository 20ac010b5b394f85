// The one-file set-up program: bundles made by the test from the build's
// stub and payload, good and bad; each bad one (a changed stub among them:
// the signature covers the stub and the payload) exits 6 leaving nothing in
// the temporary folder and nothing installed.
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "Bundle.h"
#include "SetupProgramOfVersion.h"
#include "SigningKey.h"
#include "WizardFixture.h"

namespace {

using zuvo::test::wizard::AppValue;
using zuvo::test::wizard::WizardRun;
using zuvo::test::wizard::WizardWorld;

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A detached signature with the build's own signing key.
std::string SignWithBuildKey(const std::string& data) {
    return zuvo::test::SignWithKeyFile(ZUVO_SIGNING_KEY_FILE, data);
}

std::string Join(const std::string& stub, const std::string& payload, const std::string& signature, uint64_t offset = 0,
                 uint64_t size = 0) {
    zuvo::bundle::Trailer t{};
    std::memcpy(t.magic, zuvo::bundle::kMagic, sizeof t.magic);
    t.payloadOffset = offset ? offset : stub.size();
    t.payloadSize = size ? size : payload.size();
    t.signatureSize = signature.size();
    return stub + payload + signature + std::string(reinterpret_cast<const char*>(&t), sizeof t);
}

// A gzip tar of one crafted entry.
std::string CraftPayload(const std::string& name, int type, int64_t size) {
    std::string bytes;
    archive* a = archive_write_new();
    archive_write_set_format_pax_restricted(a);
    archive_write_add_filter_gzip(a);
    archive_write_open(
        a, &bytes, nullptr,
        [](archive*, void* out, const void* buf, size_t n) -> la_ssize_t {
            static_cast<std::string*>(out)->append(static_cast<const char*>(buf), n);
            return static_cast<la_ssize_t>(n);
        },
        nullptr);
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, name.c_str());
    archive_entry_set_filetype(e, static_cast<unsigned>(type));
    archive_entry_set_perm(e, 0644);
    if (type == AE_IFLNK) archive_entry_set_symlink(e, "/etc/passwd");
    archive_entry_set_size(e, type == AE_IFREG ? size : 0);
    archive_write_header(a, e);
    if (type == AE_IFREG && size > 0 && size < 4096) {
        const std::string data(static_cast<size_t>(size), 'x');
        archive_write_data(a, data.data(), data.size());
    }
    archive_entry_free(e);
    archive_write_close(a);
    archive_write_free(a);
    return bytes;
}

struct BundleCase {
    const char* what;
    std::function<std::string(const std::string& stub, const std::string& payload, const std::string& sig)> make;
    bool unwritableTemp = false;
};

TEST(OneFileSetup, BadBundlesExitSixAndLeaveNothingBehind) {
    const std::string stub = FileBytes(ZUVO_BUNDLE_WORK "/stub");
    const std::string payload = FileBytes(ZUVO_BUNDLE_WORK "/payload.tar.gz");
    const std::string sig = FileBytes(ZUVO_BUNDLE_WORK "/payload.sig");
    ASSERT_FALSE(stub.empty() || payload.empty() || sig.empty());
    zuvo::test::SigningKey other;
    const std::vector<BundleCase> cases = {
        {"one byte of the payload changed",
         [](auto& st, auto& p, auto& s) {
             std::string changed = p;
             changed[changed.size() / 2] ^= 1;
             return Join(st, changed, s);
         }},
        {"a payload signed by another key", [&](auto& st, auto& p, auto&) { return Join(st, p, other.Sign(st + p)); }},
        {"a signature of the payload alone", [](auto& st, auto& p, auto&) { return Join(st, p, SignWithBuildKey(p)); }},
        {"one byte of the stub changed (its version record's description)",
         [](auto& st, auto& p, auto& s) {
             std::string changed = st;
             const size_t record = changed.find(std::string("ZUVOVER\0", 8));
             if (record == std::string::npos) return std::string();
             // The first character of the description, a UTF-16 text after
             // the magic, the fixed part, the language and the company name.
             changed[record + 8 + 52 + 4 + 2 * 64] ^= 1;
             return Join(changed, p, s);
         }},
        {"the file cut before its end",
         [](auto& st, auto& p, auto& s) { return Join(st, p, s).substr(0, st.size() + p.size() / 2); }},
        {"the file cut in its trailer",
         [](auto& st, auto& p, auto& s) {
             const auto b = Join(st, p, s);
             return b.substr(0, b.size() - 5);
         }},
        {"a trailer past the file's end",
         [](auto& st, auto& p, auto& s) { return Join(st, p, s, st.size(), p.size() + 100000); }},
        {"a trailer whose parts overlap", [](auto& st, auto& p, auto& s) { return Join(st, p, s, st.size() - 64); }},
        {"a payload holding ../x",
         [](auto& st, auto&, auto&) {
             const std::string p = CraftPayload("../x", AE_IFREG, 3);
             return Join(st, p, SignWithBuildKey(st + p));
         }},
        {"a payload holding a link",
         [](auto& st, auto&, auto&) {
             const std::string p = CraftPayload("SetupWizard", AE_IFLNK, 0);
             return Join(st, p, SignWithBuildKey(st + p));
         }},
        {"a payload entry over the limit",
         [](auto& st, auto&, auto&) {
             const std::string p = CraftPayload("big", AE_IFREG, (int64_t{1} << 30) + 1);
             return Join(st, p, SignWithBuildKey(st + p));
         }},
        {"an unwritable temporary folder", [](auto& st, auto& p, auto& s) { return Join(st, p, s); }, true},
    };
    WizardWorld world;
    ASSERT_TRUE(world.Ok());
    const std::string temp = world.Work() + "/tmp";
    for (const BundleCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(temp);
        ASSERT_TRUE(std::filesystem::create_directory(temp));
        // A folder no one can make anything in (root writes any folder
        // whatever its mode): one that does not exist.
        const std::string tmpdir = c.unwritableTemp ? temp + "/missing" : temp;
        const std::string program = world.Programs() + "/ZuvoSetup.exe";
        std::filesystem::remove(program);
        std::ofstream(program, std::ios::binary) << c.make(stub, payload, sig);
        chmod(program.c_str(), 0755);
        const WizardRun run = zuvo::test::wizard::RunChild({program, "/S"}, {"TMPDIR=" + tmpdir}, world.Work());
        EXPECT_EQ(run.exitCode, 6) << run.output;
        EXPECT_NE(run.output.find("ZuvoSetup: "), std::string::npos) << run.output;
        EXPECT_TRUE(std::filesystem::is_empty(temp));
        EXPECT_FALSE(std::filesystem::exists(world.Destination()));
    }
}

// Asked for its usage, the wizard and the one-file program (which passes
// its arguments to the wizard) print it and exit 0 at once: no machine
// root is made (none is set: the default one would be), no log is written,
// no page waits for a display.
TEST(OneFileSetup, HelpPrintsTheUsageAndTouchesNothing) {
    const std::string work = std::filesystem::temp_directory_path() / ("zuvo-setup-help-" + std::to_string(getpid()));
    std::filesystem::create_directories(work + "/run");
    std::filesystem::create_directories(work + "/tmp");
    const std::vector<std::string> env{"ZUVO_ROOT=", "XDG_STATE_HOME=" + work + "/state", "HOME=" + work,
                                       "DISPLAY=", "TMPDIR=" + work + "/tmp"};
    const struct {
        const char* program;
        const char* argument;
        const char* usage;
    } rows[] = {
        {ZUVO_BUILD_BIN "/SetupWizard", "--help", "usage: SetupWizard [switches]"},
        {ZUVO_BUILD_BIN "/SetupWizard", "-h", "usage: SetupWizard [switches]"},
        {ZUVO_BUILD_BIN "/ZuvoSetup.exe", "--help", "usage: ZuvoSetup.exe [switches]"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.program) + " " + row.argument);
        const WizardRun run = zuvo::test::wizard::RunChild({row.program, row.argument}, env, work + "/run", 120);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_NE(run.output.find(row.usage), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("Exit codes: 0 installed"), std::string::npos) << run.output;
        EXPECT_FALSE(std::filesystem::exists(work + "/state")) << "a default machine root was made";
        EXPECT_TRUE(std::filesystem::is_empty(work + "/run")) << "something was left in the current folder";
        EXPECT_TRUE(std::filesystem::is_empty(work + "/tmp"));
    }
    std::filesystem::remove_all(work);
}

TEST(OneFileSetup, TheBuildsBundleInstallsUnderItsOwnNameAndRemovesItsFolder) {
    std::string root;
    {
        WizardWorld world(nullptr, 1);
        root = world.Scenario().Root();
        ASSERT_TRUE(world.Ok());
        const std::string temp = world.Work() + "/tmp";
        ASSERT_TRUE(std::filesystem::create_directory(temp));
        const std::string program = world.Programs() + "/ZuvoSetup_12_34_5.exe";
        std::filesystem::copy_file(ZUVO_BUILD_BIN "/ZuvoSetup.exe", program);
        std::vector<std::string> env = world.Environment();
        env.push_back("TMPDIR=" + temp);
        const WizardRun run = zuvo::test::wizard::RunChild({program, "/S"}, env, world.Work());
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(AppValue(true, u"Channel ID"), "12");
        EXPECT_TRUE(std::filesystem::exists(world.Destination() + "/libUtils.so"));
        EXPECT_TRUE(std::filesystem::is_empty(temp));
        // The wizard ran in the program's own folder, where it logged: the
        // folder the program was run in gets nothing.
        EXPECT_FALSE(std::filesystem::exists(world.Work() + "/SetupWizard.txt"));
    }
    // The product the installation started (Warden, the desktop program)
    // ends with the test's world.
    EXPECT_TRUE(zuvo::test::wizard::ProgramsUnder(root).empty());
}

}  // namespace
