// What the tools say where a newcomer first meets the machine: a root the
// user may not read is named as such, not shown as an empty machine; the
// machine shows each network's security and the stored profiles; a faulty
// scenario names its file; an adapter's GUID is taken without its braces;
// the Wi-Fi walk names a network it did not find, says that the key was
// refused at the step that fails and skips what follows.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "MachineRootFixture.h"
#include "ScopedEnv.h"
#include "ToolRun.h"

namespace {

using zuvo::test::RunTool;
using zuvo::test::ToolResult;

const std::string kSample = std::string(ZUVO_SOURCE_DIR) + "/tools/zuvo-machine/sample-scenario.json";
// The engine demo's machine: it stores a profile for HomeNet.
const std::string kDemo = std::string(ZUVO_SOURCE_DIR) + "/tools/zuvo-engine/demo-scenario.json";

class ToolMessages : public zuvo::test::MachineRootTest {
protected:
    void LoadSample(const std::string& scenario = kSample) {
        const ToolResult r = RunTool(ZUVO_MACHINE_PROGRAM, {"load", scenario});
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }
};

TEST_F(ToolMessages, TheMachineShowsSecurityAndProfilesAndTakesAGuidWithoutBraces) {
    LoadSample(kDemo);
    const ToolResult shown = RunTool(ZUVO_MACHINE_PROGRAM, {"show"});
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    EXPECT_NE(shown.out.find("\"HomeNet\" WPA2-PSK/CCMP "), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("\" open rssi="), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("profile {6F1C2A3B-1D2E-4F50-8A9B-0C1D2E3F4A5B} \"HomeNet\""), std::string::npos)
        << shown.out;
    // The Wi-Fi adapter, written without braces: found (it is not
    // joined, so the roam itself fails as such, not as "no adapter").
    const std::string guid = "6F1C2A3B-1D2E-4F50-8A9B-0C1D2E3F4A5B";
    const ToolResult roam = RunTool(ZUVO_MACHINE_PROGRAM, {"roam", guid, "02:00:00:00:02:01"});
    EXPECT_EQ(roam.err.find("no adapter"), std::string::npos) << roam.err;
    EXPECT_NE(roam.err.find("cannot roam"), std::string::npos) << roam.err;
}

TEST_F(ToolMessages, AFaultyScenarioIsNamedWithItsFile) {
    const std::string bad = m_root.Path() + "/broken-scenario.json";
    std::ofstream(bad) << "{\"adapters\": [";
    const ToolResult r = RunTool(ZUVO_MACHINE_PROGRAM, {"load", bad});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("broken-scenario.json"), std::string::npos) << r.err;
}

TEST_F(ToolMessages, ARootTheUserMayNotReadIsPermissionDeniedNotAnEmptyMachine) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run the tool as another user";
    LoadSample();
    // "nobody" is neither the root's owner nor a member of its group.
    const ToolResult r = RunTool(
        "/usr/bin/setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", "--", ZUVO_MACHINE_PROGRAM, "show"});
    EXPECT_EQ(r.exitCode, 3) << r.out << r.err;
    EXPECT_NE(r.err.find("permission denied"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(m_root.Path()), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("empty"), std::string::npos) << r.out;
}

// A scenario that is not JSON, or names an adapter by something braced that
// is no GUID, is told in the scenario's words, not the JSON reader's.
TEST_F(ToolMessages, AFaultyScenarioIsToldInTheScenariosOwnWords) {
    struct SCase {
        const char* text;
        const char* says;
    };
    const SCase cases[] = {
        {"{\"adapters\": [", "the file is not JSON at line 1, column 15: the file ends before the scenario does"},
        {"adapters: none", "the file is not JSON at line 1, column 1"},
        {"[1, 2]", "not a scenario: a scenario is one JSON object"},
        {"{\"adapters\": [{\"guid\": \"{6F1C2A3B-1D2E-4F50-8A9B-0C1D2E3F4AZZ}\", \"kind\": \"wifi\"}]}",
         "adapter GUID {6F1C2A3B-1D2E-4F50-8A9B-0C1D2E3F4AZZ} is not a GUID"},
        {"{\"adapters\": [{\"guid\": \"{6F1C2A3B}\", \"kind\": \"wifi\"}]}", "adapter GUID {6F1C2A3B} is not a GUID"},
        {"{\"adapters\": [{\"guid\": \"6F1C2A3B-1D2E-4F50-8A9B-0C1D2E3F4A5B\", \"kind\": \"wifi\"}]}",
         "adapter GUID must be braced"},
        // Well-formed, but past the largest number the reader holds.
        {"1e999", "not a scenario: number overflow parsing '1e999'"},
        {"{\"accessPoints\": [{\"signal\": -1e999}]}", "not a scenario: number overflow parsing '-1e999'"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string file = m_root.Path() + "/faulty.json";
        std::ofstream(file) << c.text;
        const ToolResult r = RunTool(ZUVO_MACHINE_PROGRAM, {"load", file});
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("json.exception"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("parse error"), std::string::npos) << r.err;
    }
}

// A user outside the root's owner and group is refused as such by the
// service and registry tools (as by the engine's service), not told that
// the service or key does not exist.
TEST_F(ToolMessages, AUserOutsideTheRootIsDeniedAccessNotToldThatNothingExists) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run the tool as another user";
    ASSERT_EQ(RunTool(ZUVO_SC_PROGRAM, {"create", "Svc", "/bin/true"}).exitCode, 0);
    ASSERT_EQ(RunTool(ZUVO_REG_PROGRAM, {"set", "HKLM\\Software\\Telvora", "Seen", "REG_DWORD", "1"}).exitCode, 0);
    const std::vector<std::pair<const char*, std::vector<std::string>>> calls{
        {ZUVO_SC_PROGRAM, {"query", "Svc"}},
        {ZUVO_SC_PROGRAM, {"boot"}},
        {ZUVO_REG_PROGRAM, {"get", "HKLM\\Software\\Telvora", "Seen"}},
        {ZUVO_REG_PROGRAM, {"list", "HKLM"}},
    };
    for (const auto& [program, args] : calls) {
        SCOPED_TRACE(std::string(program) + " " + args[0]);
        std::vector<std::string> argv{"--reuid=65534", "--regid=65534", "--clear-groups", "--", program};
        argv.insert(argv.end(), args.begin(), args.end());
        const ToolResult r = RunTool("/usr/bin/setpriv", argv);
        EXPECT_EQ(r.exitCode, 3) << r.out << r.err;
        EXPECT_NE(r.err.find("access denied (error 5)"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(m_root.Path()), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("not found"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("no such service"), std::string::npos) << r.err;
    }
}

TEST_F(ToolMessages, TheWifiWalkNamesWhatFailedAtTheFailingStepAndSkipsWhatFollows) {
    LoadSample();
    struct Case {
        const char* ssid;
        std::string key;
        const char* failedAt;     // the step that fails, with its reason
        const char* failingStep;  // as the last line names it
    };
    const Case cases[] = {
        {"Nowhere", "", "\"Nowhere\" is not among them", "target"},
        // The key is refused while the adapter joins: the association
        // fails at its time-out (the walk's 15 s, quicker on a faster
        // clock), and the walk ends there.
        {"HomeNet", "wrong horse\n", "the access point refused the key", "associate"},
    };
    const zuvo::test::ScopedEnv fasterClock("ZUVO_TIME_SCALE", "20");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ssid);
        const ToolResult r = RunTool(ZUVO_WLAN_DEMO_PROGRAM, {"--", c.ssid}, &c.key);
        EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
        EXPECT_NE(r.out.find(c.failedAt), std::string::npos) << r.out;
        // Only the failing step is named in the last line.
        EXPECT_NE(r.out.find(std::string("zuvo-wlan-demo: FAILED: ") + c.failingStep + "\n"), std::string::npos)
            << r.out;
    }
    {
        SCOPED_TRACE("joined, but no address: the steps after the lease are skipped");
        const std::string quiet = m_root.Path() + "/quiet-scenario.json";
        std::ofstream(quiet) << R"({"adapters": [{"guid": "{6F1C2A3B-1D2E-4F50-8A9B-0C1D2E3F4A5B}", "kind": "wifi",
                          "mac": "00:1b:77:10:20:30"}],
            "accessPoints": [{"ssid": "Quiet", "bssid": "02:00:00:00:09:01", "auth": "open", "cipher": "none",
                              "dhcp": {"never": true}}],
            "services": [{"name": "Dhcp"}, {"name": "Wlansvc"}]})";
        LoadSample(quiet);
        const std::string none;
        const ToolResult r = RunTool(ZUVO_WLAN_DEMO_PROGRAM, {"--", "Quiet"}, &none);
        EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
        EXPECT_NE(r.out.find("current         skipped"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("disconnect      skipped"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("zuvo-wlan-demo: FAILED: lease\n"), std::string::npos) << r.out;
    }
}

}  // namespace
