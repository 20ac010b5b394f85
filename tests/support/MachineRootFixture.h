// Gives each test a fresh machine root (ZUVO_ROOT) and removes it afterwards,
// so no test touches the real one or another test's.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace zuvo::test {

class MachineRoot {
public:
    MachineRoot();
    ~MachineRoot();
    MachineRoot(const MachineRoot&) = delete;
    MachineRoot& operator=(const MachineRoot&) = delete;
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
    std::string m_previous;
    bool m_hadPrevious = false;
};

class MachineRootTest : public ::testing::Test {
protected:
    MachineRoot m_root;
};

}  // namespace zuvo::test
