// A stand-in of the installer package for the wizard's tests, run as
// "Setup.exe" beside the wizard. ZUVO_FAKE_PACKAGE says what it does:
//   "<files> <interval ms> <exit code>"  writes files "file1.txt", ... into
//       the destination (/P=), the first at once and each next after the
//       interval (product time), then exits with the code; with a code
//       other than 0 it first puts back what it wrote (files it made go,
//       files it replaced get their former content), as the real package
//       rolls a failed run back; a fourth word, a host path, makes it wait
//       (at most two real minutes) after the files until that file exists,
//       so a test decides when it ends;
//   "stall"  writes nothing and never ends.
// ZUVO_FAKE_PACKAGE_UTILS names a host file copied in as "libUtils.so"
// first; ZUVO_FAKE_PACKAGE_FILES host files (separated by ':') copied in
// under their own names, as they are (a program stays one);
// ZUVO_FAKE_PACKAGE_RECORD a file each run appends its arguments to;
// ZUVO_FAKE_PACKAGE_JOURNAL set makes it keep a journal and a staged file
// ("*.zuvo-new") in the destination while it runs, as the real package does.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/Paths.h"
#include "platform/Text.h"
#include "platform/Threads.h"

int main(int argc, char** argv) {
    std::string destination;
    bool rollBack = false;
    std::string line;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        line += (i > 1 ? " " : "") + a;
        if (a == "/R") rollBack = true;
        if (a.rfind("/P=", 0) == 0) {
            std::string folder = a.substr(3);
            if (!folder.empty() && folder.back() == '"') folder.pop_back();
            if (!zuvo::fs::ToHostPath(zuvo::text::FromUtf8(folder).c_str(), destination)) return 20;
        }
    }
    if (const char* record = std::getenv("ZUVO_FAKE_PACKAGE_RECORD"))
        std::ofstream(record, std::ios::app) << line << "\n";
    if (rollBack) return 0;
    if (destination.empty()) return 21;
    const char* mode = std::getenv("ZUVO_FAKE_PACKAGE");
    std::string how = mode ? mode : "1 0 0";
    if (how == "stall") {
        for (;;) Sleep(60000);
    }
    const bool journal = std::getenv("ZUVO_FAKE_PACKAGE_JOURNAL") != nullptr;
    if (journal) {
        std::ofstream(destination + "/Setup.journal") << "new 00\n";
        std::ofstream(destination + "/staged.zuvo-new") << "staged\n";
    }
    if (const char* utils = std::getenv("ZUVO_FAKE_PACKAGE_UTILS")) {
        std::ifstream in(utils, std::ios::binary);
        std::ofstream out(destination + "/libUtils.so", std::ios::binary);
        out << in.rdbuf();
        if (!out) return 22;
    }
    std::vector<std::string> copied;
    if (const char* list = std::getenv("ZUVO_FAKE_PACKAGE_FILES")) {
        std::istringstream names(list);
        for (std::string from; std::getline(names, from, ':');) {
            if (from.empty()) continue;
            const std::string to = destination + "/" + std::filesystem::path(from).filename().string();
            std::error_code ec;
            std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
            if (ec) return 23;
            copied.push_back(to);
        }
    }
    std::istringstream words(how);
    int files = 0, interval = 0, code = 0;
    std::string holdUntil;
    words >> files >> interval >> code >> holdUntil;
    std::vector<std::string> written;
    if (std::getenv("ZUVO_FAKE_PACKAGE_UTILS")) written.push_back(destination + "/libUtils.so");
    written.insert(written.end(), copied.begin(), copied.end());
    // The numbered files an earlier installation left, as they were.
    std::vector<std::pair<std::string, std::string>> replaced;
    for (int i = 1; i <= files; ++i) {
        if (i > 1) Sleep(static_cast<DWORD>(interval));
        const std::string file = destination + "/file" + std::to_string(i) + ".txt";
        if (std::ifstream before{file, std::ios::binary}) {
            replaced.emplace_back(
                file, std::string((std::istreambuf_iterator<char>(before)), std::istreambuf_iterator<char>()));
        } else {
            written.push_back(file);
        }
        std::ofstream(file) << "file " << i << "\n";
    }
    if (!holdUntil.empty()) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (!std::filesystem::exists(holdUntil) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (journal) {
        std::ofstream(destination + "/Setup.journal", std::ios::app) << "commit\n";
        std::remove((destination + "/staged.zuvo-new").c_str());
        std::remove((destination + "/Setup.journal").c_str());
    }
    if (code != 0) {
        for (const auto& f : written) std::remove(f.c_str());
        for (const auto& [file, content] : replaced) std::ofstream(file, std::ios::binary | std::ios::trunc) << content;
    }
    return code;
}
