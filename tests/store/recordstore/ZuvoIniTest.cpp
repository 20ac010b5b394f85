#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "CZuvoIni.h"
#include "MachineRootFixture.h"
#include "StoreFiles.h"
#include "platform/Paths.h"

#include <sys/stat.h>

// Fresh objects over the data folder's "Zuvo.ini" of each test's machine root.
class CZuvoIniProbe {
public:
    static std::unique_ptr<CZuvoIni> Make() { return std::unique_ptr<CZuvoIni>(new CZuvoIni()); }
};

namespace {

class ZuvoIni : public zuvo::test::MachineRootTest {
protected:
    std::unique_ptr<CZuvoIni> Load(const std::string& text) {
        EXPECT_TRUE(zuvo::test::WriteDataFile(CZuvoIni::FILE_NAME, text));
        return CZuvoIniProbe::Make();
    }
};

TEST_F(ZuvoIni, ListsFromTheFile) {
    auto ini = Load(
        "[Debug]\n"
        "DebugAP0=Cafe Wifi\n"
        "DebugAP1=home\n"
        "DebugAP3=after a gap\n"
        "DebugAPDontConnect1=never read\n"
        "DebugAPMapIt0=all\n");
    EXPECT_EQ(ini->GetDebugAPSize(), 2);
    EXPECT_EQ(ini->GetDebugAPDontConnectSize(), 0);  // entry 0 missing: the list is empty
    EXPECT_EQ(ini->GetDebugAPMapIt(), 1);
    struct Case {
        const char16_t* ssid;
        bool debug, dontConnect, mapIt;
    };
    for (const Case& c : {Case{u"cafe wifi", true, false, true}, Case{u"HOME", true, false, true},
                          Case{u"after a gap", false, false, true}, Case{u"never read", false, false, true},
                          Case{u"", false, false, true}}) {
        EXPECT_EQ(ini->IsDebugAP(c.ssid), c.debug);
        EXPECT_EQ(ini->IsDebugAPDontConnect(c.ssid), c.dontConnect);
        EXPECT_EQ(ini->IsDebugAPMapIt(c.ssid), c.mapIt);
    }
}

TEST_F(ZuvoIni, CategoryOverrides) {
    auto ini = Load(
        "[Debug]\n"
        "DebugAPCategory0=Airport 2 14 1 0 7\n"
        "DebugAPCategory1=Hotel/1/3/2/1/5\n"
        "DebugAPCategory2=Broken 1 2 x 4 5\n"
        "DebugAPCategory3=Short 1 2 3 4\n"
        "DebugAPCategory4=My Cafe 1 2 3 4 5\n"
        "DebugAPCategory5=Airport 9 9 9 9 9\n"
        "DebugAPCategory6=Station -1 2 3 4 5 trailing\n");
    struct Case {
        const char16_t* ssid;
        bool found;
        SDebugAPCategory expected;  // type, info, category, login, cost
    };
    const Case cases[] = {
        {u"Airport", true, {9, 9, 9, 9, 9}},  // a later key replaces an earlier one
        {u"Hotel", true, {1, 5, 3, 2, 1}},    // slashes read like blanks
        {u"hotel", false, {}},                // exact case
        {u"Broken", false, {}},
        {u"Short", false, {}},
        {u"My Cafe", false, {}},  // only the first word is an SSID
        {u"My", false, {}},       // "Cafe" is not a number
        {u"Station", true, {-1, 5, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SDebugAPCategory out{42, 42, 42, 42, 42};
        ASSERT_EQ(ini->GetDebugCategory(c.ssid, out), c.found) << std::string(c.ssid, c.ssid + 3);
        if (!c.found) {
            EXPECT_EQ(out.m_apType, 42);
            continue;
        }
        EXPECT_EQ(out.m_apType, c.expected.m_apType);
        EXPECT_EQ(out.m_apInfo, c.expected.m_apInfo);
        EXPECT_EQ(out.m_category, c.expected.m_category);
        EXPECT_EQ(out.m_loginType, c.expected.m_loginType);
        EXPECT_EQ(out.m_cost, c.expected.m_cost);
    }
}

TEST_F(ZuvoIni, ReadFollowsTheFileAndMissingFileGivesDefaults) {
    auto ini = CZuvoIniProbe::Make();  // no file yet
    EXPECT_EQ(ini->GetDebugAPSize(), 0);
    EXPECT_FALSE(ini->IsDebugAP(u"anything"));
    EXPECT_EQ(ini->Read(u"NetworkProfile", u"CcmpTimeout", 20000), 20000);
    WCHAR buffer[CZuvoIni::READ_BUFFER_CHARS];
    EXPECT_EQ(ini->Read(u"ServerParams", u"DefaultServerIP", buffer, u"server.example"), 14);
    EXPECT_EQ(std::u16string(buffer), u"server.example");

    ASSERT_TRUE(zuvo::test::WriteDataFile(
        CZuvoIni::FILE_NAME, "[NetworkProfile]\nCcmpTimeout=15000\n[ServerParams]\nDefaultServerIP=10.1.2.3\n"));
    EXPECT_EQ(ini->Read(u"NetworkProfile", u"CcmpTimeout", 20000), 15000);
    EXPECT_EQ(ini->Read(u"ServerParams", u"DefaultServerIP", buffer, u"server.example"), 8);
    EXPECT_EQ(std::u16string(buffer), u"10.1.2.3");
    EXPECT_EQ(ini->GetDebugAPSize(), 0);  // lists are read once, at construction
}

TEST_F(ZuvoIni, ListsHoldAtMostAHundredEntries) {
    std::string text = "[Debug]\n";
    for (int i = 0; i <= 100; ++i) text += "DebugAP" + std::to_string(i) + "=net" + std::to_string(i) + "\n";
    auto ini = Load(text);
    EXPECT_EQ(ini->GetDebugAPSize(), 100);
    EXPECT_TRUE(ini->IsDebugAP(u"net99"));
    EXPECT_FALSE(ini->IsDebugAP(u"net100"));
}

TEST_F(ZuvoIni, FileWritableByOthersReadsAsAbsent) {
    ASSERT_TRUE(
        zuvo::test::WriteDataFile(CZuvoIni::FILE_NAME, "[Debug]\nDebugAP0=All\n[NetworkProfile]\nCcmpTimeout=7\n"));
    std::string host;
    ASSERT_TRUE(zuvo::fs::ToHostPath(zuvo::test::DataPath(CZuvoIni::FILE_NAME).c_str(), host));
    ASSERT_EQ(chmod(host.c_str(), 0666), 0);
    auto ini = CZuvoIniProbe::Make();
    EXPECT_FALSE(ini->IsDebugAP(u"any"));
    EXPECT_EQ(ini->Read(u"NetworkProfile", u"CcmpTimeout", 20000), 20000);
    ASSERT_EQ(chmod(host.c_str(), 0640), 0);
    EXPECT_EQ(ini->Read(u"NetworkProfile", u"CcmpTimeout", 20000), 7);
}

}  // namespace
