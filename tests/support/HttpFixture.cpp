#include "HttpFixture.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace zuvo::test {

namespace {

uint64_t NowMs() {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

bool SameNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] + 32) : a[i];
        char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] + 32) : b[i];
        if (x != y) return false;
    }
    return true;
}

}  // namespace

std::string RecordedRequest::Header(const std::string& name) const {
    for (const auto& [k, v] : headers)
        if (SameNoCase(k, name)) return v;
    return {};
}

HttpFixture::HttpFixture(const std::string& host, uint16_t port) : m_host(host) { Start(port, nullptr); }

HttpFixture::HttpFixture(const std::string& host, uint16_t port, const Tls& tls) : m_host(host), m_tls(true) {
    Start(port, &tls);
}

void HttpFixture::Start(uint16_t port, const Tls* tls) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "zuvo-http-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a folder for the HTTP fixture");
    m_dir = tmpl;
    m_log = m_dir + "/requests.log";
    m_files = m_dir + "/files";
    m_scripts = m_dir + "/scripts.json";
    std::error_code ec;
    std::filesystem::create_directories(m_files, ec);

    std::vector<std::string> args = {"--host", m_host,    "--port", std::to_string(port), "--log",
                                     m_log,    "--files", m_files,  "--scripts",          m_scripts};
    if (tls) args.insert(args.end(), {"--cert", tls->certFile, "--key", tls->keyFile});
    try {
        m_server.Start("http_fixture.py", args, "HTTP fixture");
    } catch (...) {
        Stop();
        throw;
    }
    m_port = m_server.Port();
}

HttpFixture::~HttpFixture() { Stop(); }

void HttpFixture::Stop() {
    m_server.Stop();
    if (!m_dir.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
        m_dir.clear();
    }
}

bool HttpFixture::Script(const FixtureScripts& scripts) const { return WriteFixtureScripts(m_scripts, scripts); }

namespace {

// A JSON string of 8-bit text.
std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20 || u >= 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

}  // namespace

bool WriteFixtureScripts(const std::string& scriptsPath, const FixtureScripts& scripts) {
    std::string json = "{";
    bool firstPath = true;
    for (const auto& [path, steps] : scripts) {
        json += (firstPath ? "" : ",") + JsonString(path) + ":[";
        firstPath = false;
        for (size_t i = 0; i < steps.size(); ++i) json += (i ? "," : "") + JsonString(steps[i]);
        json += "]";
    }
    json += "}";
    const std::string temp = scriptsPath + ".new";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << json;
        if (!out.flush()) return false;
    }
    return std::rename(temp.c_str(), scriptsPath.c_str()) == 0;
}

std::u16string HttpFixture::WideHost() const { return std::u16string(m_host.begin(), m_host.end()); }

std::string HttpFixture::Url(const std::string& path) const {
    return (m_tls ? "https://" : "http://") + m_host + ":" + std::to_string(m_port) + path;
}

std::vector<RecordedRequest> ReadRecordedRequests(const std::string& logPath) {
    std::vector<RecordedRequest> out;
    std::ifstream in(logPath);
    std::string line;
    RecordedRequest current;
    bool open = false;
    while (std::getline(in, line)) {
        if (line.rfind("REQ ", 0) == 0) {
            current = RecordedRequest{};
            size_t sp = line.find(' ', 4);
            current.method = line.substr(4, sp - 4);
            current.target = sp == std::string::npos ? "" : line.substr(sp + 1);
            open = true;
        } else if (open && line.rfind("H ", 0) == 0) {
            size_t colon = line.find(": ", 2);
            if (colon != std::string::npos)
                current.headers.emplace_back(line.substr(2, colon - 2), line.substr(colon + 2));
        } else if (open && line.rfind("B ", 0) == 0) {
            current.bodyLength = static_cast<size_t>(std::strtoull(line.c_str() + 2, nullptr, 10));
        } else if (open && line == "END") {
            out.push_back(current);
            open = false;
        }
    }
    return out;
}

std::vector<RecordedRequest> HttpFixture::Requests() const { return ReadRecordedRequests(m_log); }

std::vector<RecordedRequest> HttpFixture::WaitForRequests(size_t count, int timeoutMs) const {
    uint64_t deadline = NowMs() + static_cast<uint64_t>(timeoutMs);
    for (;;) {
        std::vector<RecordedRequest> got = Requests();
        if (got.size() >= count || NowMs() >= deadline) return got;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace zuvo::test
