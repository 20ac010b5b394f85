// Runs the pieces of the system that exist so far against the loopback
// servers that scripts/demo starts: the machine's identity line, the trace
// log, a server request in Hessian, and a usage hit.
//
//   zuvo-demo HIT_LOG
//
// HIT_LOG is the request log of the web fixture, watched for the usage hit.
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
#include "hessian_wrappers.h"
#include "platform/OutsideHosts.h"
#include "platform/Text.h"
#include "platform/Threads.h"

namespace {

std::string Utf8(const WCHAR* text) { return zuvo::text::ToUtf8(text ? text : u""); }

bool IdentityLine() {
    WCHAR line[512] = {};
    DWORD length = 512;
    if (!CSystemInformation::GetIdentityHeader(length, line)) return false;
    std::printf("identity line: %s\n", Utf8(line).c_str());
    return true;
}

bool TraceLog() {
    CLogger& logger = CLogger::GetInstance();
    logger.EnableLogs(true, true);
    if (!logger.Config(false)) return false;
    for (unsigned i = 0; i < 3; ++i)
        logger.LogTrace(LOG_MODULE_GENERAL, 267, 40 + i, LOG_LEVEL_TRACE, 900 + i, "%s|%d|", "demo record", i);
    std::printf("trace log: 3 records queued for %s\n", Utf8(NFileOpers::GetFullPath(u"LogFiles")).c_str());
    return true;
}

bool ServerRequest() {
    zuvo::net::HostPort server;
    zuvo::net::OutsideHostDefault(zuvo::net::hosts::kServer, server);
    CZuvoHessian hessian(server.host.c_str(), "/remoting/HessianService");
    hessian::wrappers::List args({new hessian::wrappers::Binary("\x01\x02\x03")});
    hessian::wrappers::Object* out = nullptr;
    bool ok = hessian.CallMethod("sendClientRequest", &out, &args);
    for (auto* element : args.value()) delete element;
    if (!ok) return false;
    auto* reply = dynamic_cast<hessian::wrappers::Binary*>(out);
    std::printf("server request: sendClientRequest(3 bytes) to %s:%u answered with %zu bytes\n", server.host.c_str(),
                server.port, reply ? reply->value().size() : size_t(0));
    CZuvoHessian::FreeObject(out);
    return reply != nullptr;
}

bool UsageHit(const char* hitLog) {
    SendHitUtil::SendURL(eHitDesktopStarting);
    // Hits are sent on their own thread and never reported: watch the server.
    for (int i = 0; i < 100; ++i) {
        std::ifstream in(hitLog);
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind("REQ GET ", 0) == 0) {
                std::printf("usage hit: the web server received %s\n", line.c_str() + 4);
                return true;
            }
        }
        Sleep(50);
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zuvo-demo HIT_LOG\n");
        return 2;
    }
    struct Step {
        const char* name;
        bool ok;
    } steps[] = {
        {"identity line", IdentityLine()},
        {"trace log", TraceLog()},
        {"server request", ServerRequest()},
        {"usage hit", UsageHit(argv[1])},
    };
    int failed = 0;
    for (const auto& s : steps) {
        if (!s.ok) std::printf("FAILED: %s\n", s.name);
        failed += !s.ok;
    }
    return failed ? 1 : 0;
}
