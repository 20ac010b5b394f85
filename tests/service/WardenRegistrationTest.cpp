// Warden's command line on a machine root: registration as a service and
// as a plain local server writes the class's and the AppID's keys and the
// service entry, unregistration removes them, a second instance and an
// unregistered program exit at once.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "EngineScenario.h"
#include "RunProgram.h"
#include "platform/Registry.h"
#include "platform/Services.h"
#include "platform/Sync.h"

namespace warden_registration_test {

int Warden(const std::vector<std::string>& args) {
    std::vector<std::string> argv{std::string(ZUVO_BIN_DIR) + "/warden"};
    argv.insert(argv.end(), args.begin(), args.end());
    return zuvo::test::RunProgram(argv).exitCode;
}

bool KeyExists(const std::u16string& key) {
    HKEY h = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
    RegCloseKey(h);
    return true;
}

// A string value under HKEY_CLASSES_ROOT (name empty: the default value).
std::optional<std::u16string> Value(const std::u16string& key, const std::u16string& name) {
    HKEY h = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return std::nullopt;
    char16_t data[600] = {};
    DWORD type = 0, size = sizeof data - sizeof(char16_t);
    const LONG rc = RegQueryValueExW(h, name.empty() ? nullptr : name.c_str(), nullptr, &type,
                                     reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(h);
    if (rc != ERROR_SUCCESS || type != REG_SZ) return std::nullopt;
    return std::u16string(data);
}

std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

struct SServiceEntry {
    bool exists = false;
    DWORD startType = 0;
    std::u16string path, dependencies;
};

SServiceEntry ServiceEntry() {
    SServiceEntry entry;
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (!manager) return entry;
    SC_HANDLE service = OpenServiceW(manager, u"Warden", SERVICE_QUERY_CONFIG);
    if (service) {
        entry.exists = true;
        alignas(QUERY_SERVICE_CONFIGW) BYTE buffer[8192] = {};
        auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer);
        DWORD needed = 0;
        if (QueryServiceConfigW(service, config, sizeof buffer, &needed)) {
            entry.startType = config->dwStartType;
            if (config->lpBinaryPathName) entry.path = config->lpBinaryPathName;
            if (config->lpDependencies) entry.dependencies = config->lpDependencies;
        }
        CloseServiceHandle(service);
    }
    CloseServiceHandle(manager);
    return entry;
}

constexpr const char16_t* kClassKey = u"CLSID\\{F4F730A7-8BAD-4368-A446-C20B58270834}";
constexpr const char16_t* kAppIdKey = u"AppID\\{8A5D35FE-CA4F-4EEA-A113-04711AC32E44}";

TEST(WardenRegistration, SwitchesWriteAndRemoveTheKeysAndTheServiceEntry) {
    zuvo::test::EngineScenario scenario;
    if (!scenario.RunBody()) return;
    const std::u16string module = u"\"" + Wide(std::string(ZUVO_BIN_DIR) + "/warden") + u"\"";

    // Not registered: the program does not run (the registry's error).
    EXPECT_EQ(Warden({}), ERROR_FILE_NOT_FOUND);
    // A switch word followed by more text matches nothing: the program runs.
    EXPECT_EQ(Warden({"-Service", "extra"}), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(KeyExists(kClassKey));
    // An unknown switch is refused with the usage (exit 2) before anything
    // is touched: it neither runs nor registers.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"-Servce"}, {"--version"}, {"-Service-"}, {"-RegServer", "-x"}, {"--Service"}, {"-Embed"}}) {
        std::vector<std::string> argv{std::string(ZUVO_BIN_DIR) + "/warden"};
        argv.insert(argv.end(), args.begin(), args.end());
        const zuvo::test::ProgramResult r = zuvo::test::RunProgram(argv, true);
        EXPECT_EQ(r.exitCode, 2) << args.back() << ": " << r.output;
        EXPECT_NE(r.output.find("unknown switch '" + args.back() + "'"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("usage: warden"), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("Service started"), std::string::npos) << r.output;
    }
    EXPECT_FALSE(KeyExists(kClassKey));

    struct SRow {
        std::u16string key, name, value;
    };
    const std::vector<SRow> written{
        {kAppIdKey, u"", u"Warden"},
        {u"AppID\\Warden.EXE", u"AppID", u"{8A5D35FE-CA4F-4EEA-A113-04711AC32E44}"},
        {u"Warden.ZuvoEng.1", u"", u"ZuvoEng Class"},
        {u"Warden.ZuvoEng.1\\CLSID", u"", u"{F4F730A7-8BAD-4368-A446-C20B58270834}"},
        {u"Warden.ZuvoEng", u"", u"ZuvoEng Class"},
        {u"Warden.ZuvoEng\\CLSID", u"", u"{F4F730A7-8BAD-4368-A446-C20B58270834}"},
        {u"Warden.ZuvoEng\\CurVer", u"", u"Warden.ZuvoEng.1"},
        {kClassKey, u"", u"ZuvoEng Class"},
        {kClassKey, u"AppID", u"{8A5D35FE-CA4F-4EEA-A113-04711AC32E44}"},
        {std::u16string(kClassKey) + u"\\ProgID", u"", u"Warden.ZuvoEng.1"},
        {std::u16string(kClassKey) + u"\\VersionIndependentProgID", u"", u"Warden.ZuvoEng"},
        {std::u16string(kClassKey) + u"\\LocalServer32", u"", module},
        {std::u16string(kClassKey) + u"\\TypeLib", u"", u"{ADFC9549-DA43-4536-A7C9-B790B0773B0C}"},
    };
    auto expectWritten = [&](const char* when) {
        for (const auto& row : written) {
            EXPECT_EQ(Value(row.key, row.name), std::optional<std::u16string>(row.value))
                << when << " " << std::string(row.key.begin(), row.key.end());
        }
        EXPECT_TRUE(KeyExists(std::u16string(kClassKey) + u"\\Programmable")) << when;
    };

    // As a service, in any letter case after either mark.
    ASSERT_EQ(Warden({"-Service"}), 0);
    expectWritten("-Service");
    EXPECT_EQ(Value(kAppIdKey, u"LocalService"), std::optional<std::u16string>(u"Warden"));
    EXPECT_EQ(Value(kAppIdKey, u"ServiceParameters"), std::optional<std::u16string>(u"-Service"));
    SServiceEntry entry = ServiceEntry();
    EXPECT_TRUE(entry.exists);
    EXPECT_EQ(entry.startType, SERVICE_DEMAND_START);
    EXPECT_EQ(entry.path, module);
    EXPECT_EQ(entry.dependencies, u"RPCSS");

    // As a plain local server: the service entry and "LocalService" go.
    ASSERT_EQ(Warden({"/regserver"}), 0);
    expectWritten("/regserver");
    EXPECT_FALSE(Value(kAppIdKey, u"LocalService"));
    EXPECT_FALSE(ServiceEntry().exists);

    // Unregistration keeps "AppID" and "CLSID" only.
    ASSERT_EQ(Warden({"-UNREGSERVER"}), 0);
    for (const char16_t* gone : {kAppIdKey, u"AppID\\Warden.EXE", u"Warden.ZuvoEng.1", u"Warden.ZuvoEng", kClassKey})
        EXPECT_FALSE(KeyExists(gone)) << std::string(gone, gone + std::char_traits<char16_t>::length(gone));
    EXPECT_TRUE(KeyExists(u"AppID"));
    EXPECT_TRUE(KeyExists(u"CLSID"));
    EXPECT_FALSE(ServiceEntry().exists);

    // A second instance exits with -1 at once, switches included.
    const std::string mutexPath = zuvo::services::ProgramServicesFolder(true) + "/Warden Running.mutex";
    const int held = open(mutexPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0640);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(Warden({"-RegServer"}), 255);
    EXPECT_FALSE(KeyExists(kClassKey));
    close(held);
    EXPECT_EQ(Warden({"-RegServer"}), 0);
    EXPECT_TRUE(KeyExists(kClassKey));

    // A named mutex "Warden Running" in the run folder, where every member
    // makes names, is not Warden's: held there, it stops nothing.
    HANDLE planted = CreateMutexW(nullptr, TRUE, u"Warden Running");
    ASSERT_NE(planted, nullptr);
    EXPECT_EQ(Warden({"-Service"}), 0);
    EXPECT_TRUE(ServiceEntry().exists);
    CloseHandle(planted);

    // The service entry's description is the display name.
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    SC_HANDLE service = OpenServiceW(manager, u"Warden", SERVICE_QUERY_CONFIG);
    ASSERT_NE(service, nullptr);
    alignas(SERVICE_DESCRIPTIONW) BYTE buffer[512] = {};
    DWORD needed = 0;
    ASSERT_TRUE(QueryServiceConfig2W(service, SERVICE_CONFIG_DESCRIPTION, buffer, sizeof buffer, &needed));
    EXPECT_EQ(std::u16string(reinterpret_cast<SERVICE_DESCRIPTIONW*>(buffer)->lpDescription), u"Zuvo Engine Service");
    CloseServiceHandle(service);
    CloseServiceHandle(manager);
}

}  // namespace warden_registration_test
