#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CA2CCreateProfile.h"
#include "CA2CDeleteProfile.h"
#include "CA2CDisclaimer.h"
#include "CA2CLoginReq.h"
#include "CA2CMsg.h"
#include "CA2CPassRetReq.h"
#include "CA2CSelAPConReq.h"
#include "CC2AAPReportMsg.h"
#include "CC2AAutoConnectReportMsg.h"
#include "CC2AAutoLoginMsg.h"
#include "CC2ACCMPReportMsg.h"
#include "CC2ADisclaimerMsg.h"
#include "CC2ADownloadReportMsg.h"
#include "CC2ADrvResConStateMsg.h"
#include "CC2ADrvResReportMsg.h"
#include "CC2AGeneralReportMsg.h"
#include "CC2AHTTPReportMsg.h"
#include "CC2AOpenBrowserMsg.h"
#include "CC2APremiumNotificationMsg.h"
#include "CC2AServerResReportMsg.h"
#include "CC2AVersionUpdateReqMsg.h"
#include "LoggerProbe.h"
#include "MachineRootFixture.h"

namespace {

// Captures the records written while it lives.
class TraceCapture : public zuvo::test::MachineRootTest {
protected:
    void SetUp() override { CLoggerProbe::StartCapture(); }
    void TearDown() override { CLoggerProbe::StopCapture(); }
};

using A2CTrace = TraceCapture;
using C2ATrace = TraceCapture;

TEST_F(A2CTrace, EachTracedTypeWritesItsMessageIdAndNothingElse) {
    struct Case {
        int type;
        std::optional<unsigned> messageId;
    } cases[] = {
        {100, 891}, {101, 892}, {102, 893}, {103, 894}, {104, 895}, {105, 896}, {106, 897}, {107, {}}, {108, 898},
        {109, {}},  {110, {}},  {111, 899}, {112, 900}, {113, 901}, {99, {}},   {114, {}},  {0, {}},   {0xFFFF, {}},
    };
    for (const Case& c : cases) {
        CA2CMsg msg(static_cast<EA2CMsgType>(c.type), nullptr);
        msg.Trace();
        auto records = CLoggerProbe::TakeRecords();
        if (!c.messageId) {
            EXPECT_TRUE(records.empty()) << c.type;
            continue;
        }
        ASSERT_EQ(records.size(), 1u) << c.type;
        SParsedRecord r = SParsedRecord::Parse(records[0]);
        EXPECT_TRUE(r.ended);
        EXPECT_EQ(r.MessageId(), *c.messageId);
        EXPECT_EQ(r.FileId(), 267u);
        EXPECT_EQ(r.Level(), 3u);
        EXPECT_EQ(r.header[3], "0");  // module
        EXPECT_TRUE(r.payload.empty()) << c.type;
    }
}

TEST_F(A2CTrace, TraceWritesNothingWhileLoggingIsOff) {
    CLoggerProbe::StopCapture();
    CA2CMsg msg(A2C_LoginReq, nullptr);
    msg.Trace();
    CLoggerProbe::SetFlags(true, false);
    msg.Trace();
    CLoggerProbe::SetFlags(false, true);
    msg.Trace();
    EXPECT_TRUE(CLoggerProbe::TakeRecords().empty());
    CLoggerProbe::StopCapture();
}

TEST(A2CMsg, EnvelopeNeverOwnsItsPayload) {
    auto* payload = new CA2CSelAPConReq(CMacAddr(0x665544332211ull));
    CA2CMsg* msg = new CA2CMsg(A2C_SelAPConReq, payload);
    std::unique_ptr<CA2CMsg> copy(new CA2CMsg(*msg));
    EXPECT_EQ(copy->GetMsgType(), A2C_SelAPConReq);
    EXPECT_EQ(copy->GetGUIParam(), payload);
    delete msg;
    copy.reset();
    // Still allocated and intact (ASan would report a use after free).
    EXPECT_EQ(payload->GetMacAddr().GetAt(0), 0x11);
    delete payload;

    CA2CMsg logsOn(A2C_SetLogsReq, reinterpret_cast<void*>(1));
    EXPECT_NE(logsOn.GetGUIParam(), nullptr);
}

TEST(A2CPayloads, LoginFieldsAreFilledToTheirWidths) {
    CA2CLoginReq exact(std::u16string(64, u'u').c_str(), u"1234567890123", true);
    EXPECT_EQ(std::string(exact.m_user, 64), std::string(64, 'u'));  // no terminator
    EXPECT_STREQ(exact.m_password, "1234567890123");                 // ended by the always-zero byte
    EXPECT_EQ(exact.m_passwordEnd, 0);
    EXPECT_TRUE(exact.m_loginFlag);

    // Too long: cut at the field's width, never left empty.
    CA2CLoginReq tooLong(std::u16string(65, u'u').c_str(), u"12345678901234", false);
    EXPECT_EQ(std::string(tooLong.m_user, 64), std::string(64, 'u'));
    EXPECT_STREQ(tooLong.m_password, "1234567890123");
    EXPECT_EQ(tooLong.m_passwordEnd, 0);
    // A character without an 8-bit form: nothing to cut to, the field empty.
    CA2CLoginReq wide(u"me", u"pw\u4e2d", false);
    EXPECT_EQ(std::string(wide.m_password, 13), std::string(13, '\0'));

    CA2CLoginReq shortOnes(u"me", u"pw", false);
    EXPECT_STREQ(shortOnes.m_user, "me");
    EXPECT_EQ(std::string(shortOnes.m_user, 64), std::string("me") + std::string(62, '\0'));

    CA2CLoginReq empty;
    EXPECT_EQ(empty.m_user[0], 0);
    EXPECT_FALSE(empty.m_loginFlag);
    empty = exact;
    empty.m_number = -1;
    CA2CLoginReq assigned;
    assigned = empty;
    EXPECT_EQ(assigned.m_number, -1);
    EXPECT_STREQ(assigned.m_password, "1234567890123");

    CA2CPassRetReq mail(u"user@example.test");
    EXPECT_STREQ(mail.m_email, "user@example.test");
    CA2CPassRetReq mailTooLong(std::u16string(64, u'm').c_str());
    EXPECT_EQ(std::string(mailTooLong.m_email, 64), std::string(64, 'm'));
    CA2CPassRetReq mailCopy;
    mailCopy = mail;
    EXPECT_STREQ(mailCopy.m_email, "user@example.test");
}

TEST(A2CPayloads, RecordsCopyTheirValues) {
    CMacAddr bssid(0x0605040302ull);
    CA2CDisclaimer answer(bssid, 2, true);
    CA2CDisclaimer answerCopy = answer;
    EXPECT_TRUE(answerCopy.GetMacAddr() == bssid);
    EXPECT_EQ(answerCopy.GetDisclaimer(), 2);
    EXPECT_TRUE(answerCopy.GetDisconnect());

    CSsid a, b;
    a = u"home";
    b = u"office";
    CA2CDeleteProfile del({a, b});
    CA2CDeleteProfile delCopy(del);
    del.GetSsidVec().clear();
    ASSERT_EQ(delCopy.GetSsidVec().size(), 2u);
    EXPECT_EQ(delCopy.GetSsidVec()[1].GetAsStdString(), "office");

    CEncKey key;
    key = u"passphrase";
    CA2CCreateProfile create(a, key, ENC_TYPE_AES, AUTH_MODE_RSNA_PSK, ROUTER_TYPE_INFRASTRUCTURE);
    CA2CCreateProfile createCopy(create);
    EXPECT_EQ(createCopy.GetSsid().GetAsStdString(), "home");
    EXPECT_EQ(createCopy.GetEncKey().GetAsStdString(), "passphrase");
    EXPECT_EQ(createCopy.GetEncType(), ENC_TYPE_AES);
    EXPECT_EQ(createCopy.GetAuthMode(), AUTH_MODE_RSNA_PSK);
    EXPECT_EQ(createCopy.GetRouterType(), ROUTER_TYPE_INFRASTRUCTURE);
}

TEST_F(C2ATrace, EachTypeWritesItsMessageIdAndStatusWhereItCarriesOne) {
    // type -> message id, with status field; 0 means not traced.
    struct Case {
        int type;
        unsigned messageId;
        bool withStatus;
    } cases[] = {
        {0, 903, true},   {1, 904, true},   {2, 905, true},   {3, 906, true},     {4, 907, false},  {5, 909, false},
        {6, 910, false},  {7, 914, false},  {8, 915, false},  {9, 916, false},    {10, 911, true},  {11, 912, true},
        {12, 913, true},  {13, 927, false}, {14, 908, false}, {15, 917, false},   {16, 918, false}, {17, 919, false},
        {18, 920, false}, {19, 921, false}, {20, 922, false}, {21, 923, false},   {22, 924, false}, {23, 925, false},
        {24, 926, false}, {25, 0, false},   {26, 0, false},   {0xFFFF, 0, false},
    };
    for (const Case& c : cases) {
        CC2AMsg msg(static_cast<EC2AMsgType>(c.type), 7);
        msg.Trace();
        auto records = CLoggerProbe::TakeRecords();
        if (!c.messageId) {
            EXPECT_TRUE(records.empty()) << c.type;
            continue;
        }
        ASSERT_EQ(records.size(), 1u) << c.type;
        SParsedRecord r = SParsedRecord::Parse(records[0]);
        EXPECT_TRUE(r.ended);
        EXPECT_EQ(r.MessageId(), c.messageId) << c.type;
        EXPECT_EQ(r.FileId(), 269u);
        EXPECT_EQ(r.Level(), 3u);
        EXPECT_EQ(r.payload, c.withStatus ? std::vector<std::string>{"7"} : std::vector<std::string>{}) << c.type;
    }
}

TEST_F(C2ATrace, SubclassesTraceThroughTheBase) {
    std::unique_ptr<CC2AMsg> msg(new CC2AAPReportMsg);
    msg->Trace();
    auto records = CLoggerProbe::TakeRecords();
    ASSERT_EQ(records.size(), 1u);
    SParsedRecord r = SParsedRecord::Parse(records[0]);
    EXPECT_EQ(r.MessageId(), 911u);
    EXPECT_EQ(r.payload, std::vector<std::string>{"0"});  // subclasses start at status 0
}

// Every subclass, filled with heap-owning payloads, deleted through the base:
// ASan's leak check and heap checks see whether each destructor frees all.
TEST(C2AMsg, EverySubclassCopiesAndDeletesThroughTheBase) {
    const std::string longText(500, 'x');
    std::vector<std::unique_ptr<CC2AMsg>> all;
    all.emplace_back(new CC2AMsg(C2A_LoginRes, 3));
    all.emplace_back(new CC2AOpenBrowserMsg(longText, std::u16string(400, u'u').c_str(), true, false));
    all.emplace_back(new CC2AVersionUpdateReqMsg(5));
    auto* ccmp = new CC2ACCMPReportMsg(REPORT_STATE_FINISHED);
    ccmp->m_report.SetReceivedCookie(std::u16string(300, u'c').c_str());
    all.emplace_back(ccmp);
    all.emplace_back(new CC2AServerResReportMsg(static_cast<EServerResReportType>(3)));
    auto* drv = new CC2ADrvResReportMsg(static_cast<EDrvResReportState>(4));
    drv->m_report.SetDetails(std::u16string(300, u'd').c_str());
    all.emplace_back(drv);
    auto* aps = new CC2AAPReportMsg;
    for (int i = 0; i < 50; ++i) {
        CAPReport row;
        row.SetSsid(longText);
        row.SetAccessibility(longText);
        aps->m_report.m_list.push_back(row);
    }
    all.emplace_back(aps);
    auto* order = new CC2AAutoConnectReportMsg;
    order->m_report.m_list.assign(20, longText);
    all.emplace_back(order);
    auto* general = new CC2AGeneralReportMsg;
    general->m_report.SetGateKeeperServer(longText);
    general->m_report.SetCategoryPartitionsVec(std::vector<CPartitionInfoReport>(30));
    all.emplace_back(general);
    all.emplace_back(new CC2ADrvResConStateMsg);
    all.emplace_back(new CC2AAutoLoginMsg(longText, static_cast<CC2AAutoLoginMsg::eMessageType>(2)));
    all.emplace_back(new CC2AHTTPReportMsg);
    all.emplace_back(new CC2ADownloadReportMsg);
    all.emplace_back(new CC2ADisclaimerMsg(longText, "00:11:22:33:44:55"));
    all.emplace_back(new CC2APremiumNotificationMsg(CZuvoString(std::u16string(300, u's').c_str()),
                                                    static_cast<ePremiumNotificationType>(1)));

    const EC2AMsgType expected[] = {
        C2A_LoginRes,     C2A_CPOpenBrowser, C2A_VerUpdateReq,      C2A_CCMPReport,     C2A_ServerResReport,
        C2A_DrvResReport, C2A_APReport,      C2A_AutoConnectReport, C2A_GeneralReport,  C2A_DrvResConState,
        C2A_AutoLoginMsg, C2A_HTTPReportMsg, C2A_DownloadMsg,       C2A_ShowDisclaimer, C2A_PremiumNotification};
    ASSERT_EQ(all.size(), std::size(expected));
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i]->GetMsgType(), expected[i]);
        EXPECT_EQ(all[i]->GetStatus(), i == 0 ? 3 : 0);
    }
    // Copies are deep: the source goes first, the copy stays whole.
    auto* aps2 = new CC2AAPReportMsg(*aps);
    auto* general2 = new CC2AGeneralReportMsg(*general);
    all.clear();
    std::unique_ptr<CC2AMsg> a(aps2), g(general2);
    EXPECT_EQ(aps2->m_report.m_list.size(), 50u);
    EXPECT_EQ(aps2->m_report.m_list[49].GetSsid(), longText);
    EXPECT_EQ(general2->m_report.GetCategoryPartitionsVec().size(), 30u);
}

TEST(C2AMsg, SubclassAccessorsAndIndependentCopies) {
    auto* open = new CC2AOpenBrowserMsg("00:11:22:33:44:55", u"http://portal.test/", true, true);
    CC2AOpenBrowserMsg copy(*open);
    delete open;
    EXPECT_EQ(copy.GetMacAddr(), "00:11:22:33:44:55");
    EXPECT_TRUE(copy.GetURL() == CZuvoString(u"http://portal.test/"));
    EXPECT_TRUE(copy.GetForce());
    EXPECT_TRUE(copy.GetCaptive());
    CC2AOpenBrowserMsg nullUrl("", nullptr, false, false);
    EXPECT_TRUE(nullUrl.GetURL().IsEmpty());

    CC2AVersionUpdateReqMsg update(0xFFFFFFFFu);
    EXPECT_EQ(update.GetFlag(), 0xFFFFFFFFu);
    CC2AAutoLoginMsg login("aa:bb", static_cast<CC2AAutoLoginMsg::eMessageType>(-3));
    EXPECT_EQ(login.GetBSSID(), "aa:bb");
    EXPECT_EQ(login.GetMessageType(), -3);
    CC2ADisclaimerMsg terms("cafe", "mac");
    EXPECT_EQ(terms.GetSSID(), "cafe");
    EXPECT_EQ(terms.GetMacAddr(), "mac");
    CC2APremiumNotificationMsg premium(CZuvoString(u"spot"), static_cast<ePremiumNotificationType>(1));
    EXPECT_TRUE(premium.GetSSID() == CZuvoString(u"spot"));
    EXPECT_EQ(premium.GetNotificationType(), 1);
    CC2ACCMPReportMsg ccmp(REPORT_STATE_CANCELED);
    EXPECT_EQ(ccmp.m_report.GetMsgType(), REPORT_TYPE_CCMP);
    EXPECT_EQ(ccmp.m_report.GetState(), REPORT_STATE_CANCELED);
    EXPECT_EQ(ccmp.m_report.GetID(), 0u);
}

}  // namespace
