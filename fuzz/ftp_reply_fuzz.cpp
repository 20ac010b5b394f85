// FTP replies come from the upload server: the reply framing, the codes, the
// passive-mode reply and the check of the final reply must stay inside the
// bytes whatever they are. The input is read the way the client reads its
// control connection: in pieces, each complete reply taken off the front.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "CFTPToServer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // The first byte sets the size of the pieces the "connection" gives.
    const size_t piece = 1 + data[0] % 64;
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string pending;
    for (size_t at = 0; at < text.size(); at += piece) {
        pending.append(text, at, piece);
        size_t end = 0;
        while (unsigned code = CFTPToServer::ReplyCode(pending.data(), pending.size(), &end)) {
            if (code < 100 || code > 999 || end == 0 || end > pending.size()) std::abort();
            std::string reply = pending.substr(0, end);
            pending.erase(0, end);
            unsigned address = 0;
            unsigned short port = 0;
            if (CFTPToServer::AnalyzePassiveModeResponse(reply.c_str(), &address, &port) && port == 0) std::abort();
            CFTPToServer::VerifyDataTransfer(reply.c_str());
        }
    }
    CFTPToServer::VerifyDataTransfer(text.c_str());
    return 0;
}
