// The key tables' download against the community peer's key exchange on
// 127.0.0.3 (reached through APP, as the model's address and port 80 say):
// complete replies applied and written encrypted to the user's folder,
// every kind of bad reply ending the download at once with nothing changed,
// silent and dripping peers ended by the rescue timer or by Terminate.
#include <sys/stat.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "CKeySharing.h"
#include "CKeysRetriever.h"
#include "CPrefFile.h"
#include "CommunityTestSupport.h"
#include "LoggerProbe.h"
#include "NFileOpers.h"
#include "platform/Paths.h"

namespace {

using EKeyForm = zuvo::test::SCapPeerKeysReply::EForm;

std::string KeyText(const std::string& text) {
    std::string key = text;
    key.resize(64, '\0');
    return key;
}

std::map<UINT64, std::string> TableText(eKeySharingTableType type) {
    std::map<UINT64, std::string> out;
    for (const auto& [id, key] : NConductorGlobals::KeySharing.GetTable(type))
        out[id] = std::string(static_cast<const char*>(key), 64);
    return out;
}

// Reads a key file back as the store's reader does.
class KeyFileProbe : public CPrefFile {
public:
    explicit KeyFileProbe(const std::u16string& path) {
        UsePassPhrase(NPassPhrases::PASS_PHRASE_PER_USER);
        m_encryptedPath = path.c_str();
        m_plainPath = (path + u".enc").c_str();
    }
    bool Read(std::vector<BYTE>& plain) { return DecryptToMemory(plain); }
};

uint64_t LittleEndian(const std::vector<BYTE>& bytes, size_t at, size_t width) {
    uint64_t v = 0;
    for (size_t i = 0; i < width; ++i) v |= static_cast<uint64_t>(bytes[at + i]) << (8 * i);
    return v;
}

std::string KeyFileHost(const WCHAR* name) {
    std::string host;
    zuvo::fs::ToHostPath(NFileOpers::GetUserFullPath(name), host);
    return host;
}

class KeyDownload : public community_test::CommunityTest {
protected:
    explicit KeyDownload(const char* timeScale = nullptr) : CommunityTest(timeScale) {}
    void SetUp() override {
        CommunityTest::SetUp();
        NConductorGlobals::KeySharing.Clear();
    }
    void TearDown() override {
        m_keys.Terminate();
        CommunityTest::TearDown();
    }
    // Starts a download as an update response with these stamps would, and
    // waits for its end.
    void DownloadFor(UINT64 privateStamp, UINT64 publicStamp) {
        m_keys.HandleKeysUpdate(privateStamp, publicStamp);
        ASSERT_TRUE(community_test::Eventually([&] { return !m_keys.IsRetrieving(); }));
        EXPECT_EQ(m_keys.GetCurrentKeysRetrieveState(), KEYS_RETRIEVE_IDLE);
    }
    // Table 1 as a first download left it: ids 5 and 9, stamp 100.
    void FillPrivateTable() {
        zuvo::test::SCapPeerKeysReply first;
        first.stamp = 100;
        first.entries = {{5, KeyText("five"), 1}, {9, KeyText("nine"), 1}};
        m_peer.SetKeysReply(1, first);
        DownloadFor(100, 0);
        ASSERT_EQ(NConductorGlobals::KeySharing.GetStamp(KEY_SHARING_TABLE_PRIVATE), 100u);
    }

    CKeysRetriever m_keys;
};

TEST_F(KeyDownload, ACompleteReplyIsAppliedInOrderAndWrittenEncryptedForTheOwnerAlone) {
    FillPrivateTable();
    CLoggerProbe::StartCapture();
    zuvo::test::SCapPeerKeysReply reply;
    reply.stamp = 200;
    reply.entries = {{3, KeyText("three"), 1},
                     {9, KeyText("new nine"), 1},
                     {5, "", 0},
                     {77, "", 2},
                     {4000000000u, KeyText(std::string(64, 'k')), 1},
                     {3, KeyText("three again"), 1}};
    m_peer.SetKeysReply(1, reply);
    DownloadFor(200, 0);
    const std::map<UINT64, std::string> expected = {
        {3, KeyText("three again")}, {9, KeyText("new nine")}, {4000000000u, std::string(64, 'k')}};
    EXPECT_EQ(TableText(KEY_SHARING_TABLE_PRIVATE), expected);
    EXPECT_EQ(NConductorGlobals::KeySharing.GetStamp(KEY_SHARING_TABLE_PRIVATE), 200u);

    // The delete of an id the table lacks is traced as a warning; no record
    // carries a key.
    bool unknownTraced = false;
    for (const std::string& record : CLoggerProbe::TakeRecords()) {
        const SParsedRecord parsed = SParsedRecord::Parse(record);
        if (parsed.FileId() == 16 && parsed.Level() == 2 && parsed.payload == std::vector<std::string>{"1", "77"})
            unknownTraced = true;
        EXPECT_EQ(record.find("three"), std::string::npos) << record;
        EXPECT_EQ(record.find("nine"), std::string::npos) << record;
    }
    CLoggerProbe::StopCapture();
    EXPECT_TRUE(unknownTraced);

    // The peer saw the ids and the old stamp.
    const std::vector<zuvo::test::SCapPeerKeyRequest> requests = m_peer.KeyRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].fault, "");
    EXPECT_EQ(requests[1].clientId, community_test::kClient);
    EXPECT_EQ(requests[1].userId, community_test::kUser);
    EXPECT_EQ(requests[1].sessionId, community_test::kSession);
    EXPECT_EQ(requests[1].tableType, 1);
    EXPECT_EQ(requests[1].stamp, 100u);

    // The file: the user's own folder, owner only, the layout in ascending
    // id order once decrypted.
    const std::string host = KeyFileHost(CKeySharing::KEY_FILE_PRIVATE);
    ASSERT_EQ(host.rfind(m_root.Path() + "/users/", 0), 0u) << host;
    struct stat st {};
    ASSERT_EQ(::stat(host.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::vector<BYTE> plain;
    ASSERT_TRUE(KeyFileProbe(NFileOpers::GetUserFullPath(CKeySharing::KEY_FILE_PRIVATE)).Read(plain));
    ASSERT_EQ(plain.size(), 24u + 3 * 72);
    EXPECT_EQ(LittleEndian(plain, 0, 8), 0u);
    EXPECT_EQ(LittleEndian(plain, 8, 8), 200u);
    EXPECT_EQ(LittleEndian(plain, 16, 8), 3u);
    size_t at = 24;
    for (const auto& [id, key] : expected) {
        EXPECT_EQ(LittleEndian(plain, at, 8), id);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(plain.data() + at + 8), 64), key);
        at += 72;
    }

    // Equal private stamps and a new public one: table 2.
    zuvo::test::SCapPeerKeysReply second;
    second.stamp = 300;
    second.entries = {{1, KeyText("public"), 1}};
    m_peer.SetKeysReply(2, second);
    DownloadFor(200, 300);
    EXPECT_EQ(TableText(KEY_SHARING_TABLE_PUBLIC), (std::map<UINT64, std::string>{{1, KeyText("public")}}));
    EXPECT_EQ(NConductorGlobals::KeySharing.GetStamp(KEY_SHARING_TABLE_PUBLIC), 300u);
    EXPECT_EQ(TableText(KEY_SHARING_TABLE_PRIVATE), expected);
    ASSERT_EQ(m_peer.KeyRequests().size(), 3u);
    EXPECT_EQ(m_peer.KeyRequests()[2].tableType, 2);
    EXPECT_EQ(m_peer.KeyRequests()[2].stamp, 0u);
    EXPECT_TRUE(std::filesystem::exists(KeyFileHost(CKeySharing::KEY_FILE_PUBLIC)));
    // Both stamps as the server's: nothing more is asked.
    DownloadFor(200, 300);
    EXPECT_EQ(m_peer.KeyRequests().size(), 3u);
}

TEST_F(KeyDownload, ABadReplyEndsTheDownloadAtOnceAndChangesNothing) {
    FillPrivateTable();
    std::filesystem::remove(KeyFileHost(CKeySharing::KEY_FILE_PRIVATE));
    const std::map<UINT64, std::string> before = TableText(KEY_SHARING_TABLE_PRIVATE);
    const struct {
        EKeyForm form;
        const char* what;
    } cases[] = {
        {EKeyForm::CutShort, "block cut short, connection closed"},
        {EKeyForm::ZeroLength, "a block of 0 bytes"},
        {EKeyForm::CountBeyondBlock, "a count beyond the block"},
        {EKeyForm::Oversize, "a block beyond the bound"},
        {EKeyForm::Mark, "another mark"},
        {EKeyForm::Session, "another session"},
        {EKeyForm::Type, "another table type"},
    };
    size_t requests = m_peer.KeyRequests().size();
    for (const auto& c : cases) {
        zuvo::test::SCapPeerKeysReply reply;
        reply.form = c.form;
        reply.stamp = 500;
        reply.entries = {{5, "", 0}, {6, KeyText("six"), 1}};
        m_peer.SetKeysReply(1, reply);
        // The rescue is 300 s away: an end within the wait is the reply's.
        DownloadFor(500, 0);
        EXPECT_EQ(TableText(KEY_SHARING_TABLE_PRIVATE), before) << c.what;
        EXPECT_EQ(NConductorGlobals::KeySharing.GetStamp(KEY_SHARING_TABLE_PRIVATE), 100u) << c.what;
        EXPECT_FALSE(std::filesystem::exists(KeyFileHost(CKeySharing::KEY_FILE_PRIVATE))) << c.what;
        // The next update asks for the same table with the same stamp.
        const std::vector<zuvo::test::SCapPeerKeyRequest> seen = m_peer.KeyRequests();
        ASSERT_EQ(seen.size(), ++requests) << c.what;
        EXPECT_EQ(seen.back().tableType, 1) << c.what;
        EXPECT_EQ(seen.back().stamp, 100u) << c.what;
    }
}

TEST_F(KeyDownload, TwoUpdatesDuringOneDownloadStartOneThread) {
    zuvo::test::SCapPeerKeysReply silent;
    silent.form = EKeyForm::Silent;
    m_peer.SetKeysReply(1, silent);
    m_keys.HandleKeysUpdate(1, 0);
    ASSERT_TRUE(m_peer.WaitForKeysHeld(1, 30000));
    EXPECT_EQ(m_keys.GetCurrentKeysRetrieveState(), KEYS_RETRIEVE_PRIVATE);
    m_keys.HandleKeysUpdate(1, 0);
    m_keys.HandleKeysUpdate(0, 7);
    m_keys.HandleKeysRetrieve(KEY_SHARING_TABLE_PUBLIC);
    EXPECT_EQ(m_keys.GetCurrentKeysRetrieveState(), KEYS_RETRIEVE_PRIVATE);
    // Released, the peer closes without a reply: the download ends incomplete.
    m_peer.Release();
    ASSERT_TRUE(community_test::Eventually([&] { return !m_keys.IsRetrieving(); }));
    EXPECT_EQ(m_peer.KeyRequests().size(), 1u);
    EXPECT_EQ(NConductorGlobals::KeySharing.GetStamp(KEY_SHARING_TABLE_PRIVATE), 0u);
}

TEST_F(KeyDownload, WithoutAServerAddressNothingIsSent) {
    CConductorDatabase::GetInstance().SetAppSrvIPAddr(CIPAddr());
    DownloadFor(1, 0);
    EXPECT_TRUE(m_peer.KeyRequests().empty());
    EXPECT_EQ(NConductorGlobals::KeySharing.GetStamp(KEY_SHARING_TABLE_PRIVATE), 0u);
}

TEST_F(KeyDownload, TerminateEndsABlockedReadAndTheThreadLeaves) {
    zuvo::test::SCapPeerKeysReply silent;
    silent.form = EKeyForm::Silent;
    m_peer.SetKeysReply(1, silent);
    m_keys.HandleKeysUpdate(1, 0);
    ASSERT_TRUE(m_peer.WaitForKeysHeld(1, 30000));
    // Returns once the thread has left (it waits at most 10 s for it).
    m_keys.Terminate();
    EXPECT_FALSE(m_keys.IsRetrieving());
    EXPECT_EQ(NConductorGlobals::KeySharing.GetStamp(KEY_SHARING_TABLE_PRIVATE), 0u);
    // Nothing starts afterwards.
    m_keys.HandleKeysUpdate(1, 0);
    EXPECT_FALSE(m_keys.IsRetrieving());
}

// 300 s of rescue take 1 s.
class KeyDownloadRescue : public KeyDownload {
protected:
    KeyDownloadRescue() : KeyDownload("300") {}
};

TEST_F(KeyDownloadRescue, TheRescueTimerEndsASilentOrDrippingPeer) {
    for (EKeyForm form : {EKeyForm::Silent, EKeyForm::Drip}) {
        zuvo::test::SCapPeerKeysReply reply;
        reply.form = form;
        reply.stamp = 9;
        reply.entries = {{1, KeyText("one"), 1}};
        m_peer.SetKeysReply(1, reply);
        DownloadFor(9, 0);
        EXPECT_TRUE(TableText(KEY_SHARING_TABLE_PRIVATE).empty());
        EXPECT_EQ(NConductorGlobals::KeySharing.GetStamp(KEY_SHARING_TABLE_PRIVATE), 0u);
        m_peer.Release();
    }
    EXPECT_EQ(m_peer.KeyRequests().size(), 2u);
}

TEST(KeyReplyHead, IsCheckedAgainstTheRequestAndTheBlockBounds) {
    zuvo::test::SCapPeerKeyRequest request;
    request.sessionId = 77;
    request.tableType = 2;
    zuvo::test::SCapPeerKeysReply reply;
    reply.stamp = 5;
    reply.entries = {{1, "a", 1}, {2, "b", 1}};
    const std::string bytes = zuvo::test::CapPeer::KeysReplyBytes(request, reply);
    const auto* head = reinterpret_cast<const unsigned char*>(bytes.data());
    NKeySharingWire::SKeysReplyHead out;
    ASSERT_TRUE(NKeySharingWire::CheckKeysReplyHead(head, bytes.size(), 77, KEY_SHARING_TABLE_PUBLIC, out));
    EXPECT_EQ(out.blockLength, 12u + 2 * 69);
    EXPECT_EQ(out.stamp, 5u);
    EXPECT_EQ(out.count, 2u);
    EXPECT_FALSE(NKeySharingWire::CheckKeysReplyHead(head, 53, 77, KEY_SHARING_TABLE_PUBLIC, out)) << "cut short";
    EXPECT_FALSE(NKeySharingWire::CheckKeysReplyHead(head, bytes.size(), 78, KEY_SHARING_TABLE_PUBLIC, out));
    EXPECT_FALSE(NKeySharingWire::CheckKeysReplyHead(head, bytes.size(), 77, KEY_SHARING_TABLE_PRIVATE, out));
    // The largest block is accepted, one byte more is not; a block without
    // its 12 leading bytes neither.
    std::string edited = bytes;
    auto setLength = [&](uint32_t n) {
        for (int i = 0; i < 4; ++i) edited[38 + i] = static_cast<char>(n >> (8 * i));
    };
    setLength(NKeySharingWire::KEYS_MAX_BLOCK);
    EXPECT_TRUE(NKeySharingWire::CheckKeysReplyHead(reinterpret_cast<const unsigned char*>(edited.data()),
                                                    edited.size(), 77, KEY_SHARING_TABLE_PUBLIC, out));
    setLength(NKeySharingWire::KEYS_MAX_BLOCK + 1);
    EXPECT_FALSE(NKeySharingWire::CheckKeysReplyHead(reinterpret_cast<const unsigned char*>(edited.data()),
                                                     edited.size(), 77, KEY_SHARING_TABLE_PUBLIC, out));
    setLength(11);
    EXPECT_FALSE(NKeySharingWire::CheckKeysReplyHead(reinterpret_cast<const unsigned char*>(edited.data()),
                                                     edited.size(), 77, KEY_SHARING_TABLE_PUBLIC, out));
    // Two entries need 12 + 138 bytes.
    setLength(12 + 2 * 69 - 1);
    EXPECT_FALSE(NKeySharingWire::CheckKeysReplyHead(reinterpret_cast<const unsigned char*>(edited.data()),
                                                     edited.size(), 77, KEY_SHARING_TABLE_PUBLIC, out));
}

// The request as the peer reads it: every fixed field.
TEST(KeyRequest, CarriesTheHeaderFieldsAndTheLocalStamp) {
    unsigned char request[NKeySharingWire::KEYS_REQUEST_SIZE];
    NKeySharingWire::BuildKeysRequest(0x01020304, 41, 0x5E55, KEY_SHARING_TABLE_PUBLIC, 0x1122334455667788ull, request);
    const unsigned char expected[] = {28, 4, 3, 2, 1, 41, 0,    0,    0,    0,    0,    0,    0,    0,    0,    0,   0,
                                      0,  2, 3, 0, 0, 0,  0x55, 0x5E, 0,    0,    5,    6,    0,    0,    0,    7,   0,
                                      0,  0, 2, 0, 8, 0,  0,    0,    0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11};
    static_assert(sizeof expected == NKeySharingWire::KEYS_REQUEST_SIZE);
    EXPECT_EQ(std::memcmp(request, expected, sizeof expected), 0);
}

}  // namespace
