// The core messages: each type's trace record, and the typed messages'
// payloads read back.
#include <gtest/gtest.h>

#include <atomic>

#include "CC2CAPConReq.h"
#include "CC2CDetectorsStopped.h"
#include "CC2CDisclaimer.h"
#include "CC2CForceTopology.h"
#include "CC2CRescueTimerMsg.h"
#include "CC2CSrvResLoginEvt.h"
#include "CCoreMsg.h"
#include "ConnectionMgr.h"
#include "EngineScenario.h"
#include "EngineTestWorkers.h"
#include "LoggerProbe.h"
#include "MachineRootFixture.h"
#include "TraceWatch.h"

namespace {

class CoreMessageTrace : public zuvo::test::MachineRootTest {
protected:
    void SetUp() override { CLoggerProbe::StartCapture(); }
    void TearDown() override { CLoggerProbe::StopCapture(); }
};

TEST_F(CoreMessageTrace, EachTypeWritesItsTableIdAndLoginSharesTheLoginResultsId) {
    // Type, the message id its trace writes (0: no record).
    const struct {
        unsigned type;
        unsigned id;
    } cases[] = {
        {0, 125},  {1, 126},  {2, 127},  {3, 128},  {4, 130},  {5, 131},  {6, 132},  {7, 133},
        {8, 129},  {9, 124},  {10, 123}, {11, 134}, {12, 135}, {13, 136}, {14, 137}, {15, 138},
        {16, 139}, {17, 140}, {18, 132}, {19, 141}, {20, 142}, {21, 143}, {22, 144}, {23, 145},
        {24, 146}, {25, 0},   {26, 0},   {27, 147}, {28, 148}, {29, 0},   {30, 0},   {0xFFFF, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type));
        CCoreMsg(static_cast<ECoreMsgType>(c.type), 7, nullptr).Trace();
        std::vector<std::string> records = CLoggerProbe::TakeRecords();
        if (c.id == 0) {
            EXPECT_TRUE(records.empty());
            continue;
        }
        ASSERT_EQ(records.size(), 1u);
        SParsedRecord record = SParsedRecord::Parse(records[0]);
        EXPECT_EQ(record.header[3], "0");  // module 0
        EXPECT_EQ(record.FileId(), 36u);
        EXPECT_EQ(record.Level(), 3u);
        EXPECT_EQ(record.MessageId(), c.id);
        EXPECT_TRUE(record.payload.empty());
    }
}

TEST_F(CoreMessageTrace, NothingIsWrittenWhileTracingIsOff) {
    CLoggerProbe::SetFlags(true, false);
    CCoreMsg(CORE_MSG_SCAN, 0, nullptr).Trace();
    EXPECT_TRUE(CLoggerProbe::TakeRecords().empty());
}

TEST(RescueTimerMsg, PackedTimerInformationReadsBackAsKindTransactionAndActiveObjectType) {
    const struct {
        ERescueTimer kind;
        WORD transId;
        BYTE aoType;
        DWORD eventId;
    } cases[] = {
        {RESCUE_TIMER_SCAN, 0x1234, 10, 1001},
        {RESCUE_TIMER_TRANSACTION, 0xFFFF, 0xFF, 1999999999},
        {RESCUE_TIMER_TRANSACTION, 0, 0, 1000},
    };
    for (const auto& c : cases) {
        CC2CRescueTimerMsg msg(CC2CRescueTimerMsg::MakeTimerInfo(c.kind, c.transId, c.aoType), c.eventId);
        CC2CRescueTimerMsg copy(msg);
        for (const CC2CRescueTimerMsg* m : {&msg, &copy}) {
            EXPECT_EQ(m->GetMsgType(), CORE_MSG_TIMER);
            EXPECT_EQ(m->GetStatus(), 0);
            EXPECT_EQ(m->GetTimerType(), c.kind);
            EXPECT_EQ(m->GetTransID(), c.transId);
            EXPECT_EQ(m->GetAOID(), c.aoType);
            EXPECT_EQ(m->GetEventID(), c.eventId);
        }
    }
}

TEST(TypedCoreMessages, CarryTheirTypeAndPayloadThroughACopy) {
    CC2CSrvResLoginEvt login(0x80000001u, 17);
    CC2CSrvResLoginEvt loginCopy(login);
    EXPECT_EQ(loginCopy.GetMsgType(), CORE_MSG_SRV_LOGIN_RESULT);
    EXPECT_EQ(loginCopy.GetUpdateFlags(), 0x80000001u);
    EXPECT_EQ(loginCopy.GetStatus(), 17);

    EXPECT_EQ(CC2CForceTopology().GetMsgType(), CORE_MSG_FORCE_TOPOLOGY);

    const unsigned char bytes[6] = {0x02, 0, 0, 0, 0x01, 0x01};
    CMacAddr bssid(bytes);
    auto* connect = new CC2CAPConReq(bssid);
    CC2CAPConReq connectCopy(*connect);
    delete connect;  // the copy keeps its own address
    EXPECT_EQ(connectCopy.GetMsgType(), CORE_MSG_CONNECT_AP);
    EXPECT_TRUE(connectCopy.GetMacAddr() == bssid);
    EXPECT_TRUE(*static_cast<const CMacAddr*>(connectCopy.GetParam()) == bssid);

    CC2CDisclaimer disclaimer(bssid, 2, true);
    CC2CDisclaimer disclaimerCopy(disclaimer);
    EXPECT_EQ(disclaimerCopy.GetMsgType(), CORE_MSG_DISCLAIMER_ANSWER);
    EXPECT_TRUE(disclaimerCopy.GetMacAddr() == bssid);
    EXPECT_EQ(disclaimerCopy.GetDisclaimer(), 2);
    EXPECT_TRUE(disclaimerCopy.GetDisconnect());

    for (bool apChange : {true, false}) {
        CC2CDetectorsStopped stopped(apChange);
        EXPECT_EQ(CC2CDetectorsStopped(stopped).GetApChange(), apChange);
        EXPECT_EQ(stopped.GetMsgType(), CORE_MSG_DETECTORS_STOPPED);
    }
}

TEST(CoreMessageHandling, ATypeTheConnectionManagerDoesNotHandleIsDeletedWithoutARecord) {
    zuvo::test::EngineScenario scenario;
    if (!scenario.RunBody()) return;
    CLoggerProbe::StartCapture();
    zuvo::test::TraceWatch traces;
    ConnectionMgr& manager = ConnectionMgr::GetInstance();
    std::atomic<int> deletions{0};
    const ECoreMsgType types[] = {CORE_MSG_NEXT_TRANSACTION, CORE_MSG_LOGIN, CORE_MSG_POWER_DOWN,
                                  static_cast<ECoreMsgType>(29)};
    for (ECoreMsgType type : types) manager.OnMessage(new zuvo::test::CountedMsg(type, deletions));
    EXPECT_EQ(deletions.load(), 4);
    // The manager's own watchdog may write meanwhile; the ignored types leave
    // no record of their own.
    for (const SParsedRecord& record : traces.Records()) EXPECT_NE(record.MessageId(), 9902u);
}

}  // namespace
