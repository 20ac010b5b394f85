// The tester support: configuration, log, test records and the sleep
// operation. The two singletons keep their state for the whole process, so
// what depends on a fresh one runs in a child process of its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "CFunctionInfo.h"
#include "CInternalTestOperation.h"
#include "CInternalTestOperationInput.h"
#include "CTest.h"
#include "CZuvoTesterConf.h"
#include "CZuvoTesterFile.h"
#include "ChildProcess.h"
#include "MachineRootFixture.h"
#include "platform/Paths.h"

using zuvo::CInternalTestOperator;

namespace {

constexpr const char16_t* kFolder = u"C:\\tester";

std::string Host(const char16_t* path) {
    std::string host;
    zuvo::fs::ToHostPath(path, host);
    return host;
}

void WriteConf(const std::string& body) {
    std::filesystem::create_directories(Host(kFolder));
    std::ofstream(Host(kFolder) + "/ZuvoTester.xml") << "<?xml version=\"1.0\"?>\n<ZuvoTester>\n"
                                                     << body << "</ZuvoTester>\n";
}

std::string Conf(const char* silent) {
    return std::string("  <IterationNum>7</IterationNum>\n  <SleepTime>250</SleepTime>\n  <SilentMode>") + silent +
           "</SilentMode>\n  <ScriptInput>run all</ScriptInput>\n";
}

}  // namespace

// Exit codes of the child roles: 0 when every check held, else the number
// of the first check that failed.
ZUVO_CHILD_ROLE(tester_conf_fresh) {
    auto& conf = zuvo::CZuvoTesterConf::GetInstance();
    int iterations = -1;
    testing::internal::CaptureStdout();
    bool got = conf.GetConfInfo(&iterations, nullptr, nullptr, nullptr);
    if (testing::internal::GetCapturedStdout() != "ERROR: Not init\n" || got || iterations != -1) return 1;

    // Without SleepTime, Init fails after the iteration count and the object
    // stays uninitialised.
    WriteConf("  <IterationNum>3</IterationNum>\n  <SilentMode>1</SilentMode>\n  <ScriptInput>x</ScriptInput>\n");
    testing::internal::CaptureStdout();
    bool init = conf.Init(kFolder);
    if (testing::internal::GetCapturedStdout() !=
            "ERROR: Failed to get the element by the xpath [//ZuvoTester/SleepTime]\n" ||
        init)
        return 2;
    testing::internal::CaptureStdout();
    got = conf.GetConfInfo(&iterations, nullptr, nullptr, nullptr);
    if (testing::internal::GetCapturedStdout() != "ERROR: Not init\n" || got) return 3;

    testing::internal::CaptureStdout();
    init = conf.Init(u"C:\\nowhere");
    if (testing::internal::GetCapturedStdout() !=
            "ERROR: Failed to get the parse the file [C:\\nowhere\\ZuvoTester.xml]\n" ||
        init)
        return 4;
    return 0;
}

ZUVO_CHILD_ROLE(tester_log) {
    auto& log = zuvo::CZuvoTesterFile::GetInstance();
    testing::internal::CaptureStdout();
    log.Write(u"early");
    if (testing::internal::GetCapturedStdout() != "ERROR: Not init\n") return 1;
    std::filesystem::create_directories(Host(kFolder));
    if (!log.Init(kFolder, u"Alpha")) return 2;
    log.Write(u"first line");
    log.Write(u"second line");
    std::exit(0);  // a normal exit, which destroys the log object: it writes the end banner
}

namespace {

class TesterSupport : public zuvo::test::MachineRootTest {};

TEST_F(TesterSupport, ConfigurationReportsWhatIsMissingAndStaysUninitialised) {
    zuvo::test::ChildProcess child("tester_conf_fresh");
    EXPECT_EQ(child.Wait(), 0);
}

TEST_F(TesterSupport, ConfigurationReadsItsFourValues) {
    struct Case {
        const char* silent;
        bool expected;
    } cases[] = {{"1", true}, {"true", false}, {"0", false}};
    for (const Case& c : cases) {
        WriteConf(Conf(c.silent));
        auto& conf = zuvo::CZuvoTesterConf::GetInstance();
        ASSERT_TRUE(conf.Init(kFolder));
        int iterations = 0;
        LONG sleep = 0;
        bool silent = !c.expected;
        CZuvoString script;
        ASSERT_TRUE(conf.GetConfInfo(&iterations, &sleep, &silent, &script));
        EXPECT_EQ(iterations, 7);
        EXPECT_EQ(sleep, 250);
        EXPECT_EQ(silent, c.expected) << c.silent;
        EXPECT_EQ(script, CZuvoString(u"run all"));
    }
}

TEST_F(TesterSupport, LogHoldsBannersAroundNumberedTimeStampedLines) {
    std::filesystem::create_directories(Host(kFolder));
    std::ofstream(Host(kFolder) + "/ZuvoAlphaOutput.log") << "[Test]\r\n0=stale\r\n9=stale\r\n";
    zuvo::test::ChildProcess child("tester_log");
    ASSERT_EQ(child.Wait(), 0);

    std::ifstream in(Host(kFolder) + "/ZuvoAlphaOutput.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) lines.push_back(line);
    }
    const std::string time = "[0-9]{1,2}:[0-9]{1,2}:[0-9]{1,2}: ";
    const char* expected[] = {
        "\\[Test\\]",
        "0=TIMExxxxxxxxxxxxxxxxxxxxxxxxxxxxx START xxxxxxxxxxxxxxxxxxxxxxxxxxxxx",
        "1=TIMEfirst line",
        "2=TIMEsecond line",
        "3=TIMExxxxxxxxxxxxxxxxxxxxxxxxxxxxx END xxxxxxxxxxxxxxxxxxxxxxxxxxxxx",
    };
    ASSERT_EQ(lines.size(), std::size(expected));  // the earlier log was erased
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string pattern = std::regex_replace(std::string(expected[i]), std::regex("TIME"), time);
        EXPECT_TRUE(std::regex_match(lines[i], std::regex(pattern))) << lines[i];
    }
}

TEST(InternalTestOperator, TextAndXmlForms) {
    CInternalTestOperator none;
    EXPECT_EQ(none.ToString(), CZuvoString(u"[CInternalTestOperator:\nm_sleep=[Empty]\n]\n"));
    CInternalTestOperator half(500);
    EXPECT_EQ(half.ToString(), CZuvoString(u"[CInternalTestOperator:\nm_sleep=[500]\n]\n"));

    CZuvoString xml(u"<!-- before -->\n");
    half.ToXml(&xml);
    EXPECT_EQ(xml,
              CZuvoString(u"<!-- before -->\n<InternalTestOperator>\n\t<sleep>500</sleep>\n</InternalTestOperator>\n"));
    none.ToXml(nullptr);
    CZuvoString empty;
    none.ToXml(&empty);
    EXPECT_EQ(empty, CZuvoString(u"<InternalTestOperator>\n</InternalTestOperator>\n"));

    CInternalTestOperator read(9);
    ASSERT_TRUE(read.FromXml(u"<InternalTestOperator><sleep>250</sleep></InternalTestOperator>"));
    EXPECT_TRUE(read.IsExistSleep());
    EXPECT_EQ(read.GetSleep(), 250);
    ASSERT_TRUE(read.FromXml(empty));
    EXPECT_FALSE(read.IsExistSleep());
    read.SetSleep(1);
    EXPECT_FALSE(read.FromXml(u"not xml"));
    EXPECT_FALSE(read.IsExistSleep());
}

TEST(InternalTestOperator, EqualityComparesPresenceAndTheStoredNumber) {
    CInternalTestOperator a(5), b(5), none;
    EXPECT_TRUE(a == b);
    b.ResetSleep();
    EXPECT_EQ(b.GetSleep(), 5);  // the number stays
    EXPECT_TRUE(a != b);
    EXPECT_FALSE(b == none);  // both absent, but 5 against 0
    b.SetSleep(0);
    b.ResetAll();
    EXPECT_TRUE(b == none);
    CInternalTestOperator c;
    c.SetCompareState(false);
    c = a;
    EXPECT_TRUE(c == a);
}

TEST(InternalTestOperation, SleepsOnlyWithASleep) {
    zuvo::CInternalTestOperation::PerformOperation(CInternalTestOperator());
    zuvo::CInternalTestOperation::PerformOperation(CInternalTestOperator(-5));
    zuvo::CInternalTestOperation::PerformOperation(CInternalTestOperator(1));
}

// An input that counts its destructions.
struct CountedInput : zuvo::CFunctionInput {
    explicit CountedInput(int* deaths) : m_deaths(deaths) {}
    ~CountedInput() override { ++*m_deaths; }
    int* m_deaths;
};

TEST(TestRecords, CopiesShareRecordsAndEachIsDeletedOnce) {
    int deaths = 0;
    {
        zuvo::CFunctionInfo info;
        info.m_functionName = u"Sleep";
        info.m_input = new CountedInput(&deaths);
        info.m_output = new zuvo::CFunctionOutput;
        zuvo::CFunctionInfo copy(info);
        EXPECT_EQ(copy.m_input, info.m_input);
        zuvo::CFunctionInfo assigned;
        assigned.m_input = new CountedInput(&deaths);
        assigned = copy;  // its own input goes
        EXPECT_EQ(deaths, 1);
        // Through a reference, as a self-assignment comes in real code (and
        // without the compiler's warning about a written-out one).
        const zuvo::CFunctionInfo& same = assigned;
        assigned = same;
        EXPECT_EQ(assigned.m_functionName, CZuvoString(u"Sleep"));
    }
    EXPECT_EQ(deaths, 2);

    deaths = 0;
    {
        zuvo::CTest test;
        test.m_testName = u"T";
        for (int i = 0; i < 3; ++i) {
            auto* f = new zuvo::CFunctionInfo;
            f->m_input = new CountedInput(&deaths);
            test.m_functions.push_back(f);
        }
        zuvo::CTest copy(test);
        zuvo::CTest other;
        other = copy;
        ASSERT_EQ(other.m_functions.size(), 3u);
        EXPECT_EQ(other.m_functions[2], test.m_functions[2]);
    }
    EXPECT_EQ(deaths, 3);

    zuvo::CInternalTestOperationInput in;
    in.m_operator.SetSleep(4);
    zuvo::CInternalTestOperationInput inCopy(in);
    EXPECT_EQ(inCopy.m_operator.GetSleep(), 4);
}

}  // namespace
