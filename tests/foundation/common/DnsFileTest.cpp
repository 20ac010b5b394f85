// The DNS cache file and the resolution of host names with its fallback:
// addresses found are cached and kept in "ZuvoResolve.inf"; a failing
// lookup of one of the four hosts falls back to the file.
#include <gtest/gtest.h>
#include <arpa/inet.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CDNSFile.h"
#include "CIPAddr.h"
#include "ChildProcess.h"
#include "DCipher.h"
#include "LoggerProbe.h"
#include "MachineRootFixture.h"
#include "NFileOpers.h"
#include "platform/OutsideHosts.h"
#include "platform/Paths.h"
#include "platform/WinsockDns.h"

namespace {

std::string DefaultHost(std::string_view entry) {
    zuvo::net::HostPort hp;
    zuvo::net::OutsideHostDefault(entry, hp);
    return hp.host;
}

const std::string kGatekeeper = DefaultHost(zuvo::net::hosts::kServer);
const std::string kWeb = DefaultHost(zuvo::net::hosts::kWeb);
const std::string kProbeOne = DefaultHost(zuvo::net::hosts::kProbeOne);
const std::string kProbeTwo = DefaultHost(zuvo::net::hosts::kProbeTwo);

std::string HostFile() {
    std::string host;
    zuvo::fs::ToHostPath(NFileOpers::GetFullPath(CDNSFile::Resolve_FILE), host);
    return host;
}

std::vector<uint8_t> StoredBytes() {
    std::ifstream f(HostFile(), std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// The plain content of the file on disk; empty when it does not decrypt.
std::vector<uint8_t> PlainContent() {
    auto sealed = StoredBytes();
    DCipher cipher;
    const char* signature = cipher.GetSignature(sealed.data(), sealed.size());
    if (!signature) return {};
    int tag[DCipher::TAG_LENGTH];
    for (int i = 0; i < DCipher::TAG_LENGTH; ++i) tag[i] = signature[i] - '0';
    std::vector<uint8_t> plain;
    cipher.DecryptBuffer(sealed.data(), sealed.size(), "MuLiRaFeTo", tag, plain);
    return plain;
}

void ClearSlots() {
    CDNSFile& file = CDNSFile::GetInstance();
    file.SetlastGkZuvoCom(0);
    file.SetlastZuvoCom(0);
    file.SetlastProbeOneCom(0);
    file.SetlastProbeTwoCom(0);
}

class DnsFile : public zuvo::test::MachineRootTest {
protected:
    void SetUp() override { ClearSlots(); }
    void TearDown() override { ClearSlots(); }
};

TEST_F(DnsFile, AnUpdateOfOneOfTheFourHostsIsSavedOnceAndLoadsBack) {
    CLoggerProbe::StartCapture();
    CDNSFile& file = CDNSFile::GetInstance();
    ASSERT_TRUE(file.UpdateDnsFile(kGatekeeper.c_str(), 0x0A000005));
    EXPECT_EQ(file.GetlastGkZuvoCom(), 0x0A000005u);
    auto plain = PlainContent();
    EXPECT_EQ(plain, (std::vector<uint8_t>{0x05, 0x00, 0x00, 0x0A, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    const auto stored = StoredBytes();
    // The same address again saves nothing (a save would draw a new tag).
    EXPECT_FALSE(file.UpdateDnsFile(kGatekeeper.c_str(), 0x0A000005));
    EXPECT_EQ(StoredBytes(), stored);

    ASSERT_TRUE(file.UpdateDnsFile(kProbeTwo.c_str(), 0xC0000263));
    ClearSlots();
    file.Load();
    EXPECT_EQ(file.GetIp(kGatekeeper.c_str()), 0x0A000005u);
    EXPECT_EQ(file.GetIp(kProbeTwo.c_str()), 0xC0000263u);
    EXPECT_EQ(file.GetlastZuvoCom(), 0u);
    // The file's bytes from memory (the fuzz target's way in) load the same.
    ClearSlots();
    const auto sealed = StoredBytes();
    file.LoadFromBytes(sealed.data(), sealed.size());
    EXPECT_EQ(file.GetIp(kGatekeeper.c_str()), 0x0A000005u);
    EXPECT_EQ(file.GetIp(kProbeTwo.c_str()), 0xC0000263u);

    std::vector<unsigned> messages;
    for (const auto& record : CLoggerProbe::TakeRecords()) {
        auto parsed = SParsedRecord::Parse(record);
        EXPECT_EQ(parsed.FileId(), 274u);
        EXPECT_EQ(parsed.Level(), 3u);
        messages.push_back(parsed.MessageId());
    }
    CLoggerProbe::StopCapture();
    EXPECT_EQ(messages, (std::vector<unsigned>{936, 936, 935}));
}

TEST_F(DnsFile, OnlyTheFourWholeHostNamesAndNonZeroAddressesAreKept) {
    CDNSFile& file = CDNSFile::GetInstance();
    const std::string partial = kWeb.substr(0, kWeb.size() - 1);
    struct Case {
        std::string host;
        unsigned address;
    } refused[] = {{partial, 1}, {kWeb + ".other", 1}, {"", 1}, {kWeb, 0}};
    for (const auto& c : refused) EXPECT_FALSE(file.UpdateDnsFile(c.host.c_str(), c.address)) << c.host;
    EXPECT_FALSE(NFileOpers::FileExists(NFileOpers::GetFullPath(CDNSFile::Resolve_FILE)));
    EXPECT_EQ(file.GetIp(""), 0u);
    EXPECT_EQ(file.GetIp(nullptr), 0u);
    ASSERT_TRUE(file.UpdateDnsFile(kProbeOne.c_str(), 7));
    EXPECT_EQ(file.GetIp(kProbeOne.c_str()), 7u);
    EXPECT_EQ(file.GetIp("some.other.host"), 0u);
}

TEST_F(DnsFile, AMissingOrShortFileKeepsWhatItDoesNotCover) {
    CDNSFile& file = CDNSFile::GetInstance();
    file.SetlastZuvoCom(0x01020304);
    file.Load();  // no file
    EXPECT_EQ(file.GetlastZuvoCom(), 0x01020304u);

    // A content of 6 bytes covers the first slot only.
    struct Short : CPrefFile {
        bool Write(const std::vector<BYTE>& data) {
            UsePassPhrase(NPassPhrases::PASS_PHRASE_COMMON);
            m_encryptedPath = NFileOpers::GetFullPath(CDNSFile::Resolve_FILE);
            return EncryptFromMemory(data.data(), static_cast<DWORD>(data.size()));
        }
    } writer;
    ASSERT_TRUE(writer.Write({0x05, 0x00, 0x00, 0x0A, 0xFF, 0xFF}));
    file.Load();
    EXPECT_EQ(file.GetlastGkZuvoCom(), 0x0A000005u);
    EXPECT_EQ(file.GetlastZuvoCom(), 0x01020304u);
}

TEST_F(DnsFile, UpdatesFromSeveralThreadsAllReachTheFile) {
    CDNSFile& file = CDNSFile::GetInstance();
    const std::string hosts[] = {kGatekeeper, kWeb, kProbeOne, kProbeTwo};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (unsigned i = 1; i <= 10; ++i) file.UpdateDnsFile(hosts[t].c_str(), (t + 1) * 1000 + i);
        });
    }
    for (auto& th : threads) th.join();
    auto plain = PlainContent();
    ASSERT_EQ(plain.size(), 16u);
    for (int t = 0; t < 4; ++t) {
        unsigned value = plain[t * 4] | plain[t * 4 + 1] << 8 | plain[t * 4 + 2] << 16 | plain[t * 4 + 3] << 24;
        EXPECT_EQ(value, (t + 1) * 1000u + 10) << t;
    }
}

// A resolver that answers the names it was given and fails every other
// lookup, recording what it was asked.
class Resolution : public DnsFile {
protected:
    void SetUp() override {
        DnsFile::SetUp();
        m_previous = zuvo::net::SetDnsResolver(
            [this](const std::string& name, WORD, std::vector<zuvo::net::DnsAnswer>& answers) -> DNS_STATUS {
                std::lock_guard<std::mutex> g(m_lock);
                m_asked.push_back(name);
                for (const auto& a : m_answers) {
                    if (a.name == name) answers.push_back(a);
                }
                return answers.empty() ? DNS_ERROR_RCODE_NAME_ERROR : 0;
            });
    }
    void TearDown() override {
        zuvo::net::SetDnsResolver(m_previous);
        DnsFile::TearDown();
    }
    void Answer(const std::string& name, const char* dotted) {
        std::lock_guard<std::mutex> g(m_lock);
        m_answers.push_back({name, DNS_TYPE_A, inet_addr(dotted), {}});
    }
    void Alias(const std::string& name, const std::string& target) {
        std::lock_guard<std::mutex> g(m_lock);
        m_answers.push_back({name, DNS_TYPE_CNAME, 0, target});
    }
    void Forget() {
        std::lock_guard<std::mutex> g(m_lock);
        m_answers.clear();
    }
    std::vector<std::string> Asked() {
        std::lock_guard<std::mutex> g(m_lock);
        auto asked = m_asked;
        m_asked.clear();
        return asked;
    }

    zuvo::net::DnsResolver m_previous;
    std::mutex m_lock;
    std::vector<zuvo::net::DnsAnswer> m_answers;
    std::vector<std::string> m_asked;
};

CIPAddr Marked() {
    CIPAddr a;
    a.SetIPAddress(1, 1, 1, 1);
    return a;
}

TEST_F(Resolution, DottedAddressesAreTakenWithoutALookup) {
    CIPAddr a = Marked();
    EXPECT_EQ(a.ResolveDNS("10.1.2.3", 5000, false), DNS_RESOLVE_OK);
    EXPECT_EQ(a.ToString(), CZuvoString(u"10.1.2.3"));
    EXPECT_TRUE(Asked().empty());
    // Not four parts: a name, which nothing resolves; the address stays.
    a = Marked();
    EXPECT_EQ(a.ResolveDNS("10.1.2.3.4", 5000, false), DNS_RESOLVE_NOT_FOUND);
    EXPECT_EQ(a.ToString(), CZuvoString(u"1.1.1.1"));
    EXPECT_EQ(Asked(), std::vector<std::string>{"10.1.2.3.4"});
}

TEST_F(Resolution, ASuccessIsCachedAndUpdatesTheFile) {
    Answer(kWeb, "192.0.2.44");
    CIPAddr a;
    ASSERT_EQ(a.ResolveDNS(kWeb.c_str(), 5000, false), DNS_RESOLVE_OK);
    EXPECT_EQ(a.ToString(), CZuvoString(u"192.0.2.44"));
    EXPECT_EQ(CDNSFile::GetInstance().GetIp(kWeb.c_str()), 0xC000022Cu);
    auto plain = PlainContent();
    ASSERT_EQ(plain.size(), 16u);
    EXPECT_EQ(std::vector<uint8_t>(plain.begin() + 4, plain.begin() + 8), (std::vector<uint8_t>{44, 2, 0, 192}));
    EXPECT_EQ(Asked(), std::vector<std::string>{kWeb});

    // Cached: no lookup, also when the resolver would now fail.
    Forget();
    CIPAddr b;
    EXPECT_EQ(b.ResolveDNS(kWeb.c_str(), 5000, false), DNS_RESOLVE_OK);
    EXPECT_EQ(b.ToString(), CZuvoString(u"192.0.2.44"));
    EXPECT_TRUE(Asked().empty());
    // A refresh that fails keeps the cached address.
    EXPECT_EQ(b.ResolveDNS(kWeb.c_str(), 5000, true), DNS_RESOLVE_OK);
    EXPECT_EQ(b.ToString(), CZuvoString(u"192.0.2.44"));
    EXPECT_EQ(Asked(), std::vector<std::string>{kWeb});
    // A refresh that succeeds replaces it everywhere.
    Answer(kWeb, "192.0.2.45");
    EXPECT_EQ(b.ResolveDNS(kWeb.c_str(), 5000, true), DNS_RESOLVE_OK);
    EXPECT_EQ(b.ToString(), CZuvoString(u"192.0.2.45"));
    EXPECT_EQ(CDNSFile::GetInstance().GetIp(kWeb.c_str()), 0xC000022Du);
    CIPAddr c;
    c.ResolveDNS(kWeb.c_str(), 5000, false);
    EXPECT_EQ(c.ToString(), CZuvoString(u"192.0.2.45"));

    // The cache is case-sensitive: another spelling is looked up.
    std::string upper = kWeb;
    for (auto& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    Asked();
    CIPAddr d;
    EXPECT_EQ(d.ResolveDNS(upper.c_str(), 5000, false), DNS_RESOLVE_NOT_FOUND);
    EXPECT_EQ(Asked(), std::vector<std::string>{upper});
}

TEST_F(Resolution, AFailedLookupFallsBackToTheFileOrReportsItsError) {
    // No address known: the lookup's error, the address as it was.
    CIPAddr a = Marked();
    EXPECT_EQ(a.ResolveDNS(kProbeOne.c_str(), 5000, false), DNS_RESOLVE_NOT_FOUND);
    EXPECT_EQ(a.ToString(), CZuvoString(u"1.1.1.1"));
    // An alias without an address record is no answer either.
    Alias(kProbeOne, "elsewhere.test");
    EXPECT_EQ(a.ResolveDNS(kProbeOne.c_str(), 5000, false), DNS_RESOLVE_NOT_FOUND);

    ASSERT_TRUE(CDNSFile::GetInstance().UpdateDnsFile(kProbeOne.c_str(), 0x0A000005));
    EXPECT_EQ(a.ResolveDNS(kProbeOne.c_str(), 5000, false), DNS_RESOLVE_OK);
    EXPECT_EQ(a.ToString(), CZuvoString(u"10.0.0.5"));
    // Any other host has no fallback.
    CIPAddr b = Marked();
    EXPECT_EQ(b.ResolveDNS("unknown.test", 5000, false), DNS_RESOLVE_NOT_FOUND);
    EXPECT_EQ(b.ToString(), CZuvoString(u"1.1.1.1"));
}

// Resolves the gatekeeper host, which the outside-hosts table points at a
// loopback address in this process: the success goes into the file.
ZUVO_CHILD_ROLE(resolve_gatekeeper) {
    CDNSFile::GetInstance().Load();
    CIPAddr a;
    if (a.ResolveDNS(kGatekeeper.c_str(), 5000, false) != DNS_RESOLVE_OK) return 2;
    return a.ToString() == CZuvoString(u"127.0.0.9") ? 0 : 3;
}

TEST_F(Resolution, WhatOneRunFoundIsTheFallbackOfTheNext) {
    zuvo::test::ChildProcess child("resolve_gatekeeper", {}, {"ZUVO_HOST_SERVER=127.0.0.9"});
    ASSERT_EQ(child.Wait(), 0);
    // This run's lookups of the gatekeeper fail.
    CDNSFile::GetInstance().Load();
    CIPAddr a = Marked();
    ASSERT_EQ(a.ResolveDNS(kGatekeeper.c_str(), 5000, false), DNS_RESOLVE_OK);
    EXPECT_EQ(a.ToString(), CZuvoString(u"127.0.0.9"));
    EXPECT_EQ(Asked(), std::vector<std::string>{kGatekeeper});
}

}  // namespace
