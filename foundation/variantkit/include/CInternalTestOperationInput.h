// A function input that holds one internal test operation.
#pragma once

#include "CFunctionInput.h"
#include "CInternalTestOperator.h"

namespace zuvo {

class VARIANTKIT_API CInternalTestOperationInput : public CFunctionInput {
public:
    CInternalTestOperationInput();
    CInternalTestOperationInput(const CInternalTestOperationInput& other);
    CInternalTestOperationInput& operator=(const CInternalTestOperationInput& other);
    ~CInternalTestOperationInput() override;

    CInternalTestOperator m_operator;
};

}  // namespace zuvo
