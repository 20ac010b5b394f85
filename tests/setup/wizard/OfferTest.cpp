// The partner offer's text: the tags in their order, the install key, the
// action, the defaults, and what an offer from the network may not carry;
// and the run after the wizard, which starts only a plain web address or
// the trusted pre-installer with its two switches.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <atomic>

#include "HostileServer.h"
#include "InstallOptions.h"
#include "MachineRootFixture.h"
#include "SheetSupport.h"
#include "SetupLog.h"
#include "WizardFixture.h"
#include "ZuvoWizard.h"
#include "platform/Registry.h"
#include "platform/Text.h"

namespace wizard_offer_test {

using zuvo::test::wizard::LogHas;
using zuvo::test::wizard::LogLines;
using zuvo::text::ToUtf8;

class WizardOffer : public ::testing::Test {
protected:
    void SetUp() override {
        setupwizard::CloseLog();
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(m_root.Path());
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Partner\\Tool", 0, nullptr, 0, KEY_WRITE, nullptr,
                                  &key, nullptr),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }
    void TearDown() override {
        setupwizard::CloseLog();
        std::filesystem::current_path(m_previous);
    }
    std::vector<std::string> Log() const { return LogLines(m_root.Path() + "/SetupWizard.txt"); }
    zuvo::test::MachineRoot m_root;
    std::filesystem::path m_previous;
};

std::string Tag(const std::string& name, const std::string& value) {
    return "<" + name + ">" + value + "</" + name + ">";
}

const std::string kName = Tag("ZuvoOfferProductName", "Partner Tool");
const std::string kUrl = Tag("ZuvoOfferDownloadURL", "http://partner.example/get");
const std::string kBrowser = Tag("ZuvoOfferAction", "OpenBrowser");

struct ParseCase {
    const char* name;
    std::string text;
    // The six stored texts joined by "|", or null when the parse fails.
    const char* stored;
    const char* logLine;
};

TEST_F(WizardOffer, TheParserStoresTheSixTextsOrFailsWithItsReason) {
    const std::string megabyte(1 << 20, 'x');
    std::string binary = kName + kUrl + kBrowser;
    binary.insert(5, std::string("\0\x01\xff", 3));
    const ParseCase cases[] = {
        {"the plain offer", kName + kUrl + kBrowser,
         "Partner Tool|Yes|Install Partner Tool|http://partner.example/get|"
         "OpenBrowser|",
         "got value for tag: [ZuvoOfferAction] [OpenBrowser]"},
        {"white space trimmed, every tag",
         "  " + Tag("ZuvoOfferProductName", " \n Tool ") + Tag("ZuvoOfferIncludeProduct", "no") +
             Tag("ZuvoOfferIncludeText", "Add the tool") + kUrl + Tag("ZuvoOfferAction", "execute") +
             Tag("ZuvoOfferCommandLine", "/quiet /lang=en"),
         "Tool|No|Add the tool|http://partner.example/get|execute|/quiet /lang=en", nullptr},
        {"include maybe reads yes", kName + kUrl + kBrowser + Tag("ZuvoOfferIncludeProduct", "maybe"),
         "Partner Tool|Yes|Install Partner Tool|http://partner.example/get|OpenBrowser|", nullptr},
        {"the action before the name", kBrowser + kName + kUrl, nullptr, "Failed to parse tag [ZuvoOfferAction]"},
        {"no name", kUrl + kBrowser, nullptr, "Failed to parse tag [ZuvoOfferProductName]"},
        {"an empty name", Tag("ZuvoOfferProductName", "  ") + kUrl + kBrowser, nullptr,
         "Failed to parse tag [ZuvoOfferProductName]"},
        {"an unclosed address", kName + "<ZuvoOfferDownloadURL>http://x.example" + kBrowser, nullptr,
         "Failed to parse tag [ZuvoOfferDownloadURL]"},
        {"an invalid action", kName + kUrl + Tag("ZuvoOfferAction", "Install"), nullptr,
         "Got invalid action [Install]"},
        {"a megabyte without tags", megabyte, nullptr, "Failed to parse tag [ZuvoOfferProductName]"},
        {"binary bytes before the tags", binary, nullptr, "Failed to parse tag [ZuvoOfferProductName]"},
        {"an installed offer", kName + Tag("ZuvoOfferInstallKey", "HKLM\\Software") + kUrl + kBrowser, nullptr,
         "Offer is already installed"},
        {"an installed offer, lower-case hive",
         kName + Tag("ZuvoOfferInstallKey", "hklm\\software\\partner\\tool") + kUrl + kBrowser, nullptr,
         "Offer is already installed"},
        {"a key too short", kName + Tag("ZuvoOfferInstallKey", "HKLM") + kUrl + kBrowser,
         "Partner Tool|Yes|Install Partner Tool|http://partner.example/get|OpenBrowser|",
         "Key must be at least 6 characters long"},
        {"a missing user key", kName + Tag("ZuvoOfferInstallKey", "hkcu\\x") + kUrl + kBrowser,
         "Partner Tool|Yes|Install Partner Tool|http://partner.example/get|OpenBrowser|", "Registry open [hkcu\\x]"},
        {"another hive", kName + Tag("ZuvoOfferInstallKey", "HKCR\\x") + kUrl + kBrowser,
         "Partner Tool|Yes|Install Partner Tool|http://partner.example/get|OpenBrowser|",
         "Key must be prefixed with HKLM\\ or HKCU\\"},
        {"a script address", kName + Tag("ZuvoOfferDownloadURL", "javascript:alert(1)") + kBrowser, nullptr,
         "Download address refused [javascript:alert(1)]"},
        {"a file address", kName + Tag("ZuvoOfferDownloadURL", "file:///etc/passwd") + kBrowser, nullptr,
         "Download address refused"},
        {"a command line with a quote",
         kName + kUrl + Tag("ZuvoOfferAction", "Execute") + Tag("ZuvoOfferCommandLine", "/a\" /evil=\"1"), nullptr,
         "Command line refused"},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.name);
        CInstallOptions& options = CInstallOptions::Instance();
        for (auto set : {&CInstallOptions::SetOfferProductName, &CInstallOptions::SetOfferIncludeProduct,
                         &CInstallOptions::SetOfferIncludeText, &CInstallOptions::SetOfferDownloadUrl,
                         &CInstallOptions::SetOfferAction, &CInstallOptions::SetOfferCommandLine})
            (options.*set)(u"");
        setupwizard::CloseLog();
        std::filesystem::remove(m_root.Path() + "/SetupWizard.txt");
        std::u16string text(c.text.size(), u'\0');
        for (size_t i = 0; i < c.text.size(); ++i) text[i] = static_cast<unsigned char>(c.text[i]);
        CZuvoOfferParser parser(text);
        const bool parsed = parser.Parse();
        EXPECT_EQ(parsed, c.stored != nullptr);
        if (c.stored) {
            const std::string stored = ToUtf8(options.OfferProductName()) + "|" +
                                       ToUtf8(options.OfferIncludeProduct()) + "|" +
                                       ToUtf8(options.OfferIncludeText()) + "|" + ToUtf8(options.OfferDownloadUrl()) +
                                       "|" + ToUtf8(options.OfferAction()) + "|" + ToUtf8(options.OfferCommandLine());
            EXPECT_EQ(stored, c.stored);
        } else {
            EXPECT_TRUE(options.OfferProductName().empty());
        }
        setupwizard::CloseLog();
        if (c.logLine) {
            EXPECT_TRUE(LogHas(Log(), c.logLine)) << c.logLine;
        }
    }
}

struct RunCase {
    const char* name;
    const char16_t* url;
    const char16_t* commandLine;
    const char* recorded;  // the pre-installer's arguments, or null: not started
    const char* logLine;
};

TEST_F(WizardOffer, AnExecuteOfferStartsThePreInstallerWithItsTwoSwitchesOnly) {
    const RunCase cases[] = {
        {"a plain offer", u"http://partner.example/get?a=1", u"/quiet /lang=en",
         "/dl=http://partner.example/get?a=1\n/cl=/quiet /lang=en\n", nullptr},
        {"a quote in the command line", u"http://partner.example/get", u"/a\" /evil=\"1", nullptr,
         "Command line refused"},
        {"a file address", u"file:///etc/passwd", u"/quiet", nullptr, "Download address refused"},
    };
    int run = 0;
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string args = m_root.Path() + "/offer-args-" + std::to_string(++run);
        setenv("ZUVO_OFFER_ARGS", args.c_str(), 1);
        setupwizard::CloseLog();
        std::filesystem::remove(m_root.Path() + "/SetupWizard.txt");
        CInstallOptions& options = CInstallOptions::Instance();
        options.SetOfferAction(u"Execute");
        options.SetOfferDownloadUrl(c.url);
        options.SetOfferCommandLine(c.commandLine);
        CInstall install;
        install.InstallOffer();
        // Started without a wait: its record comes when it comes.
        for (int i = 0; c.recorded && i < 2000 && !std::filesystem::exists(args); ++i) usleep(5000);
        unsetenv("ZUVO_OFFER_ARGS");
        std::ifstream in(args);
        const std::string recorded((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(recorded, c.recorded ? c.recorded : "");
        setupwizard::CloseLog();
        if (c.logLine) {
            EXPECT_TRUE(LogHas(Log(), c.logLine)) << c.logLine;
        }
    }
}

struct EndlessCase {
    const char* name;
    const char* head;  // the status line and headers
    size_t piece;      // bytes sent at a time, with a pause between
    int pauseMs;
};

// An offer whose text never ends: one that keeps streaming is dropped once
// it is over its size, one that drips (fast enough for every time-out, over
// a huge announced length) once the fetch is past its deadline. Neither
// leaves an offer, and the server is left after little more than the size.
TEST_F(WizardOffer, AnOfferTextThatNeverEndsIsDroppedAtItsSizeOrItsDeadline) {
    const EndlessCase cases[] = {
        {"a text streamed without end", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n", 4096, 20},
        {"a text that drips over a huge length", "HTTP/1.1 200 OK\r\nContent-Length: 1073741824\r\n\r\n", 1536, 500},
    };
    for (const EndlessCase& c : cases) {
        SCOPED_TRACE(c.name);
        setupwizard::CloseLog();
        std::filesystem::remove(m_root.Path() + "/SetupWizard.txt");
        std::atomic<size_t> sent{0};
        zuvo::test::HostileServer server([&](zuvo::test::HostileConnection& connection) {
            std::string request;
            if (!connection.ReadUntil(request, "\r\n\r\n") || !connection.Send(c.head)) return;
            // A whole offer first: what follows makes it too long or too late.
            std::string piece = kName + kUrl + kBrowser;
            piece.resize(c.piece, ' ');
            while (connection.Send(piece)) {
                sent += piece.size();
                if (!connection.Pause(c.pauseMs)) return;
            }
        });
        ASSERT_TRUE(zuvo::test::wizard::SetUserString(
            u"Software\\Telvora\\Zuvo", u"Debug Offer URL",
            zuvo::text::FromUtf8("http://127.0.0.1:" + std::to_string(server.Port()) + "/offer")));
        CZuvoWizard sheet;
        sheet.SetNoOffer(false);
        sheet.FetchOffer();
        EXPECT_TRUE(sheet.NoOffer());
        server.Stop();
        EXPECT_LE(sent.load(), size_t{2} << 20);
        setupwizard::CloseLog();
        const std::vector<std::string> log = Log();
        // The streamed text meets its size first, unless a loaded machine
        // slowed its server below a megabyte in the fetch's time.
        EXPECT_TRUE(LogHas(log, "The offer text is over [1048576] bytes: dropped") ||
                    LogHas(log, "The offer could not be fetched [12002]"));
    }
}

}  // namespace wizard_offer_test
