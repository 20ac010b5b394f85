// The four exchanges end to end against the Java peer, through the
// product's web client: the peer decodes each request into its own classes
// field by field (and refuses one that breaks the rules every request
// keeps), answers with typed replies, and the messages' getters return its
// values.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CCCMPTopology.h"
#include "CCMPClientBehavior.h"
#include "CCMPConnect.h"
#include "CCMPRegister.h"
#include "CMacAddr.h"
#include "CSsid.h"
#include "CZuvoHessian.h"
#include "CZuvoOutput.h"
#include "HessianPeer.h"
#include "HessianValues.h"
#include "MachineRootFixture.h"
#include "NCommonExports.h"
#include "NFileOpers.h"
#include "ServerExchange.h"
#include "platform/OutsideHosts.h"
#include "platform/Text.h"

using namespace hessian::wrappers;
using namespace zuvo_protocol;
using zuvo::test::HessianPeer;

namespace {

// The peer's text form of a byte array above 16 bytes (see TypedPeer.java).
std::string JavaBytes(const std::string& bytes) {
    // The same sum as Java's Arrays.hashCode: start at 1, then 31 times the sum plus the byte.
    // Java's bytes are signed, so a lone 0xE9 counts as -23 and gives 31 - 23 = 8. Unsigned
    // arithmetic wraps as Java's int does, without the undefined overflow of a signed one.
    uint32_t h = 1;
    for (char b : bytes) h = 31 * h + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(b)));
    return "<" + std::to_string(bytes.size()) + " bytes, hash " + std::to_string(static_cast<int32_t>(h)) + ">";
}

// The length is passed along, so the name does not depend on a terminating zero. On the wire the
// name fills 32 bytes: the topology test expects "Lobby" followed by 27 zeros.
CSsid Ssid(const std::string& name) {
    CSsid ssid;
    ssid.assign(name.data(), static_cast<unsigned>(name.size()));
    return ssid;
}

// Only the last byte differs between addresses, so Mac(0x5E) appears in the peer's text as
// 0x001A2B3C4D5E.
CMacAddr Mac(unsigned char last) {
    CMacAddr mac;
    mac.SetMacAddress(0x00, 0x1A, 0x2B, 0x3C, 0x4D, last);
    return mac;
}

// Two ways lead to the same peer. The message under test goes through Exchange and the product's
// web client, while m_control makes plain calls beside it that set the peer's next answer and ask
// what it decoded. A test therefore queues a reply first, exchanges, and then compares both sides.
class ExchangePeer : public zuvo::test::ServerPeerTest {
protected:
    void SetUp() override {
        ServerPeerTest::SetUp();
        // A failed ASSERT in the base's SetUp returns from that function only, so without this
        // line the setup would go on without a server address.
        if (HasFatalFailure()) return;
        ASSERT_TRUE(m_control.CreateConnection(s_server->c_str(), HessianPeer::kPath));
    }

    // Builds, posts and reads one exchange; false when any step fails.
    static bool Exchange(CCMPMessage& message) {
        CZuvoOutput call(512);
        std::string reply;
        if (!message.BuildRequest(call) || !zuvo::test::PostToServer(call, reply)) return false;
        // reply ends with this function, yet the tests call the getters afterwards, so the message
        // itself has to keep whatever they need from it.
        return message.ReadResponse(reply.data(), static_cast<uint32_t>(reply.size()));
    }

    // The last exchange request as the peer decoded it.
    std::string LastExchange() {
        Object* out = nullptr;
        if (!m_control.CallMethod("lastExchange", &out, nullptr)) return "call failed";
        // A text is returned bare, so it compares directly with the expected record; anything else
        // is described with its type, which makes a wrong kind of answer readable in the failure.
        std::string text = out != nullptr && out->classname() == std::string("String")
                               ? static_cast<String*>(out)->value()
                               : zuvo::test::Describe(out);
        zuvo::test::FreeTree(out);
        return text;
    }

    // The status and description (ASCII: the generic writer counts a text in
    // bytes) of the next exchange reply.
    void NextReply(int status, const std::string& description) {
        // The peer uses the queued reply for the next exchange only, so each expected failure
        // needs a call of its own. A test that queues nothing gets status 0.
        List args(List::list_type{new Integer(status), new String(description)});
        Object* out = nullptr;
        ASSERT_TRUE(m_control.CallMethod("nextReply", &out, &args));
        // The arguments stay the caller's after the call and are deleted one by one; the result is
        // the caller's too and is freed as a tree.
        for (Object* arg : args.value()) delete arg;
        zuvo::test::FreeTree(out);
    }

    CZuvoHessian m_control;
};

TEST_F(ExchangePeer, ConnectSendsEveryFieldAndReadsThePeersReply) {
    CCMPConnect message;
    ASSERT_TRUE(message.PrepareRequestHeader(101, 202, 303, 5, 77));
    // The byte 0xE9 is negative as a signed char, so the hash of this name also checks that both
    // sides treat bytes as signed.
    const CSsid ssid = Ssid("Caf\xE9 net");
    // Each digit of the version gets four decimal places: 1234 becomes 1 0002 0003 0004, sent as
    // 1000200030004, and 57 elsewhere becomes 5 0007. The flags have a bit above the low 32, so a
    // cut to 32 bits would arrive as 1 and not 4294967297.
    ASSERT_TRUE(message.PrepareRequestBody(1234, (1LL << 32) + 1, ssid, Mac(0x5E)));
    ASSERT_TRUE(message.PrepareRequestBodyOsInfo(6, 1, 1, 7601, 17514, 1033, "Professional \xE9"));
    ASSERT_TRUE(Exchange(message));

    // The whole record is compared, so a field that is missing, swapped or set by mistake fails
    // the test. Fields without a value from the caller, such as cellOperator and oneTouch, must
    // arrive empty and not null.
    EXPECT_EQ(LastExchange(),
              "zuvo.cl.ReqConnect{reqID=0, header=zuvo.cl.Header{cnc=101, cnu=202, cnr=303, session=77, os=5}, "
              "bssid=0x001A2B3C4D5E, ssid=" +
                  JavaBytes(std::string(static_cast<const char*>(ssid), 32)) +
                  ", zuvoVer=1000200030004, cellOperator=\"\", dataChannelMask=0, flags=4294967297, oneTouch=[], "
                  "osInfo=zuvo.cl.OsInfo{osMaj=6, osMin=1, osSp=1, osBuild=7601, osRev=17514, "
                  "osEdit=\"Professional \\u00E9\", language=1033}}");

    // The starting values are chosen to show who wrote them: -1 must be replaced by the reply's
    // status, while the text must survive because a success carries none. The same trick with
    // "kept" is used throughout.
    int status = -1;
    std::u16string description = u"kept";
    EXPECT_TRUE(message.IsResponseOk(status, description));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(description, u"kept");
    int cnc = 0;
    EXPECT_TRUE(message.GetCNC(cnc));
    EXPECT_EQ(cnc, 101);
    EXPECT_EQ(message.GetCNR(), 303u);

    int retry = 0, timeout = 0, topology = 0, scan = 0, spots = 0;
    EXPECT_TRUE(message.GetNetworkParameters(retry, timeout, topology, scan, spots));
    EXPECT_EQ(retry, 3);
    EXPECT_EQ(timeout, 60000);  // above 32767: zero-extended
    EXPECT_EQ(topology, 3600);
    EXPECT_EQ(scan, 30);
    EXPECT_EQ(spots, 40);
    uint32_t partSize = 0;
    message.GetPartitionSize(partSize);
    EXPECT_EQ(partSize, 250000u);
    int fileSize = 0;
    int64_t serverTime = 0;
    message.GetLoggingParams(fileSize, serverTime);
    EXPECT_EQ(fileSize, 1048576);
    EXPECT_EQ(serverTime, 1300000000123LL);
    bool forceOpen = false;
    std::u16string url;
    message.GetSpotURLData(forceOpen, url);
    EXPECT_TRUE(forceOpen);  // the peer sends 2
    EXPECT_EQ(url, u"http://spot.test/welcome");

    // The peer offers the version it was told, in the 64-bit form.
    zuvo_data_layer::SVerUpdateParams update;
    EXPECT_TRUE(message.GetClientSwUpdateData(update));
    EXPECT_EQ(update.version, 1000200030004u);
    EXPECT_EQ(update.updateKind, 1);
    EXPECT_TRUE(update.IsThereUpdate());
    EXPECT_FALSE(update.IsCriticalUpdate());
    EXPECT_EQ(update.title, u"Zuvo update");
    EXPECT_EQ(update.description, u"Fixes");
    EXPECT_EQ(update.host, u"update.test");
    EXPECT_EQ(update.path, u"/files/setup.bin");
    EXPECT_EQ(update.port, 8080);
    EXPECT_EQ(update.sizeKb, 5000);

    // The getter appends and does not clear: the entry already there stays first, and the peer's
    // three sites follow it, which makes four.
    std::vector<zuvo_data_layer::SVerifiedSiteItem> sites(1);
    sites[0].name = u"earlier";
    EXPECT_TRUE(message.GetVerificationData(sites));
    ASSERT_EQ(sites.size(), 4u);
    EXPECT_EQ(sites[0].name, u"earlier");
    EXPECT_EQ(sites[1].name, u"Home");
    EXPECT_EQ(sites[1].host, u"home.test");
    EXPECT_EQ(sites[1].path, u"/check.html");
    EXPECT_EQ(sites[1].body, u"OK\uFFE9");  // each byte sign-extended
    EXPECT_TRUE(sites[1].isHomeSite());
    EXPECT_EQ(sites[2].headerName, u"X-Check");
    EXPECT_EQ(sites[2].headerValue, u"yes");
    EXPECT_FALSE(sites[2].isHomeSite());
    // Names and bodies widen differently: 0xE9 in this name becomes U+00E9, while the same byte in
    // the first site's body becomes U+FFE9.
    EXPECT_EQ(sites[3].name, u"caf\u00E9");
    EXPECT_EQ(sites[3].headerName, u"");

    // The dump of this reply lands in the log folder of the data folder.
    const std::u16string folder = NFileOpers::GetFullPath(NCommonExports::LOGS_FOLDER_NAME);
    ASSERT_TRUE(NFileOpers::CreateFolder(folder.c_str()));
    message.DumpResponse();
    const std::u16string path = folder + u"\\CCMP Connect response.txt";
    BYTE* data = nullptr;
    DWORD length = 0;
    // The buffer comes back as the caller's, to be released with delete[]. It is copied by its
    // length, so a zero byte in the file would not cut the text short.
    ASSERT_TRUE(NFileOpers::GetFileData(path.c_str(), &data, &length));
    const std::string dump(reinterpret_cast<const char*>(data), length);
    delete[] data;
    // The dump writes the values as they arrived, not as the getters present them: the body's last
    // byte is the single 0xE9 and not U+FFE9, and the force flag is 2 where the getter gives true.
    for (const char* line : {"CNC:     101\r\n", "Session: 77\r\n", "Packet Timeout:     60000\r\n", "Count: 3\r\n",
                             "Body:  OK\xE9\r\n", "Name:  caf\xE9\r\n", "Version:     1000200030004\r\n",
                             "Server time:        1300000000123\r\n", "Force flag: 2\r\n"}) {
        EXPECT_NE(dump.find(line), std::string::npos) << line;
    }
}

TEST_F(ExchangePeer, ConnectFailuresCarryTheUnsignedStatusAndTheText) {
    NextReply(255, "Denied");
    CCMPConnect message;
    // On this path the text does replace the caller's, and 255 stays 255. The behaviour reply's
    // status is read differently: there 0xFF means -1.
    ASSERT_TRUE(message.PrepareRequestHeader(1, 2, 0, 5, 9));
    ASSERT_TRUE(message.PrepareRequestBody(57, 0, CSsid(), CMacAddr()));
    ASSERT_TRUE(Exchange(message));
    int status = 0;
    std::u16string description = u"kept";
    EXPECT_FALSE(message.IsResponseOk(status, description));
    EXPECT_EQ(status, 255);
    EXPECT_EQ(description, u"Denied");
    // Without the operating-system part its edition goes out null.
    EXPECT_NE(LastExchange().find("zuvoVer=50007, cellOperator=\"\", dataChannelMask=0, flags=0, oneTouch=[], "
                                  "osInfo=zuvo.cl.OsInfo{osMaj=0, osMin=0, osSp=0, osBuild=0, osRev=0, "
                                  "osEdit=null, language=0}}"),
              std::string::npos);

    NextReply(5, "");
    CCMPConnect quiet;
    // No header is prepared here, and the exchange still goes through; only the body is required
    // by the peer. The empty description then leaves the caller's text alone, though the status is
    // written.
    ASSERT_TRUE(quiet.PrepareRequestBody(57, 0, CSsid(), CMacAddr()));
    ASSERT_TRUE(Exchange(quiet));
    description = u"kept";
    EXPECT_FALSE(quiet.IsResponseOk(status, description));
    EXPECT_EQ(status, 5);
    EXPECT_EQ(description, u"kept");
}

TEST_F(ExchangePeer, APeerRefusesAConnectRequestWithoutItsBody) {
    // No bssid, ssid or cellOperator: the peer answers with a fault, which
    // is no reply record.
    CCMPConnect message;
    ASSERT_TRUE(message.PrepareRequestHeader(1, 2, 3, 4, 5));
    EXPECT_FALSE(Exchange(message));
    // The peer records a request once it is decoded, before it refuses it, so the missing fields
    // can still be looked at after the failed exchange.
    EXPECT_NE(LastExchange().find("bssid=null, ssid=null"), std::string::npos);
}

TEST_F(ExchangePeer, RegisterSendsEveryFieldAndTakesTheAssignedClientNumber) {
    CCMPRegister message;
    // A client that registers has no number yet, so all three numbers and the session go out as 0.
    ASSERT_TRUE(message.PrepareRequestHeader(0, 0, 0, 5, 0));
    // The one address fills two fields of the request, mac and uniqId.
    ASSERT_TRUE(message.PrepareRequestBody(57, 3, Mac(0x01)));
    ASSERT_TRUE(message.PrepareRequestBodyOsInfo(10, 0, 0, 19045, 1, 1031, "Home"));
    // The texts here go out as given: the empty cookie arrives as "" and not as null, and the byte
    // 0xE9 in the address as U+00E9.
    ASSERT_TRUE(message.PrepareRequestBodyCampaign(11, 22, 33, 44, "http://ref.test/?q=caf\xE9", 55, ""));
    ASSERT_TRUE(Exchange(message));
    EXPECT_EQ(LastExchange(),
              "zuvo.cl.ReqRegister{reqID=0, header=zuvo.cl.Header{cnc=0, cnu=0, cnr=0, session=0, os=5}, "
              "zuvoVer=50007, mac=0x001A2B3C4D01, uniqId=0x001A2B3C4D01, manuf=\"\", model=\"\", secSinceInst=0, "
              "resX=0, resY=0, flags=3, osInfo=zuvo.cl.OsInfo{osMaj=10, osMin=0, osSp=0, osBuild=19045, osRev=1, "
              "osEdit=\"Home\", language=1031}, campaign=zuvo.cl.Cmpgn{channel=11, id=22, keyword=33, creative=44, "
              "referringUrl=\"http://ref.test/?q=caf\\u00E9\", landPage=55, downloadDate=0, cookie=\"\"}}");
    int status = -1;
    std::u16string description;
    EXPECT_TRUE(message.IsResponseOk(status, description));
    EXPECT_EQ(status, 0);
    int cnc = 0;
    // The number comes from the reply. The request's own was 0, so a getter that returned the
    // request's header would fail here.
    EXPECT_TRUE(message.GetCNC(cnc));
    EXPECT_EQ(cnc, 4711);

    // Without the campaign its numbers are 0 and its texts null.
    NextReply(3, "Unknown campaign");
    CCMPRegister bare;
    // Neither header nor system part is given; this exchange is about what the untouched campaign
    // looks like on the wire.
    ASSERT_TRUE(bare.PrepareRequestBody(57, 0, Mac(0x02)));
    ASSERT_TRUE(Exchange(bare));
    EXPECT_NE(LastExchange().find("campaign=zuvo.cl.Cmpgn{channel=0, id=0, keyword=0, creative=0, "
                                  "referringUrl=null, landPage=0, downloadDate=0, cookie=null}"),
              std::string::npos);
    description = u"kept";
    EXPECT_FALSE(bare.IsResponseOk(status, description));
    EXPECT_EQ(status, 3);
    EXPECT_EQ(description, u"Unknown campaign");
}

TEST_F(ExchangePeer, BehaviourSendsTheRecordsInCallOrderAndReadsASignedStatus) {
    CCMPClientBehavior message;
    ASSERT_TRUE(message.PrepareRequestHeader(7, 8, 9, 5, 10));
    // As the statistics store sees it.
    IClientBehaviorMessage& store = message;
    // Every argument has its own value, so two swapped fields would show. 1LL << 40 needs more
    // than 32 bits and must arrive as 1099511627776.
    EXPECT_TRUE(store.AddMeasurementInfo(1, 1LL << 40, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14));
    // The short form has no cnr, ssid or failReason: they go out as 0, null and 0. In the long
    // form an empty name is still a text and arrives as "".
    EXPECT_TRUE(store.AddEventInfo(2, 21, 22, 23, 24, 25));
    // The peer's field is a signed 32-bit int, so 0xFFFFFFFF is read there as -1.
    EXPECT_TRUE(store.AddEventInfo(3, 31, 32, 33, 34, 35, 36, CZuvoString(u"Caf\u00E9"), 0xFFFFFFFFu));
    // The calls mix both kinds on purpose. Each kind goes to its own list and keeps its order
    // there: records 1 and 4 in one, 2, 3 and 5 in the other. The negative values check that each
    // field keeps its sign.
    EXPECT_TRUE(store.AddMeasurementInfo(4, -1, -2, -3, -4, -5, -6, -7, -8, -9, -10, -11, -12, -13, -14));
    EXPECT_TRUE(store.AddEventInfo(5, 51, 52, 53, 54, 55, 56, CZuvoString(), 57));
    ASSERT_TRUE(Exchange(message));
    EXPECT_EQ(LastExchange(),
              "zuvo.cl.ReqBehavior{reqID=0, header=zuvo.cl.Header{cnc=7, cnu=8, cnr=9, session=10, os=5}, "
              "measureList=[zuvo.cl.MeasureReq{recType=1, cnu=1099511627776, cnr=2, crTmSrvr=3, crTmLcl=4, "
              "duration=5, sessType=6, wifiRx=7, wifiTx=8, cellRx=9, cellTx=10, totalConnTm=11, apConnTm=12, "
              "bw=13, connDev=14}, zuvo.cl.MeasureReq{recType=4, cnu=-1, cnr=-2, crTmSrvr=-3, crTmLcl=-4, "
              "duration=-5, sessType=-6, wifiRx=-7, wifiTx=-8, cellRx=-9, cellTx=-10, totalConnTm=-11, "
              "apConnTm=-12, bw=-13, connDev=-14}], "
              "eventList=[zuvo.cl.EventReq{recType=2, cnu=21, evTmSrvr=22, evTmLcl=23, duration=24, clVer=25, "
              "cnr=0, ssid=null, failReason=0}, zuvo.cl.EventReq{recType=3, cnu=31, evTmSrvr=32, evTmLcl=33, "
              "duration=34, clVer=35, cnr=36, ssid=\"Caf\\u00E9\", failReason=-1}, zuvo.cl.EventReq{recType=5, "
              "cnu=51, evTmSrvr=52, evTmLcl=53, duration=54, clVer=55, cnr=56, ssid=\"\", failReason=57}]}");
    int status = -1;
    std::u16string description;
    EXPECT_TRUE(message.IsResponseOk(status, description));
    EXPECT_EQ(status, 0);

    // The status is one signed byte: 0xFF is read as -1 and 0x80 as -128, while 0x7F stays 127.
    // Each of them is a failure, whatever its sign.
    const struct {
        int sent;
        int status;
    } failures[] = {{0xFF, -1}, {0x80, -128}, {0x7F, 127}};
    for (const auto& f : failures) {
        SCOPED_TRACE(f.sent);
        NextReply(f.sent, "later");
        // A fresh message without header or records is enough for a status, and the last one also
        // serves the check for empty lists below.
        CCMPClientBehavior again;
        ASSERT_TRUE(Exchange(again));
        description.clear();
        EXPECT_FALSE(again.IsResponseOk(status, description));
        EXPECT_EQ(status, f.status);
        EXPECT_EQ(description, u"later");
    }
    // With no records both lists go out empty, not null.
    EXPECT_NE(LastExchange().find("measureList=[], eventList=[]"), std::string::npos);
}

// A topology request with three access points: one with every part, one
// with the parts an element always carries given empty texts, one appended
// without any setter; and four cached partitions.
void BuildTopology(CCCMPTopology& message, int session) {
    using namespace zuvo::enumarations;
    // A failing ASSERT ends this helper only, not the test that called it; the test would then go
    // on with a half-built request.
    ASSERT_TRUE(message.PrepareRequestHeader(1, 2, 3, 5, session));
    // Only the low 8 bits count on the wire: 0x101 arrives as isLan=1.
    message.SetLan(0x101);
    message.SetCommCacheError(u"disk full");
    for (const char16_t* name : {u"c_1", u"x_12", u"P_x.bin", u"c_"})
        ASSERT_TRUE(message.AddRequestPartitionElement(name, 1300000000000ULL, 2));

    // An element is built in three steps: reset, any number of setters, then add. The setters work
    // on the element in progress, so a setter called before the reset or after the add would not
    // reach this element.
    ASSERT_TRUE(message.ResetApElement());
    message.SetElementScanReqInfo(500, Mac(0xA0), Ssid("Lobby"), 2, 4, -60);
    message.SetElementConnectReqInfo(true, 3, u"10.0.0.1", u"10.0.0.23");
    message.SetElementCaptiveInfo(static_cast<eServiceType>(0x1FF), eCaptiveLoginAcceptTerms, eCaptivePayPaid,
                                  static_cast<eCaptiveProtocolType>(4), u"portal.test", u"a=1");
    // Unlike the register message, an empty text in an element goes out as null: the fourth
    // argument arrives as abortLoginUrl=null, and the empty texts below behave the same way.
    message.SetElementWisprInfo(u"net-1", u"Lobby", u"https://login.test/", u"", 1, u"https://logoff.test/");
    message.SetElementLocationInfo(0, 3, 52.5, -13.25);
    message.SetElementPublicInfo(6, u"Caf\u00E9", u"food", u"");
    message.SetElementAddressInfo(u"DE", u"", u"Berlin", u"Main 1");
    message.SetElementGeneralInfo(u"Org");
    ASSERT_TRUE(message.AddApElement());

    ASSERT_TRUE(message.ResetApElement());
    message.SetElementScanReqInfo(0, Mac(0xA1), Ssid("Guest"), 0, 0, 0);
    message.SetElementLocationInfo(1, 0, 0, 0);
    message.SetElementPublicInfo(0, u"", u"", u"");
    message.SetElementGeneralInfo(u"");
    ASSERT_TRUE(message.AddApElement());

    // Nothing is set between the two calls, so anything the reset failed to clear would appear
    // here as the "Guest" element's values. The expected text has a null address and name instead.
    ASSERT_TRUE(message.ResetApElement());
    ASSERT_TRUE(message.AddApElement());
}

TEST_F(ExchangePeer, TopologySendsItsElementsAndWalksTheReplyOnce) {
    CCCMPTopology message;
    BuildTopology(message, 77);
    ASSERT_TRUE(Exchange(message));
    // The three elements must arrive in the order they were added. The optional parts that were
    // never set are null, while scan, location and public info are there in each element, with
    // zeros and nulls when unset.
    EXPECT_EQ(LastExchange(),
              "zuvo.cl.ReqTopology{reqID=0, header=zuvo.cl.Header{cnc=1, cnu=2, cnr=3, session=77, os=5}, "
              "generalReq=zuvo.cl.GeneralReq{isLan=1}, commCacheReq=zuvo.cl.CommCacheReq{error=\"disk full\", "
              "partitionElemReq=[zuvo.cl.ReqPartition{pidName=\"c_1\", timeStamp=1300000000000, errIndication=2}, "
              "zuvo.cl.ReqPartition{pidName=\"x_12\", timeStamp=1300000000000, errIndication=2}, "
              "zuvo.cl.ReqPartition{pidName=\"P_x.bin\", timeStamp=1300000000000, errIndication=2}, "
              "zuvo.cl.ReqPartition{pidName=\"c_\", timeStamp=1300000000000, errIndication=2}]}, apList=["
              // every part
              "zuvo.cl.ApReq{scanReq=zuvo.cl.ScanReqInfo{cnrId=500, bssid=0x001A2B3C4DA0, ssid=" +
                  JavaBytes(std::string("Lobby") + std::string(27, '\0')) +
                  ", apType=2, encType=4, rssi=-60}, "
                  "connectivityReq=zuvo.cl.ConnectivityReq{isConnected=1, accessibility=3, dns=\"10.0.0.1\", "
                  "clientIpAddr=\"10.0.0.23\"}, captiveReq=zuvo.cl.CaptiveReq{serviceType=-1, loginType=1, payType=1, "
                  "protocolType=4, redirectlinkDomain=\"portal.test\", redirectlinkParam=\"a=1\"}, "
                  "wispInfoReq=zuvo.cl.WispInfoReq{networkId=\"net-1\", locName=\"Lobby\", "
                  "loginUrl=\"https://login.test/\", abortLoginUrl=null, proxy=1, logOffUrl=\"https://logoff.test/\"}, "
                  "locationReq=zuvo.cl.LocationReq{mapErrorFlag=0, mapType=3, lat=52.5, longt=-13.25}, "
                  "publicInfoReq=zuvo.cl.PublicInfoReq{infoType=6, title=\"Caf\\u00E9\", category=\"food\", "
                  "description=null}, addressReq=zuvo.cl.AddressReq{country=\"DE\", state=null, city=\"Berlin\", "
                  "address=\"Main 1\"}, generalInfoReq=zuvo.cl.GeneralInfoReq{organization=\"Org\"}}, "
                  // the parts an element always carries, with empty texts
                  "zuvo.cl.ApReq{scanReq=zuvo.cl.ScanReqInfo{cnrId=0, bssid=0x001A2B3C4DA1, ssid=" +
                  JavaBytes(std::string("Guest") + std::string(27, '\0')) +
                  ", apType=0, encType=0, rssi=0}, connectivityReq=null, captiveReq=null, wispInfoReq=null, "
                  "locationReq=zuvo.cl.LocationReq{mapErrorFlag=1, mapType=0, lat=0.0, longt=0.0}, "
                  "publicInfoReq=zuvo.cl.PublicInfoReq{infoType=0, title=null, category=null, description=null}, "
                  "addressReq=null, generalInfoReq=zuvo.cl.GeneralInfoReq{organization=null}}, "
                  // no setter at all
                  "zuvo.cl.ApReq{scanReq=zuvo.cl.ScanReqInfo{cnrId=0, bssid=null, ssid=null, apType=0, encType=0, "
                  "rssi=0}, connectivityReq=null, captiveReq=null, wispInfoReq=null, "
                  "locationReq=zuvo.cl.LocationReq{mapErrorFlag=0, mapType=0, lat=0.0, longt=0.0}, "
                  "publicInfoReq=zuvo.cl.PublicInfoReq{infoType=0, title=null, category=null, description=null}, "
                  "addressReq=null, generalInfoReq=null}]}");

    EXPECT_FALSE(message.ClientNeedsToReLogin());
    EXPECT_FALSE(message.ClientNeedsToResendTopology());
    EXPECT_EQ(message.GetMaximumPartitions(), 14);
    std::vector<resultFileStruct> files(1);
    message.GetResultFiles(files);
    // The list is added to, not replaced: the caller's one entry stays at 0 and two files follow.
    // Of the four partitions sent, x_12 and c_ have no entry in the answer.
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[1].fileName, u"c_1");
    EXPECT_EQ(files[1].url, u"http://parts.test/cache/");
    EXPECT_EQ(files[2].fileName, u"P_x.bin");

    // Before the first step every getter refuses and leaves its arguments.
    EXPECT_EQ(message.GetNumOfApsElements(), 3);
    // The count is available without a step; only the element getters depend on the cursor. -5 is
    // a value no reply here contains, so an unwanted write would show.
    int category = -5;
    EXPECT_FALSE(message.GetElementCheckCategory(category));
    EXPECT_EQ(category, -5);
    std::u16string network = u"kept";
    EXPECT_FALSE(message.GetElementWisprInfo(network));
    EXPECT_EQ(network, u"kept");

    // These variables are reused for all three elements without being reset. That way a value left
    // from an earlier element shows which arguments a getter did not write.
    uint64_t cnr = 0;
    CMacAddr bssid;
    int quality = 0;
    int accessibility = 0, devices = 0, timeIp = 0, timeInet = 0, users = 0, bw = 0;
    uint64_t freshness = 0;
    std::u16string dns = u"kept", ip = u"kept";
    int service = 0, login = 0, pay = 0, protocol = 0;
    double lat = 0, longt = 0;
    int mapType = 0, mapper = 0;
    int publicCategory = 0;
    std::u16string name = u"kept", description = u"kept";
    std::u16string country = u"kept", state = u"kept", city = u"kept", address = u"kept";
    std::u16string organization = u"kept", externalIp = u"kept", apUrl = u"kept";

    // The first element: every part back as the peer echoed it.
    ASSERT_TRUE(message.GetNextElement());
    EXPECT_TRUE(message.GetElementCheckCategory(category));
    EXPECT_EQ(category, 1);
    EXPECT_TRUE(message.GetElementScanInfo(cnr, bssid, quality));
    // The peer answers with 1000 more than the number it was sent: 500 gives 1500 here, and the 0
    // of the next element gives 1000.
    EXPECT_EQ(cnr, 1500u);
    EXPECT_EQ(bssid, Mac(0xA0));
    EXPECT_EQ(quality, -1);  // sign-extended from 16 bits
    EXPECT_TRUE(message.GetElementConnectInfo(accessibility, dns, ip, devices, timeIp, timeInet, users, bw, freshness));
    EXPECT_EQ(accessibility, 3);
    EXPECT_EQ(dns, u"10.0.0.1");
    EXPECT_EQ(ip, u"10.0.0.23");
    EXPECT_EQ(devices, 5);
    EXPECT_EQ(timeIp, 100);
    EXPECT_EQ(timeInet, 200);
    EXPECT_EQ(users, 7);
    EXPECT_EQ(bw, 5400);
    // More than 32 bits, so a getter that cut the value would return 0.
    EXPECT_EQ(freshness, 1ULL << 33);
    EXPECT_TRUE(message.GetElementCaptiveInfo(service, login, pay, protocol));
    EXPECT_EQ(service, -1);  // 0x1FF went out as its low 8 bits, and comes back sign-extended
    EXPECT_EQ(login, 1);
    EXPECT_EQ(pay, 1);
    EXPECT_EQ(protocol, 4);
    EXPECT_TRUE(message.GetElementWisprInfo(network));
    EXPECT_EQ(network, u"net-1");
    EXPECT_TRUE(message.GetElementApLocation(lat, longt, mapType, mapper));
    EXPECT_EQ(lat, 52.5);
    EXPECT_EQ(longt, -13.25);
    EXPECT_EQ(mapType, 3);
    EXPECT_EQ(mapper, 99);
    EXPECT_TRUE(message.GetElementApPublicInfo(publicCategory, name, description));
    EXPECT_EQ(publicCategory, 6);
    EXPECT_EQ(name, u"Caf\u00E9");
    EXPECT_EQ(description, u"kept");  // sent and returned as null
    EXPECT_TRUE(message.GetElementAddress(country, state, city, address));
    EXPECT_EQ(country, u"DE");
    // The state was empty in the request, went out as null and came back as null, so the caller's
    // text stays, unlike the city beside it.
    EXPECT_EQ(state, u"kept");
    EXPECT_EQ(city, u"Berlin");
    EXPECT_EQ(address, u"Main 1");
    EXPECT_TRUE(message.GetElementGeneralInfoRes(organization, externalIp, apUrl));
    EXPECT_EQ(organization, u"Org");
    EXPECT_EQ(externalIp, u"192.0.2.10");
    EXPECT_EQ(apUrl, u"http://ap.test/0");

    // The second: the parts it did not send come back empty.
    ASSERT_TRUE(message.GetNextElement());
    EXPECT_TRUE(message.GetElementCheckCategory(category));
    EXPECT_EQ(category, 2);
    EXPECT_TRUE(message.GetElementScanInfo(cnr, bssid, quality));
    EXPECT_EQ(cnr, 1000u);
    EXPECT_EQ(bssid, Mac(0xA1));
    EXPECT_EQ(quality, -2);
    EXPECT_TRUE(message.GetElementConnectInfo(accessibility, dns, ip, devices, timeIp, timeInet, users, bw, freshness));
    // Numbers are written even for a part that was not sent, so the 3 of the first element becomes
    // 0, while texts without a value are left alone. A caller that reuses its variables must clear
    // the texts itself.
    EXPECT_EQ(accessibility, 0);
    EXPECT_EQ(dns, u"10.0.0.1");  // no text: the caller's stays
    EXPECT_EQ(devices, 6);

    // The third had no scan address: number and quality, but no address.
    ASSERT_TRUE(message.GetNextElement());
    EXPECT_FALSE(message.GetElementScanInfo(cnr, bssid, quality));
    EXPECT_EQ(cnr, 1000u);
    // False does not mean that nothing was written: the quality has moved from -2 to -3, and only
    // the address is still that of the second element.
    EXPECT_EQ(quality, -3);
    EXPECT_EQ(bssid, Mac(0xA1));
    EXPECT_TRUE(message.GetElementGeneralInfoRes(organization, externalIp, apUrl));
    EXPECT_EQ(apUrl, u"http://ap.test/2");

    // The end is final: a second step does not start over, and the getters refuse again just as
    // they did before the first step.
    EXPECT_FALSE(message.GetNextElement());
    EXPECT_FALSE(message.GetNextElement());
    category = -5;
    EXPECT_FALSE(message.GetElementCheckCategory(category));
    EXPECT_EQ(category, -5);
}

TEST_F(ExchangePeer, TheTopologyReplysSessionAsksToLogInAgainOrToResend) {
    // What decides is the exact value and not the sign: -1 asks for a new login and -2 for the
    // topology again, but -3 asks for neither.
    const struct {
        int session;
        bool login;
        bool resend;
    } cases[] = {{-1, true, false}, {-2, false, true}, {0, false, false}, {-3, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.session);
        // For a topology the queued status comes back as the reply's session number.
        NextReply(c.session, "");
        CCCMPTopology message;
        BuildTopology(message, 77);
        ASSERT_TRUE(Exchange(message));
        EXPECT_EQ(message.ClientNeedsToReLogin(), c.login);
        EXPECT_EQ(message.ClientNeedsToResendTopology(), c.resend);
        int status = 12;
        std::u16string description = u"kept";
        // For this message the call succeeds whatever the session says and writes neither
        // argument, so a caller cannot learn of a refusal from it and has to ask the two session
        // questions above.
        EXPECT_TRUE(message.IsResponseOk(status, description));
        EXPECT_EQ(status, 12);
        EXPECT_EQ(description, u"kept");
        // The elements are there all the same; the engine checks the session first.
        EXPECT_EQ(message.GetNumOfApsElements(), 3);
    }

    // A report without access points: the cursor has nothing to walk.
    CCCMPTopology empty;
    // Nothing but the header is set, and that is a valid request: the cache and element lists
    // arrive empty and not null.
    ASSERT_TRUE(empty.PrepareRequestHeader(1, 2, 3, 5, 4));
    ASSERT_TRUE(Exchange(empty));
    EXPECT_EQ(empty.GetNumOfApsElements(), 0);
    EXPECT_FALSE(empty.GetNextElement());
    EXPECT_NE(LastExchange().find("generalReq=zuvo.cl.GeneralReq{isLan=0}, commCacheReq=zuvo.cl.CommCacheReq{"
                                  "error=null, partitionElemReq=[]}, apList=[]"),
              std::string::npos);
}

// A peer the tests of one binary share is reset by each test first: it then
// answers as a new one and has recorded nothing.
TEST_F(ExchangePeer, AResetPeerForgetsItsControlsAndRecordsAndAnswersAsANewOne) {
    // A CCMP login of the user, as the engine sends it; the fields of the
    // peer's reply by name.
    auto ccmpLogin = [this](const std::string& user) {
        // A login takes three calls: the peer encodes these fields into a packet, gets the packet
        // back behind the engine's header, and decodes its own answer. The test therefore needs no
        // encoder of its own.
        Map::map_type fields{{"cnrId", new Long(0)},
                             {"ssid", new Binary(std::string(32, 'n'))},
                             {"bssid", new Binary(std::string(6, '\x02'))},
                             {"band", new Integer(0)},
                             {"encryption", new Integer(0)},
                             {"service", new Integer(0)},
                             {"loginType", new Integer(0)},
                             {"accessibility", new Integer(0)},
                             {"gateway", new String("10.0.0.1")},
                             {"subnetMask", new String("255.255.255.0")},
                             {"flag", new Boolean(false)},
                             {"value", new Integer(0)},
                             {"user", new String(user)},
                             {"password", new String("secret")}};
        List writeArgs(List::list_type{new String("LoginReq"), new Map(fields)});
        Object* body = nullptr;
        EXPECT_TRUE(m_control.CallMethod("ccmpWrite", &body, &writeArgs));
        // The second argument is a map with values of its own, so the arguments are freed as
        // trees; the flat ones elsewhere get a plain delete.
        for (Object* arg : writeArgs.value()) zuvo::test::FreeTree(arg);
        // The bytes are copied out before the object is freed. A failed call leaves an empty
        // packet, and the steps after it still run.
        const std::string packet = body && body->classname() == std::string("Binary")
                                       ? static_cast<Binary*>(body)->value()
                                       : std::string();
        zuvo::test::FreeTree(body);
        // The engine's header: mark 26, login type 9 of sub-type 2, no session yet.
        std::string header(42, '\0');
        header[0] = 26;
        header[17] = 2;
        header[18] = 2;
        header[19] = 3;
        header[27] = 5;
        header[28] = 6;
        header[32] = 7;
        header[36] = 9;
        // The last four of the 42 header bytes hold the packet's length, low byte first: 300,
        // which is 0x12C, is written as 2C 01 00 00.
        for (int i = 0; i < 4; ++i) header[38 + i] = static_cast<char>((packet.size() >> (8 * i)) & 0xFF);
        List sendArgs(List::list_type{new Binary(header + packet)});
        Object* reply = nullptr;
        EXPECT_TRUE(m_control.CallMethod("sendClientRequest", &reply, &sendArgs));
        for (Object* arg : sendArgs.value()) delete arg;
        const std::string bytes = reply && reply->classname() == std::string("Binary")
                                      ? static_cast<Binary*>(reply)->value()
                                      : std::string();
        zuvo::test::FreeTree(reply);
        // The answer has a header of the same 42 bytes, which is cut off before decoding. A reply
        // that is no longer than that is passed on as an empty body.
        List readArgs(List::list_type{new String("LoginRes"), new Binary(bytes.size() > 42 ? bytes.substr(42) : "")});
        Object* read = nullptr;
        EXPECT_TRUE(m_control.CallMethod("ccmpRead", &read, &readArgs));
        for (Object* arg : readArgs.value()) delete arg;
        const std::string text = zuvo::test::Describe(read);
        zuvo::test::FreeTree(read);
        return text;
    };
    // The answer is described with its type, so an expected value reads String("ok") and an empty
    // list List[].
    auto call = [this](const char* method) {
        Object* out = nullptr;
        EXPECT_TRUE(m_control.CallMethod(method, &out, nullptr)) << method;
        const std::string text = zuvo::test::Describe(out);
        zuvo::test::FreeTree(out);
        return text;
    };
    auto ccmpControl = [this](const std::string& mode, int count) {
        List args(List::list_type{new String(mode), new Integer(count)});
        Object* out = nullptr;
        EXPECT_TRUE(m_control.CallMethod("ccmpControl", &out, &args));
        for (Object* arg : args.value()) delete arg;
        zuvo::test::FreeTree(out);
    };
    auto connectStatus = [] {
        CCMPConnect message;
        EXPECT_TRUE(message.PrepareRequestHeader(1, 2, 3, 5, 9));
        EXPECT_TRUE(message.PrepareRequestBody(57, 0, CSsid(), CMacAddr()));
        EXPECT_TRUE(Exchange(message));
        int status = -1;
        std::u16string description;
        // The result is ignored because the status is wanted for a refusal as well as for a
        // success; -1 comes back if it was never written.
        message.IsResponseOk(status, description);
        return status;
    };

    // Controls of both sides queued, and requests of both kinds recorded.
    ccmpControl("unknown", 3);
    NextReply(255, "Denied");
    // Three refusals were queued and this login uses one. The two left over must be gone after the
    // reset, or the same user would be refused again.
    EXPECT_EQ(ccmpLogin("ann@example.org"), "Map{\"validUser\": Boolean(false)}");
    EXPECT_EQ(connectStatus(), 255);
    // Queued and not used: without the reset, the next connect would get this 7.
    NextReply(7, "Later");
    // The lists must hold something first, otherwise finding them empty after the reset would
    // prove nothing.
    ASSERT_NE(call("exchanges"), "List[]");
    ASSERT_NE(call("ccmpRequests"), "List[]");
    ASSERT_NE(call("describedExchanges"), "List[]");

    EXPECT_EQ(call("reset"), "String(\"ok\")");
    EXPECT_EQ(call("exchanges"), "List[]");
    EXPECT_EQ(call("describedExchanges"), "List[]");
    EXPECT_EQ(call("ccmpRequests"), "List[]");
    EXPECT_EQ(call("lastExchange"), "Null");
    // The queued controls are gone and session ids start again.
    const std::string known = ccmpLogin("ann@example.org");
    // The same user was unknown before the reset and is now valid, so the leftover controls no
    // longer apply. Session 101 is the first one a new peer gives.
    EXPECT_NE(known.find("\"validUser\": Boolean(true)"), std::string::npos) << known;
    EXPECT_NE(known.find("\"sessionId\": Long(101)"), std::string::npos) << known;
    EXPECT_EQ(connectStatus(), 0);
    // This record holds requests of both kinds in the order they came; describedExchanges below
    // leaves the login out.
    EXPECT_EQ(call("exchanges"), "List[String(\"LoginReq\"), String(\"zuvoClConnectV2\")]");
    // Only the typed request, as decoded, after the reset's.
    const std::string described = call("describedExchanges");
    // A search backwards from position 0 can match only at the start, so this checks how the text
    // begins.
    EXPECT_EQ(described.rfind("List[String(\"zuvo.cl.ReqConnect{reqID=0, header=zuvo.cl.Header{cnc=1, ", 0), 0u)
        << described;
    // The search starts just behind the first match, so any hit would be a second connect, such as
    // the one sent before the reset.
    EXPECT_EQ(described.find("ReqConnect", described.find("ReqConnect") + 1), std::string::npos) << described;
}

// A connect held by "hold" is answered only once the test releases it; a
// release before any request came drops the control, so a later connect is
// answered at once (a control left behind would hold it past its post's
// time-out).
TEST_F(ExchangePeer, AConnectHeldUntilReleasedIsAnsweredOnlyAfterTheRelease) {
    // The objects are created in the call's argument list and handed over here, so this function
    // deletes them after use.
    auto call = [this](const char* method, List::list_type values) {
        List args(std::move(values));
        Object* out = nullptr;
        EXPECT_TRUE(m_control.CallMethod(method, &out, &args)) << method;
        for (Object* arg : args.value()) delete arg;
        zuvo::test::FreeTree(out);
    };
    auto connect = [] {
        CCMPConnect message;
        return message.PrepareRequestHeader(1, 2, 3, 5, 9) && message.PrepareRequestBody(57, 0, CSsid(), CMacAddr()) &&
               Exchange(message);
    };

    call("exchangeControl", {new String("zuvoClConnectV2"), new String("hold")});
    // Atomic because the test reads it while the other thread may be writing it. ok can be a plain
    // bool, as it is read only after the join.
    std::atomic<bool> answered{false};
    bool ok = false;
    // The post blocks until the peer answers, so it needs a thread of its own; the test's thread
    // stays free to send the release over m_control.
    std::thread held([&] {
        ok = connect();
        answered = true;
    });
    // The request has come and waits: nothing answers it before the release.
    EXPECT_TRUE(s_peer->WaitForLine("HOLDING", 60000));
    // This means something only after the peer has reported HOLDING. Before that, false could
    // simply mean that the request had not been sent.
    EXPECT_FALSE(answered.load());
    call("exchangeRelease", {new String("zuvoClConnectV2")});
    // The join comes after the release, since the thread cannot end while its request is held, and
    // before ok is read.
    held.join();
    EXPECT_TRUE(ok);

    call("exchangeControl", {new String("zuvoClConnectV2"), new String("hold")});
    call("exchangeRelease", {new String("zuvoClConnectV2")});
    // This connect runs on the test's own thread, where nobody could release it, so it succeeds
    // only if the earlier release really took the hold away.
    EXPECT_TRUE(connect());
}

}  // namespace
