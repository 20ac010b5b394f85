// One tested function: its name, input and output. The record owns the
// input and output. Copies share them: the last copy destroyed deletes
// each exactly once.
#pragma once

#include "CFunctionInput.h"
#include "CFunctionOutput.h"
#include "CZuvoString.h"

namespace zuvo {

class VARIANTKIT_API CFunctionInfo {
public:
    CFunctionInfo();
    CFunctionInfo(const CFunctionInfo& other);
    CFunctionInfo& operator=(const CFunctionInfo& other);
    virtual ~CFunctionInfo();

    CZuvoString m_functionName;
    CFunctionInput* m_input = nullptr;
    CFunctionOutput* m_output = nullptr;
};

}  // namespace zuvo
