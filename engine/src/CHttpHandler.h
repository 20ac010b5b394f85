// The HTTP handler thread: once the connection manager has joined an access
// point and woken the detectors, it finds out what the connection is worth.
// In passes twenty seconds apart it fetches the verified sites in parallel,
// one check thread per site ("PerformHTTPConnect"), judges the answers
// (internet, captive portal or nothing), hands portals to the hotspot
// handling, decides whether the engine keeps the access point, tells the
// clients about changes and starts the measurements of a connection with
// internet.
//
// The check table, its lock and the shared detection objects are made on
// first use and never destroyed: a check thread that the pass gave up on may
// still run after the engine has stopped. An entry belongs to the thread
// that the latest start of that entry began; a thread whose entry was given
// up or started again writes nothing into it. Each check thread owns its copy
// of the site and its web request.
#pragma once

#include <cstdint>
#include <string>

#include "IZuvoHTTP.h"
#include "platform/WinTypes.h"

class CVerifiedSite;
class ITrigger;

class CHttpHandler {
public:
    // Entries of the check table, and how many one pass uses at most.
    static constexpr unsigned CHECK_TABLE_SIZE = 10;
    static constexpr unsigned MAX_CHECKS = 9;
    // Product time (follows the time scale): the pause between two passes,
    // the pass's poll of its checks, the look at the exit trigger after a pass.
    static constexpr DWORD PASS_PAUSE_MS = 20000;
    static constexpr DWORD POLL_MS = 1000;
    static constexpr DWORD EXIT_LOOK_MS = 100;
    // The verified sites are fetched on the HTTP port of their hosts.
    static constexpr WORD CHECK_PORT = 80;
    // The longest redirect target and parameters kept from a "Location", in
    // characters each: the access point record's URL field holds no more
    // (255 and its end), and the two go as they are into the topology
    // report. A longer one is cut at a character boundary.
    static constexpr size_t MAX_REDIRECT_CHARS = 255;
    // An entry's thread handle once the pass has given up on it.
    static constexpr uintptr_t THREAD_GIVEN_UP = static_cast<uintptr_t>(-1);

    // An entry's result.
    enum ECheckResult : int32_t {
        CHECK_PENDING = 0,
        CHECK_INTERNET = 1,  // the site answered as expected
        CHECK_CAPTIVE = 2,   // the home site was redirected or answered another page
        CHECK_FAILED = 3,
    };

    // What one response says about its site, and the report line it earns.
    struct SJudgement {
        int32_t result = CHECK_FAILED;
        enum EReport { REPORT_VERIFIED, REPORT_CAPTIVE, REPORT_FAILED, REPORT_NONE } report = REPORT_NONE;
        bool redirected = false;     // the redirect target below was taken
        bool noLocation = false;     // a redirected home site without a "Location" header
        std::u16string redirectURL;  // the "Location" target up to its first "?"
        std::u16string redirectParams;
    };

    // The thread's loop; returns when the exit trigger is set.
    static void Run(ITrigger* wakeTrigger);
    // Two passes, the quick one first; true when the internet or a captive
    // portal was found.
    static bool CheckInternet();
    // One pass; true for result internet or captive.
    static bool CheckPass(bool quick);
    // Fills the check table and starts the check threads; the number of
    // entries in use (0 without sites).
    static int StartChecks(bool quick);

    // The judgement of one answer: the web request's return code, the raw
    // headers (may be null), the body and its length as the web client gives
    // it (one byte beyond the body).
    static SJudgement Judge(const CVerifiedSite& site, EZuvoHTTPReturnCode rc, const WCHAR* rawHeaders,
                            const BYTE* body, DWORD length);
    // Splits a "Location" value at its first "?"; without one, all of it is
    // the URL and the parameters are empty.
    static void SplitLocation(const std::u16string& location, std::u16string& url, std::u16string& params);
    // An SSID's bytes as the engine keeps them for a report: at most 32
    // bytes, up to a NUL.
    static std::string ReportSsid(const std::string& ssid);
    // An SSID as the technician window's report lines show it, the way every
    // window shows a network's name: UTF-8 read as such, else one character
    // per byte.
    static std::u16string ReportSsidText(const std::string& ssid);

    // The check thread; its argument packs the entry index (low four bits;
    // 10 or more is refused with a trace) and the entry's start.
    static void PerformHTTPConnect(void* argument);
};
