// Runs the pieces of the system that exist so far against the loopback
// servers that scripts/demo starts: the machine's identity line, the trace
// log, a server request in Hessian, and a usage hit. Each step prints what it
// did and where, or why it failed; the last line says whether all passed.
//
//   zuvo-demo [--] HIT_LOG
//
// HIT_LOG is the request log of the web fixture, watched for the usage hit.
// Exit codes: 0 every step passed, 1 a step failed, 2 bad usage.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "CLogger.h"
#include "CSystemInformation.h"
#include "CZuvoHessian.h"
#include "ESendHitStep.h"
#include "NFileOpers.h"
#include "SendHitUtil.h"
#include "ToolArgs.h"
#include "hessian_wrappers.h"
#include "platform/OutsideHosts.h"
#include "platform/Text.h"
#include "platform/Threads.h"
#include "platform/MachineRoot.h"

namespace {

constexpr const char* kUsage =
    "usage: zuvo-demo [--] HIT_LOG\n"
    "Walks through what the system can do so far on the machine root ZUVO_ROOT: prints the\n"
    "machine's identity line, writes trace records, sends a Hessian request to the outside host\n"
    "SERVER and a usage hit to the outside host WEB, whose request log HIT_LOG it watches.\n"
    "scripts/demo starts those servers on loopback and runs it.\n"
    "  -h, --help  this text; -- ends the options\n"
    "Exit codes: 0 every step passed, 1 a step failed, 2 bad usage.\n";

std::string Utf8(const WCHAR* text) { return zuvo::text::ToUtf8(text ? text : u""); }

// The step's outcome: what it did (or why it failed), one line.
struct Outcome {
    bool ok;
    std::string text;
};

// "default host:port, reached at real host:port" for an outside host entry.
std::string Where(std::string_view entry) {
    zuvo::net::HostPort byDefault, real;
    zuvo::net::OutsideHostDefault(entry, byDefault);
    std::string error;
    if (!zuvo::net::OutsideHost(entry, real, &error))
        return byDefault.host + " (its override cannot be read: " + error + ")";
    std::string text = byDefault.host + ":" + std::to_string(byDefault.port);
    std::string reached = real.host + ":" + std::to_string(real.port);
    return reached == text ? text : text + " (reached at " + reached + ")";
}

Outcome IdentityLine() {
    WCHAR line[512] = {};
    DWORD length = 512;
    if (!CSystemInformation::GetIdentityHeader(length, line)) return {false, "the identity header could not be made"};
    std::string text = Utf8(line);
    // The header ends its line as the wire wants it; the terminal does not.
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
    return {true, text};
}

Outcome TraceLog() {
    CLogger& logger = CLogger::GetInstance();
    logger.EnableLogs(true, true);
    if (!logger.Config(false)) return {false, "the logger could not be configured (see the machine root's LogFiles)"};
    for (unsigned i = 0; i < 3; ++i)
        logger.LogTrace(LOG_MODULE_GENERAL, 267, 40 + i, LOG_LEVEL_TRACE, 900 + i, "%s|%d|", "demo record", i);
    return {true, "3 records queued for " + Utf8(NFileOpers::GetFullPath(u"LogFiles"))};
}

Outcome ServerRequest() {
    zuvo::net::HostPort server;
    zuvo::net::OutsideHostDefault(zuvo::net::hosts::kServer, server);
    std::string where = Where(zuvo::net::hosts::kServer);
    CZuvoHessian hessian(server.host.c_str(), "/remoting/HessianService");
    hessian::wrappers::List args({new hessian::wrappers::Binary("\x01\x02\x03")});
    hessian::wrappers::Object* out = nullptr;
    bool ok = hessian.CallMethod("sendClientRequest", &out, &args);
    for (auto* element : args.value()) delete element;
    if (!ok) return {false, "sendClientRequest to " + where + " got no readable reply (is the server running?)"};
    auto* reply = dynamic_cast<hessian::wrappers::Binary*>(out);
    std::string text = reply ? "sendClientRequest(3 bytes) to " + where + ", answered with " +
                                   std::to_string(reply->value().size()) + " bytes"
                             : "sendClientRequest to " + where + " answered with something other than bytes";
    CZuvoHessian::FreeObject(out);
    return {reply != nullptr, text};
}

Outcome UsageHit(const std::string& hitLog) {
    std::string where = Where(zuvo::net::hosts::kWeb);
    SendHitUtil::SendURL(eHitDesktopStarting);
    // Hits are sent on their own thread and never reported: watch the server.
    for (int i = 0; i < 100; ++i) {
        std::ifstream in(hitLog);
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind("REQ GET ", 0) == 0)
                return {true, "the web server " + where + " received " + line.substr(4)};
        }
        Sleep(50);
    }
    return {false, "the web server " + where + " logged no hit in " + hitLog + " within 5 seconds"};
}

}  // namespace

int main(int argc, char** argv) {
    zuvo::machine::SayWhereTheDefaultRootIsMade("zuvo-demo");
    zuvo::tools::ToolArgs args = zuvo::tools::ParseToolArgs(argc, argv);
    if (args.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (!args.error.empty() || args.operands.size() != 1) {
        std::fprintf(stderr, "zuvo-demo: %s\n%s", args.error.empty() ? "expects one HIT_LOG" : args.error.c_str(),
                     kUsage);
        return 2;
    }
    const std::string hitLog = args.operands[0];
    struct Step {
        const char* name;
        Outcome (*run)(const std::string&);
    } steps[] = {
        {"identity line", [](const std::string&) { return IdentityLine(); }},
        {"trace log", [](const std::string&) { return TraceLog(); }},
        {"server request", [](const std::string&) { return ServerRequest(); }},
        {"usage hit", UsageHit},
    };
    std::string failed;
    for (const auto& step : steps) {
        Outcome o = step.run(hitLog);
        std::printf("%-15s %s  %s\n", step.name, o.ok ? "ok    " : "FAILED", o.text.c_str());
        std::fflush(stdout);
        if (!o.ok) failed += failed.empty() ? step.name : std::string(", ") + step.name;
    }
    if (failed.empty()) std::printf("zuvo-demo: all %zu steps passed\n", std::size(steps));
    else std::printf("zuvo-demo: FAILED: %s\n", failed.c_str());
    return failed.empty() ? 0 : 1;
}
