#include "CFunctionInfo.h"
#include "CFunctionInput.h"
#include "CFunctionOutput.h"
#include "CInternalTestOperationInput.h"
#include "CTest.h"
#include "TesterSupport.h"

namespace zuvo {

CFunctionInput::CFunctionInput() = default;
CFunctionInput::CFunctionInput(const CFunctionInput&) = default;
CFunctionInput& CFunctionInput::operator=(const CFunctionInput&) = default;
CFunctionInput::~CFunctionInput() = default;

CFunctionOutput::CFunctionOutput() = default;
CFunctionOutput::CFunctionOutput(const CFunctionOutput&) = default;
CFunctionOutput& CFunctionOutput::operator=(const CFunctionOutput&) = default;
CFunctionOutput::~CFunctionOutput() = default;

CInternalTestOperationInput::CInternalTestOperationInput() = default;
CInternalTestOperationInput::CInternalTestOperationInput(const CInternalTestOperationInput& other)
    : CFunctionInput(other), m_operator(other.m_operator) {}
CInternalTestOperationInput& CInternalTestOperationInput::operator=(const CInternalTestOperationInput& other) {
    CFunctionInput::operator=(other);
    m_operator = other.m_operator;
    return *this;
}
CInternalTestOperationInput::~CInternalTestOperationInput() = default;

namespace {

template <typename T>
void Drop(T*& record) {
    if (tester::Unshare(record)) delete record;
    record = nullptr;
}

template <typename T>
T* Take(T* record) {
    tester::Share(record);
    return record;
}

}  // namespace

CFunctionInfo::CFunctionInfo() = default;

CFunctionInfo::CFunctionInfo(const CFunctionInfo& other)
    : m_functionName(other.m_functionName), m_input(Take(other.m_input)), m_output(Take(other.m_output)) {}

CFunctionInfo& CFunctionInfo::operator=(const CFunctionInfo& other) {
    if (this != &other) {
        // Take the other's records first: one may be this object's too.
        CFunctionInput* input = Take(other.m_input);
        CFunctionOutput* output = Take(other.m_output);
        Drop(m_input);
        Drop(m_output);
        m_functionName = other.m_functionName;
        m_input = input;
        m_output = output;
    }
    return *this;
}

CFunctionInfo::~CFunctionInfo() {
    Drop(m_input);
    Drop(m_output);
}

CTest::CTest() = default;

CTest::CTest(const CTest& other) : m_testName(other.m_testName) {
    for (CFunctionInfo* f : other.m_functions) m_functions.push_back(Take(f));
}

CTest& CTest::operator=(const CTest& other) {
    if (this != &other) {
        std::vector<CFunctionInfo*> taken;
        for (CFunctionInfo* f : other.m_functions) taken.push_back(Take(f));
        for (CFunctionInfo*& f : m_functions) Drop(f);
        m_testName = other.m_testName;
        m_functions = std::move(taken);
    }
    return *this;
}

CTest::~CTest() {
    for (CFunctionInfo*& f : m_functions) Drop(f);
}

}  // namespace zuvo
