// Second processes of the plug-in's tests, all this test binary again in a
// child role (ChildProcess.h):
// - "setup_probe RECORD [RELEASE]": a program the plug-in starts; writes the
//   show command it was started with ("show=<n>", or "show=none") and its
//   arguments to RECORD, then, when RELEASE is given, runs until that file
//   exists;
// - "setup_linger READY": a program of the product's list; makes READY and
//   runs until it is ended (two minutes at most);
// - "setup_window TITLE READY [MUTEX]": a desktop program with a titled
//   top-level window (and the named mutex MUTEX): makes READY, then ends
//   with 0 when WM_QUIT arrives (3 after a minute without);
// - "setup_preinstaller READY RECORD": the package's window "ZuvoPreinstaller";
//   appends the number of every message 1027 or 1028 it gets to RECORD.
// A copy of the binary under another name runs a role as a program of that
// name (the process snapshot names a program by its file).
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

namespace zuvo::test {

// Polls until `done` holds, at most `limit`; whether it held.
inline bool PollUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::milliseconds(30000)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

inline bool FileExists(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

}  // namespace zuvo::test
