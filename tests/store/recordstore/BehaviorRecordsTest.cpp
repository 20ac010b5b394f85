#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "CClassFactory.h"
#include "CClientPrefs.h"
#include "CEventRecord.h"
#include "CMeasurementRecord.h"
#include "CProviderRecord.h"
#include "IBinaryFile.h"
#include "LittleEndianProbe.h"
#include "MachineRootFixture.h"
#include "StoreFiles.h"
#include "UsageHelpers.h"

using zuvo::test::RecordingBehaviorMessage;
using zuvo::test::SReportedElement;

namespace {

class BehaviorRecords : public zuvo::test::MachineRootTest {};

std::unique_ptr<IBinaryFile> Open(const char16_t* name, EAccessType access, EOpenType open) {
    std::unique_ptr<IBinaryFile> file(
        static_cast<IBinaryFile*>(CClassFactory::GetInterface(EInterfaceType::BinaryFile)));
    EXPECT_TRUE(file->Create(zuvo::test::DataPath(name).c_str(), access, open, false));
    return file;
}

CMeasurementRecord Measurement() {
    CMeasurementRecord r;
    r.SetCreationTimeLocal(1700000000123);
    r.SetUserId(0x1122334455LL);
    r.SetServerTime(23);
    r.m_cnr = 5551;
    r.m_duration = 60000;
    r.m_sessionType = 1;
    r.m_wifiRx = 1LL << 40;
    r.m_wifiTx = 12345;
    r.m_cellRx = -1;
    r.m_cellTx = 7;
    r.m_totalConnectTime = 900;
    r.m_apConnectTime = 300;
    r.m_bandwidth = 125;
    r.m_connectedDevices = 4;
    return r;
}

// What the record hands to the report: the values that make it up.
SReportedElement Reported(const IBehaviorRecord& record) {
    RecordingBehaviorMessage message;
    EXPECT_TRUE(record.SerializeRecord(&message));
    EXPECT_EQ(message.elements.size(), 1u);
    return message.elements.empty() ? SReportedElement{} : message.elements[0];
}

struct SRecordCase {
    const char* name;
    std::function<std::unique_ptr<IBehaviorRecord>()> make;           // the record as built
    std::function<std::unique_ptr<IBehaviorRecord>(int type)> blank;  // what the store makes for its type
    DWORD fileBytes;
};

const SRecordCase kRecordCases[] = {
    {"measurement", [] { return std::unique_ptr<IBehaviorRecord>(Measurement().Clone()); },
     [](int) { return std::make_unique<CMeasurementRecord>(); }, 104},
    {"exit event",
     [] {
         auto r = std::make_unique<CEventRecord>(eBehaviorExit);
         r->SetDuration(-1);
         r->SetVersion(300090003000000LL);
         return std::unique_ptr<IBehaviorRecord>(std::move(r));
     },
     [](int type) { return std::make_unique<CEventRecord>(static_cast<eBehaviorRecordType>(type)); }, 44},
    {"provider with a name",
     [] {
         return std::unique_ptr<IBehaviorRecord>(std::make_unique<CProviderRecord>(
             eBehaviorProviderFailed, 77, CZuvoString(u"Caf\u00e9 \u4e2d"), 0xC0000001u));
     },
     [](int type) { return std::make_unique<CProviderRecord>(static_cast<eBehaviorRecordType>(type)); },
     44 + 8 + 4 + 2 * 6 + 4},
    {"provider with an empty name",
     [] { return std::unique_ptr<IBehaviorRecord>(std::make_unique<CProviderRecord>(eBehaviorProviderSucceeded)); },
     [](int type) { return std::make_unique<CProviderRecord>(static_cast<eBehaviorRecordType>(type)); },
     44 + 8 + 4 + 4},
};

TEST_F(BehaviorRecords, EveryKindRoundTripsThroughItsFileForm) {
    for (const SRecordCase& c : kRecordCases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<IBehaviorRecord> original = c.make();
        {
            auto file = Open(u"record.bin", EAccessWrite, EOpenCreate);
            ASSERT_TRUE(original->PersistRecord(file.get()));
        }
        std::string bytes = zuvo::test::ReadDataFile(u"record.bin");
        ASSERT_EQ(bytes.size(), c.fileBytes);
        EXPECT_EQ(zuvo::test::LeU32(bytes, 0), static_cast<DWORD>(original->GetRecordType()));

        auto file = Open(u"record.bin", EAccessRead, EOpenExisting);
        DWORD type = 0;
        ASSERT_EQ(file->Read(&type, 4), 4u);
        std::unique_ptr<IBehaviorRecord> loaded = c.blank(static_cast<int>(type));
        ASSERT_TRUE(loaded->LoadRecord(file.get()));
        SReportedElement want = Reported(*original), got = Reported(*loaded);
        EXPECT_EQ(got.kind, want.kind);
        EXPECT_EQ(got.values, want.values);
        EXPECT_EQ(got.ssid, want.ssid);

        // The clone is the same record of the same class.
        std::unique_ptr<IBehaviorRecord> clone(original->Clone());
        EXPECT_EQ(clone->GetRecordType(), original->GetRecordType());
        EXPECT_EQ(Reported(*clone).values, want.values);
    }
}

TEST_F(BehaviorRecords, ARecordCutShortLoadsNothing) {
    for (const SRecordCase& c : kRecordCases) {
        std::unique_ptr<IBehaviorRecord> original = c.make();
        {
            auto file = Open(u"record.bin", EAccessWrite, EOpenCreate);
            original->PersistRecord(file.get());
        }
        std::string whole = zuvo::test::ReadDataFile(u"record.bin");
        for (size_t cut : {size_t{5}, whole.size() / 2, whole.size() - 1}) {
            SCOPED_TRACE(std::string(c.name) + " cut at " + std::to_string(cut));
            ASSERT_TRUE(zuvo::test::WriteDataFile(u"short.bin", whole.substr(0, cut)));
            auto file = Open(u"short.bin", EAccessRead, EOpenExisting);
            DWORD type = 0;
            file->Read(&type, 4);
            std::unique_ptr<IBehaviorRecord> blank = c.blank(static_cast<int>(type));
            SReportedElement before = Reported(*blank);
            EXPECT_FALSE(blank->LoadRecord(file.get()));
            EXPECT_EQ(Reported(*blank).values, before.values);
        }
    }
    // A name count larger than the bytes present is not believed.
    std::string bytes = std::string(4, '\0') + std::string(40, '\1') + std::string(8, '\2') + "\xff\xff\xff\x7f" +
                        "abcd";
    bytes[0] = 9;
    ASSERT_TRUE(zuvo::test::WriteDataFile(u"huge.bin", bytes));
    auto file = Open(u"huge.bin", EAccessRead, EOpenExisting);
    DWORD type = 0;
    file->Read(&type, 4);
    CProviderRecord provider(eBehaviorProviderFailed);
    EXPECT_FALSE(provider.LoadRecord(file.get()));
    EXPECT_EQ(provider.GetSSID().Length(), 0);
}

TEST_F(BehaviorRecords, NullArgumentsAreRefused) {
    for (const SRecordCase& c : kRecordCases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<IBehaviorRecord> record = c.make();
        SReportedElement before = Reported(*record);
        EXPECT_FALSE(record->PersistRecord(nullptr));
        EXPECT_FALSE(record->LoadRecord(nullptr));
        EXPECT_FALSE(record->SerializeRecord(nullptr));
        EXPECT_EQ(Reported(*record).values, before.values);
    }
}

TEST_F(BehaviorRecords, FieldsReachTheReportInTheirOrder) {
    CClientPrefs::GetInstance().SetUserID(0xFFFFFFF0u);
    struct SCase {
        const char* name;
        std::unique_ptr<IBehaviorRecord> record;
        SReportedElement::EKind kind;
        std::function<std::vector<INT64>(INT64 local)> values;
    };
    auto provider = std::make_unique<CProviderRecord>(eBehaviorProviderFailed, 77, CZuvoString(u"net"), 5u);
    provider->SetDuration(9);
    auto update = std::make_unique<CEventRecord>(eBehaviorUpdate);
    update->SetVersion(300090003000000LL);
    update->SetDuration(2);
    SCase cases[] = {
        {"measurement", std::unique_ptr<IBehaviorRecord>(Measurement().Clone()), SReportedElement::Measurement,
         [](INT64 local) {
             return std::vector<INT64>{
                 1, 0x1122334455LL, 5551, local - 1000, local, 60000, 1, 1LL << 40, 12345, -1, 7, 900, 300, 125, 4};
         }},
        // The event's user is the client preferences' user, a 32-bit number.
        {"update", std::move(update), SReportedElement::EventShort,
         [](INT64 local) { return std::vector<INT64>{6, 0xFFFFFFF0LL, local - 1000, local, 2, 300090003000000LL}; }},
        {"provider", std::move(provider), SReportedElement::EventLong,
         [](INT64 local) { return std::vector<INT64>{9, 0xFFFFFFF0LL, local - 1000, local, 9, 0, 77, 5}; }},
    };
    for (SCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.record->SetServerTime(1000);
        SReportedElement got = Reported(*c.record);
        EXPECT_EQ(got.kind, c.kind);
        ASSERT_GE(got.values.size(), 5u);
        INT64 local = got.kind == SReportedElement::Measurement ? got.values[4] : got.values[3];
        EXPECT_EQ(got.values, c.values(local));
        // An offset of 0 puts the server's clock on the local one.
        c.record->SetServerTime(0);
        got = Reported(*c.record);
        EXPECT_EQ(got.kind == SReportedElement::Measurement ? got.values[3] : got.values[2], local);
    }
}

}  // namespace
