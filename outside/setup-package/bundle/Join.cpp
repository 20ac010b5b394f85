// Build tool: joins the stub, the payload and their signature into the
// one-file set-up program and appends the trailer; with --signed-part,
// writes the bytes that signature covers (the stub and the payload).
//   zuvo-bundle-join <stub> <payload> <signature> <output>
//   zuvo-bundle-join --signed-part <stub> <payload> <output>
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
        "       zuvo-bundle-join --signed-part STUB PAYLOAD OUTPUT\n"
        "Joins the stub, the payload and its signature into the one-file set-up program OUTPUT;\n"
        "--signed-part writes the bytes the signature covers (the stub and the payload, joined).\n";
    if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
        std::fputs(usage, stdout);
        return 0;
    }
    // The bytes the signature covers: the stub and the payload, joined.
    if (argc == 5 && std::string(argv[1]) == "--signed-part") {
        std::string stub, payload;
        if (!Read(argv[2], stub) || !Read(argv[3], payload)) {
            std::fprintf(stderr, "zuvo-bundle-join: an input cannot be read\n");
            return 1;
        }
        std::ofstream o(argv[4], std::ios::binary | std::ios::trunc);
        o.write(stub.data(), static_cast<std::streamsize>(stub.size()));
        o.write(payload.data(), static_cast<std::streamsize>(payload.size()));
        return o ? 0 : 1;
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
