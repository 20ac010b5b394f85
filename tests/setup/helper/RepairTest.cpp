// The adapter's repair as the package's runner calls it: the plug-in loaded
// by a host program in a folder of its own (with a blank in its name), the
// adapter utility beside it, the simulated machine's Wi-Fi adapter disabled
// and enabled again through Network Connections.
#include <sys/stat.h>

#include <chrono>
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

constexpr const char* kRepairGuid = "{6F1C2A3B-1D2E-4F50-8A9B-0C1D2E3F4A5B}";
constexpr const char* kRepairScenario = R"({"adapters": [
  {"guid": "{0B1C2D3E-4F50-6172-8394-A5B6C7D8E9F0}", "kind": "wired", "mac": "00:1b:21:40:50:60"},
  {"guid": "{6F1C2A3B-1D2E-4F50-8A9B-0C1D2E3F4A5B}", "kind": "wifi", "mac": "00:1b:77:10:20:30",
   "pnp": "PCI\\VEN_0000&DEV_0001\\4&1A2B & 3C"}]})";
constexpr const char16_t* kRecords = u"SYSTEM\\CurrentControlSet\\Services\\Zuvo\\Parameters\\Adapters";

std::string SlurpFile(const fsys::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class AdapterRepair : public HelperLibraryTest {
protected:
    // The host program (this binary under the runner's name) in its folder.
    fsys::path HostFolder() const { return m_work / "host folder"; }

    void LoadMachine() {
        const fsys::path scenario = m_work / "machine.json";
        std::ofstream(scenario) << kRepairScenario;
        const ProgramResult load = RunProgram({ZUVO_MACHINE_PROGRAM, "load", scenario.string()});
        ASSERT_EQ(load.exitCode, 0) << load.output;
    }
    std::string MachineShow() const { return RunProgram({ZUVO_MACHINE_PROGRAM, "show"}).output; }
    bool WifiEnabled() const {
        const std::string show = MachineShow();
        return show.find(std::string("adapter ") + kRepairGuid + " wifi 00:1b:77:10:20:30 enabled") !=
               std::string::npos;
    }

    // Runs ExecuteProcessRepair in the host program; its result.
    int Repair(int timeScale) {
        const fsys::path record = m_work / "calls.txt";
        fsys::remove(record);
        ChildProcess host("setup_call", {record.string(), ZUVO_HELPER_LIBRARY, "ExecuteProcessRepair"},
                          {"ZUVO_TIME_SCALE=" + std::to_string(timeScale)}, (HostFolder() / "Setup").string());
        EXPECT_EQ(host.Wait(), 0);
        const std::string line = SlurpFile(record);
        const std::string prefix = "ExecuteProcessRepair=";
        if (line.rfind(prefix, 0) != 0) return -1;
        return std::stoi(line.substr(prefix.size()));
    }

    // The utility beside the host: a script that records its arguments and
    // the adapter's state after running `body`.
    void Utility(const std::string& body) {
        const fsys::path utility = HostFolder() / "AdapCtrlUtil";
        std::ofstream(utility) << "#!/bin/sh\nprintf '%s|' \"$@\" >> '" << (m_work / "utility.txt").string()
                               << "'\necho >> '" << (m_work / "utility.txt").string() << "'\n"
                               << body << "\n";
        fsys::permissions(utility, fsys::perms::owner_all);
    }
};

TEST_F(AdapterRepair, DisablesAndEnablesTheFirstLiveAdapterOrSaysWhyNot) {
    const std::string real = std::string(ZUVO_ADAPTER_UTILITY);
    const std::string show = std::string(ZUVO_MACHINE_PROGRAM) + "' show >> '" + (m_work / "utility.txt").string();
    const std::string runReal = "'" + real + "' \"$@\"; rc=$?; '" + show + "'; exit $rc";
    struct Case {
        const char* what;
        std::string utility;  // the script's body; empty: no utility
        std::function<void()> spoil;
        int timeScale;
        int result;
        const char* calls;  // the utility's arguments, call by call
    } cases[] = {
        {"the real utility",
         runReal,
         {},
         20,
         1,
         "Indirect|disable|PCI\\VEN_0000&DEV_0001\\4&1A2B & 3C|\nIndirect|enable|PCI\\VEN_0000&DEV_0001\\4&1A2B & "
         "3C|\n"},
        {"no adapter record", runReal, [] { zuvo::registry::DeleteKeyTree(HKEY_LOCAL_MACHINE, kRecords); }, 20, 2, ""},
        {"a record with Type 0", runReal,
         [] {
             HKEY key = nullptr;
             const std::u16string path = std::u16string(kRecords) + u"\\" + zuvo::text::FromUtf8(kRepairGuid);
             RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_WRITE, &key);
             const DWORD zero = 0;
             RegSetValueExW(key, u"Type", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&zero), 4);
             RegCloseKey(key);
         },
         20, 2, ""},
        {"no utility", "", {}, 20, 3, ""},
        {"an unreadable PnP id", runReal,
         [] {
             HKEY key = nullptr;
             const std::u16string path =
                 u"SYSTEM\\CurrentControlSet\\Control\\Network\\{4D36E972-E325-11CE-BFC1-08002BE10318}\\" +
                 zuvo::text::FromUtf8(kRepairGuid) + u"\\Connection";
             RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_WRITE, &key);
             RegDeleteValueW(key, u"PnpInstanceID");
             RegCloseKey(key);
         },
         20, 3, ""},
        // The first command runs, then the utility cannot be started again.
        {"a utility refusing the second command",
         "chmod a-x \"$0\"\n" + runReal,
         {},
         20,
         4,
         "Indirect|disable|PCI\\VEN_0000&DEV_0001\\4&1A2B & 3C|\n"},
        // Ten product minutes pass quickly at this scale; each attempt is ended.
        {"a utility that never ends",
         "exec sleep 600",
         {},
         2000,
         3,
         "Indirect|disable|PCI\\VEN_0000&DEV_0001\\4&1A2B & 3C|\nIndirect|disable|PCI\\VEN_0000&DEV_0001\\4&1A2B & "
         "3C|\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadMachine();
        if (HasFatalFailure()) return;
        if (c.spoil) c.spoil();
        fsys::remove_all(HostFolder());
        fsys::create_directories(HostFolder());
        fsys::remove(m_work / "utility.txt");
        fsys::create_hard_link(SelfProgram(), HostFolder() / "Setup");
        // The runner's own utility: the record shows what it was asked.
        if (!c.utility.empty()) Utility(c.utility);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(Repair(c.timeScale), c.result);
        const auto realMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        // Each attempt pauses 5 product seconds: a repair takes at least 10.
        if (c.result == 1) {
            EXPECT_GE(realMs * c.timeScale, 10000);
        }
        std::string calls;
        std::istringstream lines(SlurpFile(m_work / "utility.txt"));
        std::vector<std::string> states;
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("Indirect|", 0) == 0) calls += line + "\n";
            if (line.rfind(std::string("adapter ") + kRepairGuid, 0) == 0)
                states.push_back(line.find(" enabled ") != std::string::npos ? "enabled" : "disabled");
        }
        EXPECT_EQ(calls, c.calls);
        if (c.result == 1) {
            EXPECT_EQ(states, (std::vector<std::string>{"disabled", "enabled"}));
        }
        // Whatever happened, the adapter is left enabled but where a
        // utility disabled it and could not be run again.
        EXPECT_EQ(WifiEnabled(), c.result != 4) << MachineShow();
    }
}

}  // namespace
}  // namespace zuvo::test
