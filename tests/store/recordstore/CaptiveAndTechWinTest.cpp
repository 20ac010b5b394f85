#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "CC2AMsg.h"
#include "CCaptiveConnectFile.h"
#include "CCaptiveDump.h"
#include "CRuntimeDatabase.h"
#include "CTechWinDatabase.h"
#include "ChildProcess.h"
#include "MachineRootFixture.h"
#include "NFileOpers.h"
#include "StoreFiles.h"
#include "UsageHelpers.h"

class CTechWinDatabaseProbe {
public:
    static std::unique_ptr<CTechWinDatabase> Make() {
        return std::unique_ptr<CTechWinDatabase>(new CTechWinDatabase());
    }
};

using zuvo::test::EncryptedDataFile;

namespace {

class CaptiveLists : public zuvo::test::MachineRootTest {
protected:
    static std::string Plain(const char16_t* name) {
        std::vector<BYTE> plain =
            EncryptedDataFile(zuvo::test::DataPath(name).c_str(), NPassPhrases::PASS_PHRASE_COMMON).Read();
        return std::string(plain.begin(), plain.end());
    }
    static void WritePlain(const char16_t* name, const std::string& text) {
        std::vector<BYTE> plain(text.begin(), text.end());
        ASSERT_TRUE(
            EncryptedDataFile(zuvo::test::DataPath(name).c_str(), NPassPhrases::PASS_PHRASE_COMMON).Write(plain));
    }
};

SHotspotGate Gate(const char16_t* name, const char16_t* url) {
    SHotspotGate g;
    g.m_name = name;
    g.m_second = u"not stored";
    g.m_url = url;
    return g;
}

std::vector<std::pair<std::u16string, std::u16string>> Pairs(const std::list<SHotspotGate>& list) {
    std::vector<std::pair<std::u16string, std::u16string>> out;
    for (const SHotspotGate& g : list) {
        EXPECT_TRUE(g.m_second.IsEmpty());
        out.emplace_back(g.m_name.c_str(), g.m_url.c_str());
    }
    return out;
}

TEST_F(CaptiveLists, UrlListRoundTripsAsTheIniFileHoldsIt) {
    struct SCase {
        const char* name;
        std::list<SHotspotGate> saved;
        std::vector<std::pair<std::u16string, std::u16string>> loaded;
    } cases[] = {
        {"empty", {}, {}},
        {"two portals",
         {Gate(u"Airport", u"http://a.example/login"), Gate(u"Caf\u00e9", u"https://c.example/")},
         {{u"Airport", u"http://a.example/login"}, {u"Caf\u00e9", u"https://c.example/"}}},
        // Both index keys name one key, which holds the second URL.
        {"same name twice",
         {Gate(u"Hotel", u"http://one.example/"), Gate(u"Hotel", u"http://two.example/")},
         {{u"Hotel", u"http://two.example/"}, {u"Hotel", u"http://two.example/"}}},
        {"empty URL dropped",
         {Gate(u"Gone", u""), Gate(u"Kept", u"http://k.example/")},
         {{u"Kept", u"http://k.example/"}}},
        // Names that would break the file or land on its own keys are not written.
        {"unsafe names",
         {Gate(u"Num", u"http://n.example/"), Gate(u"hotspotgate0", u"http://h.example/"), Gate(u"a=b", u"http://e/"),
          Gate(u"line\nbreak", u"http://l/"), Gate(u"[section]", u"http://s/"), Gate(u"ok", u"http://x/\r\nNum=9"),
          Gate(u"", u"http://empty/"), Gate(u"HotspotGateway", u"http://g.example/")},
         {{u"HotspotGateway", u"http://g.example/"}}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CCaptiveConnectFile file;
        file.Save(c.saved);
        EXPECT_TRUE(file.IsFileExist());
        EXPECT_FALSE(NFileOpers::FileExists(zuvo::test::DataPath(u"ZuvoCaptive.inf.enc").c_str()));
        std::list<SHotspotGate> loaded{Gate(u"stale", u"http://stale/")};
        CCaptiveConnectFile(file).Load(&loaded);
        EXPECT_EQ(Pairs(loaded), c.loaded);
    }
    CCaptiveConnectFile file;
    file.Save({});
    EXPECT_NE(Plain(u"ZuvoCaptive.inf").find("Num=0"), std::string::npos);
}

TEST_F(CaptiveLists, DumpListRoundTrips) {
    CCaptiveDump dump;
    EXPECT_FALSE(dump.IsFileExist());
    std::list<CZuvoString> loaded{CZuvoString(u"stale")};
    dump.Load(&loaded);
    EXPECT_TRUE(loaded.empty());
    dump.Save({CZuvoString(u"portal_1.htm"), CZuvoString(u"bad\nname"), CZuvoString(u"portal_2.htm")});
    EXPECT_TRUE(dump.IsFileExist());
    CCaptiveDump().Load(&loaded);
    std::vector<std::u16string> names;
    for (const CZuvoString& n : loaded) names.emplace_back(n.c_str());
    EXPECT_EQ(names, (std::vector<std::u16string>{u"portal_1.htm", u"portal_2.htm"}));
}

TEST_F(CaptiveLists, DamagedFilesLoadAsEmptyOrWhatTheyHold) {
    // A count far beyond the file's content reads only what is there.
    WritePlain(u"ZuvoCaptiveDump.inf", "[CaptiveDump]\r\nNum=2000000000\r\nCaptiveDump0=a\r\nCaptiveDump3=d\r\n");
    std::list<CZuvoString> dumps;
    CCaptiveDump().Load(&dumps);
    ASSERT_EQ(dumps.size(), 2u);
    EXPECT_TRUE(dumps.back() == CZuvoString(u"d"));
    // A file that does not decrypt loads as an empty list.
    ASSERT_TRUE(zuvo::test::WriteDataFile(u"ZuvoCaptive.inf", "[HotspotGateUrls]\r\nNum=1\r\n"));
    std::list<SHotspotGate> gates{Gate(u"x", u"y")};
    CCaptiveConnectFile().Load(&gates);
    EXPECT_TRUE(gates.empty());
}

// Loads the URL list; 0 when it holds exactly the n portals the test wrote.
ZUVO_CHILD_ROLE(captive_list_load) {
    const size_t n = std::stoul(args.at(0));
    std::list<SHotspotGate> gates;
    CCaptiveConnectFile().Load(&gates);
    if (gates.size() != n) return 1;
    size_t i = 0;
    for (const SHotspotGate& g : gates) {
        std::u16string name = u"Portal";
        for (char c : std::to_string(i++)) name += static_cast<char16_t>(c);
        if (std::u16string(g.m_name.c_str()) != name) return 2;
    }
    return 0;
}

TEST_F(CaptiveLists, AListWhoseCountFarExceedsItsEntriesIsReadInOnePass) {
    // About 100 KB whose count asks for 100,000 entries: a reader that went
    // through the file once per entry would take hours.
    const size_t n = 1500;
    std::string text = "[HotspotGateUrls]\r\nNum=100000\r\n";
    for (size_t i = 0; i < n; ++i) {
        std::string name = "Portal" + std::to_string(i);
        text += "HotspotGate" + std::to_string(i) + "=" + name + "\r\n" + name + "=https://portal.example/" +
                std::string(20, 'x') + "\r\n";
    }
    WritePlain(u"ZuvoCaptive.inf", text);
    zuvo::test::ChildProcess reader("captive_list_load", {std::to_string(n)});
    // A generous bound: the load ends in a blink, the old reader never did.
    for (int i = 0; i < 12000 && !reader.HasExited(); ++i) usleep(10000);
    if (!reader.HasExited()) reader.Kill(SIGKILL);
    EXPECT_EQ(reader.Wait(), 0);
}

// --- technician window ---

int g_liveReports = 0;

class CountedReport : public CC2AMsg {
public:
    explicit CountedReport(int id) : CC2AMsg(C2A_LoginRes, 0), m_id(id) { ++g_liveReports; }
    ~CountedReport() override { --g_liveReports; }
    int m_id;
};

class TechWin : public zuvo::test::MachineRootTest {
protected:
    void SetUp() override { g_liveReports = 0; }
    void TearDown() override { CRuntimeDatabase::GetInstance().SetTechWinOpened(false); }
    static std::vector<int> Take(CTechWinDatabase& db) {
        std::vector<CC2AMsg*> out;
        db.GetBaseReportList(&out);
        std::vector<int> ids;
        for (CC2AMsg* m : out) {
            ids.push_back(static_cast<CountedReport*>(m)->m_id);
            delete m;
        }
        return ids;
    }
};

TEST_F(TechWin, ReportsWaitWhileTheWindowIsOpenUpToTheLimit) {
    auto db = CTechWinDatabaseProbe::Make();
    CRuntimeDatabase::GetInstance().SetTechWinOpened(true);
    db->AddBaseReport(nullptr);
    for (int i = 0; i < 1001; ++i) db->AddBaseReport(new CountedReport(i));
    EXPECT_EQ(g_liveReports, 1001);
    db->AddBaseReport(new CountedReport(1001));  // one too many empties the list
    EXPECT_EQ(g_liveReports, 0);
    db->AddBaseReport(new CountedReport(1002));
    EXPECT_EQ(Take(*db), std::vector<int>{1002});
    EXPECT_TRUE(Take(*db).empty());

    db->AddBaseReport(new CountedReport(1));
    db->AddBaseReport(new CountedReport(2));
    std::vector<CC2AMsg*> out{nullptr};
    db->GetBaseReportList(&out);  // appended after what the vector held
    ASSERT_EQ(out.size(), 3u);
    for (CC2AMsg* m : out) delete m;

    db->AddBaseReport(new CountedReport(3));
    db->ClearBaseReportList();
    EXPECT_EQ(g_liveReports, 0);
    db->AddBaseReport(new CountedReport(4));
    db.reset();  // the store deletes what it still holds
    EXPECT_EQ(g_liveReports, 0);
}

TEST_F(TechWin, AClosedWindowKeepsNothing) {
    auto db = CTechWinDatabaseProbe::Make();
    CRuntimeDatabase::GetInstance().SetTechWinOpened(true);
    db->AddBaseReport(new CountedReport(1));
    CRuntimeDatabase::GetInstance().SetTechWinOpened(false);
    db->AddBaseReport(new CountedReport(2));
    EXPECT_EQ(g_liveReports, 0);
    EXPECT_TRUE(Take(*db).empty());
}

}  // namespace
