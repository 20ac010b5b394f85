// One test: its name and its functions in order. The record owns the
// function records. Copies share them: the last copy destroyed deletes each
// exactly once.
#pragma once

#include <vector>

#include "CFunctionInfo.h"

namespace zuvo {

class VARIANTKIT_API CTest {
public:
    CTest();
    CTest(const CTest& other);
    CTest& operator=(const CTest& other);
    virtual ~CTest();

    CZuvoString m_testName;
    std::vector<CFunctionInfo*> m_functions;
};

}  // namespace zuvo
