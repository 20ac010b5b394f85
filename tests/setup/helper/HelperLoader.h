// The plug-in as the package's script reaches it: loaded by its host path
// with LoadLibraryW, each export looked up by name with GetProcAddress. The
// test's own folder is the current folder, where the wizard's log lies.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "HelperExports.h"
#include "MachineRootFixture.h"
#include "ScopedEnv.h"
#include "platform/Module.h"
#include "platform/Text.h"

namespace zuvo::test {

class HelperLibraryTest : public MachineRootTest {
protected:
    // The logon task's entries go into the test's own folder.
    ScopedEnv m_config{"XDG_CONFIG_HOME", m_root.Path() + "/xdg"};

    void SetUp() override {
        m_work = std::filesystem::path(m_root.Path()) / "work";
        std::filesystem::create_directories(m_work);
        m_previousFolder = std::filesystem::current_path();
        std::filesystem::current_path(m_work);
        const std::u16string path = zuvo::text::Widen(ZUVO_HELPER_LIBRARY);
        m_library = LoadLibraryW(path.c_str());
        ASSERT_NE(m_library, nullptr) << ZUVO_HELPER_LIBRARY;
    }
    void TearDown() override {
        if (m_library) FreeLibrary(m_library);
        std::filesystem::current_path(m_previousFolder);
    }

    // The export of that name, cast to the shape the script calls it by.
    template <typename Fn>
    Fn Export(const char* name) {
        FARPROC found = GetProcAddress(m_library, name);
        EXPECT_NE(found, nullptr) << name;
        return reinterpret_cast<Fn>(found);
    }
    int CallInt(const char* name) { return Export<HelperIntFn>(name)(); }
    void CallVoid(const char* name) { Export<HelperVoidFn>(name)(); }

    // The wizard's log in the current folder, made empty as the wizard makes it.
    std::filesystem::path MakeWizardLog() {
        std::filesystem::path log = m_work / "SetupWizard.txt";
        std::ofstream(log, std::ios::binary).flush();
        return log;
    }
    // The log read back as UTF-16LE text.
    static std::u16string ReadLog(const std::filesystem::path& log) {
        std::ifstream in(log, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::u16string text;
        for (size_t i = 0; i + 1 < bytes.size(); i += 2)
            text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                 (static_cast<unsigned char>(bytes[i + 1]) << 8)));
        return text;
    }

    // The log as text (every character the plug-in writes is ASCII).
    static std::string LogText(const std::filesystem::path& log) {
        std::string text;
        for (char16_t c : ReadLog(log)) text.push_back(c < 0x80 ? static_cast<char>(c) : '?');
        return text;
    }
    // The log's lines, each without its CR LF; a last line without one
    // comes as "<cut>" followed by its text.
    static std::vector<std::string> LogLines(const std::filesystem::path& log) {
        std::vector<std::string> lines;
        std::string text = LogText(log);
        size_t start = 0;
        for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
            lines.push_back(text.substr(start, end - start));
        if (start < text.size()) lines.push_back("<cut>" + text.substr(start));
        return lines;
    }
    // Appends a line as the wizard writes one.
    static void AppendWizardLine(const std::filesystem::path& log, const std::string& line) {
        std::ofstream out(log, std::ios::binary | std::ios::app);
        for (char c : line + "\r\n") out.put(c).put('\0');
    }
    // Whether the log holds a line equal to `line`.
    static bool HasLine(const std::filesystem::path& log, const std::string& line) {
        for (const std::string& l : LogLines(log))
            if (l == line) return true;
        return false;
    }
    // The path of this test binary (the child roles' program).
    static std::string SelfProgram() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

    std::filesystem::path m_work;
    std::filesystem::path m_previousFolder;
    HMODULE m_library = nullptr;
};

}  // namespace zuvo::test
