// Pages of any shape judged as a classification judges them: accept-terms
// form (parsed as XML) and WISPr page. Neither judgement may read or write
// out of bounds, expand entities or hang.
#include <cstddef>
#include <cstdint>
#include <string>

#include "CPageClassifier.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string page(reinterpret_cast<const char*>(data), size);
    CPageClassifier::IsAcceptTermsPortal(page);
    std::string loginURL;
    CPageClassifier::IsWISPrPage(page, loginURL);
    return 0;
}
