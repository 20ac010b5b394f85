// The wizard's world for a test: a fresh machine root with a simulated
// machine (a Wi-Fi adapter by default), the web fixture as WEB recording
// every request, and a program folder with the wizard under a chosen file
// name beside an installer package: the build's own ("Setup", "Zuvo.deb",
// "libHelper.so" and their signatures) or the fake package of the tests
// (signed with the build's key). The wizard runs as a child process in a
// folder of the test's, where it writes its log.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "EngineScenario.h"

namespace zuvo::test::wizard {

struct WizardRun {
    int exitCode = -1;  // -2: killed after the deadline
    std::string output;
};

// Runs a program with this process's environment plus `env`, in `folder`,
// its output collected; one that runs past the deadline is killed.
WizardRun RunChild(const std::vector<std::string>& args, const std::vector<std::string>& env, const std::string& folder,
                   int deadlineSeconds = 300);

// The log's lines, decoded from UTF-16 (each without its CR LF).
std::vector<std::string> LogLines(const std::string& path);
// Every file and folder under `folder`: relative name -> kind and content digest.
std::map<std::string, std::string> Listing(const std::string& folder);
// The machine and user hives, one line per key and value.
std::string RegistryListing();
// A DWORD or string value of the application key; "(none)" when absent.
std::string AppValue(bool machine, const char16_t* name);
bool SetAppDword(bool machine, const char16_t* name, unsigned value);
bool SetAppString(bool machine, const char16_t* name, const std::u16string& text);

class WizardWorld {
public:
    // `share`, when given, is called with the fresh root before the machine
    // is made in it (a test gives the root to a group there).
    explicit WizardWorld(const char* machineJson = nullptr, int timeScale = 20,
                         const std::function<void(const std::string& root)>& share = {});
    ~WizardWorld();
    bool Ok() const { return m_ok; }

    // The machine's Windows identity ([Identity] of the profile).
    void Identity(int major, int minor, int productType, const std::string& servicePack = "Service Pack 3");
    // The build's package, or the fake one, beside the wizard.
    bool UseRealPackage();
    bool UseFakePackage();
    // Runs the wizard named `fileName` with `args` (and extra environment),
    // through `wrapper` when given (a program that ends by running the rest
    // of its arguments: another user, a mount namespace).
    WizardRun Wizard(const std::string& fileName, const std::vector<std::string>& args,
                     const std::vector<std::string>& env = {}, const std::vector<std::string>& wrapper = {}) const;
    std::vector<std::string> Log() const { return LogLines(m_work + "/SetupWizard.txt"); }
    const std::string& Work() const { return m_work; }
    const std::string& Programs() const { return m_programs; }
    // The host folder of "C:\Program Files\Zuvo".
    const std::string& Destination() const { return m_destination; }
    EngineScenario& Scenario() { return m_scenario; }
    const EngineScenario& Scenario() const { return m_scenario; }
    std::vector<std::string> Environment() const;

private:
    bool Link(const std::string& from, const std::string& name) const;
    EngineScenario m_scenario;
    std::string m_work, m_programs, m_config, m_destination;
    int m_timeScale;
    bool m_ok = false;
};

// The processes whose program lies under `folder` (the root's installed
// product: Warden, the desktop program), by id.
std::vector<int> ProgramsUnder(const std::string& folder);

// Whether a log holds a line that contains `part`.
bool LogHas(const std::vector<std::string>& log, const std::string& part);

}  // namespace zuvo::test::wizard
