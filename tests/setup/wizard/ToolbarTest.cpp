// The browser toolbar after a noisy package run: the system browser's
// installer started with its switches from a destination holding blanks,
// and for Firefox as the default browser the extension unpacked into the
// default profile with its set-up file; a hostile archive writes nothing
// and leaves no folder, and a user without a profile or another default
// browser gets the skip line.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Install.h"
#include "InstallOptions.h"
#include "MachineRootFixture.h"
#include "SetupLog.h"
#include "WizardFixture.h"
#include "ZipBuilder.h"
#include "ZuvoToolbarIdentity.h"
#include "platform/Com.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "platform/Shell.h"
#include "platform/Text.h"

namespace wizard_toolbar_test {

namespace fsys = std::filesystem;
using zuvo::test::wizard::LogHas;
using zuvo::test::wizard::LogLines;
using zuvo::text::ToUtf8;

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Host(const std::u16string& path) {
    std::string host;
    EXPECT_TRUE(zuvo::fs::ToHostPath(path.c_str(), host));
    return host;
}

struct ToolbarCase {
    const char* name;
    bool firefoxDefault;  // the opener's path names "firefox.exe"
    bool profile;
    bool hostileArchive;
    bool unpacked;
    const char* logLine;
};

class WizardToolbar : public ::testing::Test {
protected:
    void SetUp() override {
        setupwizard::CloseLog();
        m_previous = fsys::current_path();
        fsys::current_path(m_root.Path());
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
        const char* opener = std::getenv("ZUVO_URL_OPENER");
        m_hadOpener = opener != nullptr;
        if (opener) m_opener = opener;
    }
    void TearDown() override {
        CoUninitialize();
        setupwizard::CloseLog();
        fsys::current_path(m_previous);
        if (m_hadOpener) setenv("ZUVO_URL_OPENER", m_opener.c_str(), 1);
        else unsetenv("ZUVO_URL_OPENER");
    }
    zuvo::test::MachineRoot m_root;
    fsys::path m_previous;
    bool m_hadOpener = false;
    std::string m_opener;
};

TEST_F(WizardToolbar, InstallersStartWithTheirSwitchesAndTheExtensionIsUnpackedWhole) {
    const ToolbarCase cases[] = {
        {"Firefox by default with a profile", true, true, false, true, nullptr},
        {"a hostile archive", true, true, true, false, "InstallZuvoToolbarForFirefox. unzipFolder() failed"},
        {"no Firefox profile", true, false, false, false,
         "InstallZuvoToolbarForFirefox. GetFireFoxExtensionsFolder() failed ... skipping"},
        {"another default browser", false, true, false, false,
         "InstallZuvoToolbarForFirefox. Firefox is not default browser ... skipping"},
    };
    int run = 0;
    for (const ToolbarCase& c : cases) {
        SCOPED_TRACE(c.name);
        ++run;
        setupwizard::CloseLog();
        fsys::remove(m_root.Path() + "/SetupWizard.txt");
        // A destination with blanks holding the toolbar's two files.
        const std::u16string destination = u"C:\\Program Files\\Zuvo Test " + zuvo::text::FromUtf8(std::to_string(run));
        const std::string folder = Host(destination);
        fsys::create_directories(folder);
        fsys::copy_file(ZUVO_BUILD_BIN "/ZuvoToolBarInstaller", folder + "/ZuvoToolBarInstaller");
        if (c.hostileArchive) {
            std::ofstream(folder + "/ZuvoToolBarInstaller.xpi", std::ios::binary)
                << zuvo::test::BuildZip({{"chrome/Zuvo.jar", "jar"}, {"../../escaped.txt", "out"}});
        } else {
            fsys::copy_file(ZUVO_BUILD_BIN "/ZuvoToolBarInstaller.xpi", folder + "/ZuvoToolBarInstaller.xpi");
        }
        // The stand-in, copied out of the build, finds its libraries there.
        setenv("LD_LIBRARY_PATH", ZUVO_BUILD_BIN, 1);
        const std::string args = m_root.Path() + "/toolbar-args-" + std::to_string(run);
        setenv("ZUVO_TOOLBAR_ARGS", args.c_str(), 1);
        // The default browser is the opener the shell names.
        const std::string openers = m_root.Path() + "/openers-" + std::to_string(run);
        fsys::create_directories(openers);
        const std::string opener = openers + (c.firefoxDefault ? "/firefox.exe" : "/chrome.exe");
        std::ofstream(opener) << "#!/bin/sh\nexit 0\n";
        fsys::permissions(opener, fsys::perms::owner_all);
        setenv("ZUVO_URL_OPENER", opener.c_str(), 1);
        WCHAR appData[MAX_PATH] = {};
        ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_DEFAULT, appData), S_OK);
        const std::string profiles = Host(std::u16string(appData) + u"\\Mozilla\\Firefox\\Profiles");
        fsys::remove_all(profiles);
        if (c.profile) fsys::create_directories(profiles + "/abcd1234.default/extensions");

        CInstallOptions& options = CInstallOptions::Instance();
        options.SetToolbar(true);
        options.SetHomePage(true);
        options.SetDefaultSearch(false);
        CInstall install;
        install.SetDestination(destination);
        install.InstallZuvoToolbar();
        unsetenv("ZUVO_TOOLBAR_ARGS");
        setupwizard::CloseLog();
        const std::vector<std::string> log = LogLines(m_root.Path() + "/SetupWizard.txt");

        // The system browser's installer: its path is the program, blanks and all.
        std::string logText;
        for (const auto& l : log) logText += l + "\n";
        EXPECT_EQ(Slurp(args), "/S\n-silent\n-StartPage=TRUE\n-DefaultSearch=FALSE\n") << logText;
        HKEY key = nullptr;
        EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, NZuvoToolbar::REGISTRY_KEY, 0, KEY_READ, &key), ERROR_SUCCESS);
        if (key) RegCloseKey(key);
        EXPECT_TRUE(LogHas(log, "InstallZuvoToolbarForInternetExplorer started"));

        const std::string extension = profiles + "/abcd1234.default/extensions/" + ToUtf8(NZuvoToolbar::EXTENSION_ID);
        EXPECT_EQ(fsys::exists(extension + "/chrome/Zuvo.jar"), c.unpacked);
        if (c.unpacked) {
            const std::string ini = Slurp(extension + "/setup.ini");
            EXPECT_NE(ini.find("_START_PAGE_=TRUE\r\n"), std::string::npos) << ini;
            EXPECT_NE(ini.find("_SET_DEFAULT_SEARCH_=FALSE\r\n"), std::string::npos) << ini;
            EXPECT_FALSE(fsys::exists(extension + "/ZuvoToolBarInstaller.zip"));
        } else {
            // Nothing of the archive anywhere, and no folder of this run left.
            EXPECT_FALSE(fsys::exists(extension));
        }
        EXPECT_FALSE(fsys::exists(profiles + "/abcd1234.default/escaped.txt"));
        EXPECT_FALSE(fsys::exists(profiles + "/escaped.txt"));
        if (c.logLine) {
            EXPECT_TRUE(LogHas(log, c.logLine)) << c.logLine;
        }
        zuvo::registry::DeleteKeyTree(HKEY_LOCAL_MACHINE, NZuvoToolbar::REGISTRY_KEY);
    }
}

TEST_F(WizardToolbar, NothingIsInstalledWhenTheToolbarWasNotChosen) {
    const std::string args = m_root.Path() + "/toolbar-args";
    setenv("ZUVO_TOOLBAR_ARGS", args.c_str(), 1);
    CInstallOptions::Instance().SetToolbar(false);
    CInstall install;
    install.SetDestination(u"C:\\Program Files\\Zuvo");
    install.InstallZuvoToolbar();
    unsetenv("ZUVO_TOOLBAR_ARGS");
    EXPECT_FALSE(fsys::exists(args));
}

}  // namespace wizard_toolbar_test
