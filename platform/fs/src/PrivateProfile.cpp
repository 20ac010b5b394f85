#include "platform/PrivateProfile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/FileApi.h"
#include "platform/FileLock.h"
#include "platform/KernelObject.h"
#include "platform/MachineRoot.h"
#include "platform/SafeOpen.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "platform/WinError.h"

namespace {

using zuvo::text::EqualsNoCase;

bool IsBlank(WCHAR c) { return c == u' ' || c == u'\t'; }

std::u16string_view Trim(std::u16string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// One ini file in memory: its lines (without their ends) and its encoding.
struct IniFile {
    bool exists = false;
    bool wide = false;  // UTF-16LE with a byte-order mark
    std::vector<std::u16string> lines;

    // Index of a section's header line, or npos.
    size_t FindSection(std::u16string_view name) const {
        for (size_t i = 0; i < lines.size(); ++i) {
            std::u16string_view section;
            if (SectionName(lines[i], section) && EqualsNoCase(section, Trim(name))) return i;
        }
        return npos;
    }
    // End (exclusive) of the section whose header is at `header`.
    size_t SectionEnd(size_t header) const {
        std::u16string_view dummy;
        for (size_t i = header + 1; i < lines.size(); ++i)
            if (SectionName(lines[i], dummy)) return i;
        return lines.size();
    }
    size_t FindKey(size_t header, std::u16string_view key) const {
        size_t end = SectionEnd(header);
        for (size_t i = header + 1; i < end; ++i) {
            std::u16string_view k, v;
            if (KeyValue(lines[i], k, v) && EqualsNoCase(k, Trim(key))) return i;
        }
        return npos;
    }

    static bool SectionName(std::u16string_view line, std::u16string_view& name) {
        line = Trim(line);
        if (line.empty() || line[0] != u'[') return false;
        size_t close = line.find(u']');
        name = Trim(line.substr(1, close == line.npos ? line.npos : close - 1));
        return true;
    }
    static bool KeyValue(std::u16string_view line, std::u16string_view& key, std::u16string_view& value) {
        size_t eq = line.find(u'=');
        if (eq == line.npos) return false;
        key = Trim(line.substr(0, eq));
        value = Trim(line.substr(eq + 1));
        if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        return !key.empty();
    }

    static constexpr size_t npos = static_cast<size_t>(-1);
};

bool ReadBytes(const std::string& host, std::string& bytes) {
    int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    char buf[65536];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        bytes.append(buf, static_cast<size_t>(n));
    }
    close(fd);
    return true;
}

// The lines of an ini file's bytes: 8-bit text, or UTF-16LE after its mark.
void Decode(std::string_view bytes, IniFile& ini) {
    ini.exists = true;
    std::u16string text;
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        ini.wide = true;
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            text += static_cast<WCHAR>(static_cast<unsigned char>(bytes[i]) |
                                       (static_cast<unsigned char>(bytes[i + 1]) << 8));
    } else {
        text = zuvo::text::Widen(bytes);
    }
    size_t i = 0;
    while (i < text.size()) {
        size_t j = text.find_first_of(u"\r\n", i);
        if (j == text.npos) {
            ini.lines.emplace_back(text.substr(i));
            break;
        }
        ini.lines.emplace_back(text.substr(i, j - i));
        i = j + (text[j] == u'\r' && j + 1 < text.size() && text[j + 1] == u'\n' ? 2 : 1);
    }
}

bool Load(const std::string& host, IniFile& ini) {
    std::string bytes;
    if (!ReadBytes(host, bytes)) return false;
    Decode(bytes, ini);
    return true;
}

// A value as a signed decimal number: blanks first, then one sign, then
// digits up to the first other character; no digits at all read as 0.
// Arithmetic wraps as the 32-bit result does.
UINT ParseInt(std::u16string_view v) {
    size_t i = 0;
    while (i < v.size() && IsBlank(v[i])) ++i;
    bool negative = false;
    if (i < v.size() && (v[i] == u'-' || v[i] == u'+')) negative = v[i++] == u'-';
    UINT n = 0;
    for (; i < v.size() && v[i] >= u'0' && v[i] <= u'9'; ++i) n = n * 10 + static_cast<UINT>(v[i] - u'0');
    return negative ? 0u - n : n;
}

// The index key of a section and key name: both trimmed, ASCII letters
// folded, joined by a character no name holds.
std::u16string IndexKey(std::u16string_view section, std::u16string_view key) {
    std::u16string out;
    for (WCHAR c : Trim(section)) out += zuvo::text::FoldLower(c);
    out += u'\0';
    for (WCHAR c : Trim(key)) out += zuvo::text::FoldLower(c);
    return out;
}

std::string Serialise(const IniFile& ini) {
    std::u16string text;
    for (const auto& line : ini.lines) {
        text += line;
        text += u"\r\n";
    }
    bool wide = ini.wide;
    for (WCHAR c : text)
        if (c > 0xFF) wide = true;
    std::string bytes;
    if (!wide) {
        for (WCHAR c : text) bytes.push_back(static_cast<char>(c));
        return bytes;
    }
    bytes = "\xFF\xFE";
    for (WCHAR c : text) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    return bytes;
}

// The ini file's host path; a bare name lies in the Windows folder.
bool HostOf(LPCWSTR file, std::string& host) {
    std::u16string name = file ? file : u"win.ini";
    if (name.find_first_of(u"\\/") == name.npos && !(name.size() >= 2 && name[1] == u':'))
        name = u"C:\\Windows\\" + name;
    return zuvo::fs::ToHostPath(name.c_str(), host);
}

DWORD CopyOut(std::u16string_view text, LPWSTR buf, DWORD size) {
    DWORD n = static_cast<DWORD>(std::min<size_t>(text.size(), size - 1));
    std::char_traits<char16_t>::copy(buf, text.data(), n);
    buf[n] = 0;
    return n;
}

// A list of names, each terminated, the list ended by one more terminator.
DWORD CopyList(const std::vector<std::u16string_view>& names, LPWSTR buf, DWORD size) {
    if (size < 2) {
        buf[0] = 0;
        return 0;
    }
    DWORD at = 0;
    for (auto name : names) {
        if (at + name.size() + 1 > size - 1) {
            // Cut: what fits of this name, then the two terminators.
            size_t fit = size - 2 > at ? size - 2 - at : 0;
            std::char_traits<char16_t>::copy(buf + at, name.data(), fit);
            buf[size - 2] = 0;
            buf[size - 1] = 0;
            return size - 2;
        }
        std::char_traits<char16_t>::copy(buf + at, name.data(), name.size());
        at += static_cast<DWORD>(name.size());
        buf[at++] = 0;
    }
    buf[at] = 0;
    return at;
}

// Serialises writers of one ini file across processes: read, change and
// replace happen under one lock, kept on a lock file in the run folder. Any
// member of the product's group writes ini files, so the lock file must be
// writable by the group (a member who cannot open it would write
// unserialised); the mode is set explicitly since the usual umask takes the
// group's write right away. A writer waits for another only so long: one
// that holds the lock longer is stuck, and the write fails as a sharing
// conflict does instead of hanging.
class WriteGuard {
public:
    explicit WriteGuard(const std::string& host) {
        std::string path = zuvo::machine::RunObjectPath("ini", zuvo::text::FromUtf8(host).c_str());
        if (path.empty()) return;
        // Never through a link or onto another file a member put there.
        bool created = false;
        m_fd = zuvo::safeopen::OpenOrCreate(path, O_RDWR, zuvo::machine::CreationMode(0660),
                                            {zuvo::safeopen::Kind::File, zuvo::safeopen::Owner::Anyone}, created);
        if (m_fd < 0) return;
        m_locked = zuvo::kernel::LockFileRange(m_fd, F_WRLCK, 0, 1, zuvo::kernel::DeadlineAfter(kWaitMs));
    }
    ~WriteGuard() {
        if (m_fd >= 0) close(m_fd);
    }
    // False only when another writer held the file past the wait.
    bool Ok() const { return m_fd < 0 || m_locked; }

private:
    static constexpr DWORD kWaitMs = 10000;
    int m_fd = -1;
    bool m_locked = false;
};

}  // namespace

namespace zuvo::fs {

ProfileContent::ProfileContent(std::string_view bytes) {
    IniFile ini;
    Decode(bytes, ini);
    // Only the first section of a name counts, and in it the first key of a
    // name, as the file readers find them.
    std::unordered_set<std::u16string> sections;
    std::u16string section;
    bool counted = false;
    for (const auto& line : ini.lines) {
        std::u16string_view name, k, v;
        if (IniFile::SectionName(line, name)) {
            section = name;
            counted = sections.insert(IndexKey(name, u"")).second;
        } else if (counted && IniFile::KeyValue(line, k, v)) {
            m_values.try_emplace(IndexKey(section, k), v);
        }
    }
}

bool ProfileContent::Read(LPCWSTR file, ProfileContent& content) {
    std::string host, bytes;
    if (!HostOf(file, host)) return false;
    if (!ReadBytes(host, bytes)) {
        SetLastError(ZuvoErrorFromErrno(errno));
        return false;
    }
    content = ProfileContent(bytes);
    return true;
}

bool ProfileContent::Value(std::u16string_view section, std::u16string_view key, std::u16string& value) const {
    auto found = m_values.find(IndexKey(section, key));
    if (found == m_values.end()) return false;
    value = found->second;
    return true;
}

UINT ProfileContent::Int(std::u16string_view section, std::u16string_view key, INT defaultValue) const {
    auto found = m_values.find(IndexKey(section, key));
    if (found == m_values.end() || found->second.empty()) return static_cast<UINT>(defaultValue);
    return ParseInt(found->second);
}

bool ReadProfileValue(const std::string& hostPath, std::u16string_view section, std::u16string_view key,
                      std::u16string& value) {
    IniFile ini;
    if (!Load(hostPath, ini)) return false;
    size_t header = ini.FindSection(section);
    if (header == IniFile::npos) return false;
    size_t line = ini.FindKey(header, key);
    if (line == IniFile::npos) return false;
    std::u16string_view k, v;
    IniFile::KeyValue(ini.lines[line], k, v);
    value = v;
    return true;
}

}  // namespace zuvo::fs

DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR buf, DWORD size,
                               LPCWSTR file) {
    if (!buf || size == 0) return 0;
    std::string host;
    IniFile ini;
    if (HostOf(file, host)) Load(host, ini);
    if (!section) {
        std::vector<std::u16string_view> names;
        for (const auto& line : ini.lines) {
            std::u16string_view name;
            if (IniFile::SectionName(line, name)) names.push_back(name);
        }
        return CopyList(names, buf, size);
    }
    size_t header = ini.FindSection(section);
    if (!key) {
        std::vector<std::u16string_view> names;
        if (header != IniFile::npos) {
            size_t end = ini.SectionEnd(header);
            for (size_t i = header + 1; i < end; ++i) {
                std::u16string_view k, v;
                if (IniFile::KeyValue(ini.lines[i], k, v)) names.push_back(k);
            }
        }
        return CopyList(names, buf, size);
    }
    size_t line = header == IniFile::npos ? IniFile::npos : ini.FindKey(header, key);
    if (line != IniFile::npos) {
        std::u16string_view k, v;
        IniFile::KeyValue(ini.lines[line], k, v);
        SetLastError(ERROR_SUCCESS);
        return CopyOut(v, buf, size);
    }
    std::u16string_view def = defaultValue ? defaultValue : u"";
    while (!def.empty() && IsBlank(def.back())) def.remove_suffix(1);
    SetLastError(ERROR_FILE_NOT_FOUND);
    return CopyOut(def, buf, size);
}

UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, INT defaultValue, LPCWSTR file) {
    std::string host;
    IniFile ini;
    if (!section || !key || !HostOf(file, host) || !Load(host, ini)) return static_cast<UINT>(defaultValue);
    size_t header = ini.FindSection(section);
    size_t line = header == IniFile::npos ? IniFile::npos : ini.FindKey(header, key);
    if (line == IniFile::npos) return static_cast<UINT>(defaultValue);
    std::u16string_view k, v;
    IniFile::KeyValue(ini.lines[line], k, v);
    if (v.empty()) return static_cast<UINT>(defaultValue);
    return ParseInt(v);
}

BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR file) {
    if (!section) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string host;
    if (!HostOf(file, host)) return FALSE;
    WriteGuard guard(host);
    if (!guard.Ok()) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    IniFile ini;
    Load(host, ini);
    size_t header = ini.FindSection(section);
    if (!key) {
        if (header == IniFile::npos) return TRUE;
        ini.lines.erase(ini.lines.begin() + static_cast<ptrdiff_t>(header),
                        ini.lines.begin() + static_cast<ptrdiff_t>(ini.SectionEnd(header)));
    } else if (!value) {
        size_t line = header == IniFile::npos ? IniFile::npos : ini.FindKey(header, key);
        if (line == IniFile::npos) return TRUE;
        ini.lines.erase(ini.lines.begin() + static_cast<ptrdiff_t>(line));
    } else {
        std::u16string entry = std::u16string(Trim(key)) + u"=" + value;
        if (header == IniFile::npos) {
            if (!ini.lines.empty() && !Trim(ini.lines.back()).empty()) ini.lines.emplace_back();
            ini.lines.push_back(u"[" + std::u16string(Trim(section)) + u"]");
            ini.lines.push_back(entry);
        } else if (size_t line = ini.FindKey(header, key); line != IniFile::npos) {
            ini.lines[line] = entry;
        } else {
            // After the section's last non-blank line.
            size_t at = ini.SectionEnd(header);
            while (at > header + 1 && Trim(ini.lines[at - 1]).empty()) --at;
            ini.lines.insert(ini.lines.begin() + static_cast<ptrdiff_t>(at), entry);
        }
    }
    return zuvo::fs::ReplaceFileContent(host, Serialise(ini)) ? TRUE : FALSE;
}
