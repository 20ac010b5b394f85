// Campaign values as the package's runner records them: from the host
// program's file name, and from the maker's campaign cookie of the user's
// default browser (Firefox's cookies.txt or the other browser's cookie
// files), with their fallback values.
#include <pwd.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "ChildProcess.h"
#include "HelperLoader.h"
#include "HttpFixture.h"
#include "SetupChildren.h"
#include "platform/Paths.h"
#include "platform/Registry.h"

namespace zuvo::test {
namespace {

namespace fsys = std::filesystem;

constexpr const char16_t* kCampaignKey = u"Software\\Telvora\\Zuvo";

// Every value of the user's application key: name -> number or "text".
std::map<std::string, std::string> CampaignValues() {
    std::map<std::string, std::string> out;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kCampaignKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return out;
    for (DWORD i = 0;; ++i) {
        WCHAR name[256];
        DWORD chars = 256, type = 0;
        BYTE data[4096];
        DWORD size = sizeof data;
        if (RegEnumValueW(key, i, name, &chars, nullptr, &type, data, &size) != ERROR_SUCCESS) break;
        std::string value;
        if (type == REG_DWORD) {
            DWORD v = 0;
            std::memcpy(&v, data, 4);
            value = std::to_string(v);
        } else {
            std::u16string text(reinterpret_cast<const char16_t*>(data), size / 2);
            while (!text.empty() && text.back() == 0) text.pop_back();
            value = "\"" + zuvo::text::ToUtf8(text) + "\"";
        }
        out[zuvo::text::ToUtf8(std::u16string(name, chars))] = value;
    }
    RegCloseKey(key);
    return out;
}

class CampaignValuesTest : public HelperLibraryTest {
protected:
    void SetUp() override {
        HelperLibraryTest::SetUp();
        struct passwd* pw = getpwuid(getuid());
        m_user = pw ? pw->pw_name : "user";
    }
    // Runs the exports in a host program named `fileName`.
    void Host(const std::string& fileName, const std::vector<std::string>& exports, std::vector<std::string> env = {}) {
        const fsys::path folder = m_work / "host";
        fsys::remove_all(folder);
        fsys::create_directories(folder);
        fsys::create_hard_link(SelfProgram(), folder / fileName);
        std::vector<std::string> args{(m_work / "results.txt").string(), ZUVO_HELPER_LIBRARY};
        args.insert(args.end(), exports.begin(), exports.end());
        ChildProcess host("setup_call", args, env, (folder / fileName).string());
        EXPECT_EQ(host.Wait(), 0);
    }
    std::string HostPath(const std::string& windows) const {
        std::string host;
        EXPECT_TRUE(zuvo::fs::ToHostPath(zuvo::text::FromUtf8(windows).c_str(), host));
        return host;
    }
    void Write(const std::string& windows, const std::string& content) const {
        const std::string host = HostPath(windows);
        fsys::create_directories(fsys::path(host).parent_path());
        std::ofstream(host, std::ios::binary) << content;
    }
    // An opener of web pages whose path names Firefox, or another browser.
    std::string Opener(bool firefox) const {
        const fsys::path folder = m_work / (firefox ? "Mozilla Firefox" : "Other Browser");
        fsys::create_directories(folder);
        const fsys::path opener = folder / (firefox ? "firefox.exe" : "browser.exe");
        std::ofstream(opener) << "#!/bin/sh\nexit 0\n";
        fsys::permissions(opener, fsys::perms::owner_all);
        return "ZUVO_URL_OPENER=" + opener.string();
    }
    std::string Profile() const { return "C:\\Users\\" + m_user; }
    std::string Firefox() const { return Profile() + "\\AppData\\Roaming\\Mozilla\\Firefox"; }

    std::string m_user;
};

TEST_F(CampaignValuesTest, TheHostsFileNameGivesChannelCampaignAndFlags) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> values;
    } cases[] = {
        {"Setup_12_345_5.exe",
         {{"Channel ID", "12"},
          {"Campaign ID", "345"},
          {"Silent Flag", "1"},
          {"Register Flag", "0"},
          {"Toolbar Flag", "1"}}},
        {"Setup_12_345_9.exe",
         {{"Channel ID", "12"},
          {"Campaign ID", "345"},
          {"Silent Flag", "0"},
          {"Register Flag", "0"},
          {"Toolbar Flag", "0"}}},
        {"Setup_7_8_99",
         {{"Channel ID", "7"},
          {"Campaign ID", "8"},
          {"Silent Flag", "0"},
          {"Register Flag", "0"},
          {"Toolbar Flag", "0"}}},
        {"Setup_x_8_-1_6",
         {{"Channel ID", "0"},
          {"Campaign ID", "8"},
          {"Silent Flag", "0"},
          {"Register Flag", "0"},
          {"Toolbar Flag", "0"}}},
        {"Zuvo_a_b_6",
         {{"Channel ID", "0"},
          {"Campaign ID", "0"},
          {"Silent Flag", "1"},
          {"Register Flag", "1"},
          {"Toolbar Flag", "0"}}},
        {"Setup_12_345.exe", {}},
        {"Setup.exe", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zuvo::registry::DeleteKeyTree(HKEY_CURRENT_USER, kCampaignKey);
        Host(c.name, {"ParseFileName"});
        EXPECT_EQ(CampaignValues(), c.values);
    }
}

TEST_F(CampaignValuesTest, TheDefaultBrowsersCampaignCookieOrTheFallbackValues) {
    const std::string cookie =
        ".zuvo.example\tTRUE\t/"
        "\tFALSE\t2000000000\tUSER_CAMPAIGN_INITIAL\tv|ch=12|cm=345|ky=k1|cr=c2|lp=l3|dt=20090501|rl=home|ai=4|zz=no\n";
    const std::string lookalike = ".evilzuvo.example\tTRUE\t/\tFALSE\t2000000000\tUSER_CAMPAIGN_INITIAL\tv|ch=666\n";
    const std::map<std::string, std::string> fromCookie{
        {"Channel ID", "\"12\""},      {"Campaign ID", "\"345\""},    {"Keyword ID", "\"k1\""},
        {"Creative ID", "\"c2\""},     {"Landing Page ID", "\"l3\""}, {"Download Date", "\"20090501\""},
        {"Referring URL", "\"home\""}, {"Action ID", "\"4\""}};
    const std::map<std::string, std::string> fallback{{"Channel ID", "0"},      {"Campaign ID", "0"},
                                                      {"Keyword ID", "0"},      {"Creative ID", "0"},
                                                      {"Landing Page ID", "0"}, {"Download Date", "\"invalid\""},
                                                      {"Referring URL", "\"\""}};
    const std::string relativeIni = "[Profile0]\nName=default\nIsRelative=1\nPath=Profiles/abc.default\n";
    const std::string ieRecord = "USER_CAMPAIGN_INITIAL\nv|ch=21|cm=22|dt=d\nwww.zuvo.example/\n1024\n1\n2\n3\n4\n*\n";
    const std::string ieOther = "visits\n3\nzuvo.example/\n1024\n1\n2\n3\n4\n*\n" + ieRecord;
    struct Case {
        const char* what;
        bool firefox;
        std::function<void()> files;
        std::map<std::string, std::string> values;
    } cases[] = {
        {"Firefox, a relative profile", true,
         [&] {
             Write(Firefox() + "\\profiles.ini", relativeIni);
             Write(Firefox() + "\\Profiles\\abc.default\\cookies.txt", lookalike + cookie);
         },
         fromCookie},
        {"Firefox, an absolute profile", true,
         [&] {
             Write(Firefox() + "\\profiles.ini", "[Profile0]\nName=x\nIsRelative=0\nPath=C:\\Elsewhere\\prof\n");
             Write("C:\\Elsewhere\\prof\\cookies.txt", cookie);
         },
         fromCookie},
        {"Firefox, no campaign cookie",
         true,
         [&] {
             Write(Firefox() + "\\profiles.ini", relativeIni);
             Write(Firefox() + "\\Profiles\\abc.default\\cookies.txt", lookalike);
         },
         {}},
        {"Firefox, no cookies.txt", true, [&] { Write(Firefox() + "\\profiles.ini", relativeIni); }, fallback},
        {"Firefox, a profile without Name", true,
         [&] {
             Write(Firefox() + "\\profiles.ini", "[Profile0]\nIsRelative=1\nPath=Profiles/abc.default\n");
             Write(Firefox() + "\\Profiles\\abc.default\\cookies.txt", cookie);
         },
         fallback},
        {"Firefox, a Path that climbs out", true,
         [&] {
             Write(Firefox() + "\\profiles.ini", "[Profile0]\nName=x\nIsRelative=1\nPath=../../../../Elsewhere\n");
             Write(Profile() + "\\Elsewhere\\cookies.txt", cookie);
         },
         fallback},
        {"the other browser, the campaign's file",
         false,
         [&] {
             Write(Profile() + "\\Cookies\\user@zuvo.example[1].txt", ieOther);
             Write(Profile() + "\\Cookies\\user@www.zuvo.example[2].txt", ieRecord);
             Write(Profile() + "\\Cookies\\user@evilzuvo.example[1].txt", ieRecord);
         },
         {{"Channel ID", "\"21\""}, {"Campaign ID", "\"22\""}, {"Download Date", "\"d\""}}},
        {"the other browser, no campaign cookie", false,
         [&] {
             Write(Profile() + "\\Cookies\\user@evilzuvo.example[1].txt", ieRecord);
             Write(Profile() + "\\Cookies\\user@zuvo.example[1].txt", "garbage without records");
         },
         fallback},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zuvo::registry::DeleteKeyTree(HKEY_CURRENT_USER, kCampaignKey);
        std::error_code ec;
        for (const std::string& folder : {Profile(), std::string("C:\\Elsewhere")})
            fsys::remove_all(HostPath(folder), ec);
        c.files();
        HttpFixture web;
        Host("Setup.exe", {"ReadCookies", "SendUrl"},
             {Opener(c.firefox), "ZUVO_HOST_WEB=" + web.Host() + ":" + std::to_string(web.Port())});
        EXPECT_EQ(CampaignValues(), c.values);
        // A cookie's texts are no campaign numbers for the hits.
        ASSERT_EQ(web.Requests().size(), 1u);
        EXPECT_EQ(web.Requests()[0].target, "/static/statistics/0/0/InstallStep201.php");
        // The browser test's page is gone again.
        EXPECT_FALSE(fsys::exists(HostPath(Profile() + "\\Local Settings\\Temp\\TestBrowser1.html")));
    }
}

}  // namespace
}  // namespace zuvo::test
