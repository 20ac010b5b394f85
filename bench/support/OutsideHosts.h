// The outside hosts the product reaches by name, and a machine root in which
// each of them is a port of loopback where nothing listens: a benchmark, and
// every program it starts in that root, reaches nothing of the outside world.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace zuvo::bench {

inline constexpr const char* kOutsideHosts[] = {"WEB", "SERVER", "SITE", "DOWNLOAD", "FTP", "PROBE1", "PROBE2"};
inline constexpr const char* kNowhere = "127.0.0.1:9";

// Writes the hosts file of the machine root ZUVO_ROOT names.
inline void PointOutsideHostsAtNothing() {
    const std::string machine = std::string(std::getenv("ZUVO_ROOT")) + "/machine";
    std::filesystem::create_directories(machine);
    std::ofstream hosts(machine + "/hosts.ini");
    for (const char* name : kOutsideHosts) hosts << name << '=' << kNowhere << '\n';
}

}  // namespace zuvo::bench
