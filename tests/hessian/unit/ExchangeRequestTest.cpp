// The requests of the four exchanges, byte for byte: every member in wire
// order, the parts the engine does not set in their initial state, and
// texts present or null as each exchange says.
#include <gtest/gtest.h>

#include <string>

#include "CCCMPTopology.h"
#include "CCMPClientBehavior.h"
#include "CCMPConnect.h"
#include "CCMPRegister.h"
#include "CMacAddr.h"
#include "CSsid.h"
#include "CZuvoOutput.h"
#include "HessianValues.h"
#include "TypedHessian.h"
#include "zuvo/cl/ApReq.h"

using namespace std::string_literals;
using zuvo::test::QuoteBytes;
namespace hes = zuvo::test::hes;
using namespace zuvo_protocol;

namespace {

const std::string kMacBytes = "\x00\x1A\x2B\x3C\x4D\x5E"s;

CMacAddr Mac() {
    CMacAddr mac;
    mac.SetMacAddress(0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E);
    return mac;
}

CSsid Ssid(const std::string& name) {
    CSsid ssid;
    ssid.assign(name.data(), static_cast<unsigned>(name.size()));
    return ssid;
}

// The 32 bytes of a network-name buffer holding the name.
std::string SsidBytes(const std::string& name) { return name + std::string(32 - name.size(), '\0'); }

std::string Built(CCMPMessage& message) {
    CZuvoOutput output(512);
    EXPECT_TRUE(message.BuildRequest(output));
    return zuvo::test::Bytes(output);
}

// The bytes hold the part (shown quoted when they do not).
testing::AssertionResult Holds(const std::string& bytes, const std::string& part) {
    if (bytes.find(part) != std::string::npos) return testing::AssertionSuccess();
    return testing::AssertionFailure() << QuoteBytes(bytes) << "\ndoes not hold\n" << QuoteBytes(part);
}

std::string OsInfo(int32_t maj, int32_t min, int32_t sp, int32_t build, int32_t rev, const std::string& edit,
                   int32_t language) {
    return hes::Map("zuvo.cl.OsInfo", {{"osMaj", hes::Int(maj)},
                                       {"osMin", hes::Int(min)},
                                       {"osSp", hes::Int(sp)},
                                       {"osBuild", hes::Int(build)},
                                       {"osRev", hes::Int(rev)},
                                       {"osEdit", edit},
                                       {"language", hes::Int(language)}});
}

TEST(ConnectRequest, CarriesEveryMemberInWireOrder) {
    CCMPConnect message;
    ASSERT_TRUE(message.PrepareRequestHeader(1, 2, 3, 4, 5));
    ASSERT_TRUE(message.PrepareRequestBody(1234, -2, Ssid("ab"), Mac()));
    ASSERT_TRUE(message.PrepareRequestBodyOsInfo(6, 1, 2, 7601, 3, 1033, "Pro\xE9"));
    EXPECT_EQ(QuoteBytes(Built(message)),
              QuoteBytes(hes::Call("zuvoClConnectV2",
                                   hes::Map("zuvo.cl.ReqConnect",
                                            {{"reqID", hes::Int(0)},
                                             {"header", hes::Header(1, 2, 3, 5, 4)},
                                             {"bssid", hes::Bin(kMacBytes)},
                                             {"ssid", hes::Bin(SsidBytes("ab"))},
                                             {"zuvoVer", hes::Long(1000200030004LL)},
                                             {"cellOperator", hes::Str("")},
                                             {"dataChannelMask", hes::Int(0)},
                                             {"flags", hes::Long(-2)},
                                             {"oneTouch", hes::List("[zuvo.cl.OneTouchBtnData", {})},
                                             // each byte of the edition is one unit: 0xE9 is U+00E9
                                             {"osInfo", OsInfo(6, 1, 2, 7601, 3, "S\x00\x04Pro\xC3\xA9"s, 1033)}}))));
}

TEST(ConnectRequest, WithoutItsPartsTheRecordsGoOutInTheirInitialState) {
    CCMPConnect bodyOnly;
    ASSERT_TRUE(bodyOnly.PrepareRequestBody(57, 0, CSsid(), CMacAddr()));
    EXPECT_EQ(QuoteBytes(Built(bodyOnly)),
              QuoteBytes(hes::Call("zuvoClConnectV2", hes::Map("zuvo.cl.ReqConnect",
                                                               {{"reqID", hes::Int(0)},
                                                                {"header", hes::Header(0, 0, 0, 0, 0)},
                                                                {"bssid", hes::Bin(std::string(6, '\0'))},
                                                                {"ssid", hes::Bin(std::string(32, '\0'))},
                                                                {"zuvoVer", hes::Long(50007)},
                                                                {"cellOperator", hes::Str("")},
                                                                {"dataChannelMask", hes::Int(0)},
                                                                {"flags", hes::Long(0)},
                                                                {"oneTouch", hes::List("[zuvo.cl.OneTouchBtnData", {})},
                                                                {"osInfo", OsInfo(0, 0, 0, 0, 0, hes::kNull, 0)}}))));
    // Nothing prepared: texts and byte arrays null.
    CCMPConnect bare;
    EXPECT_TRUE(Holds(Built(bare), hes::Str("bssid") + "N" + hes::Str("ssid") + "N" + hes::Str("zuvoVer") +
                                       hes::Long(0) + hes::Str("cellOperator") + "N"));
}

TEST(ConnectRequest, TheVersionGoesInItsSixtyFourBitForm) {
    const struct {
        int version;
        int64_t sent;
    } cases[] = {{1234, 1000200030004LL}, {57, 50007}, {3930, 3000900030000LL}, {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        CCMPConnect connect;
        ASSERT_TRUE(connect.PrepareRequestBody(c.version, 0, CSsid(), CMacAddr()));
        const std::string sent = hes::Str("zuvoVer") + hes::Long(c.sent);
        EXPECT_TRUE(Holds(Built(connect), sent));
        CCMPRegister registration;
        ASSERT_TRUE(registration.PrepareRequestBody(c.version, 0, CMacAddr()));
        EXPECT_TRUE(Holds(Built(registration), sent));
    }
}

TEST(RegisterRequest, CarriesItsThirteenMembersInWireOrder) {
    CCMPRegister message;
    ASSERT_TRUE(message.PrepareRequestHeader(0, 0, 0, 5, 0));
    ASSERT_TRUE(message.PrepareRequestBody(57, 3, Mac()));
    ASSERT_TRUE(message.PrepareRequestBodyOsInfo(10, 0, 0, 19045, 1, 1031, "Home"));
    ASSERT_TRUE(message.PrepareRequestBodyCampaign(11, 22, 33, 44, "r\xE9", 55, ""));
    EXPECT_EQ(
        QuoteBytes(Built(message)),
        QuoteBytes(hes::Call("zuvoClRegister",
                             hes::Map("zuvo.cl.ReqRegister",
                                      {{"reqID", hes::Int(0)},
                                       {"header", hes::Header(0, 0, 0, 0, 5)},
                                       {"zuvoVer", hes::Long(50007)},
                                       {"mac", hes::Bin(kMacBytes)},
                                       {"uniqId", hes::Bin(kMacBytes)},
                                       {"manuf", hes::Str("")},
                                       {"model", hes::Str("")},
                                       {"secSinceInst", hes::Int(0)},
                                       {"resX", hes::Int(0)},
                                       {"resY", hes::Int(0)},
                                       {"flags", hes::Long(3)},
                                       {"osInfo", OsInfo(10, 0, 0, 19045, 1, hes::Str("Home"), 1031)},
                                       {"campaign", hes::Map("zuvo.cl.Cmpgn", {{"channel", hes::Int(11)},
                                                                               {"id", hes::Int(22)},
                                                                               {"keyword", hes::Int(33)},
                                                                               {"creative", hes::Int(44)},
                                                                               {"referringUrl", "S\x00\x02r\xC3\xA9"s},
                                                                               {"landPage", hes::Int(55)},
                                                                               {"downloadDate", hes::Long(0)},
                                                                               {"cookie", hes::Str("")}})}}))));

    // Without the campaign: its numbers 0 and both texts null.
    CCMPRegister bare;
    ASSERT_TRUE(bare.PrepareRequestBody(57, 3, Mac()));
    const std::string campaign = hes::Map("zuvo.cl.Cmpgn", {{"channel", hes::Int(0)},
                                                            {"id", hes::Int(0)},
                                                            {"keyword", hes::Int(0)},
                                                            {"creative", hes::Int(0)},
                                                            {"referringUrl", hes::kNull},
                                                            {"landPage", hes::Int(0)},
                                                            {"downloadDate", hes::Long(0)},
                                                            {"cookie", hes::kNull}});
    EXPECT_TRUE(Holds(Built(bare), campaign));
}

std::string Measure(int32_t recType, int64_t first) {
    return hes::Map("zuvo.cl.MeasureReq", {{"recType", hes::Int(recType)},
                                           {"cnu", hes::Long(first)},
                                           {"cnr", hes::Long(first + 1)},
                                           {"crTmSrvr", hes::Long(first + 2)},
                                           {"crTmLcl", hes::Long(first + 3)},
                                           {"duration", hes::Long(first + 4)},
                                           {"sessType", hes::Int(6)},
                                           {"wifiRx", hes::Long(first + 5)},
                                           {"wifiTx", hes::Long(first + 6)},
                                           {"cellRx", hes::Long(first + 7)},
                                           {"cellTx", hes::Long(first + 8)},
                                           {"totalConnTm", hes::Long(first + 9)},
                                           {"apConnTm", hes::Long(first + 10)},
                                           {"bw", hes::Int(-13)},
                                           {"connDev", hes::Int(14)}});
}

std::string Event(int32_t recType, int64_t first, const std::string& cnr, const std::string& ssid,
                  const std::string& failReason) {
    return hes::Map("zuvo.cl.EventReq", {{"recType", hes::Int(recType)},
                                         {"cnu", hes::Long(first)},
                                         {"evTmSrvr", hes::Long(first + 1)},
                                         {"evTmLcl", hes::Long(first + 2)},
                                         {"duration", hes::Long(first + 3)},
                                         {"clVer", hes::Long(first + 4)},
                                         {"cnr", cnr},
                                         {"ssid", ssid},
                                         {"failReason", failReason}});
}

std::string Behaviour(const std::string& measures, const std::string& events) {
    return hes::Call("zuvoClBehavior", hes::Map("zuvo.cl.ReqBehavior", {{"reqID", hes::Int(0)},
                                                                        {"header", hes::Header(1, 2, 3, 4, 5)},
                                                                        {"measureList", measures},
                                                                        {"eventList", events}}));
}

TEST(BehaviourRequest, RecordsGoOutInTwoListsEachInCallOrder) {
    CCMPClientBehavior empty;
    ASSERT_TRUE(empty.PrepareRequestHeader(1, 2, 3, 5, 4));
    EXPECT_EQ(QuoteBytes(Built(empty)),
              QuoteBytes(Behaviour(hes::List("[zuvo.cl.MeasureReq", {}), hes::List("[zuvo.cl.EventReq", {}))));

    CCMPClientBehavior message;
    ASSERT_TRUE(message.PrepareRequestHeader(1, 2, 3, 5, 4));
    IClientBehaviorMessage& store = message;
    EXPECT_TRUE(store.AddEventInfo(1, 10, 11, 12, 13, 14));
    EXPECT_TRUE(store.AddMeasurementInfo(2, 1LL << 40, (1LL << 40) + 1, (1LL << 40) + 2, (1LL << 40) + 3,
                                         (1LL << 40) + 4, 6, (1LL << 40) + 5, (1LL << 40) + 6, (1LL << 40) + 7,
                                         (1LL << 40) + 8, (1LL << 40) + 9, (1LL << 40) + 10, -13, 14));
    EXPECT_TRUE(store.AddEventInfo(3, 20, 21, 22, 23, 24, -5, CZuvoString(u""), 0x80000000u));
    EXPECT_TRUE(store.AddMeasurementInfo(4, -7, -6, -5, -4, -3, 6, -2, -1, 0, 1, 2, 3, -13, 14));
    EXPECT_TRUE(store.AddEventInfo(5, 30, 31, 32, 33, 34, 35, CZuvoString(u"a\u00E9"), 7));
    EXPECT_EQ(QuoteBytes(Built(message)),
              QuoteBytes(Behaviour(hes::List("[zuvo.cl.MeasureReq", {Measure(2, 1LL << 40), Measure(4, -7)}),
                                   hes::List("[zuvo.cl.EventReq",
                                             {// the short form: no access point, no network name, no reason
                                              Event(1, 10, hes::Long(0), hes::kNull, hes::Int(0)),
                                              // the long form: an empty name is present
                                              Event(3, 20, hes::Long(-5), hes::Str(""), hes::Int(INT32_MIN)),
                                              Event(5, 30, hes::Long(35),
                                                    "S\x00\x02"
                                                    "a\xC3\xA9"s,
                                                    hes::Int(7))}))));
}

// The topology request's parts, initial or as given.
std::string Scan(int64_t cnr, const std::string& bssid, const std::string& ssid, int32_t apType, int32_t encType,
                 int32_t rssi) {
    return hes::Map("zuvo.cl.ScanReqInfo", {{"cnrId", hes::Long(cnr)},
                                            {"bssid", bssid},
                                            {"ssid", ssid},
                                            {"apType", hes::Int(apType)},
                                            {"encType", hes::Int(encType)},
                                            {"rssi", hes::Int(rssi)}});
}
std::string Location(int32_t flag, int32_t type, double lat, double longt) {
    return hes::Map("zuvo.cl.LocationReq", {{"mapErrorFlag", hes::Int(flag)},
                                            {"mapType", hes::Int(type)},
                                            {"lat", hes::Dbl(lat)},
                                            {"longt", hes::Dbl(longt)}});
}
std::string PublicInfo(int32_t type, const std::string& title, const std::string& category,
                       const std::string& description) {
    return hes::Map(
        "zuvo.cl.PublicInfoReq",
        {{"infoType", hes::Int(type)}, {"title", title}, {"category", category}, {"description", description}});
}
std::string Element(const std::string& scan, const std::string& connectivity, const std::string& captive,
                    const std::string& wispr, const std::string& location, const std::string& publicInfo,
                    const std::string& address, const std::string& general) {
    return hes::Map("zuvo.cl.ApReq", {{"scanReq", scan},
                                      {"connectivityReq", connectivity},
                                      {"captiveReq", captive},
                                      {"wispInfoReq", wispr},
                                      {"locationReq", location},
                                      {"publicInfoReq", publicInfo},
                                      {"addressReq", address},
                                      {"generalInfoReq", general}});
}
std::string Topology(const std::string& isLan, const std::string& error, const std::string& partitions,
                     const std::string& elements) {
    return hes::Call("zuvoClTopology",
                     hes::Map("zuvo.cl.ReqTopology",
                              {{"reqID", hes::Int(0)},
                               {"header", hes::Header(1, 2, 3, 4, 5)},
                               {"generalReq", hes::Map("zuvo.cl.GeneralReq", {{"isLan", isLan}})},
                               {"commCacheReq",
                                hes::Map("zuvo.cl.CommCacheReq", {{"error", error}, {"partitionElemReq", partitions}})},
                               {"apList", elements}}));
}

TEST(TopologyRequest, ElementsCarryTheirSetPartsAndNullForTheRest) {
    using namespace zuvo::enumarations;
    CCCMPTopology message;
    ASSERT_TRUE(message.PrepareRequestHeader(1, 2, 3, 5, 4));
    message.SetLan(0x1FF);  // the low 8 bits, as a signed byte
    message.SetCommCacheError(u"");
    ASSERT_TRUE(message.AddRequestPartitionElement(u"c_1", 1ULL << 63, 0xFFFFFFFFu));
    ASSERT_TRUE(message.AddRequestPartitionElement(u"", 0, 0));

    // Scan, location, a public part of 0 and three empty texts, and a
    // general part with an empty text.
    ASSERT_TRUE(message.ResetApElement());
    message.SetElementScanReqInfo(-9, Mac(), Ssid("Lobby"), 0x101, 0x84, -60);
    message.SetElementLocationInfo(1, 15, 52.5, -13.25);
    message.SetElementPublicInfo(0, u"", u"", u"");
    message.SetElementGeneralInfo(u"");
    ASSERT_TRUE(message.AddApElement());
    // Started and appended without any setter.
    ASSERT_TRUE(message.ResetApElement());
    ASSERT_TRUE(message.AddApElement());
    // Every other part; the WISPr proxy given changes its default of -1.
    ASSERT_TRUE(message.ResetApElement());
    message.SetElementConnectReqInfo(true, -2, u"10.0.0.1", u"");
    message.SetElementCaptiveInfo(static_cast<eServiceType>(0x1FF), eCaptiveLoginCredentials, eCaptivePayUnknown,
                                  static_cast<eCaptiveProtocolType>(9), u"d", u"p");
    message.SetElementWisprInfo(u"n", u"", u"l", u"a", 1, u"o");
    message.SetElementAddressInfo(u"DE", u"", u"Berlin", u"x");
    ASSERT_TRUE(message.AddApElement());

    const std::string initialScan = Scan(0, hes::kNull, hes::kNull, 0, 0, 0);
    const std::string initialLocation = Location(0, 0, 0, 0);
    const std::string initialPublic = PublicInfo(0, hes::kNull, hes::kNull, hes::kNull);
    const std::string expected = Topology(
        hes::Int(-1), hes::kNull,
        hes::List("[zuvo.cl.ReqPartition",
                  {hes::Map("zuvo.cl.ReqPartition", {{"pidName", hes::Str("c_1")},
                                                     {"timeStamp", hes::Long(INT64_MIN)},
                                                     {"errIndication", hes::Int(-1)}}),
                   hes::Map("zuvo.cl.ReqPartition",
                            {{"pidName", hes::kNull}, {"timeStamp", hes::Long(0)}, {"errIndication", hes::Int(0)}})}),
        hes::List("[zuvo.cl.ApReq",
                  {Element(Scan(-9, hes::Bin(kMacBytes), hes::Bin(SsidBytes("Lobby")), 1, -124, -60), hes::kNull,
                           hes::kNull, hes::kNull, Location(1, 15, 52.5, -13.25), initialPublic, hes::kNull,
                           hes::Map("zuvo.cl.GeneralInfoReq", {{"organization", hes::kNull}})),
                   Element(initialScan, hes::kNull, hes::kNull, hes::kNull, initialLocation, initialPublic, hes::kNull,
                           hes::kNull),
                   Element(initialScan,
                           hes::Map("zuvo.cl.ConnectivityReq", {{"isConnected", hes::Int(1)},
                                                                {"accessibility", hes::Int(-2)},
                                                                {"dns", hes::Str("10.0.0.1")},
                                                                {"clientIpAddr", hes::kNull}}),
                           hes::Map("zuvo.cl.CaptiveReq", {{"serviceType", hes::Int(-1)},
                                                           {"loginType", hes::Int(2)},
                                                           {"payType", hes::Int(2)},
                                                           {"protocolType", hes::Int(9)},
                                                           {"redirectlinkDomain", hes::Str("d")},
                                                           {"redirectlinkParam", hes::Str("p")}}),
                           hes::Map("zuvo.cl.WispInfoReq", {{"networkId", hes::Str("n")},
                                                            {"locName", hes::kNull},
                                                            {"loginUrl", hes::Str("l")},
                                                            {"abortLoginUrl", hes::Str("a")},
                                                            {"proxy", hes::Int(1)},
                                                            {"logOffUrl", hes::Str("o")}}),
                           initialLocation, initialPublic,
                           hes::Map("zuvo.cl.AddressReq", {{"country", hes::Str("DE")},
                                                           {"state", hes::kNull},
                                                           {"city", hes::Str("Berlin")},
                                                           {"address", hes::Str("x")}}),
                           hes::kNull)}));
    EXPECT_EQ(QuoteBytes(Built(message)), QuoteBytes(expected));
}

TEST(TopologyRequest, AnUnsetWisprPartIsNullAndItsProxyStartsAtMinusOne) {
    CCCMPTopology message;
    ASSERT_TRUE(message.ResetApElement());
    message.SetElementWisprInfo(u"", u"", u"", u"", -1, u"");
    ASSERT_TRUE(message.AddApElement());
    const std::string wispr = hes::Map("zuvo.cl.WispInfoReq", {{"networkId", hes::kNull},
                                                               {"locName", hes::kNull},
                                                               {"loginUrl", hes::kNull},
                                                               {"abortLoginUrl", hes::kNull},
                                                               {"proxy", hes::Int(-1)},
                                                               {"logOffUrl", hes::kNull}});
    EXPECT_TRUE(Holds(Built(message), wispr));
    // The record a new element holds, before any setter, already has -1.
    zuvo::cl::ApReq element;
    EXPECT_EQ(element.wispInfoReq.proxy.Get(), -1);
    EXPECT_TRUE(element.wispInfoReq.IsNull());
}

TEST(TopologyRequest, TheCurrentElementRules) {
    CCCMPTopology message;
    ASSERT_TRUE(message.PrepareRequestHeader(1, 2, 3, 5, 4));
    // Without a current element setters do nothing and nothing is appended.
    message.SetElementScanReqInfo(1, Mac(), Ssid("x"), 0, 0, 0);
    message.SetElementGeneralInfo(u"ignored");
    EXPECT_FALSE(message.AddApElement());

    // A started element that is never appended is dropped by the next start.
    ASSERT_TRUE(message.ResetApElement());
    message.SetElementGeneralInfo(u"dropped");
    ASSERT_TRUE(message.ResetApElement());
    message.SetElementGeneralInfo(u"first");
    ASSERT_TRUE(message.AddApElement());
    // Appended once only; it stays current, and setters still change it.
    EXPECT_FALSE(message.AddApElement());
    message.SetElementGeneralInfo(u"changed");
    // Started and left: discarded with the message.
    ASSERT_TRUE(message.ResetApElement());
    message.SetElementGeneralInfo(u"left");

    const std::string bytes = Built(message);
    EXPECT_TRUE(Holds(bytes, hes::Map("zuvo.cl.GeneralInfoReq", {{"organization", hes::Str("changed")}})));
    for (const char* absent : {"dropped", "first", "left", "ignored"})
        EXPECT_EQ(bytes.find(absent), std::string::npos) << absent;
    // One element in the list.
    EXPECT_TRUE(Holds(bytes, "[zuvo.cl.ApReql" + hes::U32(1)));
}

}  // namespace
