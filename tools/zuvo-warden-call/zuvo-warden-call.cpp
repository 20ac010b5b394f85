// zuvo-warden-call: a small client of the engine's service through its
// typed interface, as client programs reach it.
//
//   zuvo-warden-call version   the engine's version ("3.9.3.0 3930")
//   zuvo-warden-call status    the engine's status, one field a line
//
// It opens a session of its own (a public client), makes the call and
// closes the session. The service (or a plain local server) of the machine
// root named by ZUVO_ROOT answers; it is started when registered and not
// running. Exit codes: 0 done, 2 bad usage, 3 the call failed.
#include <cstdio>
#include <cstring>
#include <string>

#include "CZuvoEngParser.h"
#include "ToolArgs.h"
#include "WardenLib.h"
#include "platform/AtlBase.h"
#include "platform/MachineRoot.h"
#include "platform/Text.h"
#include "zuvoeng/ZuvoEngValues.h"

namespace {

namespace ze = zuvo::zuvoeng;

const char kUsage[] =
    "usage: zuvo-warden-call version | status\n"
    "Calls the engine's service of the machine root named by ZUVO_ROOT.\n"
    "Exit codes: 0 done, 2 bad usage, 3 the call failed.\n";

int Failed(const char* what, HRESULT hr) {
    std::fprintf(stderr, "zuvo-warden-call: %s failed (0x%08X)\n", what, static_cast<unsigned>(hr));
    return 3;
}

// The session key's request.
bool KeyRequest(const std::string& key, CComVariant& request) {
    ze::CIntKey in;
    in.SetIntKey(key);
    return ze::CZuvoEngParser::IntKeyToVariant(in, &request);
}

// The value's fields as "name value" lines, from its own text form
// ("m_name=[value]" for each field present; secrets masked).
void PrintFields(const std::string& text) {
    for (size_t at = text.find("m_"); at != std::string::npos; at = text.find("m_", at)) {
        const size_t equals = text.find("=[", at);
        const size_t close = equals == std::string::npos ? std::string::npos : text.find(']', equals);
        if (close == std::string::npos) break;
        std::printf("%s %s\n", text.substr(at + 2, equals - at - 2).c_str(),
                    text.substr(equals + 2, close - equals - 2).c_str());
        at = close;
    }
}

int Call(IZuvoEng* engine, const std::string& verb, const std::string& key) {
    CComVariant request, reply;
    if (!KeyRequest(key, request)) return Failed("encoding the request", E_FAIL);
    if (verb == "version") {
        if (HRESULT hr = engine->GetZuvoVersion(request, &reply); hr != S_OK) return Failed("GetZuvoVersion", hr);
        ze::CZuvoVersion version;
        if (!ze::CZuvoEngParser::ZuvoVersionFromVariant(reply, &version)) return Failed("reading the version", E_FAIL);
        std::printf("%s %d\n", version.GetVersionStr().c_str(), static_cast<int>(version.GetVersion()));
        return 0;
    }
    if (HRESULT hr = engine->GetZuvoStatus(request, &reply); hr != S_OK) return Failed("GetZuvoStatus", hr);
    ze::CZuvoStatus status;
    if (!ze::CZuvoEngParser::ZuvoStatusFromVariant(reply, &status)) return Failed("reading the status", E_FAIL);
    PrintFields(zuvo::text::ToUtf8(status.ToString().c_str()));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (int rc = zuvo::tools::PrepareToolArgs("zuvo-warden-call", argc, argv, {}, kUsage); rc >= 0) return rc;
    if (argc != 2 || (std::strcmp(argv[1], "version") != 0 && std::strcmp(argv[1], "status") != 0)) {
        std::fprintf(stderr, "zuvo-warden-call: %s\n",
                     argc < 2 ? "no call given" : "the call is version or status, alone");
        std::fputs(kUsage, stderr);
        return 2;
    }
    zuvo::machine::SayWhereTheDefaultRootIsMade("zuvo-warden-call");
    if (HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED); hr != S_OK) return Failed("CoInitializeEx", hr);
    zuvo::warden::RegisterZuvoEngProxy();
    IZuvoEng* engine = nullptr;
    if (HRESULT hr = CoCreateInstance(CLSID_ZuvoEng, nullptr, CLSCTX_LOCAL_SERVER, IID_IZuvoEng,
                                      reinterpret_cast<void**>(&engine));
        hr != S_OK)
        return Failed("reaching the engine's service", hr);
    // A session of this client's own.
    ze::CIntKey in;
    in.SetIntKey("zuvo-warden-call");
    in.SetIsInternal(false);
    CComVariant initRequest, opened;
    ze::CIntKey session;
    int rc;
    if (!ze::CZuvoEngParser::IntKeyToVariant(in, &initRequest)) {
        rc = Failed("encoding the request", E_FAIL);
    } else if (HRESULT hr = engine->Init(initRequest, &opened); hr != S_OK) {
        rc = Failed("Init", hr);
    } else if (!ze::CZuvoEngParser::IntKeyFromVariant(opened, &session)) {
        rc = Failed("reading the session", E_FAIL);
    } else {
        rc = Call(engine, argv[1], session.GetIntKey());
        CComVariant closeRequest, closed;
        if (KeyRequest(session.GetIntKey(), closeRequest)) engine->DeInit(closeRequest, &closed);
    }
    engine->Release();
    CoUninitialize();
    return rc;
}
