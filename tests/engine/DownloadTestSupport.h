// What the download tests share: the technician window's download lines
// collected as they come, files of the data folder by their host paths, and
// partition files made by zuvo-partition.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "CC2ADownloadReportMsg.h"
#include "CRuntimeDatabase.h"
#include "CTechWinDatabase.h"
#include "NFileOpers.h"
#include "RunProgram.h"
#include "platform/Paths.h"

namespace download_test {

// Low bytes of the wide text (the lines the tests look for are ASCII).
inline std::string Narrow(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) out.push_back(static_cast<char>(c & 0xFF));
    return out;
}

// The download lines of the technician window, opened by the constructor.
class DownloadLines {
public:
    DownloadLines() { CRuntimeDatabase::GetInstance().SetTechWinOpened(true); }

    // Every line so far, in order.
    const std::vector<std::string>& All() {
        std::vector<CC2AMsg*> reports;
        CTechWinDatabase::GetInstance().GetBaseReportList(&reports);
        for (CC2AMsg* report : reports) {
            if (auto* line = dynamic_cast<CC2ADownloadReportMsg*>(report))
                m_lines.push_back(Narrow(line->m_report.GetDescription()));
            delete report;
        }
        return m_lines;
    }

    // Lines holding part.
    size_t Count(const std::string& part) {
        size_t n = 0;
        for (const std::string& line : All())
            if (line.find(part) != std::string::npos) ++n;
        return n;
    }

    // Polls until `times` lines hold part, or the deadline; whether they came.
    bool WaitFor(const std::string& part, size_t times = 1, int timeoutMs = 30000) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            if (Count(part) >= times) return true;
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    // All lines, one a line, for failure messages.
    std::string Text() {
        std::string out;
        for (const std::string& line : All()) out += line + "\n";
        return out;
    }

private:
    std::vector<std::string> m_lines;
};

// The host path of a file or folder of the data folder ("Download\\x").
inline std::string DataPath(const std::u16string& name) {
    std::string host;
    zuvo::fs::ToHostPath(NFileOpers::GetFullPath(name.c_str()), host);
    while (!host.empty() && host.back() == '/') host.pop_back();
    return host;
}

// The host path of a full Windows path.
inline std::string HostPath(const std::u16string& path) {
    std::string host;
    zuvo::fs::ToHostPath(path.c_str(), host);
    return host;
}

inline bool Exists(const std::string& path) { return std::filesystem::exists(path); }

inline unsigned Mode(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<unsigned>(st.st_mode & 07777) : 0u;
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A verified-kind Bloom partition holding the MAC "aa:bb:cc:dd:ee:ff",
// written by zuvo-partition; whether the tool succeeded.
inline bool MakePartition(const std::string& output, const std::string& mac) {
    std::filesystem::create_directories(std::filesystem::path(output).parent_path());
    const std::string macs = output + ".macs";
    std::ofstream(macs) << mac << "\n";
    zuvo::test::ProgramResult r = zuvo::test::RunProgram(
        {std::string(ZUVO_BIN_DIR) + "/zuvo-partition", "bloom", output, macs});
    std::filesystem::remove(macs);
    return r.exitCode == 0;
}

// Every regular file under folder, by its path relative to it.
inline std::vector<std::string> FilesUnder(const std::string& folder) {
    std::vector<std::string> out;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file()) out.push_back(std::filesystem::relative(it->path(), folder).string());
    return out;
}

}  // namespace download_test
