// Wireless Zero Configuration's options given back on an XP machine, with
// the client library on either side of the record layout rule.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ChildProcess.h"
#include "HelperLoader.h"
#include "RunProgram.h"
#include "SetupChildren.h"
#include "platform/Registry.h"

namespace zuvo::test {
namespace {

namespace fsys = std::filesystem;

constexpr const char* kWzcGuid = "{6F1C2A3B-1D2E-4F50-8A9B-0C1D2E3F4A5B}";

std::string WzcRead(const fsys::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class WzcOptions : public HelperLibraryTest {
public:
    void Load(const std::string& version, bool withInterface) {
        const std::string scenario = std::string(R"({"adapters": [{"guid": ")") + kWzcGuid +
                                     R"(", "kind": "wifi", "mac": "00:1b:77:10:20:30"}], "wzc": {"version": ")" +
                                     version + R"(", "timers": [1, 2, 3, 4, 5], "interfaces": [)" +
                                     (withInterface
                                          ? std::string(R"({"iface": ")") + kWzcGuid + R"(", "managed": true})"
                                          : std::string()) +
                                     "]}}";
        const fsys::path file = m_work / "wzc.json";
        std::ofstream(file) << scenario;
        const ProgramResult load = RunProgram({ZUVO_MACHINE_PROGRAM, "load", file.string()});
        ASSERT_EQ(load.exitCode, 0) << load.output;
        fsys::create_directories(m_root.Path() + "/machine");
        std::ofstream(m_root.Path() + "/machine/profile.ini") << "[Identity]\nMajorVersion=5\nMinorVersion=1\n";
    }
    // The service's part of the machine's state, as it stands.
    std::string Service() const {
        const std::string state = WzcRead(m_root.Path() + "/machine/state.json");
        const size_t at = state.find("\"wzc\"");
        return at == std::string::npos ? state
                                       : state.substr(at, state.find(']', state.find("\"interfaces\"", at)) - at + 1);
    }
    void Run() {
        const fsys::path host = m_work / "host";
        fsys::create_directories(host);
        if (!fsys::exists(host / "Setup")) fsys::create_hard_link(SelfProgram(), host / "Setup");
        ChildProcess child("setup_call", {(m_work / "results.txt").string(), ZUVO_HELPER_LIBRARY, "RestoreWzcOptions"},
                           {}, (host / "Setup").string());
        EXPECT_EQ(child.Wait(), 0);
    }
};

TEST_F(WzcOptions, TheInterfaceIsReleasedAndTheTimersSetOnlyWhenTheOptionsWereChanged) {
    const std::string given = "[3000,60000,2000,60000,5000]";
    struct Case {
        const char* what;
        const char* version;
        bool modified;
        bool withInterface;
        bool managedAfter;
        std::string timersAfter;
    } cases[] = {
        {"newer layout", "5.1.2600.2180", true, true, false, given},
        {"older layout", "5.1.0.2600", true, true, false, given},
        {"no wireless interface", "5.1.2600.2180", true, false, false, given},
        {"options never changed", "5.1.2600.2180", false, true, true, "[1,2,3,4,5]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Load(c.version, c.withInterface);
        if (HasFatalFailure()) return;
        zuvo::registry::DeleteKeyTree(HKEY_CURRENT_USER, u"Software\\Telvora\\Zuvo");
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Telvora\\Zuvo", 0, nullptr, 0, KEY_WRITE, nullptr,
                                  &key, nullptr),
                  ERROR_SUCCESS);
        const DWORD any = 7;
        if (c.modified) RegSetValueExW(key, u"WzcOptionModified", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&any), 4);
        RegCloseKey(key);
        // A load would use this fault up: left untouched, the library was never loaded.
        if (!c.modified) {
            ASSERT_EQ(RunProgram({ZUVO_MACHINE_PROGRAM, "fault", "LoadLibraryW(wzcsapi.dll)", "5", "1"}).exitCode, 0);
        }
        Run();
        const std::string service = Service();
        EXPECT_NE(service.find("\"timers\":" + c.timersAfter), std::string::npos) << service;
        if (c.withInterface) {
            EXPECT_NE(service.find(std::string("\"managed\":") + (c.managedAfter ? "true" : "false")),
                      std::string::npos)
                << service;
        }
        const std::string faults = RunProgram({ZUVO_MACHINE_PROGRAM, "show"}).output;
        if (!c.modified) {
            EXPECT_NE(faults.find("LoadLibraryW(wzcsapi.dll)"), std::string::npos) << faults;
        }
    }
}

// A query that fails leaves the interface as it was; the timers are set.
TEST_F(WzcOptions, AFailedQueryChangesNoInterface) {
    Load("5.1.2600.2180", true);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Telvora\\Zuvo", 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    const DWORD any = 1;
    RegSetValueExW(key, u"WzcOptionModified", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&any), 4);
    RegCloseKey(key);
    ASSERT_EQ(RunProgram({ZUVO_MACHINE_PROGRAM, "fault", "WZCQueryInterface", "31", "1"}).exitCode, 0);
    Run();
    const std::string service = Service();
    EXPECT_NE(service.find("\"managed\":true"), std::string::npos) << service;
    EXPECT_NE(service.find("\"timers\":[3000,60000,2000,60000,5000]"), std::string::npos) << service;
}

}  // namespace
}  // namespace zuvo::test
