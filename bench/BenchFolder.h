// A temporary folder of a benchmark's own, removed at the end. As a machine
// root it is also named by ZUVO_ROOT, so a benchmark never touches the real
// machine root. The product's singletons may write into their root after the
// folder went (a log flushed, the registry's log merged at exit) and so make
// it again: every folder is removed once more when the process exits, after
// the singletons made since are gone.
//
// A machine root names sockets inside it (the longest, a COM class's
// "services/com-<class id>.sock", is 55 bytes past the root's path) and a
// socket's name holds at most 107 bytes: under a temporary folder (TMPDIR)
// of 30 characters or more no process could serve there. The folder is
// therefore made in the first of TMPDIR, /tmp, /var/tmp and /dev/shm whose
// path leaves it short enough, whatever TMPDIR is.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

class BenchFolder {
public:
    enum Use { kPlain, kMachineRoot };

    // The longest path a folder may have: what the sockets named inside a
    // machine root need left of a socket name's 107 bytes, with room to spare.
    static constexpr size_t kMaxPathLength = 40;

    explicit BenchFolder(Use use = kMachineRoot) {
        path_ = MakeShortFolder();
        RemoveAtExit(path_);
        if (use == kMachineRoot) setenv("ZUVO_ROOT", path_.c_str(), 1);
    }
    ~BenchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    static std::filesystem::path MakeShortFolder() {
        std::vector<std::string> bases;
        std::error_code ec;
        if (auto temp = std::filesystem::temp_directory_path(ec); !ec) bases.push_back(temp.string());
        for (const char* base : {"/tmp", "/var/tmp", "/dev/shm"}) bases.push_back(base);
        std::string tried;
        for (std::string base : bases) {
            while (base.size() > 1 && base.back() == '/') base.pop_back();
            std::string tmpl = base + "/zuvo-bench-XXXXXX";
            if (tmpl.size() > kMaxPathLength) {
                tried += " " + base + " (too long for a machine root's sockets);";
                continue;
            }
            if (mkdtemp(tmpl.data())) return tmpl;
            tried += " " + base + " (cannot make a folder there);";
        }
        throw std::runtime_error("cannot make a temporary folder for the benchmark:" + tried);
    }

    // Registered at the first folder, before the singletons it will outlive.
    static void RemoveAtExit(const std::filesystem::path& path) {
        static std::mutex lock;
        static std::vector<std::filesystem::path>* folders = [] {
            std::atexit([] {
                std::error_code ec;
                for (const auto& f : *Folders()) std::filesystem::remove_all(f, ec);
            });
            return Folders();
        }();
        std::lock_guard<std::mutex> hold(lock);
        folders->push_back(path);
    }
    // Never destroyed: the exit handler reads it after static destructors.
    static std::vector<std::filesystem::path>* Folders() {
        static auto* list = new std::vector<std::filesystem::path>;
        return list;
    }

    std::filesystem::path path_;
};
