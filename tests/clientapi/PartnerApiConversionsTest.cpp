// The public SDK's conversions from the engine's values into its records,
// the arguments it builds requests from, and what its functions do before a
// session exists.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "CPartnerApiSingleton.h"
#include "PartnerApi.h"
#include "zuvoeng/ZuvoEngValues.h"

namespace partnerapi_conversions_test {

namespace ze = zuvo::zuvoeng;

ZuvoApInfo Filled(unsigned char byte) {
    ZuvoApInfo ap;
    std::memset(static_cast<void*>(&ap), byte, sizeof ap);
    return ap;
}

bool AllZero(const void* bytes, size_t n) {
    const auto* p = static_cast<const unsigned char*>(bytes);
    for (size_t i = 0; i < n; ++i)
        if (p[i] != 0) return false;
    return true;
}

TEST(PartnerApiConversions, AccessPointTextsFitTheirFieldsOrStayZero) {
    struct Case {
        const char* what;
        std::string ssid;
        std::u16string key;
        std::string bssid;
        bool ssidKept;
        bool keyKept;
        std::vector<unsigned char> bssidBytes;
    };
    const std::vector<unsigned char> none(6, 0);
    const std::vector<Case> cases = {
        {"a name of 32 bytes and a key of 64",
         std::string(32, 's'),
         std::u16string(64, u'k'),
         "001a2b3c4d5e",
         true,
         true,
         {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}},
        {"a name of 33 bytes and a key of 65",
         std::string(33, 's'),
         std::u16string(65, u'k'),
         "001A2B3C4D5E",
         false,
         false,
         {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}},
        {"short texts and a BSSID with colons", "Corner", u"pass", "00:1a:2b:3c:4d:5e", true, true, none},
        {"a BSSID of 11 digits", "Corner", u"", "001a2b3c4d5", true, true, none},
        {"a BSSID of 13 digits", "Corner", u"", "001a2b3c4d5e0", true, true, none},
    };
    for (const Case& c : cases) {
        ze::CApInfo value;
        value.SetSsid(c.ssid);
        value.SetEncKey(c.key);
        value.SetBssid(c.bssid);
        value.SetEncType(ze::ENC_TYPE_WPA2);
        value.SetApType(ze::AP_TYPE_VERIFIED);
        value.SetIsPrefered(true);
        ZuvoApInfo ap = Filled(0xAB);
        CPartnerApiSingleton::ConvertApInfo(value, &ap);
        if (c.ssidKept) {
            EXPECT_EQ(std::string(ap.ssid), c.ssid) << c.what;
            EXPECT_EQ(ap.ssid[32], '\0') << c.what;
        } else {
            EXPECT_TRUE(AllZero(ap.ssid, sizeof ap.ssid)) << c.what;
        }
        if (c.keyKept) {
            EXPECT_EQ(std::string(ap.enc_key), std::string(c.key.begin(), c.key.end())) << c.what;
            EXPECT_EQ(ap.enc_key[64], '\0') << c.what;
        } else {
            EXPECT_TRUE(AllZero(ap.enc_key, sizeof ap.enc_key)) << c.what;
        }
        EXPECT_EQ(std::vector<unsigned char>(ap.bssid, ap.bssid + 6), c.bssidBytes) << c.what;
        EXPECT_EQ(ap.enc_type, 4) << c.what;
        EXPECT_EQ(ap.ap_type, 1) << c.what;
        EXPECT_EQ(ap.is_prefered, 1) << c.what;
    }
}

TEST(PartnerApiConversions, AnEmptyValueGivesAZeroRecord) {
    // An answer without an access point (a connection status with none)
    // converts the empty value.
    ZuvoApInfo ap = Filled(0xCD);
    CPartnerApiSingleton::ConvertApInfo(ze::CApInfo(), &ap);
    EXPECT_TRUE(AllZero(ap.bssid, sizeof ap.bssid));
    EXPECT_TRUE(AllZero(ap.ssid, sizeof ap.ssid));
    EXPECT_TRUE(AllZero(ap.enc_key, sizeof ap.enc_key));
    EXPECT_EQ(ap.enc_type, 0);
    EXPECT_EQ(ap.ap_type, 0);
    EXPECT_EQ(ap.is_prefered, 0);
}

TEST(PartnerApiConversions, StatusFlagsLandInTheRecordsOwnOrder) {
    // Each flag alone: the record's byte that must carry it.
    struct Case {
        void (ze::CZuvoStatus::*set)(const bool&);
        size_t offset;
    };
    const std::vector<Case> cases = {
        {&ze::CZuvoStatus::SetAdapterEnabled, offsetof(ZuvoStatus, adapter_enabled)},
        {&ze::CZuvoStatus::SetOtherWifiManager, offsetof(ZuvoStatus, other_wifi_manager)},
        {&ze::CZuvoStatus::SetWifiServiceStarted, offsetof(ZuvoStatus, wifi_service_started)},
        {&ze::CZuvoStatus::SetDhcpServiceStarted, offsetof(ZuvoStatus, dhcp_service_started)},
        {&ze::CZuvoStatus::SetLanConnected, offsetof(ZuvoStatus, lan_connected)},
        {&ze::CZuvoStatus::SetWifiServiceEnabled, offsetof(ZuvoStatus, wifi_service_enabled)},
        {&ze::CZuvoStatus::SetInternetConnected, offsetof(ZuvoStatus, internet_connected)},
        {&ze::CZuvoStatus::SetMeasuredBw, offsetof(ZuvoStatus, measured_bw)},
        {&ze::CZuvoStatus::SetMeasuredInternet, offsetof(ZuvoStatus, measured_internet)},
        {&ze::CZuvoStatus::SetHotspotGate, offsetof(ZuvoStatus, portal_detected)},
        {&ze::CZuvoStatus::SetPremiumUser, offsetof(ZuvoStatus, premium_user)},
    };
    for (const Case& c : cases) {
        ze::CZuvoStatus value;
        (value.*c.set)(true);
        ZuvoStatus status;
        std::memset(static_cast<void*>(&status), 7, sizeof status);
        CPartnerApiSingleton::ConvertStatus(value, &status);
        const auto* bytes = reinterpret_cast<const unsigned char*>(&status);
        for (size_t i = 0; i < sizeof status; ++i) EXPECT_EQ(bytes[i], i == c.offset ? 1 : 0) << c.offset << " " << i;
    }
}

TEST(PartnerApiConversions, BssidBytesAndKeyBuffersBecomeRequestTexts) {
    const unsigned char bssid[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    EXPECT_EQ(CPartnerApiSingleton::BssidText(bssid), "001a2b3c4d5e");
    EXPECT_EQ(CPartnerApiSingleton::BssidText(nullptr), "");

    // A key buffer is read up to its NUL and never beyond 64 bytes; its
    // bytes widen one to one.
    const std::string seventy(70, 'x');
    const char high[] = {'\xE9', 'a', '\0'};
    struct Case {
        const char* what;
        const char* key;
        std::u16string expected;
    };
    const std::vector<Case> cases = {
        {"no buffer", nullptr, u""},
        {"an empty text", "", u""},
        {"a short text in a short buffer", "locked-key-1", u"locked-key-1"},
        {"a text longer than 64 bytes", seventy.c_str(), std::u16string(64, u'x')},
        {"a byte above 127", high, std::u16string{char16_t{0xE9}, u'a'}},
    };
    for (const Case& c : cases) EXPECT_EQ(CPartnerApiSingleton::WidenKey(c.key), c.expected) << c.what;
}

TEST(PartnerApiConversions, RecordsKeepTheirLayoutAndCopyWhole) {
    ZuvoApInfo from = Filled(0);
    std::strcpy(from.ssid, "Corner");
    from.enc_type = 3;
    from.is_prefered = 1;
    ZuvoApInfo to = Filled(0x55);
    to = from;
    EXPECT_STREQ(to.ssid, "Corner");
    EXPECT_EQ(to.enc_type, 3);
    EXPECT_EQ(to.is_prefered, 1);
    ZuvoApLocation a{};
    a.latitude = 1.5;
    a.longitude = -2.25;
    ZuvoApLocation b{};
    b = a;
    EXPECT_EQ(b.latitude, 1.5);
    EXPECT_EQ(b.longitude, -2.25);
}

TEST(PartnerApiConversions, FunctionsBeforeInitAnswerFalseAndTouchNothing) {
    ZuvoStatus status;
    std::memset(static_cast<void*>(&status), 9, sizeof status);
    EXPECT_FALSE(ZuvoGetStatus(&status));
    for (size_t i = 0; i < sizeof status; ++i) EXPECT_EQ(reinterpret_cast<unsigned char*>(&status)[i], 9);
    std::vector<ZuvoApInfo> list(2, Filled(1));
    EXPECT_FALSE(ZuvoGetSeenApList(ZUVO_AP_TYPE_NONE, &list));
    EXPECT_EQ(list.size(), 2u);
    ZuvoLong version = 77;
    EXPECT_FALSE(ZuvoGetVersion(&version));
    EXPECT_EQ(version, 77);
    EXPECT_FALSE(ZuvoConnectBySSID("Locked", nullptr));
    EXPECT_FALSE(ZuvoDisconnect());
    // The setters answer true without a session.
    EXPECT_TRUE(ZuvoSetListRefreshedCallback(nullptr));
}

}  // namespace partnerapi_conversions_test
