// The exports that talk to the maker's web servers, called from a host
// program of the plug-in (a fresh process: the step counter is process-wide)
// against loopback fixtures playing the web host WEB and the connectivity
// test server NETCHECK.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "ChildProcess.h"
#include "FreePort.h"
#include "HelperLoader.h"
#include "HttpFixture.h"
#include "SetupChildren.h"
#include "SigningKey.h"
#include "platform/Paths.h"
#include "platform/Registry.h"

namespace zuvo::test {
namespace {

namespace fsys = std::filesystem;

std::string ReadWhole(const fsys::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class WebHits : public HelperLibraryTest {
protected:
    void SetUp() override {
        HelperLibraryTest::SetUp();
        m_web = std::make_unique<HttpFixture>();
        m_check = std::make_unique<HttpFixture>();
    }

    static std::string Endpoint(const HttpFixture& f) { return f.Host() + ":" + std::to_string(f.Port()); }

    // Starts the host program calling `exports` in turn (with extra environment).
    std::unique_ptr<ChildProcess> StartHost(const std::vector<std::string>& exports,
                                            std::vector<std::string> env = {}) {
        fsys::remove(Record());
        std::vector<std::string> args{Record().string(), ZUVO_HELPER_LIBRARY};
        args.insert(args.end(), exports.begin(), exports.end());
        env.push_back("ZUVO_HOST_WEB=" + Endpoint(*m_web));
        bool netcheckGiven = false;
        for (const std::string& e : env) netcheckGiven = netcheckGiven || e.rfind("ZUVO_HOST_NETCHECK=", 0) == 0;
        if (!netcheckGiven) env.push_back("ZUVO_HOST_NETCHECK=" + Endpoint(*m_check));
        return std::make_unique<ChildProcess>("setup_call", args, env);
    }
    // The host's results, one "EXPORT=result" a line.
    std::string Results() const { return ReadWhole(Record()); }
    std::string Calls(const std::vector<std::string>& exports, std::vector<std::string> env = {}) {
        EXPECT_EQ(StartHost(exports, std::move(env))->Wait(), 0);
        return Results();
    }
    // The paths the fixture was asked for, in order.
    static std::vector<std::string> Targets(const HttpFixture& f) {
        std::vector<std::string> out;
        for (const RecordedRequest& r : f.Requests()) out.push_back(r.target);
        return out;
    }
    void Identity(int major, int minor) {
        fsys::create_directories(m_root.Path() + "/machine");
        std::ofstream(m_root.Path() + "/machine/profile.ini")
            << "[Identity]\nMajorVersion=" << major << "\nMinorVersion=" << minor << "\n";
    }
    static void SetValue(HKEY hive, const char16_t* name, DWORD type, const std::string& data) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(hive, u"Software\\Telvora\\Zuvo", 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE*>(data.data()),
                                 static_cast<DWORD>(data.size())),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }
    static void SetDword(HKEY hive, const char16_t* name, DWORD value) {
        SetValue(hive, name, REG_DWORD, std::string(reinterpret_cast<const char*>(&value), sizeof value));
    }
    static void SetText(HKEY hive, const char16_t* name, const std::u16string& text) {
        SetValue(hive, name, REG_SZ,
                 std::string(reinterpret_cast<const char*>(text.c_str()), (text.size() + 1) * sizeof(char16_t)));
    }
    fsys::path Record() const { return m_work / "results.txt"; }

    std::unique_ptr<HttpFixture> m_web, m_check;
};

// Any answer whose status can be read means connected; no server does not.
// The online page opens only when connected, with the client number.
TEST_F(WebHits, AnyAnswerOfTheTestPageIsConnectedAndOpensTheOnlinePage) {
    SetDword(HKEY_LOCAL_MACHINE, u"Client ID", 77);
    const fsys::path opener = m_work / "opener";
    // The opener records the address it was given, in a file named by the case.
    std::ofstream(opener)
        << "#!/bin/sh\necho \"$@\" >> \"$OPENED_RECORD.part\"\nmv \"$OPENED_RECORD.part\" \"$OPENED_RECORD\"\n";
    fsys::permissions(opener, fsys::perms::owner_all);
    const std::string nobody = "127.0.0.1:" + std::to_string(FreePort());
    struct Case {
        const char* step;  // the test page's answer; null: no server
        const char* result;
    } cases[] = {{nullptr, "0"}, {"status:200", "1"}, {"status:404", "1"}, {"status:500", "1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step ? c.step : "no server");
        const fsys::path opened = m_work / (std::string("opened-") + (c.step ? c.step : "none"));
        m_check = std::make_unique<HttpFixture>();
        if (c.step) {
            ASSERT_TRUE(m_check->Script({{"/test.html", {c.step, c.step}}}));
        }
        std::vector<std::string> env{"ZUVO_URL_OPENER=" + opener.string(), "OPENED_RECORD=" + opened.string()};
        if (!c.step) env.push_back("ZUVO_HOST_NETCHECK=" + nobody);
        EXPECT_EQ(Calls({"IsConnectedToInternet", "LaunchURLifConnected"}, env),
                  std::string("IsConnectedToInternet=") + c.result + "\nLaunchURLifConnected=-\n");
        if (c.step) {
            EXPECT_EQ(Targets(*m_check), (std::vector<std::string>{"/test.html", "/test.html"}));
            // The opener runs on its own: wait for its record.
            EXPECT_TRUE(PollUntil([&] { return FileExists(opened); }));
            EXPECT_EQ(ReadWhole(opened), "http://www.zuvo.example/ctlClient?id=29&c=77\n");
        }
    }
    // Without a connection nothing was opened (the later cases' openers all ran meanwhile).
    EXPECT_FALSE(FileExists(m_work / "opened-none"));
    EXPECT_FALSE(FileExists(m_work / "opened-none.part"));
}

// The install-step hits: the counter from 201, the campaign and channel as
// DWORDs only (the texts a cookie writes count as 0), the download's steps
// by the Windows version; the uninstall hit with the client and the major
// version.
TEST_F(WebHits, StepHitsCarryTheCampaignTheStepAndTheWindowsVersion) {
    SetDword(HKEY_LOCAL_MACHINE, u"Client ID", 4321);
    struct Case {
        const char* what;
        int major, minor;
        std::function<void()> values;
        std::vector<std::string> exports;
        std::vector<std::string> targets;
    } cases[] = {
        {"DWORD values on 7",
         6,
         1,
         [] {
             SetDword(HKEY_CURRENT_USER, u"Campaign ID", 345);
             SetDword(HKEY_CURRENT_USER, u"Channel ID", 12);
         },
         {"SendUrl", "SendUrl", "SendUrlBeforeDownload", "SendUrlAfterDownload", "SendUinstallHit"},
         {"/static/statistics/345/12/InstallStep201.php", "/static/statistics/345/12/InstallStep202.php",
          "/static/statistics/345/12/InstallStep310.php", "/static/statistics/345/12/InstallStep311.php",
          "/static/statistics/PC/UserBehavior12.php?c=4321&u=0&o=6"}},
        {"a cookie's texts on XP",
         5,
         1,
         [] {
             SetText(HKEY_CURRENT_USER, u"Campaign ID", u"345");
             SetText(HKEY_CURRENT_USER, u"Channel ID", u"12");
         },
         {"SendUrlBeforeDownload", "SendUrlAfterDownload", "SendUinstallHit"},
         {"/static/statistics/0/0/InstallStep210.php", "/static/statistics/0/0/InstallStep211.php",
          "/static/statistics/PC/UserBehavior12.php?c=4321&u=0&o=5"}},
        {"no campaign",
         6,
         1,
         [] {
             zuvo::registry::DeleteKeyTree(HKEY_CURRENT_USER, u"Software\\Telvora\\Zuvo");
             SetDword(HKEY_CURRENT_USER, u"Channel ID", 12);
         },
         {"SendUrl"},
         {"/static/statistics/0/0/InstallStep201.php"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_web = std::make_unique<HttpFixture>();
        Identity(c.major, c.minor);
        c.values();
        Calls(c.exports);
        EXPECT_EQ(Targets(*m_web), c.targets);
        for (const RecordedRequest& r : m_web->Requests()) {
            if (r.target.find("InstallStep") != std::string::npos) {
                EXPECT_EQ(r.Header("User-Agent"), "Send Statistics");
            }
        }
    }
}

// After a hit that fails (the web host refuses), SendUrl sends nothing more.
TEST_F(WebHits, AfterARefusedStepHitSendUrlSendsNothing) {
    const uint16_t port = m_web->Port();
    const fsys::path first = m_work / "gate1", second = m_work / "gate2";
    std::unique_ptr<ChildProcess> host = StartHost(
        {"SendUrl", "pause:" + first.string(), "SendUrl", "pause:" + second.string(), "SendUrl"});
    ASSERT_TRUE(PollUntil([&] { return FileExists(first.string() + ".reached"); }));
    EXPECT_EQ(Targets(*m_web), (std::vector<std::string>{"/static/statistics/0/0/InstallStep201.php"}));
    m_web.reset();  // refused from now on
    std::ofstream(first) << "go";
    ASSERT_TRUE(PollUntil([&] { return FileExists(second.string() + ".reached"); }));
    m_web = std::make_unique<HttpFixture>("127.0.0.1", port);
    std::ofstream(second) << "go";
    EXPECT_EQ(host->Wait(), 0);
    EXPECT_EQ(Results(), "SendUrl=1\nSendUrl=0\nSendUrl=0\n");
    EXPECT_TRUE(m_web->Requests().empty());
}

// The download at time scale 20: the build's one-file program and its
// signature, as the web host serves them, broken in each way.
TEST_F(WebHits, TheDownloadTakesOnlyAWholeSignedFile) {
    const std::string program = ReadWhole(ZUVO_SETUP_BUNDLE);
    const std::string signature = ReadWhole(std::string(ZUVO_SETUP_BUNDLE) + ".sig");
    ASSERT_FALSE(program.empty());
    const SigningKey stranger;
    const std::string exe = "/download/client/ZuvoSetup.exe", sig = exe + ".sig";
    std::string windows;
    ASSERT_TRUE(zuvo::fs::ToHostPath(u"C:\\Windows", windows));
    const std::string target = windows + "/ZuvoSetup.exe";
    const std::string elsewhere = (m_work / "someone-elses").string();
    struct Case {
        const char* what;
        std::vector<std::string> steps;  // the program's first answers
        std::string served;              // the signature served ("": none)
        bool link;                       // a link at ZuvoSetup.exe beforehand
        int result;
        size_t programRequests;
    } cases[] = {
        {"whole and signed", {}, signature, false, 1, 1},
        {"cut at half once", {"short"}, signature, false, 1, 2},
        {"a link in the way", {}, signature, true, 1, 1},
        {"cut at half four times", {"short", "short", "short", "short"}, signature, false, 0, 4},
        {"unsigned", {}, "", false, 0, 4},
        {"signed by another key", {}, stranger.Sign(program), false, 0, 4},
        {"no length", {"endless", "endless", "endless", "endless"}, signature, false, 0, 4},
        {"1 GB announced",
         {"claim:1073741824", "claim:1073741824", "claim:1073741824", "claim:1073741824"},
         signature,
         false,
         0,
         4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_web = std::make_unique<HttpFixture>();
        const fsys::path files = m_web->FilesFolder();
        fsys::create_directories(files / "download/client");
        std::ofstream(files / "download/client/ZuvoSetup.exe", std::ios::binary) << program;
        if (!c.served.empty()) std::ofstream(files / "download/client/ZuvoSetup.exe.sig", std::ios::binary) << c.served;
        if (!c.steps.empty()) {
            ASSERT_TRUE(m_web->Script({{exe, c.steps}}));
        }
        fsys::create_directories(windows);
        fsys::remove(target);
        std::ofstream(elsewhere) << "not the product's";
        if (c.link) fsys::create_symlink(elsewhere, target);
        EXPECT_EQ(Calls({"DownloadSetupExe"}, {"ZUVO_TIME_SCALE=20"}),
                  "DownloadSetupExe=" + std::to_string(c.result) + "\n");
        const std::vector<std::string> targets = Targets(*m_web);
        EXPECT_EQ(static_cast<size_t>(std::count(targets.begin(), targets.end(), exe)), c.programRequests);
        ASSERT_FALSE(targets.empty());
        EXPECT_EQ(targets.front(), "/static/statistics/0/0/InstallStep310.php");
        const bool afterHit = std::count(targets.begin(), targets.end(), "/static/statistics/0/0/InstallStep311.php") ==
                              1;
        EXPECT_EQ(afterHit, c.result == 1);
        struct stat st {};
        if (c.result == 1) {
            ASSERT_EQ(lstat(target.c_str(), &st), 0);
            EXPECT_TRUE(S_ISREG(st.st_mode));
            EXPECT_EQ(st.st_mode & 07777, 0750u);
            EXPECT_TRUE(ReadWhole(target) == program);
        } else {
            EXPECT_NE(lstat(target.c_str(), &st), 0);
        }
        EXPECT_EQ(ReadWhole(elsewhere), "not the product's");
        // No attempt leaves a part of a program behind.
        for (const auto& entry : fsys::directory_iterator(windows))
            EXPECT_EQ(entry.path().filename().string().rfind(".ZuvoSetup", 0), std::string::npos) << entry.path();
    }
}

}  // namespace
}  // namespace zuvo::test
