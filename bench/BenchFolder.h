// A temporary folder of a benchmark's own, removed at the end. As a machine
// root it is also named by ZUVO_ROOT, so a benchmark never touches the real
// machine root. The product's singletons may write into their root after the
// folder went (a log flushed, the registry's log merged at exit) and so make
// it again: every folder is removed once more when the process exits, after
// the singletons made since are gone.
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

    explicit BenchFolder(Use use = kMachineRoot) {
        std::string tmpl = (std::filesystem::temp_directory_path() / "zuvo-bench-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a temporary folder for the benchmark");
        path_ = tmpl;
        RemoveAtExit(path_);
        if (use == kMachineRoot) setenv("ZUVO_ROOT", tmpl.c_str(), 1);
    }
    ~BenchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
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
