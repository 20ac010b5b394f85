// The wizard's partner offer comes from the maker's web host as text (one
// character a byte) of tags: the parser must end on any text, keep what it
// stores within the text, and look up only registry keys of the two hives
// it names (in the target's private machine root).
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "ZuvoWizard.h"
#include "support/FuzzRoot.h"

namespace {

// The wizard logs to "SetupWizard.txt" in the current folder: the target
// runs in a folder of its root where that name is a folder, so the log
// refuses it and no input's lines pile up anywhere.
bool InOwnFolder() {
    const std::string folder = zuvo::fuzz::FuzzRoot::Path() + "/offer";
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (chdir(folder.c_str()) != 0) return false;
    return mkdir("SetupWizard.txt", 0700) == 0 || errno == EEXIST;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = InOwnFolder();
    if (!ready) std::abort();
    // As the wizard turns the fetched bytes into text.
    std::u16string text(size, u'\0');
    for (size_t i = 0; i < size; ++i) text[i] = data[i];
    CZuvoOfferParser parser(std::move(text));
    parser.Parse();
    return 0;
}
