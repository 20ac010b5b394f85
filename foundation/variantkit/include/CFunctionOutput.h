// The output of one tested function: a base for the test program's records.
#pragma once

#include "VariantKitApi.h"

namespace zuvo {

class VARIANTKIT_API CFunctionOutput {
public:
    CFunctionOutput();
    CFunctionOutput(const CFunctionOutput& other);
    CFunctionOutput& operator=(const CFunctionOutput& other);
    virtual ~CFunctionOutput();
};

}  // namespace zuvo
