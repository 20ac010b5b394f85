// One engine test's world: a fresh machine root with the simulated machine
// of the test's scenario, "machine/hosts.ini" pointing the service's web,
// server and download hosts at a loopback HTTP fixture of the test's own
// and the FTP host at an FTP fixture (or at a port where nothing listens),
// the time scale, "Diag Mode" 1 and, on request, the technician window
// open. The hosts behind the joined access point (SITE, PROBE1, PROBE2)
// keep their defaults, so the world behind that access point answers them.
//
// Each world is played by a hotspot gateway fixture whose http and https
// servers the scenario names in the machine's "worlds": "internet" (its
// test page open) always, and "captive" (a plain captive page), "wispr" (a
// WISPr gateway) and "terms" (an accept-terms form) when an access point of
// the machine or WithWorld names them. A world the scenario JSON already
// names keeps the scenario's server; "none" never has one. The gateways
// start together, beside the web fixture, and Gateway reaches each from
// parent and child.
//
// The body of the test runs in a child of the test binary with its own
// singletons and exit trigger, while the parent keeps the root and the
// fixtures and checks the child's exit code; the child's output is the
// test's. A test is written once and runs in both processes:
//
//   TEST(EngineStart, ...) {
//       zuvo::test::EngineScenario scenario;
//       scenario.Machine(R"({"adapters": [...]})");
//       if (!scenario.RunBody()) return;  // the parent ends here
//       zuvo::test::EngineRunner engine;   // the child: the body
//       ...
//   }
//
// Prepare() alone makes the root ready (machine, hosts.ini, fixtures,
// registry) without starting anything, for a test that then starts the
// service or a program there itself.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "HotspotGatewayFixture.h"
#include "HttpFixture.h"

namespace zuvo::test {

class MachineRoot;
class FtpFixture;

class EngineScenario {
public:
    // The parent makes a fresh root; the child adopts the parent's.
    EngineScenario();
    ~EngineScenario();
    EngineScenario(const EngineScenario&) = delete;
    EngineScenario& operator=(const EngineScenario&) = delete;

    // Set-up, read by the parent (the child ignores it: its world is ready).
    // The scenario JSON of the simulated machine (the format of zuvo-machine load).
    void Machine(const std::string& scenarioJson);
    // ZUVO_TIME_SCALE of the body (default 20).
    void TimeScale(int scale);
    // The technician window is open in the body (EngineRunner sets the flag).
    void TechnicianWindow(bool open);
    // Starts an FTP fixture for the FTP host.
    void WithFtp();
    // Points an outside host at host:port (replacing the scenario's own entry).
    void Host(const std::string& name, const std::string& hostPort);
    // The machine value "Startup Mode" (1: the engine starts in idle mode).
    void StartupMode(unsigned mode);
    // Starts the gateway of a world though no access point names it yet (a
    // body that moves an access point there); one of the worlds above.
    void WithWorld(const std::string& world);
    // The same, the world's gateway started with this scenario (its page
    // included) rather than the world's own: for what only a start can
    // set, such as the login host.
    void WithWorld(const std::string& world, const GatewayScenario& scenario);
    // A file beside the program the body runs, for what the product reads
    // beside its executable (a custom list, say). The body then runs from a
    // program folder of its own in the root: this test binary and
    // everything beside it linked there (hard links, copies across file
    // systems), and these files written in (0640, replacing a namesake).
    void BesideTheProgram(const std::string& name, const std::string& content);

    // Makes the root ready; once (later calls do nothing). False, with a
    // test failure added, when the machine or a fixture cannot be set up.
    bool Prepare();
    // Parent: Prepare, run this same test in a child and check that it
    // exited 0; false. Child: true, the rest of the test is the body.
    bool RunBody();

    // Whether this process is a body's child.
    static bool InChild();
    const std::string& Root() const { return m_root; }
    // The environment a program started on this root needs ("NAME=value").
    std::vector<std::string> Environment() const;

    // The folder whose files the web fixture serves at their relative paths,
    // and its per-path scripts (parent or child; see HttpFixture.h).
    std::string WebFilesFolder() const;
    bool WebScript(const FixtureScripts& scripts) const;

    // The requests the web fixture has received (parent or child).
    std::vector<RecordedRequest> WebRequests() const;
    // Polls until a request whose target contains `part` came, or the
    // deadline passes; whether one came.
    bool WaitForWebRequest(const std::string& part, int timeoutMs = 20000) const;
    // The files the FTP fixture has received, by name (parent or child;
    // empty without WithFtp).
    std::map<std::string, std::string> FtpUploads() const;
    // The gateway that plays a world (parent or child): its ports, the
    // requests it saw and its controls. Throws std::runtime_error when the
    // scenario started none for that world.
    GatewayControl Gateway(const std::string& world) const;

private:
    std::unique_ptr<MachineRoot> m_ownRoot;
    std::string m_root;
    std::string m_machine;
    int m_timeScale = 20;
    bool m_techWindow = false;
    bool m_ftp = false;
    int m_startupMode = -1;  // -1: no value
    std::string m_ftpFolder;
    bool m_prepared = false;
    // Starts the web fixture (into `web`), the FTP fixture when asked for
    // and the gateways the machine needs, all at once, and names the
    // gateways in the machine's worlds.
    bool StartServers(std::unique_ptr<ScriptServer>& web);
    std::map<std::string, std::string> m_hosts;
    std::vector<std::string> m_extraWorlds;
    std::map<std::string, GatewayScenario> m_worldScenarios;
    std::map<std::string, std::string> m_besideProgram;
    // The folder of its own the body runs from, as BesideTheProgram says;
    // the program's path there, or empty with a test failure added.
    std::string MakeProgramFolder() const;
    std::map<std::string, std::unique_ptr<HotspotGatewayFixture>> m_gateways;
    std::unique_ptr<ScriptServer> m_web;
    std::unique_ptr<FtpFixture> m_ftpFixture;
};

}  // namespace zuvo::test
