#include <gtest/gtest.h>

#include <string>

#include "CAppNetProf.h"
#include "CCommonDBman.h"
#include "CCoreInit.h"
#include "LoggerProbe.h"
#include "MachineRootFixture.h"
#include "StoreFiles.h"

namespace {

TEST(NetProf, ValidateClampsEachField) {
    struct Case {
        SHORT retries, timeout;
        DWORD topology, scan;
        SHORT results;
        SHORT outRetries, outTimeout;
        DWORD outTopology, outScan;
        SHORT outResults;
    };
    const Case cases[] = {
        {1, 30000, 600000, 5000, 300, 2, 20000, 540000, 10000, 200},
        {21, 100, 1, 40000, -5, 20, 5000, 90000, 30000, -5},
        {10, 20000, 180000, 10000, 200, 10, 20000, 180000, 10000, 200},
        {-3, -1, 0xFFFFFFFF, 0, 0, 2, 5000, 540000, 10000, 0},
    };
    for (const Case& c : cases) {
        CNetProf profile;
        profile.SetCcmpRetries(c.retries);
        profile.SetCcmpTimeout(c.timeout);
        profile.SetTopologyFrequency(c.topology);
        profile.SetScanFrequency(c.scan);
        profile.SetMaxTopologyResults(c.results);
        profile.ValidateData();
        EXPECT_EQ(profile.GetCcmpRetries(), c.outRetries);
        EXPECT_EQ(profile.GetCcmpTimeout(), c.outTimeout);
        EXPECT_EQ(profile.GetTopologyFrequency(), c.outTopology);
        EXPECT_EQ(profile.GetScanFrequency(), c.outScan);
        EXPECT_EQ(profile.GetMaxTopologyResults(), c.outResults);
    }
}

TEST(MeasurementParams, CheckTracesEachValueOffItsDefault) {
    CLoggerProbe::StartCapture();
    CMeasurementParams params;
    params.SetCoreValues();
    params.Check();
    EXPECT_TRUE(CLoggerProbe::TakeRecords().empty());
    params.SetNMaxAging(7);
    params.Check();
    auto records = CLoggerProbe::TakeRecords();
    CLoggerProbe::StopCapture();
    ASSERT_EQ(records.size(), 1u);
    SParsedRecord parsed = SParsedRecord::Parse(records[0]);
    EXPECT_EQ(parsed.payload, (std::vector<std::string>{"m_NMaxAging", "7", "50"}));
    EXPECT_EQ(parsed.Level(), 2u);
}

class CoreInit : public zuvo::test::MachineRootTest {};

TEST_F(CoreInit, CoreValuesAndServerSlots) {
    CCoreInit init;
    EXPECT_EQ(init.m_netProf.GetCcmpRetries(), 10);
    EXPECT_EQ(init.m_netProf.GetTopologyFrequency(), 0u);
    EXPECT_EQ(init.m_measurementParams.GetAlphaRssi(), 0);
    init.SetCoreValues();
    EXPECT_EQ(init.m_netProf.GetCcmpTimeout(), 20000);
    EXPECT_EQ(init.m_netProf.GetTopologyFrequency(), 180000u);
    EXPECT_EQ(init.m_netProf.GetScanFrequency(), 10000u);
    EXPECT_EQ(init.m_netProf.GetMaxTopologyResults(), 200);
    EXPECT_EQ(init.m_measurementParams.GetAlphaRssi(), 75);
    EXPECT_EQ(init.m_measurementParams.GetNMaxAging(), 50);
    EXPECT_EQ(init.m_measurementParams.GetNConstRSSI(), 5);
    EXPECT_EQ(init.m_srvInit.m_commEngSrvPort, 80);
    EXPECT_EQ(init.m_srvInit.m_appSrvPort, 80);
    EXPECT_NE(std::string(init.m_srvInit.m_defaultHostName), "");

    CCommonDBman& servers = CCommonDBman::GetInstance();
    servers.SetSrvIPAddr(SERVER_CACHE, CIPAddr(0x09090909ull));
    servers.Config(init);
    for (unsigned slot = 0; slot < SERVER_TYPES; ++slot)
        EXPECT_TRUE(servers.GetSrvIPAddr(static_cast<EServerType>(slot)).IsEmpty()) << slot;
    std::string host;
    servers.GetDefSrvIPAddrStr(host);
    EXPECT_EQ(host, init.m_srvInit.m_defaultHostName);

    CIPAddr access, other;
    access.SetIPAddress(10, 0, 0, 2);
    other.SetIPAddress(10, 0, 0, 9);
    servers.SetSrvIPAddr(SERVER_ACCESS, access);
    servers.SetSrvIPAddr(static_cast<EServerType>(6), other);  // ignored
    EXPECT_EQ(servers.GetSrvIPAddr(SERVER_ACCESS), access);
    for (unsigned slot : {0u, 2u, 3u, 4u, 5u})
        EXPECT_TRUE(servers.GetSrvIPAddr(static_cast<EServerType>(slot)).IsEmpty());
    servers.SetSrvIPAddr(SERVER_DEFAULT, other);
    EXPECT_EQ(servers.GetSrvIPAddr(static_cast<EServerType>(6)), other);
    EXPECT_EQ(servers.GetSrvIPAddr(static_cast<EServerType>(255)), other);
    EXPECT_EQ(servers.GetSecondaryWorkingPort(), 80);
}

TEST_F(CoreInit, DebugIniNamesTheServerAndTheTimeOut) {
    struct Case {
        std::string value;
        bool taken;
    };
    const Case cases[] = {
        {"10.20.30.40", true},
        {std::string(99, 'h'), true},
        {std::string(100, 'h'), false},  // does not fit the start-up block: refused
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(zuvo::test::WriteDataFile(u"Zuvo.ini", "[ServerParams]\nDefaultServerIP=" + c.value + "\n"));
        CCoreInit init;
        init.SetCoreValues();
        EXPECT_EQ(std::string(init.m_srvInit.m_defaultHostName) == c.value, c.taken) << c.value.size();
        EXPECT_LT(std::string(init.m_srvInit.m_defaultHostName).size(), 100u);
    }
}

TEST(AppNetProf, ConstructionValues) {
    CAppNetProf& prof = CAppNetProf::GetInstance();
    EXPECT_EQ(prof.GetTransReties(), 2);
    EXPECT_EQ(prof.GetTransTimeout(), 7000);
    EXPECT_EQ(prof.GetUpdThresholdCount(), 0);
    EXPECT_EQ(prof.GetUpdateFreq(), 60u);
    EXPECT_EQ(prof.GetSpotFreq(), 0u);
    EXPECT_EQ(prof.GetOptimizerDataFreq(), 0u);
}

TEST(TLVData, StartsZeroed) {
    CTLVData data(16);
    EXPECT_EQ(data.GetSize(), 16u);
    EXPECT_EQ(data.GetFillPosition(), 0u);
    for (unsigned i = 0; i < 16; ++i) EXPECT_EQ(data.GetData()[i], 0);
    EXPECT_EQ(CTLVData::PREFIX_LENGTH, 8u);
}

}  // namespace
