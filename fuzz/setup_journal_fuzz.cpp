// The runner's journal is read back and replayed by the next run or by
// `Setup /S /R`: undone in reverse, or completed when it holds the commit
// record. Whatever its bytes, the replay must end with a reason when it
// refuses or fails, and change nothing but the program folder, the runner's
// own registry keys, its logon-task file and the folders on their way, all
// of them here in the target's private machine root.
//
// The input is the journal's text. Host paths in it are hex, as the runner
// writes them: every "/ROOT" (2f524f4f54) is replaced by the root's own path,
// so seeds taken from real runs name this process's root.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Journal.h"
#include "platform/Registry.h"
#include "platform/Services.h"
#include "support/FuzzRoot.h"

namespace {

namespace fsys = std::filesystem;

std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

void Put(const std::string& path, const std::string& text) {
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
}

// A replayed journal may name Warden and restore its keys; the target lets
// no service start or be told to stop, so no input can run a program.
DWORD NoServiceRuns(const char* call) {
    const std::string name = call;
    return name == "StartServiceW" || name == "ControlService" ? ERROR_ACCESS_DENIED : 0;
}

struct Scene {
    std::string root, folder, sentinel, config, outside;
    zuvo::setup::JournalBounds bounds;

    Scene() {
        unsetenv("ZUVO_SETUP_KILL_AT");
        zuvo::services::SetServiceFaultHook(NoServiceRuns);
        root = zuvo::fuzz::FuzzRoot::Path();
        if (root.empty()) std::abort();
        // The machine hive in memory: an input's keys cost no commit to
        // the disk and no copy by the registry's publishing thread.
        if (!zuvo::registry::UseMemoryMachineHive()) std::abort();
        folder = root + "/c/Program Files/Zuvo";
        // A file beside the root's folders: the root itself is never empty,
        // so no replay can remove or rename it or any folder above it.
        sentinel = root + "/keep";
        Put(sentinel, "keep");
        config = root + "/config";
        outside = config + "/autostart/ZuvoStartup.desktop";
        // The runner's own bounds (Setup.cpp's Bounds()), with the logon
        // task's file in the root.
        bounds.machineKeys = {u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Zuvo",
                              u"System\\CurrentControlSet\\Control\\Session Manager\\Environment",
                              u"Software\\Telvora\\Zuvo",
                              u"SYSTEM\\CurrentControlSet\\Services\\Warden",
                              u"Software\\Classes\\AppID\\{8A5D35FE-CA4F-4EEA-A113-04711AC32E44}",
                              u"Software\\Classes\\AppID\\Warden.EXE",
                              u"Software\\Classes\\Warden.ZuvoEng.1",
                              u"Software\\Classes\\Warden.ZuvoEng",
                              u"Software\\Classes\\CLSID\\{F4F730A7-8BAD-4368-A446-C20B58270834}"};
        bounds.userKeys = {u"Software\\Telvora\\Zuvo"};
        bounds.outsideFiles = {outside};
        bounds.services = {u"Warden"};
    }

    // The same installation before every input: a few files, one moved
    // aside, the logon-task file, and no keys of the runner's.
    void Reset() const {
        std::error_code ec;
        fsys::remove_all(root + "/c", ec);
        fsys::remove_all(root + "/c.zuvo-new", ec);
        fsys::remove_all(config, ec);
        fsys::create_directories(folder + "/Help", ec);
        fsys::create_directories(config + "/autostart", ec);
        Put(folder + "/Setup", "runner");
        Put(folder + "/warden", "new");
        Put(folder + "/warden.zuvo-old", "old");
        Put(folder + "/Help/index.html", "help");
        Put(outside, "[Desktop Entry]\n");
        zuvo::registry::DeleteKeyTree(HKEY_LOCAL_MACHINE, u"SOFTWARE");
        zuvo::registry::DeleteKeyTree(HKEY_LOCAL_MACHINE, u"SYSTEM");
        zuvo::registry::DeleteKeyTree(HKEY_CURRENT_USER, u"Software");
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Scene scene;
    scene.Reset();
    std::string text(reinterpret_cast<const char*>(data), size);
    const std::string placeholder = Hex("/ROOT"), real = Hex(scene.root);
    for (size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + real.size()))
        text.replace(at, placeholder.size(), real);
    Put(scene.folder + "/" + zuvo::setup::kJournalName, text);

    zuvo::setup::Journal journal(scene.folder);
    journal.Limit(scene.bounds);
    std::string why;
    bool completed = false;
    if (!journal.RollBack(why, completed) && why.empty()) std::abort();  // every failure says why
    // Nothing above the program folder's own tree went: the root and the
    // file beside its folders stay.
    struct stat st {};
    if (lstat(scene.sentinel.c_str(), &st) != 0) std::abort();
    return 0;
}
