// What the desktop hands to other programs: the update installer (only a
// signed regular file of the data folder's "Update" folder, with "/S"), and
// provider links (a link with the user's name and password only over https,
// through a page of the user's own folder, never on a command line).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "CConductorDatabase.h"
#include "CMainDlg.h"
#include "CProperty.h"
#include "CZuvoApp.h"
#include "DesktopRunner.h"
#include "Eventually.h"
#include "MachineRootFixture.h"
#include "NFileOpers.h"
#include "NRegEntries.h"
#include "PublisherKey.h"
#include "ScopedEnv.h"
#include "SigningKey.h"
#include "platform/Paths.h"
#include "platform/ui/Window.h"

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Host(const char16_t* windows) {
    std::string host;
    EXPECT_TRUE(zuvo::fs::ToHostPath(windows, host));
    return host;
}

class Openers : public zuvo::test::MachineRootTest {
protected:
    void SetUp() override {
        // A program that writes its arguments, one a line, then renames the
        // file into place (so that a reader never sees half of it).
        m_opened = m_root.Path() + "/opened.txt";
        m_opener = m_root.Path() + "/opener.sh";
        // The opener appends each address it gets as a line.
        std::ofstream(m_opener) << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << m_opened << "'\n";
        ::chmod(m_opener.c_str(), 0755);
        m_openerEnv = std::make_unique<zuvo::test::ScopedEnv>("ZUVO_URL_OPENER", m_opener);
        CConductorDatabase::GetInstance().SetIsInternet(true);
    }
    void TearDown() override { CConductorDatabase::GetInstance().SetIsInternet(false); }

    static void WriteScript(const std::string& path, const std::string& out) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << out << ".tmp'\nmv '" << out << ".tmp' '" << out
                            << "'\n";
        ::chmod(path.c_str(), 0755);
    }
    bool WaitForFile(const std::string& path) {
        return zuvo::test::Eventually([&] { return std::filesystem::exists(path); });
    }

    std::string m_opened;
    std::string m_opener;
    std::unique_ptr<zuvo::test::ScopedEnv> m_openerEnv;
};

TEST_F(Openers, TheUpdateInstallerStartsOnlyAsASignedRegularFileOfTheUpdateFolder) {
    zuvo::test::SigningKey publisher;
    ASSERT_TRUE(publisher.Valid());
    zuvo::test::TrustAsPublisher(publisher);
    const std::string update = Host(NFileOpers::GetFullPath(u"Update"));
    const std::string args = m_root.Path() + "/installer-args.txt";
    enum class EFile { Signed, Unsigned, BadSignature, Link, OutsideTheFolder };
    struct Case {
        const char* name;
        EFile file;
        bool extra;
        const char* expected;  // the arguments it got; null: not started
    };
    const Case cases[] = {
        {"signed, silent", EFile::Signed, false, "/S\n"},
        {"signed, silent with the extra switch", EFile::Signed, true, "/S\n/G\n"},
        {"no signature", EFile::Unsigned, false, nullptr},
        {"a signature of other content", EFile::BadSignature, false, nullptr},
        {"a link to a signed program elsewhere", EFile::Link, false, nullptr},
        {"a signed program outside the folder", EFile::OutsideTheFolder, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(update);
        std::filesystem::remove(args);
        const std::string elsewhere = m_root.Path() + "/elsewhere/ZuvoSetup";
        const std::string program = c.file == EFile::OutsideTheFolder ? elsewhere : update + "/ZuvoSetup";
        const std::string script = c.file == EFile::Link ? elsewhere : program;
        WriteScript(script, args);
        const std::string content = ReadAll(script);
        if (c.file != EFile::Unsigned)
            std::ofstream(script + ".sig", std::ios::binary)
                << publisher.Sign(c.file == EFile::BadSignature ? content + "changed" : content);
        if (c.file == EFile::Link) {
            std::filesystem::create_directories(update);
            std::filesystem::create_symlink(script, program);
            std::filesystem::copy_file(script + ".sig", program + ".sig");
        }
        const std::u16string windows = zuvo::fs::ToWindowsPath(program) + u".exe";
        CConductorDatabase::GetInstance().SetInstallerPath(windows.c_str());
        EXPECT_EQ(CZuvoApp::RunUpdateInstaller(c.extra), c.expected != nullptr);
        if (c.expected) {
            ASSERT_TRUE(WaitForFile(args));
            EXPECT_EQ(ReadAll(args), c.expected);
        } else {
            EXPECT_FALSE(std::filesystem::exists(args));
        }
        std::filesystem::remove_all(m_root.Path() + "/elsewhere");
    }
}

TEST_F(Openers, AProviderLinkWithCredentialsOpensOnlyOverHttpsThroughAPrivatePage) {
    CMainDlg::RemoveProviderLinkPage();
    const std::string user = "ann@example.org";
    const std::string password = "p&ss w=rd#1";

    // Over http the credentials would travel in the clear: nothing opens
    // (the link after it, without credentials, shows the opener ran).
    const std::string page = Host(NFileOpers::GetUserFullPath(u"ProviderLink.html"));
    CMainDlg::OpenProviderLink(u"http://provider.example/account?u=%USER%&p=%PASS%", user, password);
    EXPECT_FALSE(std::filesystem::exists(page));
    CMainDlg::OpenProviderLink(u"http://sentinel.example/");
    ASSERT_TRUE(zuvo::test::Eventually([&] { return ReadAll(m_opened).find("sentinel") != std::string::npos; }));
    // Over https the opener gets a page of the user's folder, not the link.
    CMainDlg::OpenProviderLink(u"https://provider.example/account?u=%USER%&p=%PASS%", user, password);
    ASSERT_TRUE(zuvo::test::Eventually([&] { return ReadAll(m_opened).find("ProviderLink") != std::string::npos; }));
    const std::string opened = ReadAll(m_opened);
    EXPECT_EQ(opened.find("provider.example"), std::string::npos) << opened;
    EXPECT_EQ(opened.find("ss"), std::string::npos) << opened;
    EXPECT_EQ(opened, "http://sentinel.example/\n" + page + "\n");
    struct stat st {};
    ASSERT_EQ(::stat(page.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string html = ReadAll(page);
    EXPECT_NE(html.find("https://provider.example/account?u=ann%40example.org&amp;p=p%26ss%20w%3Drd%231"),
              std::string::npos)
        << html;
    EXPECT_EQ(html.find("%USER%"), std::string::npos);
    // The page goes when the window does.
    CMainDlg::RemoveProviderLinkPage();
    EXPECT_FALSE(std::filesystem::exists(page));
}

// The box a start shows in place of the main window: a visible window
// with the box's text and both buttons; null until one is up.
HWND g_upgradeBox = nullptr;
BOOL FindUpgradeBox(HWND window, LPARAM) {
    if (!::IsWindowVisible(window) || !::GetDlgItem(window, 1474) || !::GetDlgItem(window, IDOK) ||
        !::GetDlgItem(window, IDCANCEL))
        return TRUE;
    WCHAR text[512] = {};
    ::GetDlgItemTextW(window, 1474, text, 512);
    if (std::u16string(text).find(u"no longer supported") == std::u16string::npos) return TRUE;
    g_upgradeBox = window;
    return FALSE;
}

// A pending upgrade with a verified installer ready: the start offers it in
// its box and opens no main window; Cancel leaves the upgrade pending, OK
// runs the signed installer silently and clears it. One desktop start per
// process: each button is a case of its own.
class PendingUpgrade : public Openers {
protected:
    void RunWithButton(int button, const char* expectedArgs, DWORD expectedPending) {
        zuvo::test::SigningKey publisher;
        ASSERT_TRUE(publisher.Valid());
        zuvo::test::TrustAsPublisher(publisher);
        const std::string program = Host(NFileOpers::GetFullPath(u"Update")) + "/ZuvoSetup";
        const std::string args = m_root.Path() + "/installer-args.txt";
        WriteScript(program, args);
        std::ofstream(program + ".sig", std::ios::binary) << publisher.Sign(ReadAll(program));
        CConductorDatabase& db = CConductorDatabase::GetInstance();
        db.SetInstallerPath((zuvo::fs::ToWindowsPath(program) + u".exe").c_str());
        db.SetIsInstallerReady(true);
        CProperty pending(u"Pending Operation", NRegEntries::APP_PROP_PATH);
        pending.Set(static_cast<DWORD>(1));

        zuvo::test::DesktopRunner desktop;
        desktop.Start();
        g_upgradeBox = nullptr;
        ASSERT_TRUE(zuvo::test::Eventually([] {
            ::EnumWindows(&FindUpgradeBox, 0);
            return g_upgradeBox != nullptr;
        }));
        EXPECT_EQ(desktop.MainWindow(), nullptr);
        ::PostMessageW(g_upgradeBox, WM_COMMAND, static_cast<WPARAM>(button), 0);
        ASSERT_TRUE(desktop.WaitForEnd());
        EXPECT_EQ(desktop.WaitForMainWindow(std::chrono::milliseconds(0)), nullptr);
        if (expectedArgs) {
            ASSERT_TRUE(WaitForFile(args));
            EXPECT_EQ(ReadAll(args), expectedArgs);
        } else {
            EXPECT_FALSE(std::filesystem::exists(args));
        }
        EXPECT_EQ(static_cast<DWORD>(CProperty(u"Pending Operation", NRegEntries::APP_PROP_PATH)), expectedPending);
        db.SetIsInstallerReady(false);
    }
};

TEST_F(PendingUpgrade, CancelEndsTheStartWithoutAWindowAndKeepsTheUpgradePending) {
    RunWithButton(IDCANCEL, nullptr, 1);
}

TEST_F(PendingUpgrade, OkRunsTheSignedInstallerSilentlyAndClearsThePendingUpgrade) { RunWithButton(IDOK, "/S\n", 0); }

}  // namespace
