// The Cap stand-in's replies as the community transport reads them:
// DeSerialize (a four-byte count for 8025, one byte otherwise), then
// VerifyData, then the accessors. Each reply against its golden bytes, and
// each one's verification as a table of damaged forms.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CAcnrInf.h"
#include "CAppNetProf.h"
#include "CCapConRes.h"
#include "CCapGetAPOwnerDataRes.h"
#include "CCapImgIE.h"
#include "CCapPendingMsgsIE.h"
#include "CCapRegUsrRes.h"
#include "CCapResultRes.h"
#include "CCapUpdateRes.h"
#include "CCapUsersDataLocationRes.h"
#include "CCapUsersDataLocationResIE.h"
#include "CCapUsersDataRes.h"
#include "CUserPrefs.h"
#include "CapTestBytes.h"
#include "MachineRootFixture.h"

namespace cap_responses_test {

namespace tb = cap_test_bytes;
using namespace std::string_literals;
using tb::SElement;

bool CapParse(CSrvRes& res, const std::string& bytes, unsigned type, int width) {
    res.SetMsgId(type);
    return res.DeSerialize(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned>(bytes.size()),
                           width) &&
           res.VerifyData();
}

std::string Str(unsigned long long v) { return std::to_string(v); }

std::string PictureText(const CCapImgIE* img) {
    if (!img) return "none";
    return std::string(reinterpret_cast<const char*>(img->GetPicture()), img->GetPictureLength());
}

// One reply kind: how to make it, its type and count size, its well-formed
// elements, which of them it cannot do without (a required one, or a listed
// user whose pictures would then come first), and which refuse a payload one byte
// short (fixed sizes, counts, pictures; a text or a list of bytes may be
// shorter).
struct SReplyKind {
    const char* name;
    unsigned type;
    unsigned countSize;
    std::function<std::unique_ptr<CSrvRes>()> make;
    std::vector<SElement> elements;
    std::vector<bool> required;
    std::vector<bool> shortRefused;
    std::vector<bool> repeatable;
};

std::vector<SElement> ConnectElements() {
    return {{33, "\x00\x00"s},
            {7, tb::Profile("Ann", "hi", "Paris")},
            {35, tb::NetProfile(3, 7000, 90)},
            {34, tb::Acnr(0x0102030405060708ull, "Home")},
            {36, tb::Picture("GIF89a")}};
}

std::vector<SElement> UpdateElements() {
    return {{38, tb::UsersList({10, 11}, 1500)},
            {39, tb::B64(111) + tb::B64(222)},
            {12, tb::B32(901) + tb::B32(902)},
            {40, tb::B64(0xAABBCCDDEEFF0011ull)},
            {41, tb::B32(21) + tb::Field("Bob", 32) + "may I?"},
            {42, tb::B32(22) + tb::Field("Cy", 32) + tb::B8(1)},
            {43, tb::B8(1) + tb::B8(2)},
            {44, ""},
            {45, tb::B32(555) + tb::B8(6) + tb::Field("where are you", 255)},
            {46, tb::Location(23, "Dee", 48.5, 2.25, 1)},
            {36, tb::Picture("PIC23")}};
}

std::vector<SElement> UserInfoElements() {
    return {{48, tb::UserInfo(31, "Eve", 2, "tag", 18, 0x77)},
            {37, tb::Picture("icon31")},
            {36, tb::Picture("large31")},
            {48, tb::UserInfo(32, "Fay", 4, "", 19, 0x78)}};
}

std::vector<SElement> LocationElements() {
    return {{46, tb::Location(41, "Gus", 10.5, -3.25, 2)},
            {37, tb::Picture("icon41")},
            {36, tb::Picture("large41")},
            {46, tb::Location(42, "Hal", -1.0, 100.0, 4)}};
}

std::vector<SReplyKind> ReplyKinds() {
    const std::vector<SElement> result = {{32, "\x00"s}};
    auto resultKind = [&](const char* name, unsigned type, std::function<std::unique_ptr<CSrvRes>()> make) {
        return SReplyKind{name, type, 1, std::move(make), result, {true}, {true}, {false}};
    };
    return {
        {"connect",
         8022,
         1,
         [] { return std::make_unique<CCapConRes>(); },
         ConnectElements(),
         {true, true, true, false, false},
         {true, true, true, true, true},
         {false, false, false, false, false}},
        {"update",
         8018,
         1,
         [] { return std::make_unique<CCapUpdateRes>(); },
         UpdateElements(),
         {true, true, true, false, false, false, false, false, false, false, false},
         {true, true, true, true, false, true, false, false, true, true, true},
         {false, false, false, false, true, true, false, false, true, true, true}},
        {"register user",
         8021,
         1,
         [] { return std::make_unique<CCapRegUsrRes>(); },
         {{47, "\x01\x00"s}},
         {true},
         {true},
         {false}},
        resultKind("set user profile", 8023, [] { return std::make_unique<CCapSetUsrProfRes>(); }),
        resultKind("user message", 8017, [] { return std::make_unique<CCapUserMessageRes>(); }),
        resultKind("confirm notifications", 8015, [] { return std::make_unique<CCapRetrConfRes>(); }),
        resultKind("confirm user messages", 8020, [] { return std::make_unique<CCapConfMsgNotifRes>(); }),
        {"users of spots",
         8006,
         1,
         [] { return std::make_unique<CCapUsersDataRes>(); },
         UserInfoElements(),
         {true, false, false, false},
         {true, true, true, true},
         {true, true, true, true}},
        {"access-point owners",
         8007,
         1,
         [] { return std::make_unique<CCapGetAPOwnerDataRes>(); },
         UserInfoElements(),
         {true, false, false, false},
         {true, true, true, true},
         {true, true, true, true}},
        {"users with location",
         8025,
         4,
         [] { return std::make_unique<CCapUsersDataLocationRes>(); },
         LocationElements(),
         {true, false, false, false},
         {true, true, true, true},
         {true, true, true, true}},
    };
}

bool ParseKind(const SReplyKind& kind, const std::vector<SElement>& elements) {
    std::unique_ptr<CSrvRes> res = kind.make();
    return CapParse(*res, tb::Body(elements, kind.countSize), kind.type, kind.countSize == 4 ? 32 : 8);
}

bool ParseKindBytes(const SReplyKind& kind, const std::string& bytes) {
    std::unique_ptr<CSrvRes> res = kind.make();
    return CapParse(*res, bytes, kind.type, kind.countSize == 4 ? 32 : 8);
}

class CapReplies : public zuvo::test::MachineRootTest {};

TEST_F(CapReplies, EachReplyReadsItsGoldenBytes) {
    struct SRow {
        const char* name;
        std::function<std::string()> read;
        const char* expected;
    };
    const SRow rows[] = {
        {"connect",
         [] {
             CCapConRes r;
             if (!CapParse(r, tb::Body(ConnectElements()), 8022, 8)) return std::string("refused");
             CAcnrInf acnr;
             r.Write(acnr);
             const unsigned char(&mac)[6] = acnr.m_mac;
             return Str(r.IsFailed()) + " " + Str(r.IsGuestUser()) + " " + PictureText(r.GetCapImgIE()) + " " +
                    Str(acnr.m_id) + " " + Str(mac[5]) + " " + static_cast<const char*>(acnr.m_ssid) + " " +
                    Str(acnr.m_number) + " " + Str(acnr.m_byte1) + Str(acnr.m_byte2) + " " + acnr.m_text;
         },
         "0 0 GIF89a 72623859790382856 85 Cafe 513 67 Home"},
        {"connect, failed",
         [] {
             CCapConRes r;
             if (!CapParse(r, tb::Body({{33, "\x01\x01"s}}), 8022, 8)) return std::string("refused");
             CAcnrInf acnr;
             acnr.m_id = 5;
             r.Write(acnr);
             return Str(r.IsFailed()) + " " + Str(r.IsGuestUser()) + " " + PictureText(r.GetCapImgIE()) + " " +
                    Str(acnr.m_id);
         },
         "1 1 none 0"},
        {"update",
         [] {
             CCapUpdateRes r;
             if (!CapParse(r, tb::Body(UpdateElements()), 8018, 8)) return std::string("refused");
             const auto* list = static_cast<const unsigned char*>(r.GetIEPointer(38));
             const CCapUserMessageNotificationIE* m = r.GetUserMessageNotificationIE(0);
             const CCapUsersDataLocationResIE* s = r.GetUsersDataLocationResIE(0);
             const CCapReqAccsNotifIE* q = r.GetAccsNotifIE(0);
             const CCapAccessConfIE* a = r.GetAccsConfIE(0);
             return Str(list[4]) + "," + Str(list[6] | list[7] << 8) + "," + Str(list[8]) + "," + Str(list[12]) + " " +
                    Str(r.HasNotifs()) + Str(r.GetPendingMsgIE()->GetNumMsgs()) +
                    Str(r.GetPendingMsgIE()->GetMsgId(1)) + " " + Str(r.GetNumSpotAvl()) + ":" +
                    Str(r.GetSpotAvlCNRID(0)) + " " + Str(r.GetNumReqAccs()) + ":" + Str(q->GetCNUID()) +
                    q->GetNickName() + "/" + q->GetText() + " " + Str(r.GetNumAccsConf()) + ":" + Str(a->GetCNUID()) +
                    a->GetNickName() + Str(a->IsConf()) + " " + Str(r.GetNumNotes()) + ":" + Str(r.GetNoteType(0)) +
                    Str(r.GetNoteType(1)) + " " + Str(r.HasLoginTwiceNotif()) + " " + Str(r.HasMessageNotifications()) +
                    Str(r.GetNumUserMessageNotifications()) + ":" + Str(m->GetMsgId()) + "," +
                    Str(m->GetMessageType()) + "," + m->GetText() + " " + Str(s->GetCNUID()) + s->GetNickName() + " " +
                    PictureText(r.GetImgIE(0)) + " " + Str(r.GetPrivateKeysTimeStamp()) + "," +
                    Str(r.GetPublicKeysTimeStamp());
         },
         "2,1500,10,11 12902 1:12302652060662169617 1:21Bob/may I? 1:22Cy1 2:12 1 11:555,6,where are you 23Dee "
         "PIC23 111,222"},
        {"update, users only",
         [] {
             CCapUpdateRes r;
             if (!CapParse(r, tb::Body({{38, tb::UsersList({}, 0)}, {39, tb::B64(1) + tb::B64(2)}}), 8018, 8))
                 return std::string("refused");
             return Str(r.HasNotifs()) + Str(r.HasMessageNotifications()) + Str(r.HasLoginTwiceNotif()) +
                    Str(r.GetNumSpotAvl()) + Str(r.GetNumNotes()) + Str(r.GetNumReqAccs()) + Str(r.GetNumAccsConf());
         },
         "0000000"},
        {"register user",
         [] {
             CCapRegUsrRes r;
             if (!CapParse(r, tb::Body({{47, "\x01\x01"s}}), 8021, 8)) return std::string("refused");
             return Str(r.IsSuccess()) + Str(r.IsUsrAlreadyExist());
         },
         "11"},
        {"user message",
         [] {
             CCapUserMessageRes r;
             return std::string(CapParse(r, tb::Body({{32, "\x00"s}}), 8017, 8) ? "accepted" : "refused");
         },
         "accepted"},
        {"users of spots",
         [] {
             CCapUsersDataRes r;
             if (!CapParse(r, tb::Body(UserInfoElements()), 8006, 8)) return std::string("refused");
             const CApUserInfo u = r.GetUserInfo(1);
             return Str(r.GetNumUsers()) + " " + Str(r.GetCNUID(0)) + Str(r.GetCNUID(1)) + " " + u.m_nickName + "|" +
                    u.m_tagLine + "|" + Str(u.m_profileCode) + "," + Str(u.m_profileValue) + "," + Str(u.m_apId);
         },
         "2 3132 Fay||4,19,120"},
        {"access-point owners",
         [] {
             CCapGetAPOwnerDataRes r;
             if (!CapParse(r, tb::Body(UserInfoElements()), 8007, 8)) return std::string("refused");
             return Str(r.GetNumAPS()) + " " + Str(r.GetCNRID(0)) + "," + Str(r.GetCNRID(1)) + " " +
                    r.GetUserInfo(0).m_nickName + "|" + r.GetUserInfo(0).m_tagLine;
         },
         "2 119,120 Eve|tag"},
        {"users with location",
         [] {
             CCapUsersDataLocationRes r;
             if (!CapParse(r, tb::Body(LocationElements(), 4), 8025, 32)) return std::string("refused");
             const CApUsersDataLocationInfo u = r.GetUserInfo(0);
             char line[200];
             std::snprintf(line, sizeof line, "%u %u,%u %s|%s|%u,%u %.2f,%.2f %u,%u %d,%d,%d %s", r.GetNumUsers(),
                           r.GetCNUID(0), r.GetCNUID(1), u.m_nickName, u.m_tagLine, u.m_profileCode, u.m_profileValue,
                           u.m_latitude, u.m_longitude, u.m_extra1, u.m_extra2, u.m_relation, u.m_presence,
                           u.m_location, reinterpret_cast<const char*>(u.m_ssid));
             return std::string(line);
         },
         "2 41,42 Gus|tag Gus|3,18 10.50,-3.25 7,8 2,1,1 Cafe"},
    };
    for (const SRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.read(), row.expected);
    }
}

TEST(CapReplyVerification, EachElementMissingInTurnIsRefusedOnlyWhereTheReplyCannotDoWithoutIt) {
    for (const SReplyKind& kind : ReplyKinds()) {
        SCOPED_TRACE(kind.name);
        ASSERT_TRUE(ParseKind(kind, kind.elements));
        for (size_t drop = 0; drop < kind.elements.size(); ++drop) {
            std::vector<SElement> elements = kind.elements;
            elements.erase(elements.begin() + static_cast<long>(drop));
            EXPECT_EQ(ParseKind(kind, elements), !kind.required[drop]) << "without element " << kind.elements[drop].id;
        }
    }
}

TEST(CapReplyVerification, AnElementOneByteShortOrRepeatedIsRefusedWhereTheFormatSaysSo) {
    for (const SReplyKind& kind : ReplyKinds()) {
        SCOPED_TRACE(kind.name);
        for (size_t i = 0; i < kind.elements.size(); ++i) {
            if (!kind.elements[i].payload.empty()) {
                std::vector<SElement> shorter = kind.elements;
                shorter[i].payload.pop_back();
                EXPECT_EQ(ParseKind(kind, shorter), !kind.shortRefused[i]) << "short element " << kind.elements[i].id;
            }
            std::vector<SElement> twice = kind.elements;
            twice.insert(twice.begin() + static_cast<long>(i) + 1, kind.elements[i]);
            // A repeated picture of a listed user is a second one of its kind.
            const bool userPicture = kind.type == 8006 || kind.type == 8007 || kind.type == 8025;
            const bool accepted = kind.repeatable[i] &&
                                  !(userPicture && kind.elements[i].id != 48 && kind.elements[i].id != 46);
            EXPECT_EQ(ParseKind(kind, twice), accepted) << "element twice " << kind.elements[i].id;
        }
    }
}

TEST(CapReplyVerification, BrokenFramingIsRefusedAndAnUnknownElementIsSkipped) {
    struct SDamage {
        const char* what;
        std::function<std::string(const std::string&, unsigned)> apply;
        bool accepted;
    };
    auto withCount = [](const std::string& p, unsigned countSize, long delta) {
        uint32_t count = 0;
        for (unsigned i = 0; i < countSize; ++i)
            count |= static_cast<uint32_t>(static_cast<unsigned char>(p[i])) << (8 * i);
        return tb::Le(static_cast<uint32_t>(count + delta), countSize) + p.substr(countSize);
    };
    const SDamage damages[] = {
        {"empty", [](const std::string&, unsigned) { return std::string(); }, false},
        {"cut in the last element", [](const std::string& p, unsigned) { return p.substr(0, p.size() - 1); }, false},
        {"count above the elements", [&](const std::string& p, unsigned c) { return withCount(p, c, 1); }, false},
        {"count below the elements", [&](const std::string& p, unsigned c) { return withCount(p, c, -1); }, false},
        {"a byte after the elements", [](const std::string& p, unsigned) { return p + std::string(1, '\0'); }, false},
        {"an element length below 4",
         [&](const std::string& p, unsigned c) { return withCount(p, c, 1) + std::string("\x63\x00\x03\x00", 4); },
         false},
        {"an element running past the end",
         [&](const std::string& p, unsigned c) { return withCount(p, c, 1) + std::string("\x63\x00\x09\x00\x01", 5); },
         false},
        {"an unknown element",
         [&](const std::string& p, unsigned c) {
             return withCount(p, c, 1) + tb::Element({99, "anything"});
         },
         true},
    };
    for (const SReplyKind& kind : ReplyKinds()) {
        const std::string good = tb::Body(kind.elements, kind.countSize);
        for (const SDamage& damage : damages) {
            SCOPED_TRACE(std::string(kind.name) + ": " + damage.what);
            EXPECT_EQ(ParseKindBytes(kind, damage.apply(good, kind.countSize)), damage.accepted);
        }
    }
}

TEST(CapReplyVerification, OnlyTheUsersWithLocationReplyCountsInFourBytes) {
    for (const SReplyKind& kind : ReplyKinds()) {
        SCOPED_TRACE(kind.name);
        // The other width reads the count wrongly and the elements with it.
        std::unique_ptr<CSrvRes> res = kind.make();
        EXPECT_FALSE(CapParse(*res, tb::Body(kind.elements, kind.countSize), kind.type, kind.countSize == 4 ? 8 : 32));
    }
    // More users than one byte could count.
    std::vector<SElement> users;
    for (uint32_t i = 0; i < 300; ++i) users.push_back({46, tb::Location(1000 + i, "u", 1, 2, 1)});
    CCapUsersDataLocationRes r;
    ASSERT_TRUE(CapParse(r, tb::Body(users, 4), 8025, 32));
    EXPECT_EQ(r.GetNumUsers(), 300u);
    EXPECT_EQ(r.GetCNUID(299), 1299u);
}

TEST(CapReplyVerification, CountsAndContentsBeyondTheirElementsAreRefused) {
    struct SCase {
        const char* what;
        unsigned kindIndex;  // into ReplyKinds()
        std::function<void(std::vector<SElement>&)> change;
    };
    const SCase cases[] = {
        {"users count one more than its ids", 1, [](auto& e) { e[0].payload[0] = 3; }},
        {"users count one less than its ids", 1, [](auto& e) { e[0].payload[0] = 1; }},
        {"connect picture one byte longer than its element", 0, [](auto& e) { e[4].payload[0] = 7; }},
        {"sender picture one byte longer than its element", 1, [](auto& e) { e[10].payload[0] = 6; }},
        {"user picture one byte longer than its element", 7, [](auto& e) { e[1].payload[0] = 7; }},
        {"a picture before the first user", 9, [](auto& e) { std::swap(e[0], e[1]); }},
        {"connect flag 2", 0, [](auto& e) { e[0].payload[1] = 2; }},
        {"registration flag 2", 2, [](auto& e) { e[0].payload[0] = 2; }},
        {"access answer flag 2", 1, [](auto& e) { e[5].payload[36] = 2; }},
        {"a result other than 0", 3, [](auto& e) { e[0].payload[0] = 1; }},
        {"notifications without the pending element", 1, [](auto& e) { e.erase(e.begin() + 2); }},
        {"a login-twice element with a payload", 1, [](auto& e) { e[7].payload = "x"; }},
        {"an open session without its profile", 0, [](auto& e) { e.erase(e.begin() + 1); }},
    };
    const std::vector<SReplyKind> kinds = ReplyKinds();
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<SElement> elements = kinds[c.kindIndex].elements;
        c.change(elements);
        EXPECT_FALSE(ParseKind(kinds[c.kindIndex], elements));
    }
}

TEST(CapReplyAccessors, IndexesAtTheCountAnswerEmptyAndNothingIsAnsweredBeforeOrAfterARefusal) {
    CCapUpdateRes update;
    // Before VerifyData: nothing.
    const std::string body = tb::Body(UpdateElements());
    ASSERT_TRUE(
        update.DeSerialize(reinterpret_cast<const unsigned char*>(body.data()), static_cast<unsigned>(body.size()), 8));
    EXPECT_FALSE(update.HasNotifs());
    EXPECT_EQ(update.GetNumSpotAvl(), 0u);
    ASSERT_TRUE(update.VerifyData());
    EXPECT_EQ(update.GetUserMessageNotificationIE(1), nullptr);
    EXPECT_EQ(update.GetUsersDataLocationResIE(1), nullptr);
    EXPECT_EQ(update.GetImgIE(1), nullptr);
    EXPECT_EQ(update.GetAccsNotifIE(1), nullptr);
    EXPECT_EQ(update.GetAccsConfIE(1), nullptr);
    EXPECT_EQ(update.GetSpotAvlCNRID(1), 0u);
    EXPECT_EQ(update.GetNoteType(2), eNoteGeneral);
    EXPECT_EQ(update.GetPendingMsgIE()->GetMsgId(2), 0u);
    // Decoded again, the old index is gone until the new bytes are verified.
    const std::string other = tb::Body({{38, tb::UsersList({}, 0)}, {39, tb::B64(1) + tb::B64(2)}});
    ASSERT_TRUE(update.DeSerialize(reinterpret_cast<const unsigned char*>(other.data()),
                                   static_cast<unsigned>(other.size()), 8));
    EXPECT_EQ(update.GetNumUserMessageNotifications(), 0u);
    EXPECT_EQ(update.GetUsersDataLocationResIE(0), nullptr);
    ASSERT_FALSE(update.DeSerialize(reinterpret_cast<const unsigned char*>(other.data()), 3, 8));
    EXPECT_FALSE(update.VerifyData());
    EXPECT_EQ(update.GetPrivateKeysTimeStamp(), 0u);

    CCapUsersDataRes users;
    ASSERT_TRUE(CapParse(users, tb::Body(UserInfoElements()), 8006, 8));
    EXPECT_EQ(users.GetUserInfo(2).m_userId, 0u);
    EXPECT_STREQ(users.GetUserInfo(2).m_nickName, "");
    EXPECT_EQ(users.GetCNUID(2), 0u);
    CCapConRes refused;
    EXPECT_FALSE(CapParse(refused, tb::Body({{33, "\x00\x02"s}}), 8022, 8));
    EXPECT_TRUE(refused.IsFailed());
    EXPECT_FALSE(refused.IsGuestUser());
}

TEST(CapReplyAccessors, NamesFillingTheirFieldsAreCutAtTheFieldsEnd) {
    const std::string full(40, 'N');
    std::vector<SElement> elements = UpdateElements();
    elements[9].payload = tb::Location(23, full, 0, 0, 1);
    elements[4].payload = tb::B32(21) + full.substr(0, 32) + std::string(255, 'T');
    CCapUpdateRes update;
    ASSERT_TRUE(CapParse(update, tb::Body(elements), 8018, 8));
    EXPECT_EQ(update.GetUsersDataLocationResIE(0)->GetNickName(), full.substr(0, 32));
    EXPECT_EQ(std::string(update.GetAccsNotifIE(0)->GetNickName()), full.substr(0, 32));
    EXPECT_EQ(std::string(update.GetAccsNotifIE(0)->GetText()), std::string(255, 'T'));

    std::vector<SElement> users = UserInfoElements();
    users[0].payload = tb::UserInfo(31, full, 2, std::string(70, 't'), 18, 1);
    CCapUsersDataRes r;
    ASSERT_TRUE(CapParse(r, tb::Body(users), 8006, 8));
    EXPECT_EQ(std::string(r.GetUserInfo(0).m_nickName), full.substr(0, 32));
    EXPECT_EQ(std::string(r.GetUserInfo(0).m_tagLine), std::string(64, 't'));
}

TEST_F(CapReplies, StorePicsSavesEachUsersPicturesUnderItsIdAndKeepsPathsItDoesNotCarry) {
    CCapUsersDataLocationRes r;
    ASSERT_TRUE(CapParse(r, tb::Body(LocationElements(), 4), 8025, 32));
    CUsersDataLocationInfo first;
    r.StorePics(first, 0);
    const std::u16string icon(first.m_firstPicPath.c_str());
    const std::u16string large(first.m_secondPicPath.c_str());
    EXPECT_NE(icon.find(u"\\Pics\\41_Icon.gif"), std::u16string::npos);
    EXPECT_NE(large.find(u"\\Pics\\41_Large.gif"), std::u16string::npos);
    CUsersDataLocationInfo second;
    second.m_firstPicPath = u"kept";
    r.StorePics(second, 1);
    r.StorePics(second, 2);  // beyond the count
    EXPECT_EQ(std::u16string(second.m_firstPicPath.c_str()), u"kept");
    EXPECT_TRUE(second.m_secondPicPath.IsEmpty());

    CCapGetAPOwnerDataRes owners;
    ASSERT_TRUE(CapParse(owners, tb::Body(UserInfoElements()), 8007, 8));
    CUserInfo owner;
    owners.StorePics(owner, 0);
    EXPECT_NE(std::u16string(owner.m_secondPicPath.c_str()).find(u"31_Large.gif"), std::u16string::npos);
}

TEST_F(CapReplies, AConnectReplyStoresTheProfileAndTheTransactionParameters) {
    CCapConRes r;
    ASSERT_TRUE(CapParse(r, tb::Body(ConnectElements()), 8022, 8));
    CUserPrefs::GetInstance().SetUserID(77);
    r.StoreUsrPrefs();
    r.SetAppNetProf();
    CUserPrefs& prefs = CUserPrefs::GetInstance();
    EXPECT_EQ(std::u16string(prefs.GetNickName().c_str()), u"Ann");
    EXPECT_EQ(std::u16string(prefs.GetTagLine().c_str()), u"hi");
    EXPECT_EQ(std::u16string(prefs.GetLocation().c_str()), u"Paris");
    EXPECT_EQ(prefs.GetGender(), 1);
    EXPECT_EQ(prefs.GetAge(), 30);
    EXPECT_EQ(CUserPrefs::GetSeenBy(), 2);
    EXPECT_EQ(CUserPrefs::GetShowFriendsTo(), 5);
    EXPECT_TRUE(CUserPrefs::IsDoAutoMap());
    EXPECT_FALSE(CUserPrefs::IsCreditAutoMap());
    CAppNetProf& prof = CAppNetProf::GetInstance();
    EXPECT_EQ(prof.GetTransReties(), 3);
    EXPECT_EQ(prof.GetTransTimeout(), 7000);
    EXPECT_EQ(prof.GetUpdateFreq(), 90u);
    prof.SetTransReties(2);
    prof.SetTransTimeout(7000);
    prof.SetUpdateFreq(60);
}

}  // namespace cap_responses_test
