// Build tool: joins the stub, the payload and its signature into the
// one-file set-up program and appends the trailer.
//   zuvo-bundle-join <stub> <payload> <signature> <output>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "Bundle.h"

namespace {
bool Read(const char* path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    return true;
}
}  // namespace

int main(int argc, char** argv) {
    const char* usage =
        "usage: zuvo-bundle-join STUB PAYLOAD SIGNATURE OUTPUT\n"
        "Joins the stub, the payload and its signature into the one-file set-up program OUTPUT.\n";
    if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (argc != 5) {
        std::fputs(usage, stderr);
        return 2;
    }
    std::string stub, payload, signature;
    if (!Read(argv[1], stub) || !Read(argv[2], payload) || !Read(argv[3], signature)) {
        std::fprintf(stderr, "zuvo-bundle-join: an input cannot be read\n");
        return 1;
    }
    zuvo::bundle::Trailer t{};
    std::memcpy(t.magic, zuvo::bundle::kMagic, sizeof t.magic);
    t.payloadOffset = stub.size();
    t.payloadSize = payload.size();
    t.signatureSize = signature.size();
    const std::string out = std::string(argv[4]) + ".new";
    {
        std::ofstream o(out, std::ios::binary | std::ios::trunc);
        o.write(stub.data(), static_cast<std::streamsize>(stub.size()));
        o.write(payload.data(), static_cast<std::streamsize>(payload.size()));
        o.write(signature.data(), static_cast<std::streamsize>(signature.size()));
        o.write(reinterpret_cast<const char*>(&t), sizeof t);
        if (!o) {
            std::fprintf(stderr, "zuvo-bundle-join: %s cannot be written\n", out.c_str());
            return 1;
        }
    }
    chmod(out.c_str(), 0755);
    return std::rename(out.c_str(), argv[4]) == 0 ? 0 : 1;
}
