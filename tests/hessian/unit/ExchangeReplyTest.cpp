// The replies of the exchanges read from hand-made bytes: what the getters
// copy, what they leave, and the topology reply's cursor.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CCCMPTopology.h"
#include "CCMPConnect.h"
#include "CMacAddr.h"
#include "TypedHessian.h"

using namespace std::string_literals;
namespace hes = zuvo::test::hes;
using namespace zuvo_protocol;
using zuvo_data_layer::SVerifiedSiteItem;
using zuvo_data_layer::SVerUpdateParams;

namespace {

bool Read(CCMPMessage& message, const std::string& value) {
    const std::string reply = hes::Reply(value);
    return message.ReadResponse(reply.data(), static_cast<uint32_t>(reply.size()));
}

std::string Update(int32_t flags) {
    return hes::Map("zuvo.cl.Update", {{"flags", hes::Int(flags)},
                                       {"zuvoVer", hes::Long(1000200030004LL)},
                                       {"title", hes::Str("T")},
                                       {"descr", hes::Str("")},
                                       {"host", hes::Str("h.test")},
                                       {"path", hes::kNull},
                                       {"port", hes::Int(0x10050)},  // the low 16 bits: 80
                                       {"kbytes", hes::Int(5000)}});
}

TEST(ConnectReply, TheUpdateKindKeepsZeroToThreeOnly) {
    const struct {
        int32_t flags;
        int32_t kind;
        bool update;
        bool critical;
    } cases[] = {{0, 0, false, false}, {1, 1, true, false},  {2, 2, true, true},
                 {3, 3, true, false},  {7, 0, false, false}, {0x103, 3, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        CCMPConnect message;
        ASSERT_TRUE(Read(message, hes::Map("zuvo.cl.ResConnectV2", {{"update", Update(c.flags)}})));
        SVerUpdateParams params;
        params.description = u"kept";
        params.path = u"kept";
        EXPECT_TRUE(message.GetClientSwUpdateData(params));
        EXPECT_EQ(params.updateKind, c.kind);
        EXPECT_EQ(params.IsThereUpdate(), c.update);
        EXPECT_EQ(params.IsCriticalUpdate(), c.critical);
        EXPECT_EQ(params.version, 1000200030004u);
        EXPECT_EQ(params.port, 80);
        EXPECT_EQ(params.sizeKb, 5000);
        EXPECT_EQ(params.title, u"T");
        EXPECT_EQ(params.host, u"h.test");
        EXPECT_EQ(params.description, u"kept");  // empty
        EXPECT_EQ(params.path, u"kept");         // absent
    }
}

TEST(ConnectReply, WhatTheReplyLacksComesFromTheRecordsInitialState) {
    CCMPConnect message;
    ASSERT_TRUE(Read(message, hes::Map("zuvo.cl.ResConnectV2", {{"status", hes::Int(0)}})));
    SVerUpdateParams params;
    params.title = u"kept";
    EXPECT_TRUE(message.GetClientSwUpdateData(params));
    EXPECT_EQ(params.updateKind, 0);
    EXPECT_EQ(params.port, 0);
    EXPECT_EQ(params.sizeKb, 0);
    EXPECT_EQ(params.version, 0u);
    EXPECT_EQ(params.title, u"kept");

    std::vector<SVerifiedSiteItem> sites(2);
    EXPECT_TRUE(message.GetVerificationData(sites));
    EXPECT_EQ(sites.size(), 2u);
    bool forceOpen = true;
    std::u16string url = u"kept";
    message.GetSpotURLData(forceOpen, url);
    EXPECT_FALSE(forceOpen);
    EXPECT_EQ(url, u"kept");
    int retry = -1, timeout = -1, topology = -1, scan = -1, spots = -1;
    EXPECT_TRUE(message.GetNetworkParameters(retry, timeout, topology, scan, spots));
    EXPECT_EQ(retry + timeout + topology + scan + spots, 0);
}

TEST(ConnectReply, SitesAreAppendedInTheOrderReceived) {
    auto site = [](const std::string& name, const std::string& body) {
        return hes::Map("zuvo.cl.VerSite", {{"name", hes::Str(name)},
                                            {"url", hes::Str(name + ".test")},
                                            {"path", hes::Str("/")},
                                            {"hdrName", hes::kNull},
                                            {"hdrValue", hes::Str("")},
                                            {"body", body}});
    };
    CCMPConnect message;
    ASSERT_TRUE(Read(
        message, hes::Map("zuvo.cl.ResConnectV2",
                          {{"verSite", hes::List("[zuvo.cl.VerSite", {site("a", hes::Bin("\x61\x80\x62")),
                                                                      site("b", hes::kNull), site("c", hes::Bin(""))})},
                           {"forceOpenUrl", hes::Int(2)},
                           {"apUrl", hes::Str("http://spot.test/")}})));
    std::vector<SVerifiedSiteItem> sites(2);
    sites[1].name = u"second";
    EXPECT_TRUE(message.GetVerificationData(sites));
    ASSERT_EQ(sites.size(), 5u);
    EXPECT_EQ(sites[1].name, u"second");
    EXPECT_EQ(sites[2].name, u"a");
    EXPECT_EQ(sites[2].host, u"a.test");
    EXPECT_EQ(sites[2].body, u"\x0061\xFF80\x0062");
    EXPECT_TRUE(sites[2].isHomeSite());
    EXPECT_EQ(sites[3].name, u"b");
    EXPECT_TRUE(sites[3].body.empty());
    EXPECT_TRUE(sites[3].headerName.empty());
    EXPECT_EQ(sites[4].name, u"c");
    EXPECT_FALSE(sites[4].isHomeSite());
    bool forceOpen = false;
    std::u16string url;
    message.GetSpotURLData(forceOpen, url);
    EXPECT_TRUE(forceOpen);
    EXPECT_EQ(url, u"http://spot.test/");
}

// Exposes the file-name check.
class Topology : public CCCMPTopology {
public:
    using CCCMPTopology::ValidateResultFileName;
};

TEST(TopologyReply, OnlyPartitionFilesOfTheKnownKindsAreFetched) {
    const struct {
        const char16_t* name;
        bool fetched;
    } cases[] = {{u"c_1", true}, {u"P_x.bin", true}, {u"v_9", true},   {u"C_a", true},
                 {u"p_b", true}, {u"V_c", true},     {u"c1_2", false}, {u"x_12", false},
                 {u"c_", false}, {u"", false},       {u"_c_", false},  {u"cc_", false}};
    for (const auto& c : cases) {
        const std::u16string name = c.name;
        EXPECT_EQ(Topology::ValidateResultFileName(name), c.fetched) << std::string(name.begin(), name.end());
    }

    Topology message;
    auto file = [](const std::string& name) {
        return hes::Map("zuvo.cl.ResPartition", {{"pidName", name}, {"url", hes::Str("http://p.test/")}});
    };
    ASSERT_TRUE(Read(
        message, hes::Map("zuvo.cl.ResTopology",
                          {{"communityCacheRes",
                            hes::Map("zuvo.cl.CommCacheRes",
                                     {{"maxPartitions", hes::Int(12)},
                                      {"partitionElemRes", hes::List("[zuvo.cl.ResPartition",
                                                                     {file(hes::Str("c_1")), file(hes::Str("x_12")),
                                                                      file(hes::kNull), file(hes::Str("v_9"))})}})}})));
    EXPECT_EQ(message.GetMaximumPartitions(), 12);
    std::vector<resultFileStruct> files(1);
    message.GetResultFiles(files);
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[1].fileName, u"c_1");
    EXPECT_EQ(files[1].url, u"http://p.test/");
    EXPECT_EQ(files[2].fileName, u"v_9");
}

std::string ApRes(int32_t category, const std::string& bssid) {
    return hes::Map(
        "zuvo.cl.ApRes",
        {{"checkCategory", hes::Int(category)},
         {"scanRes", hes::Map("zuvo.cl.ScanResInfo",
                              {{"cnrId", hes::Long(-1)}, {"bssid", bssid}, {"systemQuality", hes::Int(0xFFFF)}})},
         {"captiveRes", hes::Map("zuvo.cl.ApCaptiveRes", {{"serviceType", hes::Int(0x80)},
                                                          {"loginType", hes::Int(1)},
                                                          {"payType", hes::Int(0)},
                                                          {"protocolType", hes::Int(-3)}})},
         {"connectivityRes",
          hes::Map("zuvo.cl.ConnectivityRes",
                   {{"accessibility", hes::Int(0x8003)}, {"dns", hes::Str("")}, {"freshness", hes::Long(-2)}})}});
}

std::string TopologyReply(std::initializer_list<std::string> elements) {
    return hes::Map("zuvo.cl.ResTopology",
                    {{"header", hes::Header(1, 2, 3, -1, 5)}, {"apList", hes::List("[zuvo.cl.ApRes", elements)}});
}

TEST(TopologyReply, TheCursorWalksTheElementsOnceAndThenStays) {
    CCCMPTopology message;
    ASSERT_TRUE(Read(message, TopologyReply({ApRes(1, hes::Bin("\x00\x01\x02\x03\x04\x05"s)),
                                             ApRes(2, hes::Bin("\x01\x02\x03\x04\x05")), ApRes(3, hes::kNull)})));
    EXPECT_TRUE(message.ClientNeedsToReLogin());
    EXPECT_FALSE(message.ClientNeedsToResendTopology());
    EXPECT_EQ(message.GetNumOfApsElements(), 3);

    // Before the first step nothing is copied.
    uint64_t cnr = 7;
    CMacAddr bssid(0x665544332211ULL);
    const CMacAddr before = bssid;
    int quality = 7;
    EXPECT_FALSE(message.GetElementScanInfo(cnr, bssid, quality));
    EXPECT_EQ(cnr, 7u);
    EXPECT_EQ(quality, 7);

    ASSERT_TRUE(message.GetNextElement());
    int category = 0;
    EXPECT_TRUE(message.GetElementCheckCategory(category));
    EXPECT_EQ(category, 1);
    EXPECT_TRUE(message.GetElementScanInfo(cnr, bssid, quality));
    EXPECT_EQ(cnr, UINT64_MAX);
    EXPECT_EQ(quality, -1);
    const unsigned char expected[6] = {0, 1, 2, 3, 4, 5};
    EXPECT_EQ(bssid, CMacAddr(expected));
    int service = 0, login = 0, pay = 9, protocol = 0;
    EXPECT_TRUE(message.GetElementCaptiveInfo(service, login, pay, protocol));
    EXPECT_EQ(service, -128);
    EXPECT_EQ(login, 1);
    EXPECT_EQ(pay, 0);
    EXPECT_EQ(protocol, -3);
    int accessibility = 0, devices = 1, timeIp = 1, timeInet = 1, users = 1, bw = 1;
    uint64_t freshness = 0;
    std::u16string dns = u"kept", ip = u"kept";
    EXPECT_TRUE(message.GetElementConnectInfo(accessibility, dns, ip, devices, timeIp, timeInet, users, bw, freshness));
    EXPECT_EQ(accessibility, -32765);
    EXPECT_EQ(dns, u"kept");
    EXPECT_EQ(ip, u"kept");
    EXPECT_EQ(devices + timeIp + timeInet + users + bw, 0);
    EXPECT_EQ(freshness, UINT64_MAX - 1);

    // A bssid of 5 bytes or none: number and quality copied, address not.
    bssid = before;
    for (int i = 2; i <= 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(message.GetNextElement());
        cnr = 0;
        quality = 0;
        EXPECT_FALSE(message.GetElementScanInfo(cnr, bssid, quality));
        EXPECT_EQ(cnr, UINT64_MAX);
        EXPECT_EQ(quality, -1);
        EXPECT_EQ(bssid, before);
        EXPECT_TRUE(message.GetElementCheckCategory(category));
        EXPECT_EQ(category, i);
    }
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(message.GetNextElement());
    category = 0;
    EXPECT_FALSE(message.GetElementCheckCategory(category));
    EXPECT_EQ(category, 0);
}

TEST(TopologyReply, AnEmptyListHasNoElementAndANewReplyDropsTheCurrentOne) {
    CCCMPTopology empty;
    ASSERT_TRUE(Read(empty, TopologyReply({})));
    EXPECT_EQ(empty.GetNumOfApsElements(), 0);
    EXPECT_FALSE(empty.GetNextElement());
    ASSERT_TRUE(Read(empty, hes::Map("zuvo.cl.ResTopology", {{"header", hes::Header(1, 2, 3, -2, 5)}})));
    EXPECT_TRUE(empty.ClientNeedsToResendTopology());
    EXPECT_FALSE(empty.ClientNeedsToReLogin());

    // The element under the cursor belongs to the reply's list: reading
    // again (here a reply that fails half-way) leaves no current element.
    CCCMPTopology message;
    ASSERT_TRUE(Read(message, TopologyReply({ApRes(1, hes::kNull), ApRes(2, hes::kNull)})));
    ASSERT_TRUE(message.GetNextElement());
    const std::string cut = hes::Reply(TopologyReply({ApRes(5, hes::kNull)}));
    EXPECT_FALSE(message.ReadResponse(cut.data(), static_cast<uint32_t>(cut.size() - 10)));
    int category = -5;
    EXPECT_FALSE(message.GetElementCheckCategory(category));
    EXPECT_EQ(category, -5);
}

}  // namespace
