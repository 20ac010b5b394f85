// The input of one tested function: a base for the test program's records.
#pragma once

#include "VariantKitApi.h"

namespace zuvo {

class VARIANTKIT_API CFunctionInput {
public:
    CFunctionInput();
    CFunctionInput(const CFunctionInput& other);
    CFunctionInput& operator=(const CFunctionInput& other);
    virtual ~CFunctionInput();
};

}  // namespace zuvo
