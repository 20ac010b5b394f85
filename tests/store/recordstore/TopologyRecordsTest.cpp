#include <gtest/gtest.h>

#include <string>

#include "CApDataNewTopology.h"
#include "CApLocation.h"
#include "CApMeasure.h"
#include "CTopologyBasic.h"
#include "LoggerProbe.h"

namespace {

TEST(TopologyBasic, FreshRecordDefaults) {
    CTopologyBasic basic;
    EXPECT_EQ(basic.GetAPPayType(), AP_COST_UNKNOWN);
    EXPECT_EQ(basic.GetAPLoginType(), AP_LOGIN_NONE);
    EXPECT_FALSE(basic.IsEncrypted());
    EXPECT_FALSE(basic.IsHotspotGate());
    EXPECT_EQ(basic.AccessibilityToString(), CZuvoString(u"NO_MEASURE"));
    EXPECT_EQ(basic.EncryptionToString(), CZuvoString(u"None"));
    EXPECT_EQ(CApLocation().GetMappingType(), MAPPING_TYPE_UNSET);
    EXPECT_EQ(CApLocation().GetMappingType(), 15);
}

TEST(TopologyBasic, TextsOfAccessibilityAndEncryption) {
    struct Case {
        WORD accessibility;
        const char16_t* text;
    };
    for (const Case& c : {Case{0, u"NO_MEASURE"}, Case{1, u""}, Case{2, u"NO_INTERNET"}, Case{3, u"INTERNET"},
                          Case{4, u"NOT_DEFINED"}, Case{65535, u"NOT_DEFINED"}}) {
        CTopologyBasic basic;
        basic.SetAccessability(c.accessibility);
        EXPECT_EQ(basic.AccessibilityToString(), CZuvoString(c.text)) << c.accessibility;
    }
    struct Enc {
        int type;
        const char16_t* text;
    };
    for (const Enc& c : {Enc{0, u"None"}, Enc{1, u"Enc"}, Enc{2, u"Wep"}, Enc{3, u"WPA"}, Enc{4, u"WPA2"},
                         Enc{5, u"Unknown"}, Enc{255, u"Unknown"}}) {
        CTopologyBasic basic;
        basic.SetAPEncryptType(static_cast<EEncType>(c.type));
        EXPECT_EQ(basic.EncryptionToString(), CZuvoString(c.text)) << c.type;
        EXPECT_EQ(basic.IsEncrypted(), c.type != 0);
    }
}

TEST(TopologyBasic, PayAndLoginTypeAreIndependent) {
    CTopologyBasic basic;
    basic.SetAPLoginType(AP_LOGIN_ACCEPT_TERMS);
    basic.SetAPPayType(AP_COST_PAID);
    EXPECT_EQ(basic.GetAPLoginType(), AP_LOGIN_ACCEPT_TERMS);
    basic.SetAPLoginType(AP_LOGIN_CREDENTIALS);
    EXPECT_EQ(basic.GetAPPayType(), AP_COST_PAID);
}

TEST(ApMeasure, NormalRssiScale) {
    struct Case {
        LONG rssi;
        float mark;
    };
    for (const Case& c :
         {Case{-90, 1.0f}, Case{-60, 5.5f}, Case{-30, 10.0f}, Case{0, 10.0f}, Case{-120, 1.0f}, Case{-45, 7.75f}}) {
        CApMeasure measure;
        measure.SetRSSIAverage(c.rssi);
        EXPECT_FLOAT_EQ(measure.GetNormalRssi(), c.mark) << c.rssi;
    }
}

TEST(ApDataNewTopology, TextSettersKeepTheirLongestText) {
    std::u16string forty(40, u'c');
    std::u16string full(300, u'x');
    struct Case {
        const char* field;
        void (CApDataNewTopology::*set)(const WCHAR*, unsigned);
        const WCHAR* (CApDataNewTopology::*get)() const;
        unsigned length;
        size_t kept;
    };
    const Case cases[] = {
        {"country of 40", &CApDataNewTopology::SetCountry, &CApDataNewTopology::GetCountry, 40, 32},
        {"client IP of 31", &CApDataNewTopology::SetClientIpAddr, &CApDataNewTopology::GetClientIpAddr, 31, 31},
        {"client IP of 32", &CApDataNewTopology::SetClientIpAddr, &CApDataNewTopology::GetClientIpAddr, 32, 31},
        {"DNS of 40", &CApDataNewTopology::SetDNS, &CApDataNewTopology::GetDNS, 40, 32},
        {"external IP of 33", &CApDataNewTopology::SetExterntalIp, &CApDataNewTopology::GetExterntalIp, 33, 32},
        {"WISPr id of 300", &CApDataNewTopology::SetWISPrNetworkId, &CApDataNewTopology::GetWISPrNetworkId, 300, 128},
        {"name of 300", &CApDataNewTopology::SetApName, &CApDataNewTopology::GetApName, 300, 64},
        {"URL of 300", &CApDataNewTopology::SetApURL, &CApDataNewTopology::GetApURL, 300, 255},
        {"address of 300", &CApDataNewTopology::SetAddress, &CApDataNewTopology::GetAddress, 300, 300},
        {"city of 300", &CApDataNewTopology::SetCity, &CApDataNewTopology::GetCity, 300, 50},
        {"zero length", &CApDataNewTopology::SetApName, &CApDataNewTopology::GetApName, 0, 0},
    };
    for (const Case& c : cases) {
        CApDataNewTopology data;
        (data.*c.set)(full.c_str(), c.length);
        EXPECT_EQ(std::u16string((data.*c.get)()), full.substr(0, c.kept)) << c.field;
    }
    // A shorter text after a longer one is terminated right after itself.
    CApDataNewTopology data;
    data.SetCountry(forty.c_str(), 40);
    data.SetCountry(u"IL", 2);
    EXPECT_EQ(std::u16string(data.GetCountry()), u"IL");
    // Copies are values.
    CApDataNewTopology copy = data;
    data.SetCountry(u"FR", 2);
    EXPECT_EQ(std::u16string(copy.GetCountry()), u"IL");
}

class TopologyPrint : public ::testing::Test {
protected:
    void SetUp() override { CLoggerProbe::StartCapture(); }
    void TearDown() override { CLoggerProbe::StopCapture(); }
};

TEST_F(TopologyPrint, FieldsOfTheRecordWithAFullSsid) {
    CTopologyBasic basic;
    basic.SetCNRID(77);
    // All 32 bytes used: nothing past them may reach the record.
    unsigned char bytes[32];
    for (int i = 0; i < 32; ++i) bytes[i] = static_cast<unsigned char>('A' + i % 26);
    basic.SetCNRSSID(CSsid(bytes));
    basic.SetMacAddress(CMacAddr(0x5e4d3c2b1a00ull));
    basic.SetAccessability(ACCESSIBILITY_INTERNET);
    basic.SetServiceType(SERVICE_TYPE_CAPTIVE_PORTAL);
    basic.SetAPEncryptType(ENC_TYPE_AES);
    CIPAddr gateway;
    gateway.SetIPAddress(10, 0, 0, 1);
    basic.SetDefaultGW(gateway);
    basic.Print();
    auto records = CLoggerProbe::TakeRecords();
    ASSERT_EQ(records.size(), 1u);
    SParsedRecord parsed = SParsedRecord::Parse(records[0]);
    ASSERT_EQ(parsed.payload.size(), 13u);
    EXPECT_EQ(parsed.payload[0], "77");
    EXPECT_EQ(parsed.payload[1], std::string(reinterpret_cast<char*>(bytes), 32));
    EXPECT_EQ(parsed.payload[2], "00:1a:2b:3c:4d:5e");
    EXPECT_EQ(parsed.payload[5], "INTERNET");
    EXPECT_EQ(parsed.payload[6], "1");
    EXPECT_EQ(parsed.payload[7], "4");
    EXPECT_EQ(parsed.payload[9], "10.0.0.1");
    EXPECT_EQ(parsed.Level(), 3u);

    // Tracing off: nothing is written.
    CLoggerProbe::SetFlags(true, false);
    basic.Print();
    CApMeasure().Print();
    CLoggerProbe::SetFlags(true, true);
    EXPECT_TRUE(CLoggerProbe::TakeRecords().empty());
}

TEST_F(TopologyPrint, LocationsPrintSinglePrecisionTexts) {
    CApLocationRes location;
    location.SetLocationLat(32.5);
    location.SetLocationLong(-0.25);
    location.Print();
    auto records = CLoggerProbe::TakeRecords();
    ASSERT_EQ(records.size(), 1u);
    SParsedRecord parsed = SParsedRecord::Parse(records[0]);
    ASSERT_EQ(parsed.payload.size(), 12u);
    EXPECT_EQ(parsed.payload[2], "32.5");
    EXPECT_EQ(parsed.payload[3], "-0.25");
    EXPECT_EQ(parsed.payload[4], "15");
    EXPECT_EQ(parsed.payload[11], "");
}

}  // namespace
