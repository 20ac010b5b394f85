#include "MachineRootFixture.h"

#include <cstdlib>
#include <filesystem>

namespace zuvo::test {

MachineRoot::MachineRoot() {
    if (const char* prev = std::getenv("ZUVO_ROOT")) {
        m_previous = prev;
        m_hadPrevious = true;
    }
    std::string tmpl = (std::filesystem::temp_directory_path() / "zuvo-root-XXXXXX").string();
    char* made = mkdtemp(tmpl.data());
    if (!made) throw std::runtime_error("cannot create a machine root");
    m_path = made;
    setenv("ZUVO_ROOT", m_path.c_str(), 1);
}

MachineRoot::~MachineRoot() {
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
    if (m_hadPrevious) setenv("ZUVO_ROOT", m_previous.c_str(), 1);
    else unsetenv("ZUVO_ROOT");
}

}  // namespace zuvo::test
