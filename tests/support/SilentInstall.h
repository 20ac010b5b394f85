// The build's package run silently by the root's owner, as the one-file
// program runs it: the wizard's download folder filled from the build, the
// machine as the wizard leaves it before the run, and the run itself into
// "C:\Program Files\Zuvo". For tests that install the product (and link the
// registry).
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "RunProgram.h"
#include "platform/Registry.h"
#include "platform/Text.h"

namespace zuvo::test {

// The download folder's files: the runner, the package, the plug-in and
// their signatures.
inline constexpr const char* kSilentInstallFiles[] = {"Setup", "Zuvo.deb", "Zuvo.deb.sig", "libHelper.so",
                                                      "libHelper.so.sig"};

inline bool SetRegistryString(HKEY hive, const char16_t* path, const char16_t* name, const std::u16string& text) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(hive, path, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS) return false;
    const bool ok = RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                   static_cast<DWORD>((text.size() + 1) * 2)) == ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
}

// How the package's files reach the download folder: copies, or hard links
// where the file system allows (copies elsewhere). A test given links must
// never write through a file's old name: it would change the build's file.
enum class SilentInstallFiles { Copy, Link };

// Puts the package's files from the build's `binFolder` into the existing
// `folder`, and sets the machine as the wizard has it before the run: the
// build's key (`publisherPem`, a file) as the publisher's, where the product
// goes, and the system's path. False when a step fails.
inline bool PrepareSilentInstall(const std::string& binFolder, const std::string& publisherPem,
                                 const std::string& folder, SilentInstallFiles files = SilentInstallFiles::Copy) {
    std::error_code ec;
    for (const char* name : kSilentInstallFiles) {
        const std::string from = binFolder + "/" + name, to = folder + "/" + name;
        if (files == SilentInstallFiles::Link) {
            std::filesystem::create_hard_link(from, to, ec);
            if (!ec) continue;
        }
        if (!std::filesystem::copy_file(from, to, ec)) return false;
    }
    std::ifstream in(publisherPem, std::ios::binary);
    const std::string pem((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return !pem.empty() &&
           SetRegistryString(HKEY_LOCAL_MACHINE, u"Software\\Telvora\\Zuvo", u"Publisher Key",
                             zuvo::text::FromUtf8(pem)) &&
           SetRegistryString(HKEY_CURRENT_USER, u"Software\\Telvora\\Zuvo", u"DestFolder",
                             u"C:\\Program Files\\Zuvo\\") &&
           SetRegistryString(HKEY_LOCAL_MACHINE, u"System\\CurrentControlSet\\Control\\Session Manager\\Environment",
                             u"Path", u"C:\\Windows\\system32;C:\\Windows");
}

// The runner of `folder` run silently in real product time (the package's
// steps are real programs), with `environment` ("NAME=value") added: a first
// installation, or an upgrade over one.
inline ProgramResult RunSilentInstall(const std::string& folder, const std::vector<std::string>& environment = {}) {
    std::vector<std::string> args{"/usr/bin/env", "ZUVO_TIME_SCALE=1"};
    args.insert(args.end(), environment.begin(), environment.end());
    args.insert(args.end(), {folder + "/Setup", "/S", "/P=C:\\Program Files\\Zuvo\""});
    return RunProgram(args);
}

}  // namespace zuvo::test
