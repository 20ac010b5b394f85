// The one-file set-up program's layout: the stub program, then the payload
// (a gzip tar of the wizard's folder), then the signature of both (the raw
// signature of the SHA-256 digest of the file's bytes before it: the stub
// and the payload), then this trailer at the file's end.
#pragma once

#include <cstdint>
#include <cstring>

namespace zuvo::bundle {

inline constexpr char kMagic[8] = {'Z', 'U', 'V', 'O', 'S', 'F', 'X', '1'};

struct Trailer {
    char magic[8];
    uint64_t payloadOffset;  // little-endian, as everything here
    uint64_t payloadSize;
    uint64_t signatureSize;
};
static_assert(sizeof(Trailer) == 32);

}  // namespace zuvo::bundle
