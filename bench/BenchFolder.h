// A temporary folder of a benchmark's own, removed at the end. As a machine
// root it is also named by ZUVO_ROOT, so a benchmark never touches the real
// machine root.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

class BenchFolder {
public:
    enum Use { kPlain, kMachineRoot };

    explicit BenchFolder(Use use = kMachineRoot) {
        std::string tmpl = (std::filesystem::temp_directory_path() / "zuvo-bench-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a temporary folder for the benchmark");
        path_ = tmpl;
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
    std::filesystem::path path_;
};
