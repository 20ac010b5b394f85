// Posts a typed call the way the engine does: the whole call through the
// product's web client to the service's default server, on its default
// port, to "/remoting/HessianService", with a 30000 ms time-out. A test
// routes that server to a loopback peer with ZUVO_HOST_SERVER.
#pragma once

#include <string>
#include <vector>

#include "CZuvoHTTP.h"
#include "CZuvoOutput.h"
#include "platform/OutsideHosts.h"
#include "platform/Text.h"

namespace zuvo::test {

// The reply body, or false when the post failed.
inline bool PostToServer(const CZuvoOutput& call, std::string& reply) {
    zuvo::net::HostPort server;
    if (!zuvo::net::OutsideHostDefault(zuvo::net::hosts::kServer, server)) return false;
    const std::u16string host = zuvo::text::Widen(server.host);
    std::vector<BYTE> buffer(4u << 20);
    DWORD length = static_cast<DWORD>(buffer.size());
    CZuvoHTTP http;
    const EZuvoHTTPReturnCode code = http.PostHTTPReq(host.c_str(), u"/remoting/HessianService", call.GetData(),
                                                      call.GetLength(), server.port, buffer.data(), &length, nullptr,
                                                      30000);
    if (code != eHTTPSuccess) return false;
    reply.assign(reinterpret_cast<const char*>(buffer.data()), length);
    return true;
}

}  // namespace zuvo::test
