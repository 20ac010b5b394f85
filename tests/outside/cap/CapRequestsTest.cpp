// The Cap stand-in's requests: each body against its golden bytes with its
// type, header byte and resend flag, slots beyond a request's count, traces
// that never show a password, and the pending-message file records.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <new>
#include <memory>
#include <string>
#include <vector>

#include "CAppAPInfoUpdateItem.h"
#include "CCapConReq.h"
#include "CCapConfMsgNotifReq.h"
#include "CCapGetAPOwnerDataReq.h"
#include "CCapPendingMsgsIE.h"
#include "CCapRegUsrReq.h"
#include "CCapRetrConfReq.h"
#include "CCapSetUsrProfReq.h"
#include "CCapUpdateReq.h"
#include "CCapUserMessageReq.h"
#include "CCapUsersDataLocationReq.h"
#include "CCapUsersDataReq.h"
#include "CClassFactory.h"
#include "CUserPrefs.h"
#include "IBinaryFile.h"
#include "LoggerProbe.h"
#include "MachineRootFixture.h"
#include "NFileOpers.h"

namespace cap_requests_test {

std::string CapHex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string TextHex(const std::string& text) { return CapHex(text); }

// The body as the request writes it; it must write exactly the length it reports.
std::string Body(const CCapReq& request) {
    const unsigned length = request.GetCAPPacketLength();
    EXPECT_GE(length, 42u);
    std::vector<unsigned char> buffer(length - 42 + 8, 0xEE);
    request.PrepareCAPPacket(buffer.data());
    EXPECT_EQ(buffer[length - 42], 0xEE) << "the request wrote past its length";
    return std::string(buffer.begin(), buffer.begin() + (length - 42));
}

struct SGoldenRequest {
    const char* name;
    std::function<std::unique_ptr<CCapReq>()> build;
    unsigned type;
    unsigned headerByte;
    bool resend;
    std::string hex;
};

std::vector<SGoldenRequest> GoldenRequests() {
    static const unsigned char pendingBytes[] = {0x0c, 0x00, 0x0c, 0x00, 3, 0, 0, 0, 4, 0, 0, 0};
    return {
        {"connect", [] { return std::make_unique<CCapConReq>(0x01020304, 7, 9); }, 8022, 1, true,
         "01"
         "01001000"
         "04030201"
         "07000000"
         "09000000"},
        {"update", [] { return std::make_unique<CCapUpdateReq>(); }, 8018, 2, true, "00"},
        {"register user",
         [] {
             return std::make_unique<CCapRegUsrReq>(u"ann@x.org", u"Ann", u"pw1234", u"", 9, ePrivLevelFriends,
                                                    ePrivLevelNobody);
         },
         8021, 3, false,
         "05"
         "02000d00" +
             TextHex("ann@x.org") + "03000700" + TextHex("Ann") + "04000a00" + TextHex("pw1234") +
             "05000400"
             "06000700"
             "090205"},
        {"user message", [] { return std::make_unique<CCapUserMessageReq>(5, 6, eMsgItemWhereAreYou, u"hi"); }, 8017, 5,
         false,
         "01"
         "08000f00"
         "05000000"
         "06000000"
         "06" +
             TextHex("hi")},
        {"access-point owners",
         [] {
             auto request = std::make_unique<CCapGetAPOwnerDataReq>(2);
             CAppAPInfoUpdateItem item;
             item.m_apId = 0x1122334455667788ull;
             for (unsigned i = 0; i < 6; ++i) item.m_bssid[i] = static_cast<BYTE>(i);
             request->SetAPReqInfo(&item, 0);
             request->SetAPReqInfo(&item, 2);  // beyond the count
             request->SetAPReqInfo(nullptr, 1);
             return request;
         },
         8007, 6, true,
         "01"
         "09002000"
         "8877665544332211"
         "000102030405"
         "0000000000000000"
         "000000000000"},
        {"users of spots",
         [] {
             auto request = std::make_unique<CCapUsersDataReq>(2);
             request->SetCNUID(10, 0);
             request->SetCNUID(11, 1);
             request->SetCNUID(12, 2);  // beyond the count
             return request;
         },
         8006, 7, true,
         "01"
         "0a000c00"
         "0a000000"
         "0b000000"},
        {"users with location",
         [] {
             auto request = std::make_unique<CCapUsersDataLocationReq>(2);
             request->SetCNUID(10, 1, 0);
             request->SetCNUID(11, 0, 1);
             request->SetCNUID(12, 1, 2);  // beyond the count
             return request;
         },
         8025, 8, true,
         "01"
         "0b000e00"
         "0a00000001"
         "0b00000000"},
        {"confirm notifications",
         [] { return std::make_unique<CCapRetrConfReq>(reinterpret_cast<const CCapPendingMsgsIE*>(pendingBytes)); },
         8015, 9, true,
         "01"
         "0c000c00"
         "03000000"
         "04000000"},
        {"confirm notifications, none", [] { return std::make_unique<CCapRetrConfReq>(nullptr); }, 8015, 9, true,
         "01"
         "0c000400"},
        {"confirm user messages",
         [] {
             auto request = std::make_unique<CCapConfMsgNotifReq>(1);
             request->SetConf(77, 0);
             request->SetConf(78, 1);  // beyond the count
             return request;
         },
         8020, 10, true,
         "01"
         "0d000800"
         "4d000000"},
    };
}

TEST(CapRequests, EachRequestWritesItsGoldenBodyAndHeaderFields) {
    for (const SGoldenRequest& row : GoldenRequests()) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<CCapReq> request = row.build();
        EXPECT_EQ(request->m_msgType, row.type);
        EXPECT_EQ(request->m_headerByte, row.headerByte);
        EXPECT_EQ(request->m_resendAllowed, row.resend);
        EXPECT_EQ(CapHex(Body(*request)), row.hex);
        EXPECT_EQ(request->GetCAPPacketLength(), 42 + row.hex.size() / 2);
        // A request is written again for every attempt, the same each time.
        EXPECT_EQ(CapHex(Body(*request)), row.hex);
    }
}

TEST(CapRequests, TextsAreCutToTheirFieldsAndWideCharactersWithoutAnEightBitFormBecomeQuestionMarks) {
    const std::u16string longName(80, u'n');
    const std::u16string longText(300, u't');
    CCapRegUsrReq reg(longName.c_str(), u"Z\u00e9\u4e2d", u"0123456789012345678901234567890123456789", longText.c_str(),
                      1, ePrivLevelEveryone, ePrivLevelEveryone);
    const std::string body = Body(reg);
    EXPECT_EQ(CapHex(body.substr(1, 4)), "02004400");  // 64 bytes of name
    EXPECT_EQ(body.substr(69, 4 + 3), std::string("\x03\x00\x07\x00Z\xe9?", 7));
    EXPECT_EQ(CapHex(body.substr(76, 4)), "04002400");   // 32 bytes of password
    EXPECT_EQ(CapHex(body.substr(112, 4)), "05000301");  // 255 bytes of text

    CCapUserMessageReq message(1, 2, eMsgItemFriendRequest, longText.c_str());
    EXPECT_EQ(message.GetText().size(), 255u);
    EXPECT_EQ(message.GetCAPPacketLength(), 42u + 1 + 4 + 9 + 255);
}

TEST(CapRequests, ArrayRequestsAreCappedAtWhatOneElementHolds) {
    CCapUsersDataReq users(100000);
    EXPECT_EQ(users.GetCAPPacketLength(), 42u + 1 + 4 + 4 * NCap::MAX_USER_IDS);
    EXPECT_LE(users.GetCAPPacketLength() - 42 - 1, 0xFFFFu);
    CCapUsersDataLocationReq located(100000);
    EXPECT_LE(located.GetCAPPacketLength() - 42 - 1, 0xFFFFu);
    CCapGetAPOwnerDataReq owners(100000);
    EXPECT_LE(owners.GetCAPPacketLength() - 42 - 1, 0xFFFFu);
}

class CapProfileRequest : public zuvo::test::MachineRootTest {};

TEST_F(CapProfileRequest, LoadsTheProfileAndTheUsersCommunitySettings) {
    CUserPrefs prefs;
    prefs.SetPassword(u"pw");
    prefs.SetNickName(u"Ann");
    prefs.SetTagLine(u"hello");
    prefs.SetLocation(u"Paris");
    prefs.SetGender(1);
    prefs.SetAge(33);
    CUserPrefs::GetInstance().SetUserID(41);
    CUserPrefs::SetSeenBy(2);
    CUserPrefs::SetShowFriendsTo(5);
    CUserPrefs::SetDoAutoMap(1);
    CUserPrefs::SetCreditAutoMap(0);

    CCapSetUsrProfReq request;
    request.LoadUsrPrefs(prefs);
    std::string expected =
        "02"
        "04000600" +
        TextHex("pw") + "0700ab00" + TextHex("Ann") + std::string(58, '0') + TextHex("hello") + std::string(118, '0') +
        TextHex("Paris") + std::string(118, '0') +
        "01"
        "21"
        "02"
        "05"
        "01"
        "00"
        "64";
    EXPECT_EQ(CapHex(Body(request)), expected);

    request.SetSharePercentage(0);
    expected.replace(expected.size() - 2, 2, "00");
    EXPECT_EQ(CapHex(Body(request)), expected);

    // The password form takes the current profile with the password given.
    CUserPrefs::GetInstance().SetNickName(u"Bo");
    CCapSetUsrProfReq current;
    current.LoadUsrPrefs(u"other");
    const std::string body = Body(current);
    EXPECT_EQ(body.substr(1, 9), std::string("\x04\x00\x09\x00other", 9));
    EXPECT_EQ(body.substr(14, 3), std::string("Bo\0", 3));
}

class CapRequestTraces : public zuvo::test::MachineRootTest {
protected:
    void SetUp() override { CLoggerProbe::StartCapture(); }
    void TearDown() override { CLoggerProbe::StopCapture(); }
};

TEST_F(CapRequestTraces, RegistrationAndProfileTracesShowNoByteOfThePassword) {
    // Characters that no other field of the records holds.
    const char16_t* password = u"~^{}`!;";
    std::vector<std::unique_ptr<CCapReq>> requests;
    requests.push_back(
        std::make_unique<CCapRegUsrReq>(u"ann@x.org", u"Ann", password, u"", 9, ePrivLevelFriends, ePrivLevelNobody));
    auto profile = std::make_unique<CCapSetUsrProfReq>();
    profile->LoadUsrPrefs(password);
    requests.push_back(std::move(profile));
    for (const auto& request : requests) {
        request->Trace("sent");
        const std::vector<std::string> records = CLoggerProbe::TakeRecords();
        ASSERT_EQ(records.size(), 1u);
        const SParsedRecord parsed = SParsedRecord::Parse(records[0]);
        ASSERT_GE(parsed.payload.size(), 5u);
        EXPECT_EQ(parsed.payload[0], "sent");
        EXPECT_EQ(parsed.payload[1], std::to_string(request->m_msgType));
        for (const char16_t* c = password; *c; ++c)
            EXPECT_EQ(records[0].find(static_cast<char>(*c)), std::string::npos) << static_cast<char>(*c);
    }
}

TEST_F(CapRequestTraces, EveryRequestTracesOneRecordWithItsTypeHeaderByteAndLength) {
    for (const SGoldenRequest& row : GoldenRequests()) {
        SCOPED_TRACE(row.name);
        row.build()->Trace(nullptr);
        const std::vector<std::string> records = CLoggerProbe::TakeRecords();
        ASSERT_EQ(records.size(), 1u);
        const SParsedRecord parsed = SParsedRecord::Parse(records[0]);
        ASSERT_GE(parsed.payload.size(), 5u);
        EXPECT_EQ(parsed.payload[1], std::to_string(row.type));
        EXPECT_EQ(parsed.payload[2], std::to_string(row.headerByte));
        EXPECT_EQ(parsed.payload[4], std::to_string(42 + row.hex.size() / 2));
    }
}

TEST_F(CapRequestTraces, ThePasswordsBytesAreGoneOnceTheRequestIsDestroyed) {
    // The request lives in storage of the test's own, which stays readable
    // after the destructor ran.
    const std::string password = "Qz7#Kp9!";
    auto leftInStorage = [&](auto construct, size_t size) {
        std::vector<unsigned char> storage(size);
        CCapReq* request = construct(storage.data());
        EXPECT_NE(CapHex(Body(*request)).find(CapHex(password)), std::string::npos);
        request->~CCapReq();
        return std::search(storage.begin(), storage.end(), password.begin(), password.end()) != storage.end();
    };
    EXPECT_FALSE(leftInStorage(
        [](void* at) {
            return new (at)
                CCapRegUsrReq(u"ann@x.org", u"Ann", u"Qz7#Kp9!", u"", 9, ePrivLevelFriends, ePrivLevelNobody);
        },
        sizeof(CCapRegUsrReq)));
    EXPECT_FALSE(leftInStorage(
        [](void* at) {
            auto* request = new (at) CCapSetUsrProfReq();
            request->LoadUsrPrefs(u"Qz7#Kp9!");
            return request;
        },
        sizeof(CCapSetUsrProfReq)));
}

// The pending-message file: records written by Store and read back.
class CapPendingMessageFile : public zuvo::test::MachineRootTest {
protected:
    std::unique_ptr<IBinaryFile> Open(bool write) {
        std::unique_ptr<IBinaryFile> file(
            dynamic_cast<IBinaryFile*>(CClassFactory::GetInterface(EInterfaceType::BinaryFile)));
        EXPECT_TRUE(file && file->Create(m_path.c_str(), write ? EAccessWrite : EAccessRead,
                                         write ? EOpenCreate : EOpenExisting, false));
        return file;
    }
    void WriteThree() {
        std::unique_ptr<IBinaryFile> file = Open(true);
        CCapUserMessageReq(1, 2, eMsgItemFriendRequest, u"first").Store(file.get());
        CCapUserMessageReq(1, 3, eMsgItemWhereAreYou, u"").Store(file.get());
        CCapUserMessageReq(4, 5, eMsgItemFriendAcceptAuto, std::u16string(255, u'x').c_str()).Store(file.get());
        file->Close();
    }
    std::string Describe(const CCapUserMessageReq& r) {
        return std::to_string(r.m_msgType) + " " + std::to_string(r.GetFromUserId()) + " " +
               std::to_string(r.GetToUserId()) + " " + std::to_string(r.GetItemType()) + " " +
               std::to_string(r.GetText().size()) + " " + r.GetText().substr(0, 5);
    }
    std::vector<std::string> ReadAll(unsigned records) {
        std::unique_ptr<IBinaryFile> file = Open(false);
        std::vector<std::string> out;
        for (unsigned i = 0; i < records; ++i) out.push_back(Describe(CCapUserMessageReq(file.get())));
        return out;
    }
    std::u16string m_path = NFileOpers::GetFullPath(u"TxUserMessages.inf");
};

TEST_F(CapPendingMessageFile, ThreeRecordsComeBackAsTheyWereStored) {
    WriteThree();
    EXPECT_EQ(ReadAll(4),
              (std::vector<std::string>{"8017 1 2 1 5 first", "8017 1 3 6 0 ", "8017 4 5 3 255 xxxxx", "0 0 0 0 0 "}));
    // A copy is the same request (the pending store sends copies).
    CCapUserMessageReq original(1, 2, eMsgItemFriendRequest, u"first");
    CCapUserMessageReq copy(original);
    EXPECT_EQ(CapHex(Body(copy)), CapHex(Body(original)));
}

TEST_F(CapPendingMessageFile, DamageRefusesTheRecordItIsInAndEveryOneAfter) {
    struct SDamage {
        const char* what;
        std::function<void(std::string&)> apply;
        std::vector<std::string> expected;
    };
    const std::string first = "8017 1 2 1 5 first";
    const SDamage damages[] = {
        {"cut inside the second record", [](std::string& f) { f.resize(18 + 4 + 5); }, {first, "0 0 0 0 0 "}},
        {"cut inside the first length", [](std::string& f) { f.resize(2); }, {"0 0 0 0 0 ", "0 0 0 0 0 "}},
        {"second length beyond the records' largest",
         [](std::string& f) { f[22] = '\x10', f[23] = '\x01'; },
         {first, "0 0 0 0 0 "}},
        {"second length below the fixed fields", [](std::string& f) { f[22] = 12; }, {first, "0 0 0 0 0 "}},
        {"second text length longer than its record",
         [](std::string& f) { f[22 + 4 + 11] = 1; },
         {first, "0 0 0 0 0 "}},
        {"second record of another type", [](std::string& f) { f[22 + 4] = 1; }, {first, "0 0 0 0 0 "}},
    };
    for (const SDamage& damage : damages) {
        SCOPED_TRACE(damage.what);
        WriteThree();
        std::string bytes;
        {
            std::unique_ptr<IBinaryFile> file = Open(false);
            bytes.resize(file->GetSize());
            file->Read(bytes.data(), static_cast<DWORD>(bytes.size()));
        }
        damage.apply(bytes);
        {
            std::unique_ptr<IBinaryFile> file = Open(true);
            file->Write(bytes.data(), static_cast<DWORD>(bytes.size()));
        }
        std::vector<std::string> expected = damage.expected;
        expected.push_back("0 0 0 0 0 ");  // the third, after the damage, is refused too
        EXPECT_EQ(ReadAll(3), expected);
    }
}

}  // namespace cap_requests_test
