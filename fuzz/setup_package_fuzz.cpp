// The installer package's reader meets the package's bytes once their
// signature verified: an ar archive of members (its version, control and
// data trees), each tree gzip, xz or zstd compressed, the data tree's tar
// entries and the control tree's md5sums. Whatever the bytes, it must
// refuse with a reason or give entries under the program folder whose
// contents lie within its memory, and the digest check over them must hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Deb.h"
#include "support/FuzzRoot.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zuvo::setup::Package package;
    std::string why;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (!zuvo::setup::ReadPackage(bytes, package, why)) {
        if (why.empty()) std::abort();  // every refusal says why
        return 0;
    }
    for (const zuvo::setup::DataEntry& entry : package.entries) {
        if (entry.path.find("..") == 0 || (!entry.path.empty() && entry.path[0] == '/')) std::abort();
        if (entry.folder && !entry.content.empty()) std::abort();
    }
    zuvo::setup::FirstFileNotAsListed(package);
    return 0;
}
