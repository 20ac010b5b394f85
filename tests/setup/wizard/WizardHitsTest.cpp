// The installation's hits as the maker's web host receives them: which go
// out for which file names and switches, with their tags, and a web host
// that stalls, which neither delays the installation nor holds up its end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CommandLineParser.h"
#include "HostileServer.h"
#include "InstallOptions.h"
#include "Statistics.h"
#include "WizardFixture.h"
#include "platform/Text.h"

namespace {

using zuvo::test::wizard::WizardRun;
using zuvo::test::wizard::WizardWorld;

// Whether the web fixture has received exactly this target.
bool Received(const zuvo::test::EngineScenario& scenario, const std::string& target) {
    for (const auto& request : scenario.WebRequests())
        if (request.target == target) return true;
    return false;
}

TEST(WizardHits, StepHitsNeedTheHitsSwitchAndEveryHitCarriesTheTagsOfTheCommandLine) {
    struct Case {
        const char* fileName;
        const char* arguments;
        bool stepHits;
        const char* pageQuery;    // after "/static/statistics.php?"
        const char* reportQuery;  // after "/ctlClient/?", up to the Windows fields
    } const cases[] = {
        {"SetupWizard.exe", "", false, "cm=0&ch=0&Page=1&u=0&s=0&r=0&y=0&t=0&f=0&o=0&newpage=2&chbxa=1&chbxb=0&chbxc=1",
         "id=75&cm=0&ch=0&ky=0&cr=0&s=0&t=0&f=0&o=0"},
        // Switches: a toolbar left for 48 hours, the offer made now, a
        // silent run in the tray with registration.
        {"SetupWizard.exe", "/s /h /y /r /t2:48 /o1 /ch=3 /cm=9 /ky=4 /cr=2", true,
         "cm=9&ch=3&Page=2&u=0&s=0&r=1&y=1&t=48&f=0&o=0&newpage=3&chbxa=1&chbxb=0&chbxc=1",
         "id=75&cm=9&ch=3&ky=4&cr=2&s=1&t=48&f=0&o=0"},
        // Bit 9 sends hits; bits 3 and 7 leave toolbar and offer for the
        // client, which the tags tell as 1.
        {"SetupWizard_12_34_648.exe", "", true,
         "cm=34&ch=12&Page=3&u=0&s=0&r=0&y=0&t=1&f=0&o=1&newpage=4&chbxa=1&chbxb=0&chbxc=1",
         "id=75&cm=34&ch=12&ky=0&cr=0&s=0&t=1&f=0&o=1"},
        // Tags in the name: "/h" and "/ch=" are not read; the delays of the
        // name's tail are the tags' values.
        {"SetupWizard_5_6_4_t24o0.exe", "/h /ch=9", false,
         "cm=6&ch=5&Page=4&u=0&s=0&r=0&y=0&t=24&f=0&o=0&newpage=5&chbxa=1&chbxb=0&chbxc=1",
         "id=75&cm=6&ch=5&ky=0&cr=0&s=1&t=24&f=0&o=0"},
    };
    WizardWorld world;
    ASSERT_TRUE(world.Ok());
    CStatisticsModule& module = CStatisticsModule::Instance();
    int page = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fileName) + " " + c.arguments);
        ++page;
        CCommandLineParser::Instance() = CCommandLineParser();
        CInstallOptions::Instance().SetUpgrade(false);
        CCommandLineParser& parser = CCommandLineParser::Instance();
        parser.Parse(u"Z:\\d\\" + zuvo::text::FromUtf8(c.fileName), true, zuvo::text::FromUtf8(c.arguments));
        module.SetSendHits(parser.SendHits());
        // The thread sends in order: once the page hit came, the step hit
        // posted before it has come or was never sent.
        const int step = 600 + page;
        module.PostStepHit(step, 0);
        module.PostPageHit(page, page + 1, 5);
        const std::string pageHit = "/static/statistics.php?" + std::string(c.pageQuery);
        ASSERT_TRUE(world.Scenario().WaitForWebRequest(pageHit)) << pageHit;
        EXPECT_TRUE(Received(world.Scenario(), pageHit));
        EXPECT_EQ(world.Scenario().WaitForWebRequest("&sid=" + std::to_string(step) + "&", 0), c.stepHits);
        const std::string report = zuvo::text::ToUtf8(std::u16string(BuildReportUrl().GetString()));
        const std::string expected = zuvo::text::ToUtf8(WebHostBase()) + "/ctlClient/?" + c.reportQuery + "&maj=";
        EXPECT_EQ(report.substr(0, expected.size()), expected) << report;
    }
    module.SetSendHits(false);
    CCommandLineParser::Instance() = CCommandLineParser();
}

// A web host that takes each hit's connection and never answers: every hit
// would hold the thread for its whole time-out.
TEST(WizardHits, AStalledWebHostDelaysNeitherTheInstallationNorTheWizardsEnd) {
    zuvo::test::HostileServer stalling([](zuvo::test::HostileConnection& connection) {
        std::string request;
        connection.ReadUntil(request, "\r\n\r\n");
        connection.Pause(120000);
    });
    WizardWorld world;
    ASSERT_TRUE(world.Ok());
    ASSERT_TRUE(world.UseFakePackage());
    const WizardRun run = world.Wizard(
        "SetupWizard_1_2_516.exe", {},
        {"ZUVO_FAKE_PACKAGE=1 0 0", "ZUVO_FAKE_PACKAGE_UTILS=" ZUVO_BUILD_BIN "/libUtils.so",
         "ZUVO_HOST_WEB=127.0.0.1:" + std::to_string(stalling.Port())});
    const auto log = world.Log();
    std::string joined;
    for (const auto& line : log) joined += line + "\n";
    EXPECT_EQ(run.exitCode, 0) << run.output << joined;
    // Steps 507, 525 and 509 were posted. The first hung at the host
    // (eight seconds of network time-out each); the installation went on
    // meanwhile, and the wizard's end dropped what was still queued after
    // its wait of ten seconds of product time (half a second here).
    size_t sent = 0;
    bool installed = false;
    for (const auto& line : log) {
        sent += line.find("Sending HTTP hit: [") != std::string::npos ? 1 : 0;
        installed = installed || line.find("Running silent installation") != std::string::npos;
    }
    EXPECT_TRUE(installed) << joined;
    EXPECT_GE(sent, 1u) << joined;
    EXPECT_LT(sent, 3u) << joined;
    EXPECT_GE(stalling.Accepted(), 1);
}

}  // namespace
