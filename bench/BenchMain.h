// The benchmark programs' main: Google Benchmark's own run, then one line per
// case that has a baseline in the same program, with the ratio of their
// times (the median of the repetitions when repeated), so that a reader sees
// at once how far a case is from the fastest way the platform allows.
#pragma once

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zuvo::bench {

// Set once a case could not measure (it ended with an error): the program
// then exits non-zero, so that a run that measured nothing does not pass for
// one that did.
inline std::atomic<bool>& RunFailed() {
    static std::atomic<bool> failed{false};
    return failed;
}

// Each case and the baseline that does the same work; a case is paired with
// the baseline of the same arguments when there is one.
struct BaselinePair {
    const char* run;
    const char* baseline;
};
inline constexpr BaselinePair kBaselines[] = {
    {"BM_SdkGetStatus", "BM_Baseline_EchoCallSameSizes"},
    {"BM_ModeChangeToCallback", "BM_Baseline_NamedEventWakeAndEcho"},
    {"BM_ApCacheLoad100k", "BM_ApCacheLoadPlainBaseline"},
    {"BM_CapUsersLocationRead", "BM_CapUsersLocationPlainBaseline"},
    {"BM_CapLogicUsersLocation500", "BM_Baseline_UsersLocationDecode500"},
    {"BM_CcmpExchange", "BM_LibcurlPostSameBytes"},
    {"BM_CapTransaction", "BM_LibcurlPostSameCall"},
    {"BM_ClickOnTrayIconToCallback", "BM_Baseline_PostCallback"},
    {"BM_ComCall", "BM_Baseline_SocketRoundTrip"},
    {"BM_GetZuvoStatusThroughWarden", "BM_Baseline_EchoOfTheSameSizes"},
    {"BM_ProcessList_Snapshot", "BM_ProcessList_ProcWalkByRoot"},
    {"BM_Unpack_ShellCopyHere", "BM_Unpack_MinizipDirect"},
    {"BM_PackageRun_Setup", "BM_PackageRun_DpkgDebExtract"},
    {"BM_PackageRun_SetupAfterTheWizard", "BM_PackageRun_DpkgDebExtract"},
    {"BM_MakePackage_Target", "BM_MakePackage_InstallAndDpkgDebBuild"},
    {"BM_SilentWizard", "BM_SilentWizard_PackageAlone"},
    {"BM_NoisyInstallation", "BM_NoisyInstallation_Silent"},
    {"BM_OneFileStart", "BM_OneFileStart_TarExtract"},
    {"BM_WizardSheetOpen", "BM_Baseline_BarePropertySheetOpen"},
    {"BM_WizardNextPage", "BM_Baseline_BareSetCurSel"},
    {"BM_DownloadSetupExe8MiB", "BM_Baseline_LibcurlSetupToFile8MiB"},
    {"BM_ReadCookies1MiB", "BM_Baseline_MemmemCookies1MiB"},
    {"BM_RemovalRun_Setup", "BM_RemovalRun_UnlinkListed"},
    {"BM_ChatReceive1000", "BM_Baseline_EditAppend1000"},
    {"BM_ComCall8Threads", "BM_Baseline_SocketRoundTrip8Threads"},
    {"BM_ComposeAndPushRepaintedWindow", "BM_Baseline_XPutImagePrecomposed"},
    {"BM_ClickOnFreeThreadWhileAnotherIsBusy", "BM_Baseline_PostToFreeThread"},
    {"BM_DetectorCheck", "BM_Baseline_ThreeDriverCalls"},
    {"BM_DeviceCountFifteenThreads", "BM_Baseline_SequentialProbes"},
    {"BM_DialogFromTemplate", "BM_DialogByCreateWindow"},
    {"BM_DriverResourceScanRead", "BM_Baseline_DriverCallsAndMerge"},
    {"BM_EngineTopologyReport", "BM_CodecTopologyFromPreparedList"},
    {"BM_FindWindowAmong200Of5Processes", "BM_Baseline_InProcessSearchOf200"},
    {"BM_GetAPByMac500", "BM_Baseline_VectorScanUnderMutex500"},
    {"BM_C2AFromRelayToSlot", "BM_Baseline_PostBarePointer"},
    {"BM_ConnStageToNoticeLine", "BM_Baseline_PostPointerToStaticText"},
    {"BM_NoticeRequestToFullyOpen", "BM_Baseline_LayeredPopupFrames"},
    {"BM_UpdateApList1000", "BM_Baseline_SetItemText1000"},
    {"BM_ReportFlood", "BM_Baseline_BareObjectsToPlainLists"},
    {"BM_KeysReplyApply10000", "BM_Baseline_KeysIntoMap10000"},
    {"BM_PrepareGuiAPInfoList500", "BM_Baseline_PlainApMap500"},
    {"BM_PrepareGuiUserInfoList5000", "BM_Baseline_UserMap5000"},
    {"BM_HandleC2AConnectedEightClients", "BM_Baseline_ChannelSetEventEightClients"},
    {"BM_HomeSiteBodyRule", "BM_Baseline_Memmem"},
    {"BM_CallDecode", "BM_CallDecodeMinimal"},
    {"BM_ChatLogin", "BM_Baseline_PlainClientLogin"},
    {"BM_ChatMessageToArrival", "BM_Baseline_PlainClientMessageToArrival"},
    {"BM_Chat10MiBControllerToController", "BM_Baseline_PlainClient10MiBToController"},
    {"BM_CallEncode", "BM_CallEncodeMinimal"},
    {"BM_ListReplyDecode", "BM_ListReplyDecodeMinimal"},
    {"BM_ListReplyEncode", "BM_ListReplyEncodeMinimal"},
    {"BM_LoadStringW", "BM_UnorderedMapLookup"},
    {"BM_ODTextDraw200Labels", "BM_Baseline_DrawText200Labels"},
    {"BM_HorizFill600", "BM_Baseline_BitBltTiles600"},
    {"BM_Repaint30GraphicButtons", "BM_Baseline_Repaint30PushButtons"},
    {"BM_FadeFrame", "BM_Baseline_AlphaBlendAndBitBlt"},
    {"BM_MessageThroughTwoHooks", "BM_Baseline_MessageToOwnProcedure"},
    {"BM_AnimationStepGif344", "BM_Baseline_BitBltPrerenderedGif344"},
    {"BM_ResizeLayout40Controls", "BM_Baseline_SetWindowPos40Controls"},
    {"BM_DialogBoxModelessOpenAndClose", "BM_Baseline_PlainDialogOpenAndClose"},
    {"BM_LoginRequestSerialize", "BM_LoginRequestMemcpyBaseline"},
    {"BM_LoginResponseParse", "BM_LoginResponseMemcpyBaseline"},
    {"BM_LoginSequence", "BM_Baseline_LibcurlSixPostsAndDurableWrites"},
    {"BM_MergeScan", "BM_MergeScanFlatBaseline"},
    {"BM_MergeScanHashMap", "BM_MergeScanFlatBaseline"},
    {"BM_OwnerDrawListFillAndPaint", "BM_OwnerDrawListBaseline"},
    {"BM_CaptionListRedrawAndPaint", "BM_Baseline_OwnerDrawListFillAndPaint"},
    {"BM_WizardPageSwitching", "BM_Baseline_ShowWindowFiveChildren"},
    {"BM_EnableAllControls40", "BM_Baseline_EnableWindow40AndRedraw"},
    {"BM_EditTyping", "BM_EditTypingBaseline"},
    {"BM_ListViewFillAndAutosize", "BM_ListViewAutosizeBaseline"},
    {"BM_PartitionDownload8MiB", "BM_Baseline_LibcurlToFile8MiB"},
    {"BM_PostToAnotherProcess", "BM_Baseline_SocketPairToAnotherProcess"},
    {"BM_PropertyRead", "BM_SqliteSelect"},
    {"BM_PropertyWrite", "BM_SqliteUpsert"},
    {"BM_ReportHTTPWindowOpen", "BM_Baseline_FormatAndBuildReport"},
    {"BM_GUIToCoreQueueCommand", "BM_Baseline_DequePushMutexAndEvent"},
    {"BM_RouterSendIntoWorker", "BM_Baseline_DequeUnderMutexAndEvent"},
    {"BM_TimerSetAndKill", "BM_Baseline_TimerHeapSetAndKill"},
    {"BM_PlatformTimerSetAndKill", "BM_Baseline_TimerHeapSetAndKill"},
    {"BM_SelectNextCandidateLastUntried", "BM_Baseline_AutoConnectWalk"},
    {"BM_SendHTTPReqGet1MiB", "BM_LibcurlGet1MiBLargeBuffer"},
    {"BM_CheckGetAndJudge", "BM_Baseline_LibcurlGetAndSearch"},
    {"BM_GetSeenApList1000", "BM_Baseline_ApInfoWalk1000"},
    {"BM_CheckInput1000Sessions", "BM_Baseline_MapLookupUnderMutex1000"},
    {"BM_IntGetApList10000", "BM_Baseline_ApInfoExtWalk10000"},
    {"BM_IntGetTechWinReport1000", "BM_Baseline_CreateTechWinReport1000"},
    {"BM_TechWinEventToCallback1000", "BM_Baseline_BareProxyTechWinReport1000"},
    {"BM_Classify", "BM_CurlBaseline"},
    {"BM_LogTraceEnabled", "BM_LogTraceBaseline"},
    {"BM_ZuvoStringFormatTraceLine", "BM_SnprintfTraceLine"},
    {"BM_SceneThroughGdi", "BM_SceneWithCairoAndPango"},
    {"BM_DrawTextW40", "BM_PangoLine40"},
    {"BM_BssList_ScanAndFacade", "BM_BssList_ModelCopy"},
    {"BM_BssList_MachineCall", "BM_Baseline_BssListFromModelInMemory"},
    {"BM_Change_SeenByNotification", "BM_Change_SwapSeenByInotify"},
    {"BM_SendMessageAcrossThreads", "BM_Baseline_TwoSemaphorePingPong"},
    {"BM_DispatchPostedMessages", "BM_Baseline_PlainQueueToProcedure"},
    {"BM_ReportThroughMatrixAndWire", "BM_MinimalCodecOfTheSameBytes"},
    {"BM_CrashReport60Modules", "BM_Baseline_WriteFileSameBytes"},
    {"BM_ControlNavigateToDocumentComplete", "BM_Baseline_HostAloneNavigateToDocumentComplete"},
    {"BM_BrowserDlgOpenToServicePage", "BM_Baseline_HostAloneToServicePage"},
    {"BM_EngineListAgedThirdLeaves", "BM_Baseline_EngineListThirdUnlisted"},
    {"BM_RefreshSpotsFirstFill", "BM_Baseline_PlainListFill"},
    {"BM_RefreshSpotsSteady", "BM_Baseline_PlainListRefill"},
    {"BM_EngineListToPaintedList", "BM_Baseline_PlainListFromEngineList"},
    {"BM_IdleWithTheWindowHidden", "BM_Baseline_IdleWithTheWindowShown"},
    {"BM_IdleWithTheWindowMinimised", "BM_Baseline_IdleWithTheWindowShown"},
    {"BM_MainWindowToFirstPaint", "BM_Baseline_PlainTemplateAndBitBlt"},
    {"BM_Unpack_UnpackWithShell", "BM_Unpack_PlatformReaderDirect"},
    {"BM_UpdateUsersMostLeave", "BM_Baseline_RebuildAndPlainListEmptied"},
    {"BM_UpdateUsersFirstFill", "BM_Baseline_RebuildAndPlainListFill"},
    {"BM_UpdateUsersSteady", "BM_Baseline_RebuildAndPlainListRefill"},
    {"BM_OptionsDialogToFirstPaint", "BM_Baseline_PlainOptionTemplates"},
    {"BM_MainMenuInitPopup", "BM_Baseline_DirectMenuCalls"},
};

// The console's report, and the ratios once every case has run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    using ConsoleReporter::ConsoleReporter;

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) {
                RunFailed() = true;
                continue;
            }
            const bool median = run.run_type == Run::RT_Aggregate;
            if (median && run.aggregate_name != "median") continue;
            // Seconds per iteration, whatever the case's unit.
            const double unit = benchmark::GetTimeUnitMultiplier(run.time_unit);
            Time& t = m_times[{run.run_name.function_name, run.run_name.args}];
            // A case whose work is done by child programs reports their CPU
            // time (seconds per iteration): that is its CPU, not this
            // process's waiting.
            const auto children = run.counters.find("child_cpu_s");
            const bool child = children != run.counters.end();
            const double cpu = child ? children->second.value : run.GetAdjustedCPUTime() / unit;
            if (median || !t.median) {
                // Without repetitions: the one run (or the last of several).
                t.median = median;
                t.wall = run.GetAdjustedRealTime() / unit;
                t.cpu = cpu;
                t.children = child;
            }
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        bool header = false;
        for (const auto& [key, time] : m_times) {
            const char* baseline = BaselineOf(key.first);
            if (!baseline) continue;
            const Time* base = Find(baseline, key.second);
            if (!base || base->wall <= 0) continue;
            if (!header) {
                std::printf("\nratio to the baseline (%s; goals: the comment at the top of the source):\n",
                            time.median ? "medians of the repetitions" : "one run each; repeat for medians");
                header = true;
            }
            const std::string name = key.first + (key.second.empty() ? "" : "/" + key.second);
            std::printf("  %-48s %6.2fx wall %6.2fx CPU%s  (against %s)\n", name.c_str(), time.wall / base->wall,
                        base->cpu > 0 ? time.cpu / base->cpu : 0.0, time.children ? " of the children" : "", baseline);
        }
        std::fflush(stdout);
    }

private:
    struct Time {
        double wall = 0, cpu = 0;
        bool median = false, children = false;
    };

    static const char* BaselineOf(const std::string& run) {
        for (const BaselinePair& p : kBaselines)
            if (run == p.run) return p.baseline;
        return nullptr;
    }
    // The baseline of the same arguments, else its only instance.
    const Time* Find(const std::string& baseline, const std::string& args) const {
        auto same = m_times.find({baseline, args});
        if (same != m_times.end()) return &same->second;
        const Time* only = nullptr;
        for (const auto& [key, time] : m_times) {
            if (key.first != baseline) continue;
            if (only) return nullptr;
            only = &time;
        }
        return only;
    }

    std::map<std::pair<std::string, std::string>, Time> m_times;
};

// Runs the cases chosen on the command line (after benchmark::Initialize);
// in the console's format the ratios follow (another --benchmark_format
// gets Google Benchmark's own report alone, for scripts). False when a case
// could not measure: in the console's format any case that ended with an
// error, in every format a case that failed its run (FailRun).
inline bool RunBenchmarks() {
    std::unique_ptr<benchmark::BenchmarkReporter> chosen(benchmark::CreateDefaultDisplayReporter());
    if (!dynamic_cast<benchmark::ConsoleReporter*>(chosen.get())) {
        benchmark::RunSpecifiedBenchmarks(chosen.get());
        return !RunFailed();
    }
    // Colours only on a terminal, as the library's own console report.
    RatioReporter reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Defaults
                                                 : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    return !RunFailed();
}

// Initializes Google Benchmark with interleaved repetitions (random order,
// medians only) unless the command line chooses its own repetitions: for the
// programs whose cases are whole programs, run a few times each.
inline void InitializeInterleaved(int argc, char** argv, int repetitions) {
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true",
                repeat = "--benchmark_repetitions=" + std::to_string(repetitions),
                aggregates = "--benchmark_report_aggregates_only=true";
    bool chosen = false;
    for (int i = 1; i < argc; ++i) chosen |= std::strncmp(argv[i], "--benchmark_repetitions", 23) == 0;
    if (!chosen) {
        args.push_back(interleave.data());
        args.push_back(repeat.data());
        args.push_back(aggregates.data());
    }
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
}

// A benchmark program's work once main has begun: the command line's
// choice of cases run, their report and ratios; non-zero when a case could
// not measure.
inline int RunMain(int argc, char** argv) {
    ::benchmark::Initialize(&argc, argv);
    if (::benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    const bool measured = RunBenchmarks();
    ::benchmark::Shutdown();
    return measured ? 0 : 1;
}

}  // namespace zuvo::bench

// A benchmark program's main, in place of BENCHMARK_MAIN().
#define ZUVO_BENCH_MAIN()                                                          \
    int main(int argc, char** argv) { return ::zuvo::bench::RunMain(argc, argv); } \
    static_assert(true)

// The same, with freed memory kept by malloc for the whole run (its heap
// top never given back to the system), for a program whose cases make and
// free large blocks: glibc's trimming would otherwise make some repetitions
// fault every page in again and others not, whichever case runs.
#define ZUVO_BENCH_MAIN_KEEPING_FREED_MEMORY()     \
    int main(int argc, char** argv) {              \
        mallopt(M_TRIM_THRESHOLD, 1 << 30);        \
        mallopt(M_MMAP_THRESHOLD, 1 << 30);        \
        return ::zuvo::bench::RunMain(argc, argv); \
    }                                              \
    static_assert(true)
