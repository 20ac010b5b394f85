#include "platform/Paths.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#include <mutex>
#include <set>
#include <vector>

#include "platform/MachineRoot.h"
#include "platform/PercentEncode.h"
#include "platform/Text.h"
#include "platform/WinError.h"

namespace zuvo::fs {

namespace {

bool IsSep(WCHAR c) { return c == u'\\' || c == u'/'; }

bool IsDriveLetter(WCHAR c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// Splits at separators, drops empty and "." components and resolves "..";
// with `rooted` a ".." at the top is dropped (nothing lies above a root).
bool Components(std::u16string_view rest, bool rooted, std::vector<std::u16string>& out) {
    size_t i = 0;
    while (i <= rest.size()) {
        size_t j = i;
        while (j < rest.size() && !IsSep(rest[j])) ++j;
        std::u16string_view part = rest.substr(i, j - i);
        if (part == u"..") {
            if (!out.empty() && out.back() != u"..") out.pop_back();
            else if (!rooted) out.emplace_back(part);
        } else if (!part.empty() && part != u".") {
            for (WCHAR c : part)
                if (c == 0) return false;
            out.emplace_back(part);
        }
        i = j + 1;
    }
    return true;
}

// Finds an existing entry of `folder` equal to `name` without regard to
// ASCII case; the exact name when there is none.
std::string MatchCase(const std::string& folder, const std::string& name) {
    DIR* d = opendir(folder.empty() ? "." : folder.c_str());
    if (!d) return name;
    std::u16string wanted = text::FromUtf8(name);
    std::string found = name;
    while (dirent* e = readdir(d)) {
        if (text::EqualsNoCase(text::FromUtf8(e->d_name), wanted)) {
            found = e->d_name;
            break;
        }
    }
    closedir(d);
    return found;
}

// Joins components onto a base that exists; where the path as written does
// not exist, each missing component is looked up case-insensitively.
std::string Join(const std::string& base, const std::vector<std::u16string>& parts) {
    std::string exact = base;
    for (const auto& p : parts) {
        if (!exact.empty() && exact.back() != '/') exact += '/';
        exact += text::ToUtf8(p);
    }
    struct stat st;
    if (parts.empty() || lstat(exact.c_str(), &st) == 0) return exact;
    std::string path = base;
    bool exists = true;
    for (const auto& p : parts) {
        std::string name = text::ToUtf8(p);
        std::string folder = path;
        if (!path.empty() && path.back() != '/') path += '/';
        if (exists) {
            std::string candidate = path + name;
            if (lstat(candidate.c_str(), &st) != 0) {
                name = MatchCase(folder, name);
                candidate = path + name;
                exists = lstat(candidate.c_str(), &st) == 0;
            }
        }
        path += name;
    }
    return path;
}

// A drive's root always exists, as on Windows. Made (and checked) like
// every folder of the machine root: 0750 for the product's group.
bool EnsureDrive(const std::string& folder) { return machine::MakeTrustedFolder(folder, 02750); }

}  // namespace

bool ToHostPath(const WCHAR* path, std::string& host) {
    if (!path || !*path) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    std::u16string_view p(path);
    std::vector<std::u16string> parts;
    std::string base;
    bool rooted = true;
    if (p.size() >= 2 && p[1] == u':' && IsDriveLetter(p[0])) {
        char drive = static_cast<char>(text::FoldLower(p[0]));
        p.remove_prefix(2);
        if (drive == 'z') {
            base = "/";
        } else {
            std::string root = machine::RootPath();
            // A refused root maps nothing: the reason is on standard error.
            if (root.empty() || !EnsureDrive(root + "/" + drive)) {
                SetLastError(ERROR_ACCESS_DENIED);
                return false;
            }
            base = root + "/" + drive;
        }
    } else if (IsSep(p[0])) {
        base = "/";
    } else {
        // A relative path is the product's own path whose known folder could
        // not be found (its root was refused): it must not land in whatever
        // folder the process happens to run in.
        if (machine::RootPath().empty()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return false;
        }
        rooted = false;
    }
    if (!Components(p, rooted, parts)) {
        SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    host = Join(base, parts);
    // assign(1, '.') rather than = ".": GCC 12 at -O3 reports a false
    // -Wrestrict inside the standard library for the latter.
    if (host.empty()) host.assign(1, '.');
    return true;
}

std::u16string ToWindowsPath(const std::string& host) {
    std::u16string wide = text::FromUtf8(host);
    for (auto& c : wide)
        if (c == u'/') c = u'\\';
    if (!host.empty() && host[0] == '/') {
        // A path under a drive of the machine root reads as that drive. A
        // root not made yet holds no path: looking makes none.
        std::string root = machine::ExistingRootPath() + "/";
        if (root.size() > 1 && host.size() >= root.size() + 1 && host.compare(0, root.size(), root) == 0 &&
            host[root.size()] >= 'a' && host[root.size()] <= 'y' &&
            (host.size() == root.size() + 1 || host[root.size() + 1] == '/')) {
            std::u16string out;
            out += static_cast<WCHAR>(text::FoldUpper(host[root.size()]));
            out += u":\\";
            out += text::FromUtf8(host.substr(std::min(host.size(), root.size() + 2)));
            for (auto& c : out)
                if (c == u'/') c = u'\\';
            return out;
        }
        return u"Z:" + wide;
    }
    return wide;
}

std::u16string ToFileUrl(const std::string& host) {
    if (host.empty() || host[0] != '/') return {};
    return u"file://" + PercentEncode(host, "/");
}

void SplitLast(std::u16string_view path, std::u16string& folder, std::u16string& name) {
    size_t at = path.find_last_of(u"\\/");
    if (at == std::u16string_view::npos) {
        folder.clear();
        name = path;
        return;
    }
    folder = path.substr(0, at);
    name = path.substr(at + 1);
}

}  // namespace zuvo::fs

LPWSTR PathCombineW(LPWSTR out, LPCWSTR folder, LPCWSTR file) {
    if (!out) return nullptr;
    if (!folder && !file) {
        out[0] = 0;
        return nullptr;
    }
    std::u16string_view f = folder ? folder : u"";
    std::u16string_view n = file ? file : u"";
    auto isSep = [](WCHAR c) { return c == u'\\' || c == u'/'; };
    auto hasDrive = [](std::u16string_view s) {
        return s.size() >= 2 && s[1] == u':' && ((s[0] | 0x20) >= u'a' && (s[0] | 0x20) <= u'z');
    };
    std::u16string joined;
    if (hasDrive(n)) {
        joined = n;
    } else if (!n.empty() && isSep(n[0])) {
        joined = hasDrive(f) ? std::u16string(f.substr(0, 2)) + std::u16string(n) : std::u16string(n);
    } else if (f.empty()) {
        joined = n;
    } else if (n.empty()) {
        joined = f;
    } else {
        joined = f;
        if (!isSep(joined.back())) joined += u'\\';
        joined += n;
    }
    // Canonical form: a root prefix ("X:\", "X:" or "\") and the resolved components.
    std::u16string prefix;
    std::u16string_view rest = joined;
    if (hasDrive(rest)) {
        prefix.assign(rest.substr(0, 2));
        rest.remove_prefix(2);
    }
    bool rooted = !rest.empty() && isSep(rest[0]);
    if (rooted) prefix += u'\\';
    bool trailing = rest.size() > 1 && isSep(rest.back());
    std::vector<std::u16string> parts;
    size_t i = 0;
    while (i <= rest.size()) {
        size_t j = i;
        while (j < rest.size() && !isSep(rest[j])) ++j;
        std::u16string_view part = rest.substr(i, j - i);
        if (part == u"..") {
            if (!parts.empty() && parts.back() != u"..") parts.pop_back();
            else if (!rooted && prefix.empty()) parts.emplace_back(part);
        } else if (!part.empty() && part != u".") {
            parts.emplace_back(part);
        }
        i = j + 1;
    }
    std::u16string result = prefix;
    for (size_t k = 0; k < parts.size(); ++k) {
        if (k) result += u'\\';
        result += parts[k];
    }
    if (trailing && !parts.empty()) result += u'\\';
    if (result.empty()) result = u"\\";
    if (result.size() >= MAX_PATH) {
        out[0] = 0;
        return nullptr;
    }
    std::char_traits<char16_t>::copy(out, result.c_str(), result.size() + 1);
    return out;
}
