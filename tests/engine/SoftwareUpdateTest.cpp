// The software update: the notice kept for the process, the installer and
// its detached signature fetched from the download host, checked against
// the test's own publisher key, moved into Update and announced (C2A 6);
// retries, an installer already there, and files that are not signed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CMachineProperty.h"
#include "CSoftwareUpdateManager.h"
#include "CSoftwareUpdateParams.h"
#include "CThreadsMan.h"
#include "ClientEvents.h"
#include "DownloadPieces.h"
#include "DownloadTestSupport.h"
#include "EngineScenario.h"
#include "NRegEntries.h"
#include "ProgramImage.h"
#include "PublisherKey.h"

namespace software_update_test {

using download_test::DownloadLines;
using zuvo_data_layer::SVerUpdateParams;

// The client event of C2A 6 (its number in the event's name).
constexpr int kVersionUpdateEvent = 12;
constexpr uint64_t kVersion = 0x0003000900040000ull;
// The set-up program of a version newer than the build's: what the update runs.
const std::string kInstallerBytes = zuvo::test::NewerSetupProgramImage(300 * 1024);

SVerUpdateParams Notice(const std::u16string& path, int32_t kind = CSoftwareUpdateParams::UPDATE_OPTIONAL) {
    SVerUpdateParams p;
    p.title = u"New version";
    p.host = u"download.zuvo.example";
    p.path = path;
    p.port = 0;
    p.version = kVersion;
    p.updateKind = kind;
    return p;
}

uint64_t PendingVersion() {
    return CMachineProperty(NRegEntries::PROP_PENDING_VERSION, NRegEntries::APP_PROP_PATH).Get64();
}

std::string Update(const std::string& name) { return download_test::DataPath(u"Update") + "/" + name; }

std::string Narrow(const CZuvoString& s) { return download_test::Narrow(s.c_str()); }

void Offer(const SVerUpdateParams& p) {
    CSoftwareUpdateParams::GetInstance().SetData(p);
    CSoftwareUpdateManager::GetInstance().SoftwareUpdateParametersReady();
}

TEST(SoftwareUpdateParams, ANoticeGetsTheSmallestSizeAndThePortOfHttp) {
    SVerUpdateParams p = Notice(u"/upd/ZuvoSetup.exe");
    p.sizeKb = 100;
    p.port = 0;
    CSoftwareUpdateParams::GetInstance().SetData(p);
    SVerUpdateParams out;
    CSoftwareUpdateParams::GetInstance().GetData(out);
    EXPECT_EQ(out.sizeKb, 4608);
    EXPECT_EQ(out.port, 80);
    EXPECT_EQ(out.version, kVersion);
    EXPECT_EQ(out.path, u"/upd/ZuvoSetup.exe");
    p.sizeKb = 9000;
    p.port = 8080;
    CSoftwareUpdateParams::GetInstance().SetData(p);
    CSoftwareUpdateParams::GetInstance().GetData(out);
    EXPECT_EQ(out.sizeKb, 9000);
    EXPECT_EQ(out.port, 8080);
}

TEST(SoftwareUpdateParams, TheKindTellsWhatUpdateIsOffered) {
    struct SKindCase {
        int32_t kind;
        bool available, optional, critical, silent;
    };
    const SKindCase cases[] = {
        {0, false, false, false, false},
        {1, true, true, false, false},
        {2, true, false, true, false},
        {3, true, false, false, true},
    };
    CSoftwareUpdateParams& params = CSoftwareUpdateParams::GetInstance();
    for (const SKindCase& c : cases) {
        params.SetData(Notice(u"/x", c.kind));
        EXPECT_EQ(params.IsUpdateAvailable(), c.available) << c.kind;
        EXPECT_EQ(params.IsUpdateOptional(), c.optional) << c.kind;
        EXPECT_EQ(params.IsUpdateCritical(), c.critical) << c.kind;
        EXPECT_EQ(params.IsUpdateSilent(), c.silent) << c.kind;
    }
    params.DebugSetForceUpdate();
    EXPECT_TRUE(params.IsUpdateCritical());
    params.DebugSetSilentUpdate();
    EXPECT_TRUE(params.IsUpdateSilent());
    params.DebugSetOptionalUpdate();
    EXPECT_TRUE(params.IsUpdateOptional());
}

TEST(SoftwareUpdateParams, TheDebugPathNamesTheHostAndThePathAfterIt) {
    CSoftwareUpdateParams& params = CSoftwareUpdateParams::GetInstance();
    params.SetData(Notice(u"/upd/ZuvoSetup.exe"));
    params.DebugSetVersionUpdatePath(u"srv/dir/setup.exe");
    SVerUpdateParams out;
    params.GetData(out);
    EXPECT_EQ(out.host, u"srv");
    EXPECT_EQ(out.path, u"dir/setup.exe");
    params.DebugSetVersionUpdatePath(u"srv");
    params.GetData(out);
    EXPECT_EQ(out.host, u"srv");
    EXPECT_EQ(out.path, u"dir/setup.exe");
}

TEST(SoftwareUpdate, ASignedInstallerIsMovedIntoUpdateRememberedAndAnnounced) {
    zuvo::test::EngineScenario scenario;
    scenario.TimeScale(1000);
    if (!scenario.RunBody()) return;
    zuvo::test::SigningKey key;
    ASSERT_TRUE(key.Valid());
    zuvo::test::TrustAsPublisher(key);
    const std::string served = scenario.WebFilesFolder() + "/upd/ZuvoSetup-3.9.4.exe";
    download_test::WriteBytes(served, kInstallerBytes);
    download_test::WriteBytes(served + ".sig", key.Sign(kInstallerBytes));
    zuvo::test::ClientEvents desktop("desktop", true);
    ASSERT_TRUE(desktop.Registered());
    DownloadLines lines;

    Offer(Notice(u"/upd/ZuvoSetup-3.9.4.exe", CSoftwareUpdateParams::UPDATE_CRITICAL));
    ASSERT_TRUE(desktop.WaitFor(kVersionUpdateEvent)) << lines.Text();
    const std::string installer = Update("ZuvoSetup-3.9.4.exe");
    EXPECT_EQ(download_test::ReadBytes(installer), kInstallerBytes);
    EXPECT_EQ(download_test::ReadBytes(installer + ".sig"), download_test::ReadBytes(served + ".sig"));
    EXPECT_FALSE(download_test::Exists(download_test::DataPath(u"Download\\ZuvoSetup.exe")));
    EXPECT_FALSE(download_test::Exists(download_test::DataPath(u"Download\\ZuvoSetup.exe.sig")));
    EXPECT_EQ(PendingVersion(), kVersion);
    EXPECT_EQ(lines.Count("SW: Verified digital signature of ["), 1u) << lines.Text();
    EXPECT_EQ(lines.Count("]. Error code [0]"), 1u) << lines.Text();
    EXPECT_EQ(lines.Count("SW: Download completed successfully"), 1u) << lines.Text();
    // Verified, the installer is a program the product's group may start
    // (the desktop application starts it); its signature stays a plain file.
    EXPECT_EQ(download_test::Mode(installer) & 0777u, 0750u);
    EXPECT_EQ(download_test::Mode(installer + ".sig") & 0777u, 0640u);
    EXPECT_EQ(download_test::Mode(download_test::DataPath(u"Update")) & 0777u, 0750u);

    EXPECT_TRUE(CSoftwareUpdateManager::GetInstance().isInstallerReady());
    CZuvoString path;
    CSoftwareUpdateManager::GetInstance().GetInstallerPath(path);
    EXPECT_EQ(download_test::HostPath(path.c_str()), installer);
    std::vector<std::string> targets;
    for (const auto& r : scenario.WebRequests()) targets.push_back(r.target);
    EXPECT_EQ(targets, (std::vector<std::string>{"/upd/ZuvoSetup-3.9.4.exe", "/upd/ZuvoSetup-3.9.4.exe.sig"}));
    // Later notices of the run change nothing.
    CSoftwareUpdateManager::GetInstance().SoftwareUpdateParametersReady();
    EXPECT_EQ(scenario.WebRequests().size(), 2u);
}

TEST(SoftwareUpdate, AnInstallerOfAnotherNameIsKeptAsZuvoSetup) {
    zuvo::test::EngineScenario scenario;
    scenario.TimeScale(1000);
    if (!scenario.RunBody()) return;
    zuvo::test::SigningKey key;
    zuvo::test::TrustAsPublisher(key);
    const std::string served = scenario.WebFilesFolder() + "/upd/setup.exe";
    download_test::WriteBytes(served, kInstallerBytes);
    download_test::WriteBytes(served + ".sig", key.Sign(kInstallerBytes));
    zuvo::test::ClientEvents desktop("desktop", true);
    Offer(Notice(u"/upd/setup.exe"));
    ASSERT_TRUE(desktop.WaitFor(kVersionUpdateEvent));
    EXPECT_EQ(download_test::ReadBytes(Update("ZuvoSetup.exe")), kInstallerBytes);
    EXPECT_FALSE(download_test::Exists(Update("setup.exe")));
    EXPECT_TRUE(CSoftwareUpdateManager::GetInstance().isInstallerReady());
}

TEST(SoftwareUpdate, ABadSignatureIsDownloadedAgainAndFinallyGivenUp) {
    zuvo::test::EngineScenario scenario;
    scenario.TimeScale(1000);  // the pauses of 60 to 600 s take 3.3 s
    if (!scenario.RunBody()) return;
    zuvo::test::SigningKey key;
    zuvo::test::TrustAsPublisher(key);
    const std::string served = scenario.WebFilesFolder() + "/upd/ZuvoSetup.exe";
    download_test::WriteBytes(served, kInstallerBytes);
    download_test::WriteBytes(served + ".sig", key.Sign("other bytes"));
    zuvo::test::ClientEvents desktop("desktop", true);
    DownloadLines lines;
    Offer(Notice(u"/upd/ZuvoSetup.exe"));
    ASSERT_TRUE(lines.WaitFor("SW: Download failed with error code [1]; retrying to download in [60] seconds"))
        << lines.Text();
    ASSERT_TRUE(lines.WaitFor("giving up after [11] attempts", 1, 60000)) << lines.Text();
    EXPECT_EQ(lines.Count("SW: Verified digital signature of ["), 11u) << lines.Text();
    EXPECT_EQ(lines.Count("]. Error code [0]"), 0u) << lines.Text();
    EXPECT_EQ(lines.Count("retrying to download in [600] seconds"), 1u) << lines.Text();
    EXPECT_EQ(scenario.WebRequests().size(), 22u);
    EXPECT_EQ(desktop.Count(kVersionUpdateEvent), 0u);
    EXPECT_TRUE(download_test::FilesUnder(download_test::DataPath(u"Update")).empty());
    EXPECT_FALSE(download_test::Exists(download_test::DataPath(u"Download\\ZuvoSetup.exe")));
    EXPECT_EQ(PendingVersion(), 0u);
    EXPECT_FALSE(CSoftwareUpdateManager::GetInstance().isInstallerReady());
}

TEST(SoftwareUpdate, AMissingSignatureFailsTheAttempt) {
    zuvo::test::EngineScenario scenario;
    scenario.TimeScale(1000);
    if (!scenario.RunBody()) return;
    zuvo::test::SigningKey key;
    zuvo::test::TrustAsPublisher(key);
    const std::string served = scenario.WebFilesFolder() + "/upd/ZuvoSetup.exe";
    download_test::WriteBytes(served, kInstallerBytes);
    download_test::WriteBytes(served + ".sig", key.Sign(kInstallerBytes));
    ASSERT_TRUE(scenario.WebScript({{"/upd/ZuvoSetup.exe.sig", {"status:404"}}}));
    zuvo::test::ClientEvents desktop("desktop", true);
    DownloadLines lines;
    Offer(Notice(u"/upd/ZuvoSetup.exe"));
    ASSERT_TRUE(desktop.WaitFor(kVersionUpdateEvent)) << lines.Text();
    EXPECT_EQ(lines.Count("SW: Download failed with error code [3]; retrying to download in [60] seconds"), 1u)
        << lines.Text();
    EXPECT_EQ(lines.Count("SW: Download started. attempt [2]"), 1u) << lines.Text();
    EXPECT_EQ(lines.Count("SW: Verified digital signature of ["), 1u) << lines.Text();
    EXPECT_EQ(scenario.WebRequests().size(), 4u);
    EXPECT_EQ(PendingVersion(), kVersion);
}

TEST(SoftwareUpdate, AnInstallerOfThatVersionAlreadyInUpdateIsAnnouncedWithoutADownload) {
    zuvo::test::EngineScenario scenario;
    if (!scenario.RunBody()) return;
    zuvo::test::SigningKey key;
    zuvo::test::TrustAsPublisher(key);
    // The manager makes the Update folder.
    const std::string installer = download_test::DataPath(u"Update") + "/ZuvoSetup.exe";
    (void)CSoftwareUpdateManager::GetInstance();
    download_test::WriteBytes(installer, kInstallerBytes);
    download_test::WriteBytes(installer + ".sig", key.Sign(kInstallerBytes));
    CMachineProperty(NRegEntries::PROP_PENDING_VERSION, NRegEntries::APP_PROP_PATH).Set64(kVersion);
    zuvo::test::ClientEvents desktop("desktop", true);
    Offer(Notice(u"/upd/ZuvoSetup.exe"));
    ASSERT_TRUE(desktop.WaitFor(kVersionUpdateEvent));
    EXPECT_TRUE(scenario.WebRequests().empty());
    CZuvoString path;
    CSoftwareUpdateManager::GetInstance().GetInstallerPath(path);
    EXPECT_EQ(download_test::HostPath(path.c_str()), installer);
    // Kept by an earlier run as a plain file, it is made a program once verified.
    EXPECT_EQ(download_test::Mode(installer) & 0777u, 0750u);
}

TEST(SoftwareUpdate, AnUnsignedInstallerPlantedInUpdateIsNeverAnnounced) {
    zuvo::test::EngineScenario scenario;
    scenario.TimeScale(1000);
    if (!scenario.RunBody()) return;
    zuvo::test::SigningKey key;
    zuvo::test::SigningKey other;
    zuvo::test::TrustAsPublisher(key);
    (void)CSoftwareUpdateManager::GetInstance();
    // One without a signature, one signed by another key.
    download_test::WriteBytes(Update("ZuvoSetup.exe"), kInstallerBytes);
    download_test::WriteBytes(Update("ZuvoSetupB.exe"), kInstallerBytes);
    download_test::WriteBytes(Update("ZuvoSetupB.exe.sig"), other.Sign(kInstallerBytes));
    CMachineProperty(NRegEntries::PROP_PENDING_VERSION, NRegEntries::APP_PROP_PATH).Set64(kVersion);
    EXPECT_FALSE(CSoftwareUpdateManager::GetInstance().isInstallerReady());
    CZuvoString path;
    CSoftwareUpdateManager::GetInstance().GetInstallerPath(path);
    EXPECT_TRUE(path.IsEmpty());

    zuvo::test::ClientEvents desktop("desktop", true);
    DownloadLines lines;
    // The download host has no installer: the offer ends with nothing announced.
    Offer(Notice(u"/upd/ZuvoSetup.exe"));
    ASSERT_TRUE(lines.WaitFor("giving up after [11] attempts", 1, 60000)) << lines.Text();
    EXPECT_EQ(desktop.Count(kVersionUpdateEvent), 0u);
    EXPECT_FALSE(CSoftwareUpdateManager::GetInstance().isInstallerReady());
    CSoftwareUpdateManager::GetInstance().GetInstallerPath(path);
    EXPECT_TRUE(path.IsEmpty()) << Narrow(path);
}

TEST(SoftwareUpdate, ANoticeThatNamesNoFileIsRefused) {
    zuvo::test::EngineScenario scenario;
    if (!scenario.RunBody()) return;
    DownloadLines lines;
    Offer(Notice(u"/upd/"));
    ASSERT_TRUE(lines.WaitFor("SW: The update notice names no installer")) << lines.Text();
    EXPECT_EQ(lines.Count("SW: Download started"), 0u);
    EXPECT_TRUE(scenario.WebRequests().empty());
}

TEST(SoftwareUpdate, AStopDuringThePauseErasesTheDownloadAndAnnouncesNothing) {
    zuvo::test::EngineScenario scenario;
    scenario.TimeScale(2);  // a pause of 30 s: only the stop ends it
    if (!scenario.RunBody()) return;
    zuvo::test::SigningKey key;
    zuvo::test::TrustAsPublisher(key);
    const std::string served = scenario.WebFilesFolder() + "/upd/ZuvoSetup.exe";
    download_test::WriteBytes(served, kInstallerBytes);
    download_test::WriteBytes(served + ".sig", key.Sign("other bytes"));
    zuvo::test::ClientEvents desktop("desktop", true);
    DownloadLines lines;
    Offer(Notice(u"/upd/ZuvoSetup.exe"));
    ASSERT_TRUE(lines.WaitFor("retrying to download in [60] seconds")) << lines.Text();
    CThreadsMan::GetInstance().Terminate();
    EXPECT_EQ(CThreadsMan::GetInstance().GetThreadsLeft(), 0u);
    EXPECT_FALSE(download_test::Exists(download_test::DataPath(u"Download\\ZuvoSetup.exe")));
    EXPECT_FALSE(download_test::Exists(download_test::DataPath(u"Download\\ZuvoSetup.exe.sig")));
    EXPECT_EQ(desktop.Count(kVersionUpdateEvent), 0u);
}

TEST(SoftwareUpdate, AnInstallerThatNeverEndsStopsAtItsOffersSizeAndIsErased) {
    zuvo::test::EngineScenario scenario;
    scenario.TimeScale(1000);
    if (!scenario.RunBody()) return;
    zuvo::test::SigningKey key;
    zuvo::test::TrustAsPublisher(key);
    const std::string served = scenario.WebFilesFolder() + "/upd/ZuvoSetup.exe";
    download_test::WriteBytes(served, kInstallerBytes);
    download_test::WriteBytes(served + ".sig", key.Sign(kInstallerBytes));
    ASSERT_TRUE(scenario.WebScript({{"/upd/ZuvoSetup.exe", {"endless"}}}));
    zuvo::test::ClientEvents desktop("desktop", true);
    DownloadLines lines;
    SVerUpdateParams offer = Notice(u"/upd/ZuvoSetup.exe");
    offer.sizeKb = 5000;  // its own size: at most 5001 KB come
    Offer(offer);
    ASSERT_TRUE(lines.WaitFor("SW: The download is larger than [5121024] bytes; dropped")) << lines.Text();
    EXPECT_EQ(lines.Count("retrying"), 0u) << lines.Text();
    EXPECT_EQ(scenario.WebRequests().size(), 1u);
    EXPECT_FALSE(download_test::Exists(download_test::DataPath(u"Download\\ZuvoSetup.exe")));
    EXPECT_TRUE(download_test::FilesUnder(download_test::DataPath(u"Update")).empty());
    EXPECT_EQ(desktop.Count(kVersionUpdateEvent), 0u);
}

TEST(SoftwareUpdate, AnInstallerThatDripsEndsAtTheWholeDownloadsDeadline) {
    zuvo::test::EngineScenario scenario;
    scenario.TimeScale(1);  // the pause of 60 s: only the stop ends it
    if (!scenario.RunBody()) return;
    zuvo::test::SigningKey key;
    zuvo::test::TrustAsPublisher(key);
    const std::string served = scenario.WebFilesFolder() + "/upd/ZuvoSetup.exe";
    download_test::WriteBytes(served, kInstallerBytes);
    download_test::WriteBytes(served + ".sig", key.Sign("other bytes"));
    ASSERT_TRUE(scenario.WebScript({{"/upd/ZuvoSetup.exe", {"drip:50"}}}));
    CSoftwareUpdateManager::GetInstance().SetDownloadLimits(NDownloadPieces::LARGEST_INSTALLER_BYTES, 1500);
    DownloadLines lines;
    Offer(Notice(u"/upd/ZuvoSetup.exe"));
    ASSERT_TRUE(lines.WaitFor("SW: The download took longer than [1] seconds", 1, 30000)) << lines.Text();
    ASSERT_TRUE(lines.WaitFor("retrying to download in [60] seconds")) << lines.Text();
    CSoftwareUpdateManager::GetInstance().SetDownloadLimits(NDownloadPieces::LARGEST_INSTALLER_BYTES,
                                                            NDownloadPieces::DOWNLOAD_TOTAL_MS);
    EXPECT_EQ(lines.Count("Verified digital signature"), 0u) << lines.Text();
    CThreadsMan::GetInstance().Terminate();
    EXPECT_FALSE(download_test::Exists(download_test::DataPath(u"Download\\ZuvoSetup.exe")));
}

TEST(SoftwareUpdate, AnInstallerThatFailsItsSignatureCheckIsErasedBeforeThePause) {
    zuvo::test::EngineScenario scenario;
    scenario.TimeScale(1);  // the pause of 60 s: only the stop ends it
    if (!scenario.RunBody()) return;
    zuvo::test::SigningKey key;
    zuvo::test::TrustAsPublisher(key);
    const std::string served = scenario.WebFilesFolder() + "/upd/ZuvoSetup.exe";
    download_test::WriteBytes(served, kInstallerBytes);
    download_test::WriteBytes(served + ".sig", key.Sign("other bytes"));
    DownloadLines lines;
    Offer(Notice(u"/upd/ZuvoSetup.exe"));
    ASSERT_TRUE(lines.WaitFor("retrying to download in [60] seconds")) << lines.Text();
    // During the pause, neither the file nor its signature is left.
    EXPECT_FALSE(download_test::Exists(download_test::DataPath(u"Download\\ZuvoSetup.exe")));
    EXPECT_FALSE(download_test::Exists(download_test::DataPath(u"Download\\ZuvoSetup.exe.sig")));
    CThreadsMan::GetInstance().Terminate();
    EXPECT_EQ(CThreadsMan::GetInstance().GetThreadsLeft(), 0u);
}

// A file the publisher signed is still no installer unless its own version
// record names the set-up program of a version newer than the installed
// one: another signed program of ours, an older or the same set-up
// program, or a file without a record is handled as a file that fails its
// check, and never moved into Update nor announced.
struct NotAnUpdateCase {
    const char* what;
    std::string bytes;
    const char* why;
};

class SoftwareUpdateRefuses : public testing::TestWithParam<int> {};

const std::vector<NotAnUpdateCase>& NotAnUpdateCases() {
    static const std::vector<NotAnUpdateCase> cases = {
        {"the runner", zuvo::test::ProgramImage(u"Setup", 99, 0, 0, 0, 4096), "not the set-up program"},
        {"the partner's pre-installer", zuvo::test::ProgramImage(u"OfferPreInstaller", 99, 0, 0, 0, 4096),
         "not the set-up program"},
        {"an older set-up program", zuvo::test::ProgramImage(zuvo::test::kSetupProgramDescription, 3, 8, 0, 0, 4096),
         "not newer than the installed version"},
        {"the installed version's set-up program",
         zuvo::test::ProgramImage(zuvo::test::kSetupProgramDescription, 3, 9, 3, 0, 4096),
         "not newer than the installed version"},
        {"a file without a version record", std::string(4096, 'z'), "no version record"},
    };
    return cases;
}

TEST_P(SoftwareUpdateRefuses, ASignedFileThatIsNotANewerSetupProgram) {
    const NotAnUpdateCase& c = NotAnUpdateCases().at(static_cast<size_t>(GetParam()));
    SCOPED_TRACE(c.what);
    zuvo::test::EngineScenario scenario;
    scenario.TimeScale(1000);
    if (!scenario.RunBody()) return;
    zuvo::test::SigningKey key;
    zuvo::test::TrustAsPublisher(key);
    const std::string served = scenario.WebFilesFolder() + "/upd/ZuvoSetup.exe";
    download_test::WriteBytes(served, c.bytes);
    download_test::WriteBytes(served + ".sig", key.Sign(c.bytes));
    zuvo::test::ClientEvents desktop("desktop", true);
    DownloadLines lines;
    Offer(Notice(u"/upd/ZuvoSetup.exe", CSoftwareUpdateParams::UPDATE_CRITICAL));
    ASSERT_TRUE(lines.WaitFor("giving up after [11] attempts", 1, 60000)) << lines.Text();
    EXPECT_EQ(lines.Count("SW: The download is not run: "), 11u) << lines.Text();
    EXPECT_GE(lines.Count(c.why), 1u) << lines.Text();
    EXPECT_EQ(lines.Count("Download completed successfully"), 0u) << lines.Text();
    EXPECT_EQ(desktop.Count(kVersionUpdateEvent), 0u);
    EXPECT_TRUE(download_test::FilesUnder(download_test::DataPath(u"Update")).empty());
    EXPECT_FALSE(download_test::Exists(download_test::DataPath(u"Download\\ZuvoSetup.exe")));
    EXPECT_NE(PendingVersion(), kVersion);
    // Planted in Update as if an earlier run had kept it, it is not ready either.
    download_test::WriteBytes(Update("ZuvoSetup.exe"), c.bytes);
    download_test::WriteBytes(Update("ZuvoSetup.exe.sig"), key.Sign(c.bytes));
    EXPECT_FALSE(CSoftwareUpdateManager::GetInstance().isInstallerReady());
}

INSTANTIATE_TEST_SUITE_P(EveryKind, SoftwareUpdateRefuses,
                         testing::Range(0, static_cast<int>(NotAnUpdateCases().size())));

}  // namespace software_update_test
