/*
 * Keeps a journal on disk of what a setup run changes (files, folders, registry keys and values,
 * services), and uses it to put the former state back or to finish a committed run. The recording
 * methods pack a name, and where needed the present state, into a line of space-separated fields,
 * which Append flushes; a record that holds a former state must therefore be made before the
 * change. RollBack reads the lines, has Check hold them against the run's bounds, and goes on to
 * Undo, which walks them backwards, or to Complete when a commit line is among them. Commit writes
 * that line and calls Complete itself. Both ways end in RemoveJournal, and a failure before that
 * leaves the journal for another attempt.
 */
#include "Journal.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

#include "platform/Services.h"
#include "platform/Text.h"

namespace zuvo::setup {

namespace {

// Hex keeps a space or a line break inside a name or content from splitting a record: "a b"
// becomes "612062". Nothing at all becomes "-", so that the field stays visible in the line.
std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2 + 1);
    // Unsigned, because a byte from 0x80 up would be negative as a signed char and its shift would
    // index before the table.
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out.empty() ? "-" : out;
}

// Takes back exactly what Hex writes: an odd length or a character outside 0-9 and a-f fails,
// upper case included. "4a" gives 4 * 16 + 10 = 74. After a failure `out` may hold the bytes
// decoded up to the bad pair.
bool Unhex(const std::string& text, std::string& out) {
    out.clear();
    if (text == "-") return true;
    if (text.size() % 2) return false;
    auto digit = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1; };
    for (size_t i = 0; i < text.size(); i += 2) {
        const int hi = digit(text[i]), lo = digit(text[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out.push_back(static_cast<char>(hi * 16 + lo));
    }
    return true;
}

// The UTF-16 units as they lie in memory, two bytes each in the machine's own order; Chars reads
// them back the same way, so a name of 3 characters makes 6 bytes.
std::string Bytes(const std::u16string& s) {
    return std::string(reinterpret_cast<const char*>(s.data()), s.size() * 2);
}

// An odd last byte would be dropped without a word (5 bytes give 2 characters), which is why Check
// asks for an even size before a decoded name is used.
std::u16string Chars(const std::string& b) {
    std::u16string s(b.size() / 2, u'\0');
    std::memcpy(s.data(), b.data(), s.size() * 2);
    return s;
}

void PutU32(std::string& out, uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); }

// On failure neither `at` nor `v` has moved; on success `at` stands behind the four bytes, ready
// for the next read.
bool GetU32(const std::string& in, size_t& at, uint32_t& v) {
    if (at + 4 > in.size()) return false;
    std::memcpy(&v, in.data() + at, 4);
    at += 4;
    return true;
}

bool GetBytes(const std::string& in, size_t& at, size_t n, std::string& out) {
    if (at + n > in.size()) return false;
    out = in.substr(at, n);
    at += n;
    return true;
}

// The layout Decode relies on: one byte for `existed`, the number of values, each value as name
// length, name, type, data length and data, then the number of subkeys, each as name length, name
// and its own encoding. Name lengths count characters, data lengths count bytes. The top key's own
// name is not written, since the record carries its path. A key that did not exist takes 1 + 4 + 4
// = 9 bytes.
void Encode(const KeyState& k, std::string& out) {
    out.push_back(k.existed ? 1 : 0);
    PutU32(out, static_cast<uint32_t>(k.values.size()));
    for (const auto& v : k.values) {
        PutU32(out, static_cast<uint32_t>(v.name.size()));
        out += Bytes(v.name);
        PutU32(out, v.type);
        PutU32(out, static_cast<uint32_t>(v.data.size()));
        out += v.data;
    }
    PutU32(out, static_cast<uint32_t>(k.subkeys.size()));
    for (const KeyState& sub : k.subkeys) {
        PutU32(out, static_cast<uint32_t>(sub.name.size()));
        out += Bytes(sub.name);
        Encode(sub, out);
    }
}

// Reads one key at `at` and goes into its subkeys. Values and subkeys are appended, so `k` must
// come in fresh. The depth limit bounds the recursion whatever the bytes say, and a false result
// leaves `k` half filled.
bool Decode(const std::string& in, size_t& at, KeyState& k, int depth = 0) {
    if (depth > 64 || at >= in.size()) return false;
    k.existed = in[at++] != 0;
    uint32_t n = 0;
    if (!GetU32(in, at, n)) return false;
    // Nothing is reserved from the stated count: a huge count over a short blob simply fails at
    // the first entry that is not there.
    for (uint32_t i = 0; i < n; ++i) {
        KeyState::Value v;
        uint32_t len = 0, size = 0;
        std::string name;
        // The length is widened before it is doubled, so that 0x80000000 characters ask for
        // 0x100000000 bytes and fail, where 32-bit arithmetic would wrap to 0.
        if (!GetU32(in, at, len) || !GetBytes(in, at, size_t{len} * 2, name) || !GetU32(in, at, v.type) ||
            !GetU32(in, at, size) || !GetBytes(in, at, size, v.data))
            return false;
        v.name = Chars(name);
        k.values.push_back(std::move(v));
    }
    if (!GetU32(in, at, n)) return false;
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t len = 0;
        std::string name;
        KeyState sub;
        if (!GetU32(in, at, len) || !GetBytes(in, at, size_t{len} * 2, name) || !Decode(in, at, sub, depth + 1))
            return false;
        sub.name = Chars(name);
        k.subkeys.push_back(std::move(sub));
    }
    return true;
}

// Any character but 'U' means the machine hive; Check lets only "M" and "U" through, so a decoded
// record has no third case.
HKEY HiveOf(char c) { return c == 'U' ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE; }
char HiveChar(HKEY hive) { return hive == HKEY_CURRENT_USER ? 'U' : 'M'; }

// Splits at each single space and keeps empty fields, so two spaces in a row change the field
// count that Check compares. Even an empty line gives one empty field, which is why callers may
// look at f[0] without a test.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i <= line.size()) {
        size_t sp = line.find(' ', i);
        if (sp == std::string::npos) sp = line.size();
        out.push_back(line.substr(i, sp - i));
        i = sp + 1;
    }
    return out;
}

// Asks about the name itself, not what it points to: a symbolic link counts as existing even when
// its target is gone.
bool PathExists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

// A symbolic link as the last part of the path is refused, not followed. When the file cannot be
// opened, `out` keeps what it held.
bool ReadFileBytes(const std::string& path, std::string& out) {
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    out.clear();
    char buf[65536];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    close(fd);
    // The loop ends on 0 at the end of the file and on -1 for a read error; only the first means
    // that `out` holds the whole file.
    return n == 0;
}

// Writes beside the target and renames over it, so a kill leaves either the old file or the whole
// new one. The flush comes before the rename, so that the name does not lead to bytes that are not
// yet on disk.
bool WriteFileBytes(const std::string& path, const std::string& bytes) {
    const std::string tmp = path + ".zuvo-new";
    // A temporary file left by a killed or failed call would make the exclusive open below fail.
    unlink(tmp.c_str());
    const int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool ok = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) && fsync(fd) == 0;
    close(fd);
    return ok && rename(tmp.c_str(), path.c_str()) == 0;
}

// Gives 0 when the state cannot be asked for, as with a service that does not exist. No real state
// is 0 (SERVICE_STOPPED is 1), so callers can tell the two apart.
DWORD ServiceState(const std::u16string& name) {
    SC_HANDLE scm = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    SC_HANDLE svc = scm ? OpenServiceW(scm, name.c_str(), SERVICE_QUERY_STATUS) : nullptr;
    SERVICE_STATUS st{};
    const DWORD state = svc && QueryServiceStatus(svc, &st) ? st.dwCurrentState : 0;
    if (svc) CloseServiceHandle(svc);
    if (scm) CloseServiceHandle(scm);
    return state;
}

// One value's content as a record's last three fields: "1 <type> <hex
// data>", or "0 0 -" when there is no such value (or key).
std::string ValueContent(HKEY hive, const std::u16string& key, const std::u16string& name) {
    HKEY handle = nullptr;
    std::string out = "0 0 -";
    if (RegOpenKeyExW(hive, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) return out;
    // A key's unnamed default value is asked for with a null name.
    const char16_t* value = name.empty() ? nullptr : name.c_str();
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(handle, value, nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
        std::string data(size, '\0');
        // The first query gives the size to allocate, the second the bytes and their actual count.
        // A REG_DWORD holding 1 ends up as "1 4 01000000", its bytes being little-endian.
        DWORD got = size;
        if (RegQueryValueExW(handle, value, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &got) ==
            ERROR_SUCCESS) {
            data.resize(got);
            out = "1 " + std::to_string(type) + " " + Hex(data);
        }
    }
    RegCloseKey(handle);
    return out;
}

// Puts a value back from its record's content: written (its key made when
// gone), or removed when it was not there.
LONG RestoreValue(HKEY hive, const std::u16string& key, const std::u16string& name, const std::string& existed,
                  const std::string& type, const std::string& data) {
    // As in ValueContent, the empty name stands for the key's default value.
    const char16_t* value = name.empty() ? nullptr : name.c_str();
    HKEY handle = nullptr;
    if (existed == "1") {
        LONG rc = RegCreateKeyExW(hive, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &handle, nullptr);
        if (rc != ERROR_SUCCESS) return rc;
        rc = RegSetValueExW(handle, value, 0, static_cast<DWORD>(std::strtoul(type.c_str(), nullptr, 10)),
                            reinterpret_cast<const BYTE*>(data.data()), static_cast<DWORD>(data.size()));
        RegCloseKey(handle);
        return rc;
    }
    LONG rc = RegOpenKeyExW(hive, key.c_str(), 0, KEY_SET_VALUE, &handle);
    // Without the key there is no value either, which is the state wanted, so a missing key is a
    // success. The same holds for a missing value below, and it lets an undo be repeated.
    if (rc == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
    if (rc != ERROR_SUCCESS) return rc;
    rc = RegDeleteValueW(handle, value);
    RegCloseKey(handle);
    return rc == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : rc;
}

// Whether the key holds no value and no subkey.
bool EmptyKey(HKEY hive, const std::u16string& key) {
    // A key that cannot be opened counts as not empty, so Undo leaves it alone.
    HKEY handle = nullptr;
    if (RegOpenKeyExW(hive, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) return false;
    WCHAR name[260];
    DWORD chars = 260, valueChars = 260;
    const bool empty = RegEnumKeyExW(handle, 0, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS &&
                       RegEnumValueW(handle, 0, name, &valueChars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS;
    RegCloseKey(handle);
    return empty;
}

}  // namespace

// Takes a snapshot of the key with everything below it. A key that cannot be opened comes back
// with `existed` false, which RestoreKeyState turns into a removal. Only subkeys get their `name`,
// set by the call for their parent; the caller knows the top key's path.
KeyState ReadKeyState(HKEY hive, const std::u16string& path) {
    KeyState state;
    HKEY key = nullptr;
    if (RegOpenKeyExW(hive, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return state;
    state.existed = true;
    for (DWORD i = 0;; ++i) {
        // Room for the longest value name the registry allows (16383 characters) with its
        // terminator. The call sets `chars` to the length without the terminator, and the name is
        // cut to that.
        std::u16string name(16384, u'\0');
        DWORD chars = static_cast<DWORD>(name.size()), type = 0, size = 0;
        if (RegEnumValueW(key, i, name.data(), &chars, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) break;
        name.resize(chars);
        KeyState::Value v{name, type, std::string(size, '\0')};
        DWORD got = size;
        if (RegQueryValueExW(key, name.empty() ? nullptr : name.c_str(), nullptr, &v.type,
                             reinterpret_cast<BYTE*>(v.data.data()), &got) == ERROR_SUCCESS)
            v.data.resize(got);
        state.values.push_back(std::move(v));
    }
    for (DWORD i = 0;; ++i) {
        // Key names have at most 255 characters, so this holds any of them with its terminator.
        WCHAR name[260] = {};
        DWORD chars = 260;
        if (RegEnumKeyExW(key, i, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        std::u16string sub(name, chars);
        KeyState child = ReadKeyState(hive, path + u"\\" + sub);
        child.name = sub;
        state.subkeys.push_back(std::move(child));
    }
    RegCloseKey(key);
    return state;
}

// Removes the whole tree and builds it anew from the snapshot, so values and subkeys added since
// then go as well. It stops at the first error with the key partly rebuilt; Undo then keeps the
// journal, and the next attempt starts again from the removal.
LONG RestoreKeyState(HKEY hive, const std::u16string& path, const KeyState& state) {
    LONG rc = zuvo::registry::DeleteKeyTree(hive, path.c_str());
    if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) return rc;
    // For a key that was not there before, the removal is all there is to restore.
    if (!state.existed) return ERROR_SUCCESS;
    HKEY key = nullptr;
    rc = RegCreateKeyExW(hive, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
    if (rc != ERROR_SUCCESS) return rc;
    for (const auto& v : state.values) {
        rc = RegSetValueExW(key, v.name.empty() ? nullptr : v.name.c_str(), 0, v.type,
                            reinterpret_cast<const BYTE*>(v.data.data()), static_cast<DWORD>(v.data.size()));
        if (rc != ERROR_SUCCESS) break;
    }
    RegCloseKey(key);
    for (const KeyState& sub : state.subkeys) {
        // Also catches an error from the values above: no subkey is written once something has
        // failed.
        if (rc != ERROR_SUCCESS) break;
        rc = RestoreKeyState(hive, path + u"\\" + sub.name, sub);
    }
    return rc;
}

// Closes the descriptor only. The file stays, so that a later run can find the journal of one that
// ended early.
Journal::~Journal() {
    if (m_fd >= 0) close(m_fd);
}

bool Journal::Exists() const { return PathExists(Path()); }

// Starts a journal with the given records, in the folder `in` when it is named. The exclusive open
// fails when a journal is already there, so the records of an unfinished run are not overwritten.
// Mode 0600 matters because records carry the former contents of files and registry values.
bool Journal::Create(const std::vector<std::string>& lines, const std::string& in) {
    if (m_fd >= 0) close(m_fd);
    const std::string path = in.empty() ? Path() : in + "/" + kJournalName;
    BeforeChange();
    m_fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_APPEND | O_CLOEXEC, 0600);
    if (m_fd < 0) return false;
    std::string all;
    for (const auto& l : lines) all += l;
    // An empty journal records nothing to undo: the first record's flush
    // makes the file and its record durable at once.
    if (all.empty()) return true;
    const ssize_t n = write(m_fd, all.data(), all.size());
    // A short write is no error to the system and leaves errno as it was, so a fitting one is set
    // for the caller to report.
    if (n >= 0 && static_cast<size_t>(n) < all.size()) errno = ENOSPC;  // a short write: the disk is full
    if (n == static_cast<ssize_t>(all.size()) && fsync(m_fd) == 0) return true;
    // Nothing it records was undone by it: the caller removes the folders.
    const int err = errno;
    // Closing and unlinking may change errno, hence the copy taken before and put back after. With
    // m_fd at -1, Append refuses further records.
    close(m_fd), m_fd = -1;
    unlink(path.c_str());
    errno = err;
    return false;
}

// True only when the lines are written whole and flushed, so a caller must not make the change
// they announce after a false. All the lines go out in one write. fdatasync is enough, as it also
// flushes the file's new size, without which the added bytes could not be read back.
bool Journal::Append(const std::string& lines, long count) {
    if (m_fd < 0) return false;
    BeforeChange();
    if (write(m_fd, lines.data(), lines.size()) != static_cast<ssize_t>(lines.size()) || fdatasync(m_fd) != 0)
        return false;
    (void)count;
    return true;
}

// These three only build lines, so that a caller can gather many for Create or Batch. The first
// two take a name relative to the program folder, the third a whole path; Undo and Check read them
// that way.
std::string Journal::NewLine(const std::string& rel) { return "new " + Hex(rel) + "\n"; }
std::string Journal::MovedLine(const std::string& rel) { return "moved " + Hex(rel) + "\n"; }
std::string Journal::FolderLine(const std::string& hostPath) { return "folder " + Hex(hostPath) + "\n"; }

bool Journal::FolderMade(const std::string& hostPath) { return Append(FolderLine(hostPath), 1); }
bool Journal::FileNew(const std::string& rel) { return Append(NewLine(rel), 1); }
bool Journal::FileMoved(const std::string& rel) { return Append(MovedLine(rel), 1); }

// One write and one flush for all the lines: a thousand files cost one wait for the disk instead
// of a thousand. An empty list writes nothing and succeeds.
bool Journal::Batch(const std::vector<std::string>& lines) {
    std::string all;
    for (const auto& l : lines) all += l;
    return Append(all, static_cast<long>(lines.size()));
}

// Records a key with its whole subtree, so it must run before anything in that subtree is changed.
// Unlike with Values, a roll-back also removes what others have added there since.
bool Journal::Key(HKEY hive, const std::u16string& path) {
    // Writing a key makes its missing parents too: the outermost missing
    // one is what a roll-back removes.
    std::u16string kept = path;
    // Tests the parents only; the key itself is left to ReadKeyState. For "Software\A\B" with
    // "Software\A" missing, `kept` becomes "Software\A", recorded as not existing, and the
    // roll-back deletes A with B in it.
    for (size_t at = path.find(u'\\'); at != std::u16string::npos; at = path.find(u'\\', at + 1)) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(hive, path.substr(0, at).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
            kept = path.substr(0, at);
            break;
        }
        RegCloseKey(key);
    }
    std::string blob;
    Encode(ReadKeyState(hive, kept), blob);
    return Append(std::string("key ") + HiveChar(hive) + " " + Hex(Bytes(kept)) + " " + Hex(blob) + "\n", 1);
}

// Records single values and leaves the rest of the key alone, for keys that others write to as
// well. The "keymade" lines come before the "value" lines, so that the backward walk takes the
// values out first and finds the keys empty.
bool Journal::Values(HKEY hive, const std::u16string& key, const std::vector<std::u16string>& names) {
    // The key's missing parents, outermost first: a roll-back removes them
    // innermost first, each only when nothing else is in it.
    std::string records;
    // The last pass has `at` at npos, where substr gives the whole key, so the key itself is
    // tested too. The break must follow that pass: npos + 1 wraps to 0 and the search would begin
    // again.
    for (size_t at = key.find(u'\\');; at = key.find(u'\\', at + 1)) {
        const std::u16string part = key.substr(0, at);
        HKEY handle = nullptr;
        if (RegOpenKeyExW(hive, part.c_str(), 0, KEY_READ, &handle) == ERROR_SUCCESS) RegCloseKey(handle);
        else records += std::string("keymade ") + HiveChar(hive) + " " + Hex(Bytes(part)) + "\n";
        if (at == std::u16string::npos) break;
    }
    for (const std::u16string& name : names)
        records += std::string("value ") + HiveChar(hive) + " " + Hex(Bytes(key)) + " " + Hex(Bytes(name)) + " " +
                   ValueContent(hive, key, name) + "\n";
    return Append(records, static_cast<long>(names.size()));
}

// To be called after the values are written, with the hive, key and names spelled as they were for
// Values, since Undo pairs the records by their text. A run killed before this call has no "left"
// record, and its values are put back without the comparison.
bool Journal::ValuesLeft(HKEY hive, const std::u16string& key, const std::vector<std::u16string>& names) {
    std::string records;
    for (const std::u16string& name : names)
        records += std::string("left ") + HiveChar(hive) + " " + Hex(Bytes(key)) + " " + Hex(Bytes(name)) + " " +
                   ValueContent(hive, key, name) + "\n";
    return Append(records, static_cast<long>(names.size()));
}

// Keeps the file's whole former content in the record, as the file is not moved aside; it has to
// run before the file is written.
bool Journal::OutsideFile(const std::string& hostPath) {
    std::string content;
    const bool had = ReadFileBytes(hostPath, content);
    // The missing folders above the file, outermost first.
    std::vector<std::string> missing;
    // Climbs from the file until a folder exists, and stops before the root. For "/etc/a/b/f" with
    // only "/etc" there, it finds "/etc/a/b", then "/etc/a", each put in front of the last.
    for (size_t slash = hostPath.rfind('/'); slash != std::string::npos && slash > 0;
         slash = hostPath.rfind('/', slash - 1)) {
        const std::string folder = hostPath.substr(0, slash);
        if (PathExists(folder)) break;
        missing.insert(missing.begin(), folder);
    }
    std::string records;
    // Folders before the file: walked backwards, the file goes first, then the inner folder, then
    // the outer one, so each is empty when its turn comes.
    for (const std::string& folder : missing) records += "outfolder " + Hex(folder) + "\n";
    records += "outside " + Hex(hostPath) + " " + (had ? "1 " + Hex(content) : std::string("0 -")) + "\n";
    return Append(records, static_cast<long>(missing.size()) + 1);
}

// When a folder and then its parent are removed, the backward walk makes the parent again first,
// so that the child has a place to go.
bool Journal::OutsideFolderRemoved(const std::string& hostPath) { return Append("outgone " + Hex(hostPath) + "\n", 1); }

// Both this record and the next make Undo stop the service; only "running" has it started again at
// the end.
bool Journal::ServiceWasRunning(const std::u16string& name) { return Append("running " + Hex(Bytes(name)) + "\n", 1); }

bool Journal::ServiceWasStopped(const std::u16string& name) { return Append("stopped " + Hex(Bytes(name)) + "\n", 1); }

// Gives the lines without their line breaks. When the file cannot be read, `lines` keeps what it
// held.
bool Journal::ReadLines(std::vector<std::string>& lines) const {
    std::string text;
    if (!ReadFileBytes(Path(), text)) return false;
    lines.clear();
    size_t i = 0;
    while (i < text.size()) {
        size_t nl = text.find('\n', i);
        // A record cut short by a kill was never acted on.
        if (nl == std::string::npos) break;
        lines.push_back(text.substr(i, nl - i));
        i = nl + 1;
    }
    return true;
}

namespace {

// A name of the program folder: relative, without empty, "." or ".." parts.
bool InsideName(const std::string& rel) {
    // Check's guard for names that are joined to the program folder and then deleted or renamed.
    // "bin/../x" and "a/" are refused (the latter has an empty last part), while "a..b" is an
    // ordinary name.
    if (rel.empty() || rel[0] == '/') return false;
    size_t i = 0;
    while (i <= rel.size()) {
        size_t slash = rel.find('/', i);
        if (slash == std::string::npos) slash = rel.size();
        const std::string part = rel.substr(i, slash - i);
        if (part.empty() || part == "." || part == "..") return false;
        i = slash + 1;
    }
    return true;
}

// Folds the ASCII letters only; other characters must match exactly.
char16_t Folded(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

// `path` is `key` or one of its parents (registry names ignore case).
bool KeyOrParent(const std::u16string& path, const std::u16string& key) {
    if (path.empty() || path.size() > key.size()) return false;
    for (size_t i = 0; i < path.size(); ++i)
        if (Folded(path[i]) != Folded(key[i])) return false;
    // The match has to end where a part of the key ends: "Software\Ab" is no parent of
    // "Software\Abc", whose next character is 'c' and not a backslash.
    return path.size() == key.size() || key[path.size()] == u'\\';
}

bool StopService(const std::u16string& name) {
    // A start under way is let to finish first: a service that is starting
    // takes no stop, and would run on from the files the roll-back removes.
    bool asked = false;
    // 3000 rounds with 10 ms between them, so about 30 seconds before it gives up. A service that
    // is gone or cannot be queried counts as stopped.
    for (int i = 0; i < 3000; ++i) {
        const DWORD state = ServiceState(name);
        if (state == 0 || state == SERVICE_STOPPED) return true;
        if (state != SERVICE_START_PENDING && state != SERVICE_STOP_PENDING && !asked) {
            BeforeChange();
            SC_HANDLE scm = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
            SC_HANDLE svc = scm ? OpenServiceW(scm, name.c_str(), SERVICE_ALL_ACCESS) : nullptr;
            SERVICE_STATUS st{};
            // Set only when the request is accepted: a refused one is tried again in the next
            // round, an accepted one is not sent twice.
            asked = svc && ControlService(svc, SERVICE_CONTROL_STOP, &st);
            if (svc) CloseServiceHandle(svc);
            if (scm) CloseServiceHandle(scm);
        }
        usleep(10000);
    }
    return false;
}

// Does not wait for the service to run; a start under way is enough.
bool StartService(const std::u16string& name) {
    const DWORD now = ServiceState(name);
    if (now == SERVICE_RUNNING || now == SERVICE_START_PENDING) return true;
    BeforeChange();
    SC_HANDLE scm = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    SC_HANDLE svc = scm ? OpenServiceW(scm, name.c_str(), SERVICE_ALL_ACCESS) : nullptr;
    const bool ok = svc && StartServiceW(svc, 0, nullptr);
    if (svc) CloseServiceHandle(svc);
    if (scm) CloseServiceHandle(scm);
    // The start also fails when something else has started the service in the meantime, so its
    // state has the last word.
    return ok || ServiceState(name) == SERVICE_RUNNING || ServiceState(name) == SERVICE_START_PENDING;
}

}  // namespace

// Goes through all the lines before one is acted on, so a single bad record stops the roll-back
// with nothing changed. Undo relies on what is proved here: the number of fields, hex that
// decodes, even sizes of UTF-16 names and a one-letter hive. A new kind of record needs a branch
// here as well as in Undo.
bool Journal::Check(const std::vector<std::string>& lines, std::string& why) const {
    auto among = [](const auto& list, const auto& item) {
        return std::find(list.begin(), list.end(), item) != list.end();
    };
    for (const std::string& line : lines) {
        const std::vector<std::string> f = Fields(line);
        std::string a, b;
        // Stays false unless a branch accepts the line, so an unknown kind or a wrong field count
        // is refused.
        bool ok = false;
        if (f[0] == "commit") {
            ok = f.size() == 1;
        } else if ((f[0] == "new" || f[0] == "moved" || f[0] == "drop") && f.size() == 2 && Unhex(f[1], a)) {
            ok = InsideName(a);
        } else if (f[0] == "folder" && f.size() == 2 && Unhex(f[1], a)) {
            // The folder itself, one of its own, or a folder that leads to it.
            ok = a == m_folder || (a.rfind(m_folder + "/", 0) == 0 && InsideName(a.substr(m_folder.size() + 1))) ||
                 (!a.empty() && a[0] == '/' && m_folder.rfind(a + "/", 0) == 0 && a.find("/..") == std::string::npos);
        } else if (f[0] == "key" && f.size() == 4 && (f[1] == "M" || f[1] == "U") && Unhex(f[2], a) &&
                   a.size() % 2 == 0 && Unhex(f[3], b)) {
            // Decoded here only to see that it can be; Undo decodes it again and does not look at
            // the result.
            KeyState state;
            size_t at = 0;
            const std::u16string path = Chars(a);
            const auto& keys = f[1] == "M" ? m_bounds.machineKeys : m_bounds.userKeys;
            ok = Decode(b, at, state) &&
                 std::any_of(keys.begin(), keys.end(), [&](const std::u16string& k) { return KeyOrParent(path, k); });
        } else if ((f[0] == "value" || f[0] == "left") && f.size() == 7 && (f[1] == "M" || f[1] == "U") &&
                   Unhex(f[2], a) && a.size() % 2 == 0 && Unhex(f[3], b) && b.size() % 2 == 0 &&
                   (f[4] == "0" || f[4] == "1") && !f[5].empty() &&
                   f[5].find_first_not_of("0123456789") == std::string::npos && f[5].size() <= 10 && Unhex(f[6], b)) {
            // A value of one of the keys the run may change.
            const std::u16string path = Chars(a);
            const auto& keys = f[1] == "M" ? m_bounds.machineKeys : m_bounds.userKeys;
            // Equal length together with KeyOrParent means the same key apart from case. A parent
            // will not do here, while it will for "keymade", whose purpose is to name parents.
            ok = std::any_of(keys.begin(), keys.end(),
                             [&](const std::u16string& k) { return k.size() == path.size() && KeyOrParent(path, k); });
        } else if (f[0] == "keymade" && f.size() == 3 && (f[1] == "M" || f[1] == "U") && Unhex(f[2], a) &&
                   a.size() % 2 == 0) {
            const std::u16string path = Chars(a);
            const auto& keys = f[1] == "M" ? m_bounds.machineKeys : m_bounds.userKeys;
            ok = std::any_of(keys.begin(), keys.end(), [&](const std::u16string& k) { return KeyOrParent(path, k); });
        } else if (f[0] == "outside" && f.size() == 4 && Unhex(f[1], a) && Unhex(f[3], b)) {
            ok = (f[2] == "0" || f[2] == "1") && among(m_bounds.outsideFiles, a);
        } else if ((f[0] == "outfolder" || f[0] == "outgone") && f.size() == 2 && Unhex(f[1], a)) {
            // Only a folder that leads to one of the outside files the run may change.
            ok = !a.empty() && a[0] == '/' && a.find("/..") == std::string::npos &&
                 std::any_of(m_bounds.outsideFiles.begin(), m_bounds.outsideFiles.end(),
                             [&a](const std::string& file) { return file.rfind(a + "/", 0) == 0; });
        } else if ((f[0] == "running" || f[0] == "stopped") && f.size() == 2 && Unhex(f[1], a) && a.size() % 2 == 0) {
            ok = among(m_bounds.services, Chars(a));
        }
        if (!ok) {
            why = "the journal holds a record that is not the runner's or names what the run may not change: " +
                  line.substr(0, 80);
            return false;
        }
    }
    return true;
}

// `completed` tells the caller which way it went: true when a commit line was found and the run
// was finished instead of undone. It is set before Complete runs, so it is true even when Complete
// then fails.
bool Journal::RollBack(std::string& why, bool& completed) {
    completed = false;
    std::vector<std::string> lines;
    if (!ReadLines(lines)) {
        why = "the journal cannot be read";
        return false;
    }
    // Given up before the undo, which adds no records and removes the file in the end.
    if (m_fd >= 0) close(m_fd), m_fd = -1;
    if (!Check(lines, why)) return false;
    if (std::find(lines.begin(), lines.end(), "commit") != lines.end()) {
        completed = true;
        return Complete(lines, why);
    }
    return Undo(lines, why);
}

// Expects lines that Check has passed. An error does not stop the walk: the other records are
// still undone, `why` keeps the last failure, and the journal stays.
bool Journal::Undo(const std::vector<std::string>& lines, std::string& why) {
    std::vector<std::string> folders;        // undone last: the journal lives in the innermost
    std::vector<std::u16string> startAtEnd;  // services that ran before the run
    // What the run left in each value it changed ("left" records, met before
    // the value's own record in reverse): a value that holds something else
    // now was written by another since, and stays. Keyed by hive, key and
    // name as the run spelled them (both records come from one call).
    std::map<std::string, std::string> left;
    auto valueId = [](const std::vector<std::string>& f) { return f[1] + " " + f[2] + " " + f[3]; };
    bool ok = true;
    // Backwards, so that the latest change is undone first and each record finds the state that
    // followed its own change.
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        const std::vector<std::string> f = Fields(*it);
        std::string a, b;
        if (f[0] == "value" || f[0] == "left" || f[0] == "keymade") {
            Unhex(f[2], a);
            const std::u16string key = Chars(a);
            const HKEY hive = HiveOf(f[1][0]);
            if (f[0] == "keymade") {
                // Made by the run for its values: removed once nothing is in it.
                if (EmptyKey(hive, key)) {
                    BeforeChange();
                    zuvo::registry::DeleteKeyTree(hive, key.c_str());
                }
                continue;
            }
            std::string name;
            Unhex(f[3], name);
            const std::string id = valueId(f);
            const std::string content = f[4] + " " + f[5] + " " + f[6];
            if (f[0] == "left") {
                left[id] = content;
                continue;
            }
            const auto was = left.find(id);
            // Say the value was 0 before the run, the run left 1 and it now holds 2: the content
            // differs from what was left, and the 2 stays. Were it still 1, the 0 would go back.
            const bool others = was != left.end() && ValueContent(hive, key, Chars(name)) != was->second;
            // Each "left" serves one "value" record. When a run wrote a value twice, the earlier
            // record meets its own "left" next and is compared with that.
            if (was != left.end()) left.erase(was);
            if (others) continue;
            Unhex(f[6], b);
            BeforeChange();
            if (RestoreValue(hive, key, Chars(name), f[4], f[5], b) != ERROR_SUCCESS)
                ok = false, why = "cannot put back the registry value " + text::ToUtf8(Chars(name));
            continue;
        }
        Unhex(f[0] == "key" ? f[2] : f[1], a);
        const std::string full = m_folder + "/" + a;
        if (f[0] == "new") {
            // A missing file is fine: the run may have ended between the record and the file, or
            // an earlier roll-back may have removed it.
            if (PathExists(full)) {
                BeforeChange();
                if (unlink(full.c_str()) != 0 && errno != ENOENT) ok = false, why = "cannot remove " + full;
            }
        } else if (f[0] == "moved") {
            // With the aside file there, whatever stands in its place is the run's and goes. With
            // only the file in its place, the move did not happen or is already undone, and
            // nothing needs doing.
            const std::string aside = full + kMovedAside;
            if (PathExists(aside)) {
                BeforeChange();
                unlink(full.c_str());
                BeforeChange();
                if (rename(aside.c_str(), full.c_str()) != 0) ok = false, why = "cannot put back " + full;
            } else if (!PathExists(full)) {
                // Neither moved aside nor in its place: the file is lost, and
                // the state before the run cannot be reached.
                ok = false, why = full + " is gone (it was neither in its place nor moved aside)";
            }
        } else if (f[0] == "folder") {
            folders.push_back(a);
        } else if (f[0] == "key") {
            Unhex(f[3], b);
            KeyState state;
            size_t at = 0;
            Decode(b, at, state);
            BeforeChange();
            if (RestoreKeyState(HiveOf(f[1][0]), Chars(a), state) != ERROR_SUCCESS)
                ok = false, why = "cannot put back the registry key " + text::ToUtf8(Chars(a));
        } else if (f[0] == "outfolder") {
            // Made for the outside file, which is gone again: removed when empty.
            if (PathExists(a)) {
                BeforeChange();
                // rmdir refuses a folder that still holds something, so one that others have used
                // stays; that is no error.
                rmdir(a.c_str());
            }
        } else if (f[0] == "outgone") {
            if (!PathExists(a)) {
                BeforeChange();
                if (mkdir(a.c_str(), 0755) != 0 && errno != EEXIST) ok = false, why = "cannot make " + a + " again";
            }
        } else if (f[0] == "outside") {
            Unhex(f[3], b);
            BeforeChange();
            // "1" means that the file existed and its content is written back, "0" that it did not
            // and is deleted, where a file already gone is fine. The condition is true on failure.
            if (f[2] == "1" ? !WriteFileBytes(a, b) : (unlink(a.c_str()) != 0 && errno != ENOENT))
                ok = false, why = "cannot put back " + a;
        } else if (f[0] == "running" || f[0] == "stopped") {
            // Whatever the run left running of the service stops before the
            // files and keys it ran on go back; the state the service had
            // before the run (its earliest record) is restored at the end.
            const std::u16string name = Chars(a);
            if (!StopService(name)) ok = false, why = "cannot stop " + text::ToUtf8(name);
            // An older record replaces what a newer one said. With "running" and later "stopped"
            // for one service, the walk meets "stopped" first and "running" last, so the service
            // is started, and only once.
            startAtEnd.erase(std::remove(startAtEnd.begin(), startAtEnd.end(), name), startAtEnd.end());
            if (f[0] == "running") startAtEnd.push_back(name);
        }
    }
    // Services are not started on a half-restored state, and the journal is still there for the
    // next attempt.
    if (!ok) return false;
    // After the files and keys are back, but before the journal goes, so that a failed start can
    // be tried again.
    for (const std::u16string& name : startAtEnd)
        if (!StartService(name)) {
            why = "cannot start " + text::ToUtf8(name) + " again";
            return false;
        }
    // Folders the run made, innermost first (they were journaled outermost
    // first): those in the program folder, then the journal with the folders
    // the run made for it.
    std::vector<std::string> chain;
    // `folders` was filled by the backward walk and is innermost first already. The program folder
    // itself does not match the prefix with its slash, so it goes to `chain` with the folders
    // above it.
    for (const std::string& folder : folders) {
        if (folder.rfind(m_folder + "/", 0) == 0) {
            BeforeChange();
            rmdir(folder.c_str());
        } else {
            chain.push_back(folder);
        }
    }
    return RemoveJournal(chain, why);
}

// The folder's only entry is `entry` (or it has none).
static bool OnlyEntry(const std::string& folder, const std::string& entry) {
    DIR* dir = opendir(folder.c_str());
    // A folder that cannot be listed is not known to hold nothing else, so the staging rename is
    // not tried.
    if (!dir) return false;
    bool only = true;
    while (const dirent* e = readdir(dir))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0 && e->d_name != entry) only = false;
    closedir(dir);
    return only;
}

bool Journal::RemoveJournal(const std::vector<std::string>& chain, std::string& why) {
    if (m_fd >= 0) close(m_fd), m_fd = -1;
    // `chain`: the program folder and the folders above it that go with the
    // journal, innermost first. When they hold nothing but each other and the
    // journal, the outermost is first renamed to its staging name: a kill
    // then leaves only that staging folder, which the next run removes,
    // never an empty program folder without its journal.
    // Each folder of the chain must hold the one before it directly: a
    // journal naming a folder twice or out of order is undone without the
    // staging rename.
    bool alone = !chain.empty() && chain.front() == m_folder;
    // For a chain of "/opt/x/y" and "/opt/x", the first may hold only the journal and the second
    // only "y". One foreign entry anywhere rules out the rename, which would carry that entry
    // along.
    for (size_t i = 0; alone && i < chain.size(); ++i) {
        std::string entry = kJournalName;
        if (i > 0) {
            const std::string& inner = chain[i - 1];
            const std::string prefix = chain[i] + "/";
            // The inner folder must lie directly in this one: its path starts with this path and a
            // slash, and no further slash follows.
            alone = inner.size() > prefix.size() && inner.compare(0, prefix.size(), prefix) == 0 &&
                    inner.find('/', prefix.size()) == std::string::npos;
            if (!alone) break;
            entry = inner.substr(prefix.size());
        }
        alone = OnlyEntry(chain[i], entry);
    }
    std::string journal = Path();
    std::vector<std::string> gone = chain;
    if (alone) {
        const std::string staging = chain.back() + kWrittenAside;
        BeforeChange();
        if (rename(chain.back().c_str(), staging.c_str()) == 0) {
            // Only the outermost name has changed, so each path keeps its tail: "/opt/x/y" becomes
            // the staging name of "/opt/x" followed by "/y". If the rename fails, the steps below
            // work under the old names.
            for (std::string& folder : gone) folder = staging + folder.substr(chain.back().size());
            journal = gone.front() + "/" + kJournalName;
        }
    }
    BeforeChange();
    if (unlink(journal.c_str()) != 0 && errno != ENOENT) {
        why = "cannot remove the journal";
        return false;
    }
    for (const std::string& folder : gone) {
        BeforeChange();
        // A folder with something else in it stays, and so do those above it; the result is still
        // a success, as the journal is gone.
        rmdir(folder.c_str());
    }
    return true;
}

bool Journal::Complete(const std::vector<std::string>& lines, std::string& why) {
    // The moved-aside files, then the runner's own files, then the folders
    // they leave empty (deepest first), the journal, and the program folder
    // when nothing else is in it. Each step may be repeated: a kill here
    // leaves the journal, and the next run completes it again.
    std::vector<std::string> removed;
    // All the moved-aside files go before the first of the runner's own, whatever the order of
    // their lines.
    for (const std::string kind : {"moved", "drop"}) {
        for (const std::string& line : lines) {
            const std::vector<std::string> f = Fields(line);
            std::string rel;
            if (f[0] != kind || !Unhex(f[1], rel)) continue;
            const std::string full = m_folder + "/" + rel + (kind == "moved" ? kMovedAside : "");
            BeforeChange();
            // A file already gone was deleted by an earlier attempt that did not get to the end.
            if (unlink(full.c_str()) != 0 && errno != ENOENT) {
                why = "cannot remove " + full + ": " + std::strerror(errno);
                return false;
            }
            // Also noted when the file was already gone, so that a repeated pass still clears the
            // folders it left.
            removed.push_back(rel);
        }
    }
    // Each parent folder once: "a/b/c.txt" adds "a/b" and "a".
    std::set<std::string> unique;
    for (const std::string& rel : removed)
        for (size_t slash = rel.rfind('/'); slash != std::string::npos && slash > 0; slash = rel.rfind('/', slash - 1))
            unique.insert(rel.substr(0, slash));
    std::vector<std::string> folders(unique.begin(), unique.end());
    // A folder's path is always longer than its parent's, so sorting by length alone puts children
    // first.
    std::stable_sort(folders.begin(), folders.end(),
                     [](const std::string& x, const std::string& y) { return x.size() > y.size(); });
    for (const std::string& folder : folders) {
        BeforeChange();
        rmdir((m_folder + "/" + folder).c_str());
    }
    // A removal leaves no program folder: it goes with the journal when
    // nothing else is in it.
    return RemoveJournal(removed.empty() ? std::vector<std::string>{} : std::vector<std::string>{m_folder}, why);
}

// `committed` separates the two kinds of failure: false means that the commit record was not
// confirmed on disk, true that the run stands and only its clean-up is unfinished, which RollBack
// will complete.
bool Journal::Commit(std::string& why, const std::vector<std::string>& last, bool& committed) {
    // The commit record is the point of no return: written and flushed
    // whole (with the runner's own files to delete after it), or not at all.
    std::string records;
    // Before the commit line, so that no commit can be read without its deletions. If only "drop"
    // lines reach the disk, Undo passes over them, and the files they name are still there.
    for (const std::string& rel : last) records += "drop " + Hex(rel) + "\n";
    records += "commit\n";
    committed = false;
    if (!Append(records, static_cast<long>(last.size()) + 1)) {
        why = "cannot write the journal's commit record";
        return false;
    }
    committed = true;
    std::vector<std::string> lines;
    // Read back whole, because the clean-up also needs the "moved" records written earlier in the
    // run.
    if (!ReadLines(lines)) {
        why = "the journal cannot be read";
        return false;
    }
    return Complete(lines, why);
}

// A test hook that ends the process just before its n-th change, n taken from ZUVO_SETUP_KILL_AT:
// with 3, two changes are made and the third is not. Unset, zero or not a number, it does nothing.
// A new step that changes something needs this call in front of it, or a test cannot stop there.
void BeforeChange() {
    static const long killAt = [] {
        const char* at = std::getenv("ZUVO_SETUP_KILL_AT");
        return at ? std::atol(at) : 0L;
    }();
    static long changes = 0;
    // SIGKILL cannot be caught, so no destructor or clean-up runs, just as in a sudden end.
    if (killAt > 0 && ++changes == killAt) kill(getpid(), SIGKILL);
}

}  // namespace zuvo::setup
