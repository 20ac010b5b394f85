// The community peer against the Cap stand-in: each request of ours, framed
// behind its header and sent as the Hessian call "sendClientRequest", is
// read by the peer field by field, and the stand-in reads each reply the
// peer writes. The peer's header checks and its controls as tables.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "CAppAPInfoUpdateItem.h"
#include "CCapConReq.h"
#include "CCapConRes.h"
#include "CCapConfMsgNotifReq.h"
#include "CCapGetAPOwnerDataReq.h"
#include "CCapGetAPOwnerDataRes.h"
#include "CCapHeader.h"
#include "CCapImgIE.h"
#include "CCapPendingMsgsIE.h"
#include "CCapRegUsrReq.h"
#include "CCapRegUsrRes.h"
#include "CCapResultRes.h"
#include "CCapRetrConfReq.h"
#include "CCapSetUsrProfReq.h"
#include "CCapUpdateReq.h"
#include "CCapUpdateRes.h"
#include "CCapUserMessageReq.h"
#include "CCapUsersDataLocationReq.h"
#include "CCapUsersDataLocationRes.h"
#include "CCapUsersDataLocationResIE.h"
#include "CCapUsersDataReq.h"
#include "CCapUsersDataRes.h"
#include "CUserPrefs.h"
#include "CapPeer.h"
#include "ChildProcess.h"
#include "HessianValues.h"
#include "LoopbackHttp.h"
#include "MachineRootFixture.h"
#include "hessian_input.h"
#include "hessian_output.h"
#include "hessian_wrappers.h"
#include "string_input_stream.h"

namespace cap_peer_test {

constexpr uint32_t kClient = 0x0A0B0C0D;
constexpr uint32_t kUser = 41;
constexpr uint32_t kSession = 0x5E55;

// The 42-byte header and the request's body, as the transport frames them.
std::string Packet(const CCapReq& request, uint32_t client = kClient, uint32_t user = kUser,
                   uint32_t session = kSession) {
    std::string packet(request.GetCAPPacketLength(), '\0');
    CCapHeader header{};
    header.m_mark = NCap::PACKET_MARK;
    header.m_clientId = client;
    header.m_userId = user;
    header.m_headerByte = request.m_headerByte;
    header.m_field2 = CCapHeader::FIELD_2;
    header.m_field3 = CCapHeader::FIELD_3;
    header.m_sessionId = session;
    header.m_field5 = CCapHeader::FIELD_5;
    header.m_field6 = CCapHeader::FIELD_6;
    header.m_field7 = CCapHeader::FIELD_7;
    header.m_msgType = request.m_msgType;
    header.m_payloadLength = static_cast<uint32_t>(packet.size() - NCap::HEADER_SIZE);
    std::memcpy(packet.data(), &header, sizeof header);
    request.PrepareCAPPacket(reinterpret_cast<unsigned char*>(packet.data()) + NCap::HEADER_SIZE);
    return packet;
}

// The call as the product's Hessian writer makes it.
std::string Call(const std::string& packet) {
    hessian::hessian_output out;
    std::string call;
    out.begin_call(call, "sendClientRequest");
    hessian::wrappers::Binary argument(packet);
    out.write_object(call, &argument);
    return out.end_call(call);
}

// What came back, read by the product's Hessian reader: the binary's bytes
// with ok set, or the reply's description ("Fault(...)", "HTTP 500", ...).
struct SPeerReply {
    bool binary = false;
    std::string bytes;
    std::string text;
};

SPeerReply Post(const zuvo::test::CapPeer& peer, const std::string& call,
                const char* path = zuvo::test::CapPeer::kPath) {
    const zuvo::test::HttpReply http = zuvo::test::HttpPost(zuvo::test::CapPeer::kAddress, peer.Port(), path, call,
                                                            20000);
    SPeerReply reply;
    if (!http.ok) {
        reply.text = "no reply";
        return reply;
    }
    if (http.status != 200) {
        reply.text = "HTTP " + std::to_string(http.status);
        return reply;
    }
    try {
        hessian::hessian_input in(new hessian::string_input_stream(http.body));
        in.expect_reply_start();
        std::unique_ptr<hessian::wrappers::Object> value(in.readObject());
        reply.text = zuvo::test::Describe(value.get());
        if (auto* binary = dynamic_cast<hessian::wrappers::Binary*>(value.get())) {
            reply.binary = true;
            reply.bytes = binary->value();
        }
    } catch (...) {
        reply.text = "unreadable";
    }
    return reply;
}

// The reply's payload decoded and verified by the stand-in's class for its type.
bool Read(CSrvRes& res, const std::string& packet, unsigned type) {
    if (packet.size() < NCap::HEADER_SIZE) return false;
    const std::string payload = packet.substr(NCap::HEADER_SIZE);
    res.SetMsgId(type);
    return res.DeSerialize(reinterpret_cast<const unsigned char*>(payload.data()),
                           static_cast<unsigned>(payload.size()), type == 8025 ? 32 : 8) &&
           res.VerifyData();
}

class CapPeerExchange : public zuvo::test::MachineRootTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_peer.Ready());
        m_peer.SetIds(kClient, kUser, kSession);
        zuvo::test::SCapPeerScript script;
        script.nick = "Ann";
        script.tagLine = "hello";
        script.location = "Paris";
        script.transRetries = 3;
        script.updateFreq = 90;
        script.acnrId = 99;
        script.acnrText = "Home";
        script.picture = "OWNPIC";
        script.nearby = {51, 52};
        script.maxDistance = 2500;
        script.privateKeysStamp = 7;
        script.publicKeysStamp = 8;
        script.spots = {0x1234};
        script.accessRequests = {{53, "Bob", "let me in"}};
        script.accessAnswers = {{54, "Cy", true}};
        script.notes = {2};
        script.messages = {{700, 6, "where?", 51}};
        script.users = {{51, "Dee", "t51", 1, 18, 48.5, 2.5, 0, 0, 1, 1, 1, "Cafe", "ICON51", "LARGE51", 0},
                        {52, "Eve", "t52", 2, 19, 40.0, -3.0, 0, 0, 2, 1, 0, "", "", "", 0x77}};
        m_peer.SetScript(script);
    }
    zuvo::test::CapPeer m_peer;
};

TEST_F(CapPeerExchange, ThePeerReadsEachRequestFieldByFieldAndTheStandInReadsEachReply) {
    struct SRow {
        const char* name;
        std::function<std::unique_ptr<CCapReq>()> build;
        std::string described;
        std::function<std::string(const std::string& packet)> read;
    };
    const SRow rows[] = {
        {
            "connect",
            [] { return std::make_unique<CCapConReq>(kClient, kUser, kSession); },
            "8022|client=168496141|user=41|session=24149",
            [](const std::string& p) {
                CCapConRes r;
                if (!Read(r, p, 8022)) return std::string("refused");
                return std::to_string(r.IsFailed()) + std::to_string(r.IsGuestUser()) + " " +
                       std::string(reinterpret_cast<const char*>(r.GetCapImgIE()->GetPicture()),
                                   r.GetCapImgIE()->GetPictureLength());
            },
        },
        {"update", [] { return std::make_unique<CCapUpdateReq>(); }, "8018",
         [](const std::string& p) {
             CCapUpdateRes r;
             if (!Read(r, p, 8018)) return std::string("refused");
             const auto* list = static_cast<const unsigned char*>(r.GetIEPointer(NCap::IE_USERS_LIST));
             return std::to_string(list[4]) + " " + std::to_string(r.GetPendingMsgIE()->GetNumMsgs()) + " " +
                    std::to_string(r.GetSpotAvlCNRID(0)) + " " + r.GetAccsNotifIE(0)->GetText() + " " +
                    std::to_string(r.GetAccsConfIE(0)->IsConf()) + " " + std::to_string(r.GetNoteType(0)) + " " +
                    r.GetUserMessageNotificationIE(0)->GetText() + " " + r.GetUsersDataLocationResIE(0)->GetNickName() +
                    " " + std::to_string(r.GetImgIE(0)->GetPictureLength()) + " " +
                    std::to_string(r.GetPublicKeysTimeStamp());
         }},
        {"register user",
         [] {
             return std::make_unique<CCapRegUsrReq>(u"ann@x.org", u"Ann", u"pw1234", u"", 9, ePrivLevelFriends,
                                                    ePrivLevelNobody);
         },
         "8021|userName=ann@x.org|nick=Ann|password=pw1234|text=|code=9|seenBy=2|showFriendsTo=5",
         [](const std::string& p) {
             CCapRegUsrRes r;
             return Read(r, p, 8021) ? std::to_string(r.IsSuccess()) + std::to_string(r.IsUsrAlreadyExist())
                                     : std::string("refused");
         }},
        {"set user profile",
         [] {
             auto request = std::make_unique<CCapSetUsrProfReq>();
             request->LoadUsrPrefs(u"pw");
             request->SetSharePercentage(0);
             return request;
         },
         "8023|password=pw|nick=|tagLine=|location=|gender=0|age=0|seenBy=0|showFriendsTo=0|autoMap=0|"
         "creditAutoMap=0|sharePercentage=0",
         [](const std::string& p) {
             CCapSetUsrProfRes r;
             return std::string(Read(r, p, 8023) ? "accepted" : "refused");
         }},
        {"user message", [] { return std::make_unique<CCapUserMessageReq>(41, 51, eMsgItemFriendRequest, u"hi"); },
         "8017|from=41|to=51|itemType=1|text=hi",
         [](const std::string& p) {
             CCapUserMessageRes r;
             return std::string(Read(r, p, 8017) ? "accepted" : "refused");
         }},
        {"access-point owners",
         [] {
             auto request = std::make_unique<CCapGetAPOwnerDataReq>(2);
             CAppAPInfoUpdateItem item;
             item.m_apId = 0x77;
             item.m_bssid[5] = 9;
             request->SetAPReqInfo(&item, 0);
             item.m_apId = 0x78;
             request->SetAPReqInfo(&item, 1);
             return request;
         },
         "8007|aps=119/000000000009,120/000000000009",
         [](const std::string& p) {
             CCapGetAPOwnerDataRes r;
             if (!Read(r, p, 8007)) return std::string("refused");
             return std::to_string(r.GetNumAPS()) + " " + std::to_string(r.GetCNRID(0)) + " " +
                    r.GetUserInfo(0).m_nickName;
         }},
        {"users of spots",
         [] {
             auto request = std::make_unique<CCapUsersDataReq>(3);
             request->SetCNUID(51, 0);
             request->SetCNUID(52, 1);
             request->SetCNUID(404, 2);
             return request;
         },
         "8006|ids=51,52,404",
         [](const std::string& p) {
             CCapUsersDataRes r;
             if (!Read(r, p, 8006)) return std::string("refused");
             CUserInfo entry;
             r.StorePics(entry, 0);
             return std::to_string(r.GetNumUsers()) + " " + std::to_string(r.GetCNUID(1)) + " " +
                    r.GetUserInfo(1).m_tagLine + " " + std::to_string(!entry.m_firstPicPath.IsEmpty()) +
                    std::to_string(!entry.m_secondPicPath.IsEmpty());
         }},
        {"users with location",
         [] {
             auto request = std::make_unique<CCapUsersDataLocationReq>(2);
             request->SetCNUID(51, 1, 0);
             request->SetCNUID(52, 0, 1);
             return request;
         },
         "8025|requests=51/1,52/0",
         [](const std::string& p) {
             CCapUsersDataLocationRes r;
             if (!Read(r, p, 8025)) return std::string("refused");
             const CApUsersDataLocationInfo u = r.GetUserInfo(0);
             return std::to_string(r.GetNumUsers()) + " " + u.m_nickName + " " +
                    std::to_string(static_cast<int>(u.m_latitude * 10)) + " " +
                    reinterpret_cast<const char*>(u.m_ssid) + " " + std::to_string(r.GetUserInfo(1).m_relation);
         }},
        {"confirm notifications",
         [] {
             static const unsigned char pending[] = {12, 0, 8, 0, 0xE9, 3, 0, 0};
             return std::make_unique<CCapRetrConfReq>(reinterpret_cast<const CCapPendingMsgsIE*>(pending));
         },
         "8015|pending=1001",
         [](const std::string& p) {
             CCapRetrConfRes r;
             return std::string(Read(r, p, 8015) ? "accepted" : "refused");
         }},
        {"confirm user messages",
         [] {
             auto request = std::make_unique<CCapConfMsgNotifReq>(1);
             request->SetConf(700, 0);
             return request;
         },
         "8020|messageIds=700",
         [](const std::string& p) {
             CCapConfMsgNotifRes r;
             return std::string(Read(r, p, 8020) ? "accepted" : "refused");
         }},
    };
    const char* expected[] = {"00 OWNPIC",   "2 4 4660 let me in 1 2 where? Dee 7 8",
                              "10",          "accepted",
                              "accepted",    "1 119 Eve",
                              "2 52 t52 11", "2 Dee 485 Cafe 2",
                              "accepted",    "accepted"};
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].name);
        m_peer.ClearRequests();
        const SPeerReply reply = Post(m_peer, Call(Packet(*rows[i].build())));
        ASSERT_TRUE(reply.binary) << reply.text;
        const std::vector<zuvo::test::SCapPeerRequest> requests = m_peer.Requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].Describe(), rows[i].described);
        EXPECT_EQ(rows[i].read(reply.bytes), expected[i]);
    }
    // The confirmations took the notifications and the message off the script.
    const SPeerReply after = Post(m_peer, Call(Packet(CCapUpdateReq())));
    CCapUpdateRes update;
    ASSERT_TRUE(Read(update, after.bytes, 8018));
    EXPECT_FALSE(update.HasNotifs());
    EXPECT_FALSE(update.HasMessageNotifications());
}

TEST_F(CapPeerExchange, EachHeaderFieldChangedInTurnIsAnsweredWithAFaultNamingIt) {
    struct SCase {
        const char* field;
        size_t offset;
        char value;
    };
    const SCase cases[] = {
        {"mark", 0, 28}, {"client id", 1, 1}, {"user id", 5, 1},     {"zeros", 9, 1}, {"header byte", 17, 3},
        {"2", 18, 3},    {"3", 19, 4},        {"session id", 23, 1}, {"5", 27, 6},    {"6", 28, 7},
        {"7", 32, 8},    {"type", 36, 1},     {"length", 38, 1},
    };
    const std::string good = Packet(CCapConReq(kClient, kUser, kSession));
    ASSERT_TRUE(Post(m_peer, Call(good)).binary);
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.field);
        std::string packet = good;
        packet[c.offset] = c.value;
        const SPeerReply reply = Post(m_peer, Call(packet));
        EXPECT_FALSE(reply.binary);
        EXPECT_EQ(reply.text, std::string("Fault(ProtocolException|header field ") + c.field + ")");
        EXPECT_EQ(m_peer.Requests().back().fault, std::string("header field ") + c.field);
    }
}

TEST_F(CapPeerExchange, TheCallAndTheBodyAreReadStrictly) {
    const std::string packet = Packet(CCapConReq(kClient, kUser, kSession));
    std::string twoArguments = Call(packet);
    twoArguments.insert(twoArguments.size() - 1, "N");
    std::string otherMethod = Call(packet);
    otherMethod.replace(otherMethod.find("sendClientRequest"), 4, "SEND");
    const std::string stringArgument = std::string("c\x01\x00m", 4) + std::string("\x00\x11", 2) + "sendClientRequest" +
                                       "S" + std::string("\x00\x01", 2) + "x" + "z";
    std::string extraElementByte = packet + '\0';
    extraElementByte[38] = static_cast<char>(extraElementByte[38] + 1);
    struct SCase {
        const char* what;
        std::string call;
        const char* fault;
    };
    const SCase cases[] = {
        {"a second argument", twoArguments, "more than one argument"},
        {"another method", otherMethod, "method SENDClientRequest"},
        {"a string argument", stringArgument, "argument is not a binary"},
        {"a byte after the elements", Call(extraElementByte), "bytes after the elements"},
        {"not a call", "hello", "not a Hessian 1.0 call"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Post(m_peer, c.call).text, std::string("Fault(ProtocolException|") + c.fault + ")");
    }
}

TEST_F(CapPeerExchange, EachControlSpoilsExactlyTheRepliesItNames) {
    using EFault = zuvo::test::CapPeer::EFault;
    const std::string call = Call(Packet(CCapConReq(kClient, kUser, kSession)));
    const SPeerReply good = Post(m_peer, call);
    ASSERT_TRUE(good.binary);
    struct SCase {
        EFault fault;
        std::function<std::string(const SPeerReply&)> check;
        std::string expected;
    };
    auto packetCheck = [&](const SPeerReply& r) {
        if (!r.binary) return r.text;
        if (r.bytes.size() < 42) return "short " + std::to_string(r.bytes.size());
        CCapHeader header;
        std::memcpy(&header, r.bytes.data(), sizeof header);
        CCapConRes res;
        return "mark " + std::to_string(header.m_mark) + " session " + std::to_string(header.m_sessionId) + " type " +
               std::to_string(header.m_msgType) + " announced-extra " +
               std::to_string(static_cast<long>(header.m_payloadLength) - static_cast<long>(r.bytes.size() - 42)) +
               " decodes " + std::to_string(Read(res, r.bytes, 8022));
    };
    const std::string normal = packetCheck(good);
    EXPECT_EQ(normal, "mark 27 session 24149 type 8022 announced-extra 0 decodes 1");
    const SCase cases[] = {
        {EFault::Short, packetCheck, "short 41"},
        {EFault::Mark, packetCheck, "mark 28 session 24149 type 8022 announced-extra 0 decodes 1"},
        {EFault::Session, packetCheck, "mark 27 session 24150 type 8022 announced-extra 0 decodes 1"},
        {EFault::Type, packetCheck, "mark 27 session 24149 type 8018 announced-extra 0 decodes 1"},
        {EFault::ExtraByte, packetCheck, "mark 27 session 24149 type 8022 announced-extra -1 decodes 0"},
        {EFault::LyingLength, packetCheck, "mark 27 session 24149 type 8022 announced-extra 1 decodes 1"},
        {EFault::Undecodable, packetCheck, "mark 27 session 24149 type 8022 announced-extra 0 decodes 0"},
        {EFault::Fault, packetCheck, "Fault(ProtocolException|spoiled on purpose)"},
        {EFault::String, packetCheck, "String(\"not a binary\")"},
        {EFault::HttpError, packetCheck, "HTTP 500"},
        {EFault::Drop, packetCheck, "no reply"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(zuvo::test::CapPeer::FaultName(c.fault));
        m_peer.Spoil(c.fault, 2);
        EXPECT_EQ(c.check(Post(m_peer, call)), c.expected);
        EXPECT_EQ(c.check(Post(m_peer, call)), c.expected);
        EXPECT_EQ(c.check(Post(m_peer, call)), normal);
    }
}

TEST_F(CapPeerExchange, AHeldReplyGoesOutWhenReleasedAndControlsWorkOverHttp) {
    const std::string call = Call(Packet(CCapUpdateReq()));
    EXPECT_EQ(
        zuvo::test::HttpPost(zuvo::test::CapPeer::kAddress, m_peer.Port(), "/control", "spoil hold 1", 20000).body,
        "ok");
    auto held = std::async(std::launch::async, [&] { return Post(m_peer, call); });
    ASSERT_TRUE(m_peer.WaitForHeld(1, 20000));
    // The held call is read when it goes out; the control path still answers meanwhile.
    const zuvo::test::HttpReply listed = zuvo::test::HttpPost(zuvo::test::CapPeer::kAddress, m_peer.Port(), "/control",
                                                              "requests", 20000);
    EXPECT_EQ(listed.body, "");
    zuvo::test::HttpPost(zuvo::test::CapPeer::kAddress, m_peer.Port(), "/control", "release", 20000);
    const SPeerReply reply = held.get();
    EXPECT_TRUE(reply.binary) << reply.text;
    EXPECT_EQ(m_peer.Requests().size(), 1u);
    // A hold that is never released ends with the peer.
    auto peer = std::make_unique<zuvo::test::CapPeer>();
    peer->SetIds(kClient, kUser, kSession);
    peer->Spoil(zuvo::test::CapPeer::EFault::Hold, 1);
    auto abandoned = std::async(std::launch::async, [&] { return Post(*peer, call); });
    ASSERT_TRUE(peer->WaitForHeld(1, 20000));
    peer.reset();
    EXPECT_TRUE(abandoned.get().binary);
}

// A child process of the test steers the peer with control lines on the
// peer's own port: its port and the lines come as arguments; it exits 0
// when every line was answered "ok".
ZUVO_CHILD_ROLE(cap_peer_control) {
    if (args.size() < 2) return 2;
    const int port = std::stoi(args[0]);
    for (size_t i = 1; i < args.size(); ++i) {
        const zuvo::test::HttpReply reply = zuvo::test::HttpPost(zuvo::test::CapPeer::kAddress, port, "/control",
                                                                 args[i], 20000);
        if (!reply.ok || reply.body != "ok") return 1;
    }
    return 0;
}

TEST_F(CapPeerExchange, AChildProcessSteersThePeerWithControlLines) {
    const std::string call = Call(Packet(CCapConReq(kClient, kUser, kSession)));
    zuvo::test::ChildProcess child("cap_peer_control", {std::to_string(m_peer.Port()), "ids 1 2 3", "spoil short 1"});
    ASSERT_EQ(child.Wait(), 0);
    // The next reply is short, then the peer answers again; the old ids are
    // refused now.
    const SPeerReply spoiled = Post(m_peer, Call(Packet(CCapConReq(1, 2, 3), 1, 2, 3)));
    ASSERT_TRUE(spoiled.binary);
    EXPECT_EQ(spoiled.bytes.size(), 41u);
    EXPECT_TRUE(Post(m_peer, Call(Packet(CCapConReq(1, 2, 3), 1, 2, 3))).binary);
    EXPECT_EQ(Post(m_peer, call).text, "Fault(ProtocolException|header field client id)");
}

}  // namespace cap_peer_test
