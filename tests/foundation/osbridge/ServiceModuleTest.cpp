// The service manager and module-version objects of the factory (13 and 14),
// over the machine's simulated services and our binaries' version records.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <memory>
#include <string>

#include "CClassFactory.h"
#include "CModuleInformation.h"
#include "IServiceManager.h"
#include "MachineRootFixture.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "platform/Services.h"
#include "platform/Text.h"
#include "platform/VersionRecord.h"

namespace {

using zuvo::services::InstallSimulatedService;

template <class T>
std::unique_ptr<T> Make(EInterfaceType type) {
    return std::unique_ptr<T>(dynamic_cast<T*>(CClassFactory::GetInterface(type)));
}

DWORD StartTypeOf(const WCHAR* name) {
    SC_HANDLE scm = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    SC_HANDLE svc = OpenServiceW(scm, name, SERVICE_QUERY_CONFIG);
    DWORD needed = 0;
    QueryServiceConfigW(svc, nullptr, 0, &needed);
    std::vector<BYTE> buf(needed ? needed : 1);
    auto* cfg = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buf.data());
    DWORD start = QueryServiceConfigW(svc, cfg, needed, &needed) ? cfg->dwStartType : 99;
    CloseServiceHandle(svc);
    CloseServiceHandle(scm);
    return start;
}

using ServiceManagerTest = zuvo::test::MachineRootTest;

TEST_F(ServiceManagerTest, StartWaitsThroughTheServicesStartDelay) {
    ASSERT_TRUE(InstallSimulatedService(u"Wlansvc", u"WLAN AutoConfig", SERVICE_AUTO_START, 2000, nullptr));
    auto sm = Make<IServiceManager>(EInterfaceType::ServiceManager);
    ASSERT_TRUE(sm);
    EXPECT_FALSE(sm->IsServiceRunning(u"Wlansvc"));
    EXPECT_TRUE(sm->SetServiceStatus(u"Wlansvc", true, true));
    EXPECT_TRUE(sm->IsServiceRunning(u"Wlansvc"));
    // Already running counts as done.
    EXPECT_TRUE(sm->SetServiceStatus(u"Wlansvc", true, true));
    EXPECT_TRUE(sm->SetServiceStatus(u"Wlansvc", false, true));
    EXPECT_FALSE(sm->IsServiceRunning(u"Wlansvc"));
    // Already stopped counts as done too.
    EXPECT_TRUE(sm->SetServiceStatus(u"Wlansvc", false, true));
}

TEST_F(ServiceManagerTest, ResultsWithoutWaitingAndForUnknownOrDisabledServices) {
    ASSERT_TRUE(InstallSimulatedService(u"Dhcp", u"DHCP Client", SERVICE_AUTO_START, 0, nullptr));
    ASSERT_TRUE(InstallSimulatedService(u"Off", nullptr, SERVICE_DISABLED, 0, nullptr));
    auto sm = Make<IServiceManager>(EInterfaceType::ServiceManager);
    // The request is done but without a wait the answer is false.
    EXPECT_FALSE(sm->SetServiceStatus(u"Dhcp", true, false));
    EXPECT_TRUE(sm->IsServiceRunning(u"Dhcp"));
    EXPECT_FALSE(sm->IsServiceRunning(u"NoSuchService"));
    EXPECT_FALSE(sm->SetServiceStatus(u"NoSuchService", true, true));
    EXPECT_FALSE(sm->SetServiceStatus(u"Off", true, true));
    EXPECT_FALSE(sm->IsServiceRunning(nullptr));
}

TEST_F(ServiceManagerTest, VerifyDependenciesEnablesDisabledOnesAndChangesNothingElse) {
    ASSERT_TRUE(InstallSimulatedService(u"Tcpip", nullptr, SERVICE_DISABLED, 0, nullptr));
    ASSERT_TRUE(InstallSimulatedService(u"Afd", nullptr, SERVICE_DEMAND_START, 0, nullptr));
    // A loop in the table must not make the walk endless.
    ASSERT_TRUE(InstallSimulatedService(u"Nsi", nullptr, SERVICE_DISABLED, 0, u"Dhcp\0"));
    ASSERT_TRUE(InstallSimulatedService(u"Dhcp", nullptr, SERVICE_DEMAND_START, 0, u"Tcpip\0Afd\0NetGroup\0Nsi\0"));
    auto sm = Make<IServiceManager>(EInterfaceType::ServiceManager);
    ASSERT_TRUE(sm->SetServiceStatus(u"Dhcp", true, true));
    sm->VerifyServiceDependencies(u"Dhcp");
    EXPECT_EQ(StartTypeOf(u"Dhcp"), SERVICE_DEMAND_START);
    EXPECT_EQ(StartTypeOf(u"Tcpip"), SERVICE_AUTO_START);
    EXPECT_EQ(StartTypeOf(u"Afd"), SERVICE_DEMAND_START);
    EXPECT_EQ(StartTypeOf(u"Nsi"), SERVICE_AUTO_START);
    EXPECT_TRUE(sm->IsServiceRunning(u"Dhcp"));
}

TEST_F(ServiceManagerTest, SecurityGrantsReadAndExecuteToTheSystemAccount) {
    ASSERT_TRUE(InstallSimulatedService(u"WZCSVC", nullptr, SERVICE_AUTO_START, 0, nullptr));
    auto sm = Make<IServiceManager>(EInterfaceType::ServiceManager);
    EXPECT_TRUE(sm->EnableServiceSecurity(u"WZCSVC"));
    EXPECT_TRUE(sm->EnableServiceSecurity(u"WZCSVC"));  // a second grant merges
    // The grant is recorded in the service's access list, once.
    WCHAR list[64] = {};
    DWORD size = sizeof list - 2 * sizeof(WCHAR);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Services\\WZCSVC", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    ASSERT_EQ(RegQueryValueExW(key, u"Access", nullptr, nullptr, reinterpret_cast<BYTE*>(list), &size), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(std::u16string(list), u"SYSTEM=" + zuvo::text::FromUtf8(std::to_string(GENERIC_READ | GENERIC_EXECUTE)));
    EXPECT_EQ(list[std::u16string(list).size() + 1], u'\0');
    EXPECT_FALSE(sm->EnableServiceSecurity(u"NoSuchService"));
}

std::u16string OwnProgram() {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    buf[n > 0 ? n : 0] = 0;
    return zuvo::fs::ToWindowsPath(buf);
}

TEST(ModuleInformationTest, ReadsTheVersionRecordOfOurBinaries) {
    auto mi = Make<IModuleInformation>(EInterfaceType::ModuleInformation);
    ASSERT_TRUE(mi);
    WORD v[4] = {};
    DWORD value = 0;
    WCHAR text[64];
    EXPECT_FALSE(mi->GetFileVersion(v));
    EXPECT_FALSE(mi->Init(nullptr));  // no earlier path
    ASSERT_TRUE(mi->Init(OwnProgram().c_str()));
    ASSERT_TRUE(mi->GetFileVersion(v));
    EXPECT_EQ((std::vector<WORD>{v[0], v[1], v[2], v[3]}), (std::vector<WORD>{3, 9, 3, 0}));
    ASSERT_TRUE(mi->GetProductVersion(v));
    EXPECT_EQ(v[0], 3);
    ASSERT_TRUE(mi->GetFileType(value));
    EXPECT_EQ(value, VFT_APP);
    ASSERT_TRUE(mi->GetFileOS(value));
    EXPECT_EQ(value, VOS_NT_WINDOWS32);
    struct Case {
        bool (IModuleInformation::*get)(WCHAR*, DWORD);
        DWORD length;
        std::u16string expected;
    };
    Case cases[] = {
        {&IModuleInformation::GetCompanyName, 64, u"Telvora"},
        {&IModuleInformation::GetProductName, 64, u"Zuvo"},
        {&IModuleInformation::GetProductName, 5, u"Zuv"},  // cut to length-2
        {&IModuleInformation::GetFileDescription, 64, u"foundation_osbridge_tests"},
        {&IModuleInformation::GetCompanyName, 1, u""},
    };
    for (const Case& c : cases) {
        std::fill(std::begin(text), std::end(text), u'#');
        ASSERT_TRUE(((*mi).*c.get)(text, c.length));
        EXPECT_EQ(std::u16string(text), c.expected);
    }
    EXPECT_FALSE(mi->GetCompanyName(nullptr, 64));
    // A later Init without a path reads the same file again.
    EXPECT_TRUE(mi->Init(u""));
}

TEST(ModuleInformationTest, FileWithoutARecordLeavesEveryGetterFalse) {
    CModuleInformation mi;
    WORD v[4];
    DWORD value;
    WCHAR text[16];
    for (const char16_t* path : {u"/bin/sh", u"/no/such/file", u"/etc/hostname"}) {
        EXPECT_FALSE(mi.Init(path));
        EXPECT_FALSE(mi.GetFileVersion(v));
        EXPECT_FALSE(mi.GetFileFlags(value));
        EXPECT_FALSE(mi.GetProductName(text, 16));
    }
    // Copies own their resource: both can go away.
    ASSERT_TRUE(mi.Init(OwnProgram().c_str()));
    CModuleInformation copy(mi);
    CModuleInformation assigned;
    assigned = copy;
    EXPECT_TRUE(assigned.GetFileVersion(v));
    EXPECT_EQ(v[1], 9);
}

}  // namespace
