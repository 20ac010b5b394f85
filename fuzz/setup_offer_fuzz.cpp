// The wizard's partner offer comes from the maker's web host as text (one
// character a byte) of tags: the parser must end on any text, keep what it
// stores within the text, and look up only registry keys of the two hives
// it names (in the target's private machine root).
#include <cstddef>
#include <cstdint>
#include <string>

#include "ZuvoWizard.h"
#include "support/FuzzRoot.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // As the wizard turns the fetched bytes into text.
    std::u16string text(size, u'\0');
    for (size_t i = 0; i < size; ++i) text[i] = data[i];
    CZuvoOfferParser parser(std::move(text));
    parser.Parse();
    return 0;
}
