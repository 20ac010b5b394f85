#include "EngineScenario.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "CMachineProperty.h"
#include "ChildProcess.h"
#include "FreePort.h"
#include "FtpFixture.h"
#include "MachineRootFixture.h"
#include "NRegEntries.h"
#include "platform/MachineModel.h"

namespace zuvo::test {

namespace {

// Marks the body's child; its value is the parent's time scale and window flag.
constexpr const char* kChildMark = "ZUVO_ENGINE_SCENARIO_CHILD";
constexpr const char* kTechWindowMark = "ZUVO_ENGINE_TECH_WINDOW";
constexpr const char* kFtpFolderMark = "ZUVO_ENGINE_FTP_FOLDER";
constexpr const char* kRole = "engine_scenario_body";

std::string WebLog(const std::string& root) { return root + "/test-fixtures/web-requests.log"; }
std::string WebFiles(const std::string& root) { return root + "/test-fixtures/web-files"; }
std::string WebScripts(const std::string& root) { return root + "/test-fixtures/web-scripts.json"; }
// One line per started gateway: "<world> <http port> <https port> <log>".
std::string GatewayList(const std::string& root) { return root + "/test-fixtures/gateways.txt"; }

// The gateway page that plays each world the harness knows.
struct WorldPage {
    const char* world;
    const char* page;
};
constexpr WorldPage kWorldPages[] = {
    {"internet", "open"},
    {"captive", "plain"},
    {"wispr", "wispr302"},
    {"terms", "terms"},
};
// Where a wired adapter leads and what an access point stands before by default.
constexpr const char* kInternetWorld = "internet";

const char* PageOfWorld(const std::string& world) {
    for (const WorldPage& w : kWorldPages)
        if (world == w.world) return w.page;
    return nullptr;
}

// The child: runs exactly the one test it was given, with gtest, so that the
// body's assertions count; its exit code is the parent's result.
ZUVO_CHILD_ROLE(engine_scenario_body) {
    if (args.empty()) return 125;
    std::string filter = "--gtest_filter=" + args[0];
    std::string program = "engine-scenario-body";
    char* argv[] = {program.data(), filter.data(), nullptr};
    int argc = 2;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

}  // namespace

EngineScenario::EngineScenario() {
    if (InChild()) {
        const char* root = std::getenv("ZUVO_ROOT");
        m_root = root ? root : "";
        const char* ftp = std::getenv(kFtpFolderMark);
        m_ftpFolder = ftp ? ftp : "";
        m_prepared = true;
        return;
    }
    m_ownRoot = std::make_unique<MachineRoot>();
    m_root = m_ownRoot->Path();
}

EngineScenario::~EngineScenario() {
    m_gateways.clear();
    m_ftpFixture.reset();
    m_web.reset();
}

bool EngineScenario::InChild() { return std::getenv(kChildMark) != nullptr; }

void EngineScenario::Machine(const std::string& scenarioJson) { m_machine = scenarioJson; }
void EngineScenario::TimeScale(int scale) { m_timeScale = scale; }
void EngineScenario::TechnicianWindow(bool open) { m_techWindow = open; }
void EngineScenario::WithFtp() { m_ftp = true; }
void EngineScenario::Host(const std::string& name, const std::string& hostPort) { m_hosts[name] = hostPort; }
void EngineScenario::StartupMode(unsigned mode) { m_startupMode = static_cast<int>(mode); }
void EngineScenario::BesideTheProgram(const std::string& name, const std::string& content) {
    m_besideProgram[name] = content;
}
void EngineScenario::WithWorld(const std::string& world) { m_extraWorlds.push_back(world); }
void EngineScenario::WithWorld(const std::string& world, const GatewayScenario& scenario) {
    m_extraWorlds.push_back(world);
    m_worldScenarios[world] = scenario;
}

bool EngineScenario::StartServers(std::unique_ptr<ScriptServer>& web) {
    // The worlds to play: those the access points stand before and the
    // test's own, unless the scenario already names a server for them.
    // Without a machine no traffic goes through a world at all.
    std::map<std::string, zuvo::sim::WorldServers> named;
    std::vector<std::string> wanted;
    if (!m_machine.empty()) {
        auto model = zuvo::sim::Snapshot();
        named = model->worlds;
        std::vector<std::string> worlds{kInternetWorld};
        for (const auto& ap : model->accessPoints) worlds.push_back(ap.world);
        worlds.insert(worlds.end(), m_extraWorlds.begin(), m_extraWorlds.end());
        for (const std::string& world : worlds) {
            if (named.count(world) || std::find(wanted.begin(), wanted.end(), world) != wanted.end()) continue;
            if (PageOfWorld(world)) wanted.push_back(world);
        }
    }
    for (const std::string& world : m_extraWorlds) {
        if (!PageOfWorld(world)) {
            ADD_FAILURE() << "no gateway plays the world \"" << world << "\"";
            return false;
        }
    }

    // Every server starts at once: each start mostly waits for its
    // interpreter.
    std::vector<std::unique_ptr<HotspotGatewayFixture>> gateways(wanted.size());
    std::vector<std::string> errors(wanted.size());
    std::vector<std::thread> starters;
    for (size_t i = 0; i < wanted.size(); ++i) {
        starters.emplace_back([&, i] {
            try {
                GatewayScenario scenario;
                scenario.page = PageOfWorld(wanted[i]);
                auto own = m_worldScenarios.find(wanted[i]);
                if (own != m_worldScenarios.end()) scenario = own->second;
                gateways[i] = std::make_unique<HotspotGatewayFixture>(scenario, GatewaySite::LeaveAlone);
            } catch (const std::exception& e) {
                errors[i] = e.what();
            }
        });
    }
    std::string failure;
    try {
        web = std::make_unique<ScriptServer>();
        web->Start("http_fixture.py",
                   {"--host", "127.0.0.1", "--port", "0", "--log", WebLog(m_root), "--files", WebFiles(m_root),
                    "--scripts", WebScripts(m_root)},
                   "HTTP fixture");
        if (m_ftp) {
            m_ftpFixture = std::make_unique<FtpFixture>();
            m_ftpFolder = m_ftpFixture->Folder();
        }
    } catch (const std::exception& e) {
        failure = e.what();
    }
    for (std::thread& t : starters) t.join();
    for (size_t i = 0; i < wanted.size(); ++i)
        if (failure.empty() && !errors[i].empty()) failure = "the gateway of \"" + wanted[i] + "\": " + errors[i];
    if (!failure.empty()) {
        ADD_FAILURE() << failure;
        return false;
    }

    std::ofstream list(GatewayList(m_root));
    for (size_t i = 0; i < wanted.size(); ++i) {
        const HotspotGatewayFixture& g = *gateways[i];
        list << wanted[i] << ' ' << g.HttpPort() << ' ' << g.HttpsPort() << ' ' << g.LogFile() << '\n';
        m_gateways[wanted[i]] = std::move(gateways[i]);
    }
    list.close();
    if (m_gateways.empty()) return true;
    bool namedOk = zuvo::sim::Update([&](zuvo::sim::Model& m) {
        for (const auto& [world, g] : m_gateways)
            m.worlds[world] = {"127.0.0.1:" + std::to_string(g->HttpPort()),
                               "127.0.0.1:" + std::to_string(g->HttpsPort())};
        return true;
    });
    if (!namedOk) ADD_FAILURE() << "the machine's worlds cannot be named";
    return namedOk;
}

bool EngineScenario::Prepare() {
    if (m_prepared) return true;
    m_prepared = true;
    std::error_code ec;
    std::filesystem::create_directories(m_root + "/test-fixtures", ec);
    std::filesystem::create_directories(m_root + "/machine", ec);
    std::filesystem::create_directories(WebFiles(m_root), ec);

    if (!m_machine.empty()) {
        std::string path = m_root + "/test-fixtures/scenario.json";
        std::ofstream(path) << m_machine;
        std::string error;
        if (!zuvo::sim::LoadScenario(path, error)) {
            ADD_FAILURE() << "the scenario cannot be loaded: " << error;
            return false;
        }
    }

    std::unique_ptr<ScriptServer> webServer;
    if (!StartServers(webServer)) return false;
    m_web = std::move(webServer);
    const std::string web = "127.0.0.1:" + std::to_string(m_web->Port());
    std::map<std::string, std::string> hosts{{"WEB", web}, {"SERVER", web}, {"DOWNLOAD", web}};
    // Without an FTP fixture, a port where nothing listens: an upload fails at once.
    hosts["FTP"] = m_ftpFixture ? m_ftpFixture->Endpoint() : "127.0.0.1:" + std::to_string(FreePort());
    for (const auto& [name, value] : m_hosts) hosts[name] = value;
    {
        std::ofstream ini(m_root + "/machine/hosts.ini");
        for (const auto& [name, value] : hosts) ini << name << '=' << value << '\n';
    }

    // Tracing on, as the technician would have it.
    CMachineProperty diagMode(NRegEntries::PROP_DIAG_MODE_VAL, 1, true, NRegEntries::APP_PROP_PATH);
    if (m_startupMode >= 0) {
        CMachineProperty startupMode(u"Startup Mode", static_cast<DWORD>(m_startupMode), true,
                                     NRegEntries::APP_PROP_PATH);
    }
    return true;
}

std::vector<std::string> EngineScenario::Environment() const {
    return {"ZUVO_ROOT=" + m_root, "ZUVO_TIME_SCALE=" + std::to_string(m_timeScale)};
}

bool EngineScenario::RunBody() {
    if (InChild()) return true;
    if (!Prepare()) return false;
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    std::vector<std::string> env = Environment();
    env.push_back(std::string(kChildMark) + "=1");
    env.push_back(std::string(kTechWindowMark) + "=" + (m_techWindow ? "1" : "0"));
    if (!m_ftpFolder.empty()) env.push_back(std::string(kFtpFolderMark) + "=" + m_ftpFolder);
    std::string program;
    if (!m_besideProgram.empty()) {
        program = MakeProgramFolder();
        if (program.empty()) return false;
    }
    ChildProcess child(kRole, {name}, env, program);
    EXPECT_EQ(child.Wait(), 0) << "the body of " << name << " failed in its child (its output is above)";
    return false;
}

std::string EngineScenario::MakeProgramFolder() const {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) {
        ADD_FAILURE() << "this test program's path cannot be read: " << ec.message();
        return {};
    }
    const fs::path folder = fs::path(m_root) / "program";
    fs::create_directories(folder, ec);
    // The program finds its libraries and shipped files beside itself, and
    // its lists are opened without following links: regular files are
    // hard-linked (copied where the root lies on another file system),
    // anything else is linked symbolically.
    for (const fs::directory_entry& entry : fs::directory_iterator(self.parent_path(), ec)) {
        const fs::path name = entry.path().filename();
        if (m_besideProgram.count(name.string())) continue;
        const fs::path target = folder / name;
        std::error_code linkError;
        if (entry.is_regular_file()) {
            fs::create_hard_link(entry.path(), target, linkError);
            if (linkError) fs::copy_file(entry.path(), target, linkError);
        } else {
            fs::create_symlink(entry.path(), target, linkError);
        }
        if (linkError) {
            ADD_FAILURE() << "cannot place " << entry.path() << " in " << folder << ": " << linkError.message();
            return {};
        }
    }
    if (ec) {
        ADD_FAILURE() << "the program's folder cannot be listed: " << ec.message();
        return {};
    }
    for (const auto& [name, content] : m_besideProgram) {
        const fs::path path = folder / name;
        std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
        fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read,
                        fs::perm_options::replace, ec);
        if (ec || fs::file_size(path, ec) != content.size()) {
            ADD_FAILURE() << "cannot write " << path;
            return {};
        }
    }
    return (folder / self.filename()).string();
}

std::string EngineScenario::WebFilesFolder() const { return WebFiles(m_root); }

bool EngineScenario::WebScript(const FixtureScripts& scripts) const {
    return WriteFixtureScripts(WebScripts(m_root), scripts);
}

std::vector<RecordedRequest> EngineScenario::WebRequests() const { return ReadRecordedRequests(WebLog(m_root)); }

std::map<std::string, std::string> EngineScenario::FtpUploads() const {
    if (m_ftpFolder.empty()) return {};
    return FtpFixture::UploadsIn(m_ftpFolder);
}

GatewayControl EngineScenario::Gateway(const std::string& world) const {
    std::ifstream list(GatewayList(m_root));
    std::string name, log;
    unsigned http = 0, https = 0;
    while (list >> name >> http >> https && std::getline(list >> std::ws, log))
        if (name == world) return GatewayControl(static_cast<uint16_t>(http), static_cast<uint16_t>(https), log);
    throw std::runtime_error("the scenario started no gateway for the world \"" + world + "\"");
}

bool EngineScenario::WaitForWebRequest(const std::string& part, int timeoutMs) const {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        for (const RecordedRequest& request : WebRequests())
            if (request.target.find(part) != std::string::npos) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace zuvo::test
