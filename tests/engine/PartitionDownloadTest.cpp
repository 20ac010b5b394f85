// The partition downloads: the address read apart, the file fetched from the
// web fixture into the Download folder and installed, retries with growing
// pauses, the queue of one thread, hostile names and the engine's stop.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "CMacAddr.h"
#include "CPartitionsDatabase.h"
#include "CPartitionsManager.h"
#include "CThreadsMan.h"
#include "DownloadFileUrl.h"
#include "DownloadPieces.h"
#include "DownloadTestSupport.h"
#include "EngineScenario.h"
#include "HttpFixture.h"

namespace partition_download_test {

using download_test::DownloadLines;

// The access point the generated partitions hold, and one they do not.
constexpr const char* kListedMac = "02:11:22:33:44:55";

CMacAddr Mac(unsigned char last) {
    CMacAddr mac;
    mac.SetMacAddress(0x02, 0x11, 0x22, 0x33, 0x44, last);
    return mac;
}

std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// A URL of the download host (the web fixture of the scenario).
std::u16string DownloadUrl(const std::string& path) { return Wide("http://download.zuvo.example" + path); }

void Queue(const std::u16string& url) { CPartitionsManager::GetInstance().DownloadPartitionFile(url.c_str()); }

// Polls until the partition store answers yes for the listed MAC.
bool WaitVerified() {
    for (int i = 0; i < 3000; ++i) {
        if (CPartitionsDatabase::GetInstance().IsApVerified(Mac(0x55))) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

std::vector<std::string> Targets(const std::vector<zuvo::test::RecordedRequest>& requests) {
    std::vector<std::string> out;
    for (const auto& r : requests) out.push_back(r.target);
    return out;
}

struct SPortCase {
    const char16_t* url;
    NDownloadFileUrl::EUrlRefusal result;
    WORD port;
};

TEST(PartitionDownloadUrl, PortsAreReadAsUnsignedSixteenBitNumbers) {
    const SPortCase cases[] = {
        {u"http://h.example/p/V_1.bin", NDownloadFileUrl::URL_OK, 80},
        {u"http://h.example:8080/p/V_1.bin", NDownloadFileUrl::URL_OK, 8080},
        {u"http://h.example:40000/p/V_1.bin", NDownloadFileUrl::URL_OK, 40000},
        {u"http://h.example:65535/p/V_1.bin", NDownloadFileUrl::URL_OK, 65535},
        {u"http://h.example:x/p/V_1.bin", NDownloadFileUrl::URL_OK, 0},
        {u"http://h.example:/p/V_1.bin", NDownloadFileUrl::URL_OK, 0},
        {u"http://h.example:81x/p/V_1.bin", NDownloadFileUrl::URL_OK, 81},
        {u"http://h.example:65536/p/V_1.bin", NDownloadFileUrl::URL_BAD_PORT, 0},
        {u"http://h.example:000080/p/V_1.bin", NDownloadFileUrl::URL_BAD_PORT, 0},
        {u"http://h.example:99999999999/p/V_1.bin", NDownloadFileUrl::URL_BAD_PORT, 0},
    };
    for (const SPortCase& c : cases) {
        NDownloadFileUrl::SUrlParts parts;
        EXPECT_EQ(NDownloadFileUrl::Parse(c.url, parts), c.result) << download_test::Narrow(c.url);
        if (c.result != NDownloadFileUrl::URL_OK) continue;
        EXPECT_EQ(parts.port, c.port) << download_test::Narrow(c.url);
        EXPECT_EQ(parts.host, u"h.example");
        EXPECT_EQ(parts.path, u"/p/V_1.bin");
        EXPECT_EQ(parts.fileName, u"V_1.bin");
    }
}

TEST(PartitionDownloadUrl, HostPathAndNameAreCutAsTheServerWroteThem) {
    NDownloadFileUrl::SUrlParts parts;
    ASSERT_EQ(NDownloadFileUrl::Parse(u"dl.example/a/b/C_9.bin", parts), NDownloadFileUrl::URL_OK);
    EXPECT_EQ(parts.host, u"dl.example");
    EXPECT_EQ(parts.path, u"/a/b/C_9.bin");
    EXPECT_EQ(parts.fileName, u"C_9.bin");
    EXPECT_EQ(parts.port, 80);
    // A ":" in the path separates no port.
    ASSERT_EQ(NDownloadFileUrl::Parse(u"http://dl.example/a:1/V_2.bin", parts), NDownloadFileUrl::URL_OK);
    EXPECT_EQ(parts.host, u"dl.example");
    EXPECT_EQ(parts.port, 80);
    EXPECT_EQ(parts.path, u"/a:1/V_2.bin");
    EXPECT_EQ(NDownloadFileUrl::Parse(u"http://dl.example", parts), NDownloadFileUrl::URL_NO_PATH);
    EXPECT_EQ(NDownloadFileUrl::Parse(u"http:///V_1.bin", parts), NDownloadFileUrl::URL_NO_HOST);
}

TEST(PartitionDownloadUrl, OnlyPlainPartitionNamesMayBecomeFiles) {
    const std::pair<const char16_t*, bool> names[] = {
        {u"V_123.bin", true},     {u"C-7.dat", true},      {u"A1", true},         {u"P_cat.bin", true},
        {u"v_lower.bin", true},   {u"X_1.bin", false},     {u"", false},          {u"..", false},
        {u"V..bin", false},       {u"c_..\\..\\x", false}, {u"V_a b.bin", false}, {u"V\x01.bin", false},
        {u"V_\u00e9.bin", false}, {u"V:1", false},         {u"V%2f..x", false},
    };
    for (const auto& [name, ok] : names)
        EXPECT_EQ(NDownloadFileUrl::IsPartitionDownloadName(name), ok) << download_test::Narrow(name);
    EXPECT_FALSE(NDownloadFileUrl::IsPartitionDownloadName(u"V" + std::u16string(200, u'x')));
}

TEST(PartitionDownload, FetchesThePathFromThePortOfTheUrlAndInstallsThePartition) {
    zuvo::test::EngineScenario scenario;
    scenario.TimeScale(1000);
    if (!scenario.RunBody()) return;
    // A server on port 8080 of a loopback address of this test's own.
    const pid_t pid = getpid();
    const std::string address = "127.80." + std::to_string((pid >> 8) & 0xFF) + "." + std::to_string((pid & 0xFF) | 1);
    std::unique_ptr<zuvo::test::HttpFixture> server;
    try {
        server = std::make_unique<zuvo::test::HttpFixture>(address, 8080);
    } catch (const std::exception& e) {
        GTEST_SKIP() << "port 8080 of " << address << " is taken: " << e.what();
    }
    ASSERT_TRUE(download_test::MakePartition(server->FilesFolder() + "/p/files/V_123.bin", kListedMac));
    DownloadLines lines;
    const std::u16string url = Wide("http://" + address + ":8080/p/files/V_123.bin");
    Queue(url);
    ASSERT_TRUE(lines.WaitFor("completed successfully")) << lines.Text();
    ASSERT_TRUE(WaitVerified());
    EXPECT_FALSE(CPartitionsDatabase::GetInstance().IsApVerified(Mac(0x56)));
    EXPECT_EQ(Targets(server->Requests()), std::vector<std::string>{"/p/files/V_123.bin"});
    EXPECT_TRUE(download_test::Exists(download_test::DataPath(u"Partitions\\V_123.bin")));
    EXPECT_FALSE(download_test::Exists(download_test::DataPath(u"Download\\V_123.bin")));
    EXPECT_EQ(lines.Count("Download of [" + download_test::Narrow(url) + "] started. attempt [1]"), 1u) << lines.Text();
}

TEST(PartitionDownload, AFailedAttemptIsReportedAndTheNextOneInstalls) {
    zuvo::test::EngineScenario scenario;
    scenario.TimeScale(1000);
    if (!scenario.RunBody()) return;
    ASSERT_TRUE(download_test::MakePartition(scenario.WebFilesFolder() + "/p/V_200.bin", kListedMac));
    ASSERT_TRUE(scenario.WebScript({{"/p/V_200.bin", {"status:404"}}}));
    DownloadLines lines;
    const std::u16string url = DownloadUrl("/p/V_200.bin");
    Queue(url);
    ASSERT_TRUE(lines.WaitFor("completed successfully")) << lines.Text();
    const std::string u = download_test::Narrow(url);
    EXPECT_EQ(lines.Count("Download of [" + u + "] failed. Error code [3]; retrying to download in [60] seconds"), 1u)
        << lines.Text();
    EXPECT_EQ(lines.Count("Download of [" + u + "] started. attempt [2]"), 1u) << lines.Text();
    EXPECT_TRUE(WaitVerified());
    EXPECT_EQ(scenario.WebRequests().size(), 2u);
}

TEST(PartitionDownload, URLsQueuedDuringADownloadFollowItInOrder) {
    zuvo::test::EngineScenario scenario;
    scenario.TimeScale(1000);
    if (!scenario.RunBody()) return;
    const std::vector<std::string> paths = {"/q/V_1.bin", "/q/V_2.bin", "/q/C_3.bin", "/q/A_4.bin"};
    for (const std::string& path : paths)
        ASSERT_TRUE(download_test::MakePartition(scenario.WebFilesFolder() + path, kListedMac));
    // Each answer takes a while, so downloads that overlapped would show in
    // the order the server saw them.
    ASSERT_TRUE(scenario.WebScript(
        {{paths[0], {"slow:1500"}}, {paths[1], {"slow:100"}}, {paths[2], {"slow:100"}}, {paths[3], {"slow:100"}}}));
    DownloadLines lines;
    Queue(DownloadUrl(paths[0]));
    ASSERT_TRUE(scenario.WaitForWebRequest(paths[0]));
    for (size_t i = 1; i < paths.size(); ++i) Queue(DownloadUrl(paths[i]));
    ASSERT_TRUE(lines.WaitFor("completed successfully", paths.size())) << lines.Text();
    EXPECT_EQ(Targets(scenario.WebRequests()), paths);
    // One after another: each started only once the one before had completed.
    std::vector<std::string> order;
    for (const std::string& line : lines.All())
        if (line.find("started") != std::string::npos || line.find("completed") != std::string::npos)
            order.push_back(line.substr(line.find("/q/"), 10) +
                            (line.find("started") != std::string::npos ? "+" : "-"));
    EXPECT_EQ(order, (std::vector<std::string>{"/q/V_1.bin+", "/q/V_1.bin-", "/q/V_2.bin+", "/q/V_2.bin-",
                                               "/q/C_3.bin+", "/q/C_3.bin-", "/q/A_4.bin+", "/q/A_4.bin-"}))
        << lines.Text();
}

TEST(PartitionDownload, HostileAddressesAreDroppedWithALineAndWriteNothing) {
    zuvo::test::EngineScenario scenario;
    scenario.TimeScale(1000);
    if (!scenario.RunBody()) return;
    const std::vector<std::u16string> urls = {
        DownloadUrl("/p/c_..\\..\\x"),
        DownloadUrl("/p/V_..x"),
        DownloadUrl("/p/.."),
        DownloadUrl("/p/"),
        DownloadUrl("/p/V_a b.bin"),
        DownloadUrl("/p/V_\x01.bin"),
        DownloadUrl("/p/x_unknown.bin"),
        DownloadUrl("/p/V_" + std::string(200, 'a')),
        u"http://download.zuvo.example/p/V_\u00e9.bin",
        u"http://download.zuvo.example",
        u"http://download.zuvo.example:65536/p/V_1.bin",
        u"http://download.zuvo.example:123456/p/V_1.bin",
    };
    const std::string root = scenario.Root();
    DownloadLines lines;
    const std::vector<std::string> before = download_test::FilesUnder(download_test::DataPath(u""));
    for (const std::u16string& url : urls) Queue(url);
    ASSERT_TRUE(lines.WaitFor("dropped", urls.size())) << lines.Text();
    for (const std::u16string& url : urls)
        EXPECT_EQ(lines.Count("Download of [" + download_test::Narrow(url) + "] dropped"), 1u) << lines.Text();
    EXPECT_TRUE(scenario.WebRequests().empty());
    EXPECT_TRUE(download_test::FilesUnder(download_test::DataPath(u"Download")).empty());
    // Nothing new beside the data folder's own logs.
    for (const std::string& file : download_test::FilesUnder(download_test::DataPath(u""))) {
        if (file.rfind("LogFiles/", 0) == 0) continue;
        EXPECT_NE(std::find(before.begin(), before.end(), file), before.end()) << "new file " << file;
    }
}

TEST(PartitionDownload, AFileThatKeepsFailingIsTriedElevenTimesThenErased) {
    zuvo::test::EngineScenario scenario;
    scenario.TimeScale(1000);  // the pauses of 60 to 600 s take 3.3 s
    if (!scenario.RunBody()) return;
    ASSERT_TRUE(download_test::MakePartition(scenario.WebFilesFolder() + "/p/V_9.bin", kListedMac));
    ASSERT_TRUE(scenario.WebScript({{"/p/V_9.bin", std::vector<std::string>(11, "short")}}));
    DownloadLines lines;
    const std::string url = "http://download.zuvo.example/p/V_9.bin";
    Queue(Wide(url));
    ASSERT_TRUE(lines.WaitFor("giving up after [11] attempts", 1, 60000)) << lines.Text();
    for (int attempt = 1; attempt <= 11; ++attempt)
        EXPECT_EQ(lines.Count("Download of [" + url + "] started. attempt [" + std::to_string(attempt) + "]"), 1u);
    for (int wait = 60; wait <= 600; wait += 60)
        EXPECT_EQ(lines.Count("retrying to download in [" + std::to_string(wait) + "] seconds"), 1u) << lines.Text();
    EXPECT_EQ(lines.Count("retrying"), 10u);
    EXPECT_EQ(scenario.WebRequests().size(), 11u);
    EXPECT_FALSE(download_test::Exists(download_test::DataPath(u"Download\\V_9.bin")));
    EXPECT_FALSE(CPartitionsDatabase::GetInstance().IsApVerified(Mac(0x55)));
}

TEST(PartitionDownload, AStopDuringAPauseErasesThePartialFileAndEndsTheThread) {
    zuvo::test::EngineScenario scenario;
    scenario.TimeScale(1);  // a pause of 60 s: only the stop ends it
    if (!scenario.RunBody()) return;
    ASSERT_TRUE(download_test::MakePartition(scenario.WebFilesFolder() + "/p/V_5.bin", kListedMac));
    ASSERT_TRUE(scenario.WebScript({{"/p/V_5.bin", {"short"}}}));
    DownloadLines lines;
    Queue(DownloadUrl("/p/V_5.bin"));
    ASSERT_TRUE(lines.WaitFor("retrying to download in [60] seconds")) << lines.Text();
    EXPECT_TRUE(download_test::Exists(download_test::DataPath(u"Download\\V_5.bin")));
    CThreadsMan::GetInstance().Terminate();
    EXPECT_EQ(CThreadsMan::GetInstance().GetThreadsLeft(), 0u);
    EXPECT_FALSE(download_test::Exists(download_test::DataPath(u"Download\\V_5.bin")));
    EXPECT_EQ(lines.Count("started"), 1u);
}

TEST(PartitionDownload, AStopDuringADownloadEndsItAtOnceAndErasesThePartialFile) {
    zuvo::test::EngineScenario scenario;
    // The stop waits 5 s for the threads, less than the request's own 10 s
    // time-out (network time-outs stay real): only the stop can end it.
    scenario.TimeScale(2);
    if (!scenario.RunBody()) return;
    ASSERT_TRUE(download_test::MakePartition(scenario.WebFilesFolder() + "/p/V_6.bin", kListedMac));
    // Half the body, then the server holds the rest for 20 s.
    ASSERT_TRUE(scenario.WebScript({{"/p/V_6.bin", {"stall:20000"}}}));
    DownloadLines lines;
    Queue(DownloadUrl("/p/V_6.bin"));
    ASSERT_TRUE(scenario.WaitForWebRequest("/p/V_6.bin"));
    CThreadsMan::GetInstance().Terminate();
    EXPECT_EQ(CThreadsMan::GetInstance().GetThreadsLeft(), 0u);
    EXPECT_FALSE(download_test::Exists(download_test::DataPath(u"Download\\V_6.bin")));
    EXPECT_EQ(lines.Count("completed"), 0u) << lines.Text();
    EXPECT_EQ(lines.Count("retrying"), 0u) << lines.Text();
}

// Shorter limits for one test; the defaults again after it.
struct SPartitionLimits {
    SPartitionLimits(uint64_t bytes, DWORD ms) { CPartitionsManager::GetInstance().SetDownloadLimits(bytes, ms); }
    ~SPartitionLimits() {
        CPartitionsManager::GetInstance().SetDownloadLimits(NDownloadPieces::LARGEST_PARTITION_BYTES,
                                                            NDownloadPieces::DOWNLOAD_TOTAL_MS);
    }
};

TEST(PartitionDownload, ABodyThatNeverEndsStopsPastTheLargestPartitionAndIsErased) {
    zuvo::test::EngineScenario scenario;
    scenario.TimeScale(1000);
    if (!scenario.RunBody()) return;
    // The store's largest partition, made small enough for a test.
    SPartitionLimits limits(1024 * 1024, NDownloadPieces::DOWNLOAD_TOTAL_MS);
    ASSERT_TRUE(download_test::MakePartition(scenario.WebFilesFolder() + "/p/V_7.bin", kListedMac));
    ASSERT_TRUE(scenario.WebScript({{"/p/V_7.bin", {"endless"}}}));
    DownloadLines lines;
    const std::string url = "http://download.zuvo.example/p/V_7.bin";
    Queue(Wide(url));
    ASSERT_TRUE(lines.WaitFor("Download of [" + url + "] dropped: larger than [1048576] bytes")) << lines.Text();
    EXPECT_FALSE(download_test::Exists(download_test::DataPath(u"Download\\V_7.bin")));
    EXPECT_FALSE(download_test::Exists(download_test::DataPath(u"Partitions\\V_7.bin")));
    // Not tried again: no partition is that large.
    EXPECT_EQ(lines.Count("retrying"), 0u) << lines.Text();
    EXPECT_EQ(scenario.WebRequests().size(), 1u);
}

TEST(PartitionDownload, ABodyThatDripsEndsAtTheWholeDownloadsDeadline) {
    zuvo::test::EngineScenario scenario;
    scenario.TimeScale(1);  // a pause of 60 s after the failed attempt: only the stop ends it
    if (!scenario.RunBody()) return;
    // Each byte well within the receive time-out, the whole never done.
    SPartitionLimits limits(NDownloadPieces::LARGEST_PARTITION_BYTES, 1500);
    ASSERT_TRUE(download_test::MakePartition(scenario.WebFilesFolder() + "/p/V_8.bin", kListedMac));
    ASSERT_TRUE(scenario.WebScript({{"/p/V_8.bin", {"drip:50"}}}));
    DownloadLines lines;
    const std::string url = "http://download.zuvo.example/p/V_8.bin";
    Queue(Wide(url));
    ASSERT_TRUE(lines.WaitFor("Download of [" + url + "] ended: it took longer than [1] seconds", 1, 30000))
        << lines.Text();
    ASSERT_TRUE(lines.WaitFor("retrying to download in [60] seconds")) << lines.Text();
    EXPECT_EQ(lines.Count("completed"), 0u) << lines.Text();
    CThreadsMan::GetInstance().Terminate();
    EXPECT_EQ(CThreadsMan::GetInstance().GetThreadsLeft(), 0u);
    EXPECT_FALSE(download_test::Exists(download_test::DataPath(u"Download\\V_8.bin")));
    EXPECT_FALSE(CPartitionsDatabase::GetInstance().IsApVerified(Mac(0x55)));
}

TEST(PartitionDownload, TheLargestPartitionIsTheLargestFilterTheStoreLoads) {
    // A filter of 2^31 bits with 64 hash offsets: 32 fixed bytes, the
    // offsets, the bits and 8 trailing bytes.
    EXPECT_EQ(NDownloadPieces::LARGEST_PARTITION_BYTES, 32u + 256u + 268435456u + 8u);
}

}  // namespace partition_download_test
