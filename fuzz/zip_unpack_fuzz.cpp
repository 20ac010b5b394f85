// Archives from outside (a downloaded browser extension) are unpacked into a
// folder: every count, offset and size comes from the archive, and no name
// may lead out of the target folder.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/ZipUnpack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace fs = std::filesystem;
    static const fs::path base = fs::temp_directory_path() / ("zuvo-fuzz-unzip-" + std::to_string(getpid()));
    const fs::path target = base / "target";
    std::error_code ignored;
    fs::remove_all(base, ignored);
    fs::create_directories(target);
    zuvo::shell::ZipLimits limits;
    limits.maxTotalBytes = 1 << 20;  // keeps each run small
    zuvo::shell::UnpackResult why = zuvo::shell::UnpackResult::Ok;
    auto archive = zuvo::shell::ZipArchive::FromMemory(data, size, limits, why);
    if (archive) {
        archive->TopLevelNames();
        archive->UnpackTo(target.string());
    }
    // Nothing may land beside the target folder.
    for (auto& entry : fs::directory_iterator(base))
        if (entry.path() != target) std::abort();
    fs::remove_all(base, ignored);
    return 0;
}
