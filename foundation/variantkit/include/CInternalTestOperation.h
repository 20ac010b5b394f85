// Runs an internal test operation.
#pragma once

#include "CInternalTestOperator.h"

namespace zuvo {

class VARIANTKIT_API CInternalTestOperation {
public:
    // Sleeps the operator's milliseconds when it has a sleep (a negative
    // sleep returns at once); otherwise does nothing.
    static void PerformOperation(const CInternalTestOperator& op);
};

}  // namespace zuvo
