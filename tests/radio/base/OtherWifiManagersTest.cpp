// Other vendors' Wi-Fi managers on the simulated machine: ended at first
// sighting, reported when they come back, left alone once the user says so,
// and restored when the driver object goes away.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "CClassFactory.h"
#include "CMachineProperty.h"
#include "CRuntimeDatabase.h"
#include "IBinaryFile.h"
#include "MachineSetup.h"
#include "NFileOpers.h"
#include "NRegEntries.h"
#include "TestDriver.h"
#include "platform/Services.h"

namespace {

using namespace zuvo::test;

const char* const kManagersList =
    "[OtherWifiManagers]\nNum=2\n"
    "OtherWifiManager0=vendorwifi.exe\nOtherWifiManagerDesc0=Vendor WiFi\nOtherWifiManagerService0=VendorWifiSvc\n"
    "OtherWifiManager1=vendortray.exe\nOtherWifiManagerDesc1=Vendor Tray\n";
const std::string kServicePath = "C:\\Program Files\\Vendor\\vendorwifi.exe";
const std::string kTrayPath = "C:\\Program Files\\Vendor\\VendorTray.exe";

void WriteDataFile(const char16_t* name, const std::string& bytes) {
    std::unique_ptr<IBinaryFile> file(static_cast<IBinaryFile*>(CClassFactory::GetInterface(EInterfaceType::BinaryFile)));
    ASSERT_TRUE(file->Create(NFileOpers::GetFullPath(name), EAccessWrite, EOpenCreate, false));
    file->Write(bytes.data(), static_cast<DWORD>(bytes.size()));
    file->Close();
}

void StartProcess(uint32_t pid, const std::string& path) {
    zuvo::sim::Update([&](zuvo::sim::Model& m) {
        m.processes.erase(std::remove_if(m.processes.begin(), m.processes.end(),
                                         [&](const zuvo::sim::Process& p) { return p.pid == pid; }),
                          m.processes.end());
        m.processes.push_back({pid, path});
        return true;
    });
}

// Another process can start the program again by its path.
void Install(const std::string& path) {
    zuvo::sim::Update([&](zuvo::sim::Model& m) {
        m.programs.push_back(path);
        return true;
    });
}

bool RunsProgram(const std::string& path) {
    for (const auto& p : zuvo::sim::Load().processes)
        if (p.path == path) return true;
    return false;
}

bool Runs(uint32_t pid, const std::string& path) {
    for (const auto& p : zuvo::sim::Load().processes)
        if (p.pid == pid && p.path == path) return true;
    return false;
}

struct SServiceState {
    DWORD startType = 0;
    DWORD state = 0;
};

SServiceState ServiceState(const WCHAR* name) {
    SServiceState out;
    SC_HANDLE scm = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    SC_HANDLE service = OpenServiceW(scm, name, SERVICE_QUERY_CONFIG | SERVICE_QUERY_STATUS);
    DWORD needed = 0;
    QueryServiceConfigW(service, nullptr, 0, &needed);
    std::vector<QUERY_SERVICE_CONFIGW> config(needed / sizeof(QUERY_SERVICE_CONFIGW) + 1);
    if (QueryServiceConfigW(service, config.data(), static_cast<DWORD>(config.size() * sizeof(config[0])), &needed))
        out.startType = config[0].dwStartType;
    SERVICE_STATUS status = {};
    if (QueryServiceStatus(service, &status)) out.state = status.dwCurrentState;
    CloseServiceHandle(service);
    CloseServiceHandle(scm);
    return out;
}

class OtherWifiManagers : public ThreeAdapterMachine {
protected:
    void SetUp() override {
        ThreeAdapterMachine::SetUp();
        WriteDataFile(u"ZuvoManagersCustom.inf", kManagersList);
        ASSERT_TRUE(zuvo::services::InstallSimulatedService(u"VendorWifiSvc", u"Vendor WiFi Service",
                                                            SERVICE_DEMAND_START, 0, nullptr));
        ASSERT_TRUE(zuvo::services::SetSimulatedServiceState(u"VendorWifiSvc", SERVICE_RUNNING));
        StartProcess(500, kServicePath);
        StartProcess(501, kTrayPath);
        Install(kTrayPath);
        CRuntimeDatabase::GetInstance().SetIgnoreOtherWifiManager(false);
        CRuntimeDatabase::GetInstance().SetOtherWifiManager("");
        m_driver = std::make_unique<CDriverInt>(NFileOpers::GetInstallPath(), new CTestWiFi(kWifiGuid), nullptr);
    }
    static DWORD IgnoreValue(const WCHAR* exe) {
        std::u16string key = std::u16string(NRegEntries::APP_PROP_PATH) + u"\\WifiManagersIgnoreList";
        return static_cast<DWORD>(CMachineProperty(exe, key.c_str()));
    }

    std::unique_ptr<CDriverInt> m_driver;
};

TEST_F(OtherWifiManagers, EndedAtFirstSightingReportedWhenBackRestoredAtTheEnd) {
    CRuntimeDatabase& runtime = CRuntimeDatabase::GetInstance();

    // First sighting: the program is ended, the service stopped and disabled,
    // and nothing is reported.
    EXPECT_FALSE(m_driver->IsOtherWifiManagerExist());
    EXPECT_FALSE(Runs(501, kTrayPath));
    EXPECT_EQ(ServiceState(u"VendorWifiSvc").state, SERVICE_STOPPED);
    EXPECT_EQ(ServiceState(u"VendorWifiSvc").startType, SERVICE_DISABLED);
    EXPECT_EQ(runtime.GetOtherWifiManager(), "");

    // The user starts the tray program again: the next detection reports it
    // (the service's program still runs, so it is reported too; the last one
    // in list order is the one shown).
    StartProcess(601, kTrayPath);
    EXPECT_TRUE(m_driver->IsOtherWifiManagerExist());
    EXPECT_EQ(runtime.GetOtherWifiManager(), "Vendor Tray (VendorTray.exe)");
    EXPECT_TRUE(Runs(601, kTrayPath));  // reported, not ended

    // The user chooses to leave it alone: the choice binds to the manager
    // reported last and is kept in the registry.
    runtime.SetIgnoreOtherWifiManager(true);
    EXPECT_TRUE(m_driver->IsOtherWifiManagerExist());
    EXPECT_FALSE(runtime.GetIgnoreOtherWifiManager());
    EXPECT_EQ(IgnoreValue(u"VendorTray.exe"), 1u);
    EXPECT_EQ(runtime.GetOtherWifiManager(), "Vendor WiFi (vendorwifi.exe)");
    runtime.SetIgnoreOtherWifiManager(true);
    EXPECT_FALSE(m_driver->IsOtherWifiManagerExist());
    EXPECT_EQ(IgnoreValue(u"vendorwifi.exe"), 1u);

    // A second stop request must not lose the start type found first.
    EXPECT_TRUE(m_driver->TerminateOtherWifiManagers());
    EXPECT_FALSE(Runs(601, kTrayPath));

    // Deleting the driver object starts the ended program by its recorded
    // path and gives the service back its start type, running.
    ASSERT_FALSE(RunsProgram(kTrayPath));
    m_driver.reset();
    EXPECT_TRUE(RunsProgram(kTrayPath));  // the whole path, spaces and all, is the program
    EXPECT_EQ(ServiceState(u"VendorWifiSvc").startType, SERVICE_DEMAND_START);
    EXPECT_EQ(ServiceState(u"VendorWifiSvc").state, SERVICE_RUNNING);
}

TEST_F(OtherWifiManagers, AReusedProcessIdIsNotEnded) {
    EXPECT_FALSE(m_driver->IsOtherWifiManagerExist());
    StartProcess(601, kTrayPath);
    EXPECT_TRUE(m_driver->IsOtherWifiManagerExist());
    // The id now belongs to another program.
    StartProcess(601, "C:\\Windows\\notepad.exe");
    StartProcess(501, "C:\\Windows\\explorer.exe");
    EXPECT_TRUE(m_driver->TerminateOtherWifiManagers());
    EXPECT_TRUE(Runs(601, "C:\\Windows\\notepad.exe"));
    EXPECT_TRUE(Runs(501, "C:\\Windows\\explorer.exe"));
}

TEST_F(OtherWifiManagers, TerminationRunsADetectionFirstAndNeedsAList) {
    EXPECT_TRUE(m_driver->TerminateOtherWifiManagers());
    EXPECT_FALSE(Runs(501, kTrayPath));
    // Without a list nothing is detected and nothing ended.
    StartProcess(501, kTrayPath);
    CDriverInt noList(u"C:\\NoSuchFolder", new CTestWiFi(kWifiGuid), nullptr);
    EXPECT_FALSE(noList.IsOtherWifiManagerExist());
    EXPECT_TRUE(noList.TerminateOtherWifiManagers());
    EXPECT_TRUE(Runs(501, kTrayPath));
}

}  // namespace
