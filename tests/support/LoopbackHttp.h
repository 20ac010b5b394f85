// A plain HTTP/1.1 POST over a loopback socket, for tests that must reach a
// peer server before (or without) the product's own web client.
#pragma once

#include <string>

namespace zuvo::test {

struct HttpReply {
    bool ok = false;  // a complete response came back
    int status = 0;
    std::string headers;  // the raw header lines, CRLF-separated
    std::string body;
};

// Sends the body as one request ("Connection: close") and reads the whole
// response, giving up after timeoutMs.
HttpReply HttpPost(const std::string& address, int port, const std::string& path, const std::string& body,
                   int timeoutMs = 30000);

}  // namespace zuvo::test
