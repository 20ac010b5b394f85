#include "platform/Registry.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/MachineRoot.h"
#include "platform/SafeOpen.h"
#include "platform/SystemInfo.h"
#include "platform/Text.h"
#include "platform/WinError.h"

namespace {

// Windows' limits on names: 255 characters for a key name, 16383 for a
// value name.
constexpr size_t kMaxKeyNameChars = 255;
constexpr size_t kMaxValueNameChars = 16383;
// How long a writer waits for another process's transaction to end.
constexpr int kBusyTimeoutMs = 10000;

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS keys("
    "  id INTEGER PRIMARY KEY AUTOINCREMENT,"
    "  parent INTEGER NOT NULL,"    // 0 for the root of a hive
    "  path TEXT NOT NULL UNIQUE,"  // full path, ASCII lower case: hklm\software\...
    "  name TEXT NOT NULL,"         // last component, as first created
    "  written INTEGER NOT NULL);"  // last change, FILETIME ticks
    "CREATE INDEX IF NOT EXISTS keys_parent ON keys(parent, path);"
    "CREATE TABLE IF NOT EXISTS vals("
    "  key INTEGER NOT NULL REFERENCES keys(id) ON DELETE CASCADE,"
    "  fold TEXT NOT NULL,"  // name in ASCII lower case
    "  name TEXT NOT NULL,"
    "  type INTEGER NOT NULL,"
    "  data BLOB NOT NULL,"
    "  PRIMARY KEY(key, fold));"
    // A key's values in the order they were first set (rowid order), as
    // enumeration reads them: without it every step of an enumeration
    // sorted the key's values in a temporary tree. A hive made before has
    // it from its first writer's opening on.
    "CREATE INDEX IF NOT EXISTS vals_order ON vals(key);"
    // A value's change stamps its key's last write (FILETIME ticks of the
    // database's clock), in the statement that makes it.
    "CREATE TRIGGER IF NOT EXISTS vals_added AFTER INSERT ON vals BEGIN"
    "  UPDATE keys SET written = CAST((julianday('now') - 2305813.5) * 864000000000 AS INTEGER)"
    "  WHERE id = NEW.key; END;"
    "CREATE TRIGGER IF NOT EXISTS vals_changed AFTER UPDATE ON vals BEGIN"
    "  UPDATE keys SET written = CAST((julianday('now') - 2305813.5) * 864000000000 AS INTEGER)"
    "  WHERE id = NEW.key; END;";

// The hardware key that carries the machine profile's processor name.
constexpr const char16_t* kProcessorKey = u"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0";

std::string Fold(std::string s) {
    for (char& c : s) c = zuvo::text::FoldLower(c);
    return s;
}

int64_t Now() {
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    return static_cast<int64_t>((static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
}

LONG FromSqlite(int rc) {
    switch (rc & 0xFF) {
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH: return ERROR_ACCESS_DENIED;
    case SQLITE_FULL: return ERROR_DISK_FULL;
    case SQLITE_NOMEM: return ERROR_OUTOFMEMORY;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return ERROR_REGISTRY_CORRUPT;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return ERROR_CANTWRITE;
    case SQLITE_CONSTRAINT: return rc == SQLITE_CONSTRAINT_FOREIGNKEY ? ERROR_KEY_DELETED : ERROR_CANTWRITE;
    default: return ERROR_REGISTRY_IO_FAILED;
    }
}

struct OpenKey {
    int64_t id;
    std::string path;  // folded
    REGSAM granted;
    uint64_t generation;
    int hive;  // Hive: which database holds it
    // Created-or-opened from this process's memory of the key's id, without
    // asking the database: another process may have deleted the key since
    // (its values went with it, so reads find nothing, as in a new key), and
    // the first write then makes it again.
    bool remembered = false;
    // The path as the caller spelled it (the hive's root folded), to make a
    // remembered key again under its own spelling.
    std::string spelled;
};

// A prepared statement of the cache, reset when the holder leaves.
class Stmt {
public:
    explicit Stmt(sqlite3_stmt* s) : m_s(s) {}
    ~Stmt() {
        if (m_s) {
            sqlite3_reset(m_s);
            sqlite3_clear_bindings(m_s);
        }
    }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    bool Ok() const { return m_s != nullptr; }
    Stmt& Bind(int i, int64_t v) {
        sqlite3_bind_int64(m_s, i, v);
        return *this;
    }
    Stmt& Bind(int i, const std::string& v) {
        sqlite3_bind_text(m_s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Stmt& BindBlob(int i, const void* p, size_t n) {
        sqlite3_bind_blob(m_s, i, n ? p : "", static_cast<int>(n), SQLITE_TRANSIENT);
        return *this;
    }
    int Step() { return sqlite3_step(m_s); }
    int64_t Int(int c) const { return sqlite3_column_int64(m_s, c); }
    std::string Text(int c) const {
        const unsigned char* t = sqlite3_column_text(m_s, c);
        return t ? std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(m_s, c)))
                 : std::string();
    }
    const void* Blob(int c) const { return sqlite3_column_blob(m_s, c); }
    DWORD Bytes(int c) const { return static_cast<DWORD>(sqlite3_column_bytes(m_s, c)); }

private:
    sqlite3_stmt* m_s;
};

// The values of the machine hive that members do not read, by their folded
// names: the pass phrase of the service's own encrypted files, the guest
// account's password and the free Wi-Fi account's password. Their readers are
// the service (the engine) and the machine root's owner; a member's desktop
// asks the engine for a guest login without the guest password. Two secrets
// stay readable because every member's desktop needs them itself: the
// per-user files' pass phrase ("UserPrefsPassPhrase"), with which it encrypts
// its own preference files, and the FTP account's password ("FTP Password"),
// with which it uploads its own Wi-Fi help report and crash dump (FTP sends
// the password itself, so whoever logs in must hold it).
constexpr const char* kMembersDoNotRead =
    "PRAGMA secure_delete = ON;"
    "DELETE FROM vals WHERE fold IN ('preffilespassphrase', 'guestpassword', 'freewifipassword');";

// The machine hive as members of the product's group read it. They may not
// write the hive, and they get no access to its log and log index either
// (0600): whoever can open the index can hold a lock on it that stalls every
// writer. Instead each writer (root or the machine root's owner) keeps a copy,
// "registry-view.db", that it replaces (never changes in place) after its
// commits; members open that copy without any lock (immutable) and open it
// again when it has been replaced. The first four commits of any 50 ms are
// copied before they return; the rest of a burst is copied together, at most
// every 50 ms, by a thread of the writer's, so members see a burst's last
// value within that time.
std::string ViewOf(const std::string& database) {
    size_t slash = database.rfind('/');
    return (slash == std::string::npos ? std::string() : database.substr(0, slash + 1)) + "registry-view.db";
}

class ViewPublisher {
public:
    static ViewPublisher& Get() {
        static auto* p = new ViewPublisher;  // never destroyed: used at exit
        return *p;
    }

    // A commit to the machine hive at `database`.
    void Committed(const std::string& database) {
        std::unique_lock<std::mutex> g(m_lock);
        auto now = std::chrono::steady_clock::now();
        if (!m_pending.empty() && m_pending != database) {
            // Another root's hive waits: its copy is made first.
            std::string other = std::move(m_pending);
            m_pending.clear();
            g.unlock();
            Publish(other);
            g.lock();
        }
        // The first few commits of each 50 ms are copied before they
        // return, so that what a process wrote is what the next process
        // reads; the rest of a burst is copied once, a little later.
        if (now - m_windowStart >= kGap) {
            m_windowStart = now;
            m_inWindow = 0;
        }
        if (m_pending.empty() && m_inWindow < kAtOnce) {
            ++m_inWindow;
            m_last = now;
            g.unlock();
            Publish(database);
            return;
        }
        m_pending = database;
        if (!m_thread) {
            m_thread = true;
            std::thread([this] { Run(); }).detach();
        }
        m_wake.notify_one();
    }

    // At the end of the process's use of the registry: what waits is copied
    // now, after a copy the thread is making.
    void Flush() {
        std::string database;
        {
            std::unique_lock<std::mutex> g(m_lock);
            m_idle.wait(g, [this] { return !m_busy; });
            database = std::move(m_pending);
            m_pending.clear();
        }
        if (!database.empty()) Publish(database);
    }

    // Makes the copy of `database` now: the hive's pages as one read of it
    // sees them, copied into memory, written to a temporary and renamed
    // over the view. The hive stays open for the next copy (as long as it is
    // the same file), and the copy is not synced: the hive's own commits
    // are not either, and a view a crash left broken is found so and made
    // again by the next writer to open the hive (ViewStale).
    void Publish(const std::string& database) {
        std::lock_guard<std::mutex> g(m_publishing);
        const std::string view = ViewOf(database);
        const std::string temporary = view + ".tmp." + std::to_string(getpid());
        struct stat st {};
        if (stat(database.c_str(), &st) != 0) {
            CloseSource();
            return;
        }
        if (!OpenSource(database, st)) return;
        // The copy starts empty each time: a copy of a hive with a log says
        // so in its header, and a second copy into it would look for a log
        // it cannot have.
        bool ok = sqlite3_deserialize(m_image, "main", nullptr, 0, 0,
                                      SQLITE_DESERIALIZE_RESIZEABLE | SQLITE_DESERIALIZE_FREEONCLOSE) == SQLITE_OK;
        if (sqlite3_backup* b = ok ? sqlite3_backup_init(m_image, "main", m_source, "main") : nullptr) {
            ok = sqlite3_backup_step(b, -1) == SQLITE_DONE;
            ok = sqlite3_backup_finish(b) == SQLITE_OK && ok;
        }
        // The secrets stay the writers': the copy is made a plain database
        // (its header's two format bytes; a copy with a log cannot change
        // in memory) in a buffer of its own, the secrets are deleted and
        // the pages they were on zeroed, so that no byte of them reaches
        // the members' copy.
        if (ok) {
            sqlite3_int64 plainSize = 0;
            unsigned char* plain = sqlite3_serialize(m_image, "main", &plainSize, 0);
            ok = plain && plainSize >= 100;
            if (ok) {
                plain[18] = plain[19] = 1;
                // The buffer is the copy's from here on, also when this fails.
                ok = sqlite3_deserialize(m_image, "main", plain, plainSize, plainSize,
                                         SQLITE_DESERIALIZE_RESIZEABLE | SQLITE_DESERIALIZE_FREEONCLOSE) == SQLITE_OK;
            } else {
                sqlite3_free(plain);
            }
            ok = ok && sqlite3_exec(m_image, kMembersDoNotRead, nullptr, nullptr, nullptr) == SQLITE_OK;
        }
        // The copy's own bytes, not copied again (it lives in memory).
        sqlite3_int64 size = 0;
        unsigned char* bytes = ok ? sqlite3_serialize(m_image, "main", &size, SQLITE_SERIALIZE_NOCOPY) : nullptr;
        // A plain database file, not one with a log: its header's two format
        // bytes say so, and its readers look for no log.
        ok = bytes && size >= 100;
        if (ok) bytes[18] = bytes[19] = 1;
        int fd = ok ? CreateTemporary(temporary) : -1;
        ok = fd >= 0 && WriteAll(fd, bytes, static_cast<size_t>(size));
        if (fd >= 0) {
            if (geteuid() == 0) (void)fchown(fd, st.st_uid, st.st_gid);
            ok = close(fd) == 0 && ok;
        }
        ok = ok && rename(temporary.c_str(), view.c_str()) == 0;
        if (!ok) {
            unlink(temporary.c_str());
            // Whatever failed is not kept for the next copy.
            CloseSource();
        }
    }

    // The hive is not read again by this process (its root changes, or the
    // process's use of the registry ends).
    void Release() {
        std::lock_guard<std::mutex> g(m_publishing);
        CloseSource();
    }

private:
    static constexpr std::chrono::milliseconds kGap{50};
    static constexpr int kAtOnce = 4;

    void Run() {
        std::unique_lock<std::mutex> g(m_lock);
        for (;;) {
            m_wake.wait(g, [this] { return !m_pending.empty(); });
            m_wake.wait_until(g, m_last + kGap);
            if (m_pending.empty()) continue;
            std::string database = std::move(m_pending);
            m_pending.clear();
            m_last = std::chrono::steady_clock::now();
            m_busy = true;
            g.unlock();
            Publish(database);
            g.lock();
            m_busy = false;
            m_idle.notify_all();
        }
    }

    std::mutex m_lock;
    std::condition_variable m_wake, m_idle;
    bool m_busy = false;
    std::string m_pending;
    std::chrono::steady_clock::time_point m_last{};
    std::chrono::steady_clock::time_point m_windowStart{};
    int m_inWindow = 0;
    bool m_thread = false;

    // The hive read for the copies (the file at that path with that
    // inode), and the copy in memory; both under m_publishing.
    bool OpenSource(const std::string& database, const struct stat& st) {
        if (m_source && m_sourcePath == database && m_sourceDev == st.st_dev && m_sourceIno == st.st_ino) return true;
        CloseSource();
        // The copy: a database in memory whose bytes can be handed out as
        // they are (Publish).
        if (sqlite3_open_v2(database.c_str(), &m_source, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) !=
                SQLITE_OK ||
            sqlite3_open_v2(":memory:", &m_image, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
            CloseSource();
            return false;
        }
        sqlite3_busy_timeout(m_source, kBusyTimeoutMs);
        // Copies a writer killed while it made them left behind (its pid in
        // the name) go; a live writer's are left alone.
        const size_t slash = database.rfind('/');
        if (slash != std::string::npos) zuvo::safeopen::SweepTemporaries(database.substr(0, slash), "registry-view.db");
        m_sourcePath = database;
        m_sourceDev = st.st_dev;
        m_sourceIno = st.st_ino;
        return true;
    }
    void CloseSource() {
        sqlite3_close_v2(m_image);
        sqlite3_close_v2(m_source);
        m_image = m_source = nullptr;
        m_sourcePath.clear();
    }
    // A new temporary, never a file or link someone left under its name
    // (our own leftover of a failed copy is removed first). Made 0640 less
    // the umask, which is the group's readable mode CreationMode(0640)
    // gives (for a mode without the group's write and search they agree),
    // without reading the umask from /proc on every copy.
    static int CreateTemporary(const std::string& path) {
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0640);
        if (fd < 0 && errno == EEXIST) {
            unlink(path.c_str());
            fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0640);
        }
        return fd;
    }
    static bool WriteAll(int fd, const unsigned char* data, size_t size) {
        while (size > 0) {
            ssize_t n = write(fd, data, size);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            data += n;
            size -= static_cast<size_t>(n);
        }
        return true;
    }

    std::mutex m_publishing;
    sqlite3* m_source = nullptr;
    sqlite3* m_image = nullptr;
    std::string m_sourcePath;
    dev_t m_sourceDev = 0;
    ino_t m_sourceIno = 0;
};

// One database of the registry: the machine's (HKLM, HKCR) or the calling
// user's (HKCU), each with its own connection and cache of statements.
class Db {
public:
    bool IsOpen() const { return m_db != nullptr; }
    bool ReadOnly() const { return m_readOnly; }
    // Whether this is a member's view of the machine hive.
    bool IsView() const { return !m_view.empty(); }
    // The file this connection reads: the view, else the database.
    const std::string& ReadPath() const { return m_view.empty() ? m_path : m_view; }
    int Changes() const { return m_db ? sqlite3_changes(m_db) : 0; }
    const std::string& Path() const { return m_path; }

    Stmt Prepare(const char* sql) {
        if (!m_db) return Stmt(nullptr);
        auto it = m_stmts.find(sql);
        if (it != m_stmts.end()) return Stmt(it->second);
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK)
            return Stmt(nullptr);
        m_stmts.emplace(sql, s);
        return Stmt(s);
    }

    int Exec(const char* sql) {
        Stmt s = Prepare(sql);
        if (!s.Ok()) return m_db ? sqlite3_errcode(m_db) : SQLITE_CANTOPEN;
        int rc = s.Step();
        return rc == SQLITE_DONE || rc == SQLITE_ROW ? SQLITE_OK : rc;
    }

    // A write transaction: the database's write lock is taken at once, so
    // nothing read inside it can change before the commit.
    LONG Begin() {
        if (!m_db) return ERROR_REGISTRY_IO_FAILED;
        if (m_readOnly) return ERROR_ACCESS_DENIED;
        // Inside a WritingTogether transaction, every change joins it.
        if (m_together) return ERROR_SUCCESS;
        // What was read together ends first: the write then sees every
        // commit before it, and the reads after it see the write.
        EndReading();
        int rc = Exec("BEGIN IMMEDIATE");
        return rc == SQLITE_OK ? ERROR_SUCCESS : FromSqlite(rc);
    }
    LONG Commit() {
        if (m_together) return ERROR_SUCCESS;
        int rc = Exec("COMMIT");
        if (rc != SQLITE_OK) {
            Exec("ROLLBACK");
            return FromSqlite(rc);
        }
        return ERROR_SUCCESS;
    }
    LONG Rollback(LONG error) {
        // A failed change inside a WritingTogether transaction fails it whole.
        if (m_together) m_togetherFailed = true;
        else Exec("ROLLBACK");
        return error;
    }

    // A WritingTogether transaction: begun with the write lock at once,
    // ended by its commit (nothing of it kept when a change in it failed)
    // or by its rollback.
    LONG BeginTogether() {
        LONG err = Begin();
        if (err != ERROR_SUCCESS) return err;
        m_together = true;
        m_togetherFailed = false;
        return ERROR_SUCCESS;
    }
    LONG EndTogether(bool commit) {
        if (!m_together) return ERROR_SUCCESS;
        m_together = false;
        if (commit && !m_togetherFailed) return Commit();
        Exec("ROLLBACK");
        return commit ? ERROR_REGISTRY_IO_FAILED : ERROR_SUCCESS;
    }

    // Reads from now on share one read of the database (one snapshot, one
    // taking and leaving of its locks) until EndReading or the next write.
    void ReadTogether() {
        if (m_reading || !m_db || sqlite3_get_autocommit(m_db) == 0) return;
        m_reading = Exec("BEGIN") == SQLITE_OK;
    }
    void EndReading() {
        if (!m_reading) return;
        m_reading = false;
        m_found.clear();
        m_values.clear();
        m_valueBytes = 0;
        if (m_db && sqlite3_get_autocommit(m_db) == 0) Exec("COMMIT");
    }

    // The id of a key by its folded path; 0 when absent. Reads together see
    // one snapshot, so what they found (a key, or none: a window's look-up of
    // a setting nobody wrote, repeated by each of its controls) is kept until
    // they end, which every write of this process makes them do first.
    int64_t Find(const std::string& path) {
        if (m_reading)
            if (auto it = m_found.find(path); it != m_found.end()) return it->second;
        Stmt s = Prepare("SELECT id FROM keys WHERE path = ?1");
        if (!s.Ok()) return 0;
        s.Bind(1, path);
        const int64_t id = s.Step() == SQLITE_ROW ? s.Int(0) : 0;
        if (m_reading && m_found.size() < kMaxRemembered) m_found.emplace(path, id);
        return id;
    }

    // A value as read.
    struct Value {
        DWORD type = 0;
        std::string data;
    };
    using Values = std::unordered_map<std::string, Value>;  // by folded name

    // The values of key `id` while reads are together: all of them are read
    // with the key's first value asked for (a window's controls ask for many
    // values of one key, one after another) and kept, like Find's answers,
    // until the reads end; null when the reads are not together or the key's
    // values are too large to keep (they are then read one at a time).
    const Values* ValuesOf(int64_t id) {
        if (!m_reading) return nullptr;
        if (auto it = m_values.find(id); it != m_values.end()) return it->second ? &*it->second : nullptr;
        if (m_values.size() >= kMaxRemembered) return nullptr;
        std::optional<Values> values(std::in_place);
        Stmt s = Prepare("SELECT fold, type, data FROM vals WHERE key = ?1");
        if (!s.Ok()) return nullptr;
        s.Bind(1, id);
        int rc;
        size_t bytes = 0;
        while ((rc = s.Step()) == SQLITE_ROW) {
            const DWORD size = s.Bytes(2);
            bytes += size;
            if (m_valueBytes + bytes > kMaxValueBytes) {
                values.reset();
                break;
            }
            const auto* data = static_cast<const char*>(s.Blob(2));
            (*values)[s.Text(0)] = Value{static_cast<DWORD>(s.Int(1)), std::string(data ? data : "", size)};
        }
        if (values && rc != SQLITE_DONE) return nullptr;  // an error: asked again, one value at a time
        m_valueBytes += values ? bytes : 0;
        auto& kept = m_values[id] = std::move(values);
        return kept ? &*kept : nullptr;
    }

    // Creates the key `path` + components inside a transaction that the
    // caller holds; parentId is the id of `path`.
    LONG CreateChain(int64_t parentId, std::string path, const std::vector<std::string>& names, int64_t& id,
                     bool& created) {
        created = false;
        id = parentId;
        for (const auto& name : names) {
            path += '\\';
            path += Fold(name);
            int64_t found = Find(path);
            if (!found) {
                Stmt s = Prepare("INSERT INTO keys(parent, path, name, written) VALUES(?1, ?2, ?3, ?4)");
                if (!s.Ok()) return ERROR_REGISTRY_IO_FAILED;
                s.Bind(1, id).Bind(2, path).Bind(3, name).Bind(4, Now());
                int rc = s.Step();
                if (rc != SQLITE_DONE) return FromSqlite(rc);
                found = sqlite3_last_insert_rowid(m_db);
                created = true;
            }
            id = found;
        }
        return ERROR_SUCCESS;
    }

    // The root of a hive, created when missing (and writable).
    LONG Root(const std::string& path, const std::string& name, int64_t& id) {
        // A hive's root is never deleted, so its id is kept for the
        // connection's life (one query less on every call).
        if (auto it = m_roots.find(path); it != m_roots.end()) {
            id = it->second;
            return ERROR_SUCCESS;
        }
        id = Find(path);
        if (id) {
            m_roots.emplace(path, id);
            return ERROR_SUCCESS;
        }
        LONG err = Begin();
        if (err != ERROR_SUCCESS) return err == ERROR_ACCESS_DENIED ? ERROR_FILE_NOT_FOUND : err;
        Stmt s = Prepare("INSERT OR IGNORE INTO keys(parent, path, name, written) VALUES(0, ?1, ?2, ?3)");
        if (!s.Ok()) return Rollback(ERROR_REGISTRY_IO_FAILED);
        s.Bind(1, path).Bind(2, name).Bind(3, Now());
        int rc = s.Step();
        if (rc != SQLITE_DONE) return Rollback(FromSqlite(rc));
        id = Find(path);
        return Commit();
    }

    // Ids of keys this process has seen, by folded path. Ids are never
    // reused (AUTOINCREMENT), so a remembered id names that key or a key
    // since deleted, never another one.
    int64_t Remembered(const std::string& path) const {
        auto it = m_keyIds.find(path);
        return it == m_keyIds.end() ? 0 : it->second;
    }
    void Remember(const std::string& path, int64_t id) {
        if (m_keyIds.size() >= kMaxRemembered) m_keyIds.clear();
        m_keyIds[path] = id;
    }
    void ForgetKeys() { m_keyIds.clear(); }

    // Inside a write transaction: the id of the key at a path (its first
    // component the hive's folded root), made with its missing parents when
    // absent.
    LONG MakePath(const std::string& path, int64_t& id) {
        size_t cut = path.find('\\');
        std::string at = path.substr(0, cut);
        id = Find(at);
        if (!id) return ERROR_KEY_DELETED;  // a hive's root is never deleted
        std::vector<std::string> names;
        while (cut != std::string::npos) {
            size_t next = path.find('\\', cut + 1);
            names.push_back(path.substr(cut + 1, next == std::string::npos ? std::string::npos : next - cut - 1));
            cut = next;
        }
        bool created = false;
        return CreateChain(id, at, names, id, created);
    }

    sqlite3* Handle() const { return m_db; }

    // Opens the database at path, made with `mode` (less the umask) when
    // new. A process that may not write it reads it.
    // The machine hive (`machine`): a process that may not write it reads
    // the writers' view of it instead.
    LONG Open(const std::string& path, mode_t mode, bool ownOnly = false, bool machine = false) {
        Close();
        m_path = path;
        if (machine && !MayWrite(path)) return OpenView(path);
        if (!PrepareFiles(path, mode, ownOnly, machine)) return ERROR_ACCESS_DENIED;
        int rc = sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                 nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_close_v2(m_db);
            m_db = nullptr;
            rc = sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
        }
        if (rc != SQLITE_OK) {
            Close();
            m_path = path;
            return ERROR_REGISTRY_IO_FAILED;
        }
        sqlite3_extended_result_codes(m_db, 1);
        sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
        m_readOnly = sqlite3_db_readonly(m_db, "main") == 1;
        // Write-ahead log: readers never wait for writers; a commit is
        // durable against a crash of the process without a sync per write.
        // The log is merged into the database file whenever it passes a
        // bounded size, and when the process's use of the registry ends
        // (Close), so that the database file alone holds every committed
        // value once the last writer is gone. The log and its index stay
        // (emptied): a reader who may not create them can still open the
        // database when no writer runs.
        sqlite3_exec(m_db, "PRAGMA foreign_keys=ON", nullptr, nullptr, nullptr);
        if (!m_readOnly) {
            int persist = 1;
            sqlite3_file_control(m_db, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
            sqlite3_exec(m_db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
            sqlite3_exec(m_db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
            sqlite3_exec(m_db, kLogLimits, nullptr, nullptr, nullptr);
            if (machine) {
                // After every commit: the log merged past its limit (as
                // SQLite's own hook does) and the members' view renewed.
                sqlite3_wal_hook(m_db, Committed, this);
            }
            rc = sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            if (rc == SQLITE_OK) rc = sqlite3_exec(m_db, kSchema, nullptr, nullptr, nullptr);
            if (rc == SQLITE_OK) rc = sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
            if (rc != SQLITE_OK) {
                sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
                LONG err = FromSqlite(rc);
                Close();
                m_path = path;
                return err;
            }
        }
        if (machine && !m_readOnly && ViewStale(path)) ViewPublisher::Get().Committed(path);
        return ERROR_SUCCESS;
    }

    // A database in memory with the schema, seen by this process alone.
    LONG OpenMemory() {
        Close();
        if (sqlite3_open_v2(":memory:", &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK ||
            sqlite3_exec(m_db, "PRAGMA foreign_keys=ON", nullptr, nullptr, nullptr) != SQLITE_OK ||
            sqlite3_exec(m_db, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK) {
            Close();
            return ERROR_REGISTRY_IO_FAILED;
        }
        sqlite3_extended_result_codes(m_db, 1);
        m_path = ":memory:";
        return ERROR_SUCCESS;
    }

    // A member's view: opened again when a writer has replaced it since.
    void RenewView() {
        if (m_view.empty()) return;
        struct stat st {};
        if (lstat(m_view.c_str(), &st) != 0 || st.st_ino == m_viewIno) return;
        // Replaced (or made for the first time) by a writer.
        std::string path = m_path;
        OpenView(path);
    }

    // Merges the log into the database file as far as other processes'
    // readers allow, and closes.
    void Close() {
        EndReading();
        for (auto& [sql, s] : m_stmts) sqlite3_finalize(s);
        m_stmts.clear();
        if (m_db) {
            if (!m_readOnly) sqlite3_wal_checkpoint_v2(m_db, "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
            sqlite3_close_v2(m_db);
        }
        m_db = nullptr;
        m_readOnly = false;
        m_roots.clear();
        m_keyIds.clear();
        m_path.clear();
        m_view.clear();
        m_viewIno = 0;
    }

private:
    static int Committed(void* self, sqlite3* db, const char* name, int pages) {
        if (pages >= 1000) sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        ViewPublisher::Get().Committed(static_cast<Db*>(self)->m_path);
        return SQLITE_OK;
    }

    // Whether this process may write the hive at `path` (or make it).
    static bool MayWrite(const std::string& path) {
        if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0) return true;
        if (errno != ENOENT) return errno != EACCES;
        size_t slash = path.rfind('/');
        std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
        return faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) == 0 || errno != EACCES;
    }

    // Whether the members' view is older than the hive's last change, or
    // not a whole database (its copies are not synced: a crash may leave
    // one that never reached the disk).
    static bool ViewStale(const std::string& path) {
        struct stat view {
        }, st{};
        if (stat(ViewOf(path).c_str(), &view) != 0 || !ViewWhole(ViewOf(path), view)) return true;
        for (const char* suffix : {"", "-wal"}) {
            if (stat((path + suffix).c_str(), &st) == 0 &&
                (st.st_mtim.tv_sec > view.st_mtim.tv_sec ||
                 (st.st_mtim.tv_sec == view.st_mtim.tv_sec && st.st_mtim.tv_nsec >= view.st_mtim.tv_nsec)))
                return true;
        }
        return false;
    }

    // A database's header at the start and a whole number of its pages.
    static bool ViewWhole(const std::string& view, const struct stat& st) {
        int fd = open(view.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return false;
        unsigned char head[100] = {};
        const bool read = pread(fd, head, sizeof head, 0) == static_cast<ssize_t>(sizeof head);
        close(fd);
        static const char kMagic[] = "SQLite format 3";  // with its terminating zero: 16 bytes
        if (!read || !S_ISREG(st.st_mode) || std::memcmp(head, kMagic, sizeof kMagic) != 0) return false;
        const off_t page = head[16] == 0 && head[17] == 1 ? 65536 : (head[16] << 8 | head[17]);
        return page >= 512 && st.st_size >= page && st.st_size % page == 0;
    }

    // The machine hive, its log and its index are the writers' alone: made
    // 0600 before SQLite makes them, and made so where an earlier version
    // left them readable by the group. Only before this process's first
    // connection to the hive: closing any descriptor of a file drops every
    // lock the process holds on it, SQLite's locks on the index among them,
    // and the next process to open the hive would then take itself for its
    // only user and cut the index short under the others' mappings. Later,
    // SQLite makes a missing log or index itself, with the database's mode
    // and owner.
    static void ProtectLog(const std::string& path) {
        struct stat db {};
        if (stat(path.c_str(), &db) != 0) return;
        for (const char* suffix : {"", "-wal", "-shm"}) {
            std::string file = path + suffix;
            int fd = open(file.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
            if (fd < 0) continue;
            struct stat st {};
            if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
                if (geteuid() == 0 && st.st_uid != db.st_uid) (void)fchown(fd, db.st_uid, db.st_gid);
                if ((st.st_mode & 0777) != 0600 && (st.st_uid == geteuid() || geteuid() == 0)) fchmod(fd, 0600);
            }
            close(fd);
        }
    }

    // Whether this process opens the database at `path` for the first time,
    // which it then counts as open for as long as the process lives (its
    // view's publisher, for one, keeps a connection of its own to it).
    static bool FirstOpenInProcess(const std::string& path) {
        static auto* lock = new std::mutex;
        static auto* opened = new std::set<std::string>;
        std::lock_guard<std::mutex> g(*lock);
        return opened->insert(path).second;
    }

    // Opens the writers' view of the machine hive at `path`, read-only and
    // without any lock; it is never changed in place, only replaced.
    LONG OpenView(const std::string& path) {
        const std::string view = ViewOf(path);
        struct stat st {};
        if (lstat(view.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
            (st.st_uid != 0 && st.st_uid != zuvo::safeopen::RootOwner())) {
            // No writer has made a view yet (or what is there is not a
            // writer's): the machine hive reads as empty until one does.
            sqlite3* empty = nullptr;
            if (sqlite3_open_v2(":memory:", &empty, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
                    SQLITE_OK ||
                sqlite3_exec(empty, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK) {
                sqlite3_close_v2(empty);
                Close();
                m_path = path;
                return ERROR_REGISTRY_IO_FAILED;
            }
            Close();
            m_db = empty;
            m_path = path;
            m_view = view;
            m_viewIno = 0;
            m_readOnly = true;
            return ERROR_SUCCESS;
        }
        std::string uri = "file:";
        static const char hex[] = "0123456789ABCDEF";
        for (unsigned char c : view) {
            if (std::isalnum(c) || std::strchr("/-._~", c)) uri.push_back(static_cast<char>(c));
            else uri += {'%', hex[c >> 4], hex[c & 15]};
        }
        uri += "?mode=ro&immutable=1";
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr) !=
            SQLITE_OK) {
            sqlite3_close_v2(db);
            Close();
            m_path = path;
            return ERROR_REGISTRY_IO_FAILED;
        }
        Close();
        m_db = db;
        m_path = path;
        m_view = view;
        m_viewIno = st.st_ino;
        m_readOnly = true;
        sqlite3_extended_result_codes(m_db, 1);
        return ERROR_SUCCESS;
    }

    // Log limits: merged at 1000 pages (4 MiB, as SQLite does by default:
    // merging more often costs every writer more than it saves), and the
    // emptied log cut back to at most that size.
    static constexpr const char* kLogLimits = "PRAGMA wal_autocheckpoint=1000; PRAGMA journal_size_limit=4194304";

    // The database and its log files get the rights of `mode` from the
    // start (the log files take the database's), and lose any right of
    // others that an earlier version gave them. With `ownOnly` (a user's
    // hive), each file that is already there must be a plain file of this
    // user with no second name, never a link: anything else was put there by
    // someone else and is refused (false).
    static bool PrepareFiles(const std::string& path, mode_t mode, bool ownOnly, bool machine) {
        const bool first = FirstOpenInProcess(path);
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd >= 0) {
            // Made by root on a root that a system user owns: the hive is
            // the owner's, as everything else the service keeps there, so
            // the owner still writes it.
            if (machine && geteuid() == 0) {
                uid_t owner = zuvo::safeopen::RootOwner();
                if (owner != 0) (void)fchown(fd, owner, static_cast<gid_t>(-1));
            }
            close(fd);
            if (machine && first) ProtectLog(path);
            return true;
        }
        // Looked at by name only: no descriptor of a file this process may
        // already hold locks on is opened (and closed) here.
        for (const char* suffix : {"", "-wal", "-shm"}) {
            std::string file = path + suffix;
            struct stat st {};
            if (lstat(file.c_str(), &st) != 0 && errno == ENOENT) continue;
            if (ownOnly && !(S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_uid == geteuid())) {
                std::fprintf(stderr, "zuvo: refusing the registry file %s: it is not this user's own file\n",
                             file.c_str());
                return false;
            }
            if (S_ISREG(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 007))
                chmod(file.c_str(), st.st_mode & 0770);
        }
        if (machine && first) ProtectLog(path);
        return true;
    }

    sqlite3* m_db = nullptr;
    bool m_reading = false;  // a transaction of ReadTogether is open
    std::string m_path;
    std::string m_view;
    ino_t m_viewIno = 0;
    bool m_readOnly = false;
    std::unordered_map<const char*, sqlite3_stmt*> m_stmts;
    std::unordered_map<std::string, int64_t> m_roots;
    std::unordered_map<std::string, int64_t> m_keyIds;
    bool m_together = false;
    bool m_togetherFailed = false;
    std::unordered_map<std::string, int64_t> m_found;             // Find's answers while reading together
    std::unordered_map<int64_t, std::optional<Values>> m_values;  // ValuesOf's, nullopt: too large
    size_t m_valueBytes = 0;
    static constexpr size_t kMaxRemembered = 4096;
    static constexpr size_t kMaxValueBytes = 1 << 20;
};

enum Hive : int { kMachineHive = 0, kUserHive = 1 };

// The process's connections to the registry of the current machine root
// (the machine's database, <root>/registry.db, readable by the product's
// group; this user's, <root>/users/<uid>/registry.db, readable by this user
// and root only, as a user's hive is on Windows), and the table of open
// keys. One lock guards all.
class Registry {
public:
    // Recursive: a WritingTogether scope holds it for its thread while
    // that thread's registry calls take it again.
    std::recursive_mutex lock;

    // Makes sure the connections are to the current root's databases.
    LONG Connect() {
        if (m_inMemory) return m_machine.IsOpen() ? ERROR_SUCCESS : ERROR_REGISTRY_IO_FAILED;
        // Every registry call comes here: the variables are compared where
        // they lie, and a new signature is made only when one changed.
        if (!m_signature.empty() && m_machine.IsOpen() && SameSignature()) {
            m_machine.RenewView();
            return m_machine.IsOpen() ? ERROR_SUCCESS : ERROR_REGISTRY_IO_FAILED;
        }
        std::string signature;
        for (const char* var : kRootVariables) {
            const char* v = std::getenv(var);
            signature += v ? v : "";
            signature += '\n';
        }
        if (signature == m_signature && m_machine.IsOpen()) {
            m_machine.RenewView();
            return m_machine.IsOpen() ? ERROR_SUCCESS : ERROR_REGISTRY_IO_FAILED;
        }
        std::string root = zuvo::machine::RootPath();
        if (root.empty()) {
            Disconnect();
            return ERROR_ACCESS_DENIED;
        }
        m_signature = signature;
        std::string path = root + "/registry.db";
        if (m_machine.IsOpen() && path == m_machine.Path()) return ERROR_SUCCESS;
        Disconnect();
        ++m_generation;
        m_root = root;
        static std::once_flag atExit;
        std::call_once(atExit, [] { std::atexit(MergeAtExit); });
        // The hive itself is the writers' alone (members read its view), and
        // so are its log and index, which SQLite makes with its rights.
        return m_machine.Open(path, 0600, false, true);
    }

    // The database of a hive; the user's is opened on first use.
    Db& Of(int hive) {
        if (hive == kMachineHive) return m_machine;
        if (!m_user.IsOpen() && !m_root.empty()) {
            // The user's own folder, checked to be theirs alone; the hive in
            // it only when it is the user's own file.
            std::string mine = zuvo::machine::UserFolder();
            m_userRoot = "hkcu:" + std::to_string(getuid());
            if (!mine.empty() && m_user.Open(mine + "/registry.db", 0600, true) == ERROR_SUCCESS) MoveEarlierHive();
        }
        return m_user;
    }

    // An earlier version kept every user's hive in the machine's database,
    // which the whole group may read: the user's keys and values move into
    // the user's own database (once: only while that has no hive yet), and
    // leave the machine's where this process may write it.
    void MoveEarlierHive() {
        if (m_user.ReadOnly() || m_user.Find(m_userRoot) || !m_machine.IsOpen() || !m_machine.Find(m_userRoot)) return;
        const std::string below = m_userRoot + "\\", beyond = m_userRoot + "]";
        char* sql = sqlite3_mprintf(
            "ATTACH DATABASE %Q AS earlier;"
            "BEGIN;"
            "INSERT OR IGNORE INTO main.keys SELECT * FROM earlier.keys"
            "  WHERE path = %Q OR (path > %Q AND path < %Q);"
            "INSERT OR IGNORE INTO main.vals SELECT v.* FROM earlier.vals v JOIN earlier.keys k ON v.key = k.id"
            "  WHERE k.path = %Q OR (k.path > %Q AND k.path < %Q);"
            "COMMIT;",
            m_machine.ReadPath().c_str(), m_userRoot.c_str(), below.c_str(), beyond.c_str(), m_userRoot.c_str(),
            below.c_str(), beyond.c_str());
        if (!sql) return;
        int rc = sqlite3_exec(m_user.Handle(), sql, nullptr, nullptr, nullptr);
        sqlite3_free(sql);
        if (rc != SQLITE_OK) sqlite3_exec(m_user.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_exec(m_user.Handle(), "DETACH DATABASE earlier", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK || m_machine.ReadOnly() || m_machine.Begin() != ERROR_SUCCESS) return;
        bool deleted = false;
        {
            Stmt del = m_machine.Prepare("DELETE FROM keys WHERE path = ?1 OR (path > ?2 AND path < ?3)");
            if (del.Ok()) deleted = del.Bind(1, m_userRoot).Bind(2, below).Bind(3, beyond).Step() == SQLITE_DONE;
        }
        if (deleted) m_machine.Commit();
        else m_machine.Rollback(ERROR_SUCCESS);
    }

    // The path of this user's hive root, as its database names it.
    const std::string& UserRoot() const { return m_userRoot; }

    std::string Path() {
        Connect();
        return m_machine.Path();
    }

    uint64_t Generation() const { return m_generation; }

    // How many ReadingTogether scopes of the process are open.
    int reading = 0;
    void EndReading() {
        m_machine.EndReading();
        m_user.EndReading();
    }

    // Handles of open keys: never reused within a process.
    HKEY Insert(std::shared_ptr<OpenKey> key) {
        uintptr_t h = m_nextHandle;
        m_nextHandle += 4;
        m_open.emplace(h, std::move(key));
        return reinterpret_cast<HKEY>(h);
    }
    std::shared_ptr<OpenKey> Lookup(HKEY h) {
        auto it = m_open.find(reinterpret_cast<uintptr_t>(h));
        return it == m_open.end() ? nullptr : it->second;
    }
    bool Remove(HKEY h) { return m_open.erase(reinterpret_cast<uintptr_t>(h)) > 0; }

    void Disconnect() {
        ViewPublisher::Get().Release();
        m_machine.Close();
        m_user.Close();
        m_root.clear();
    }

    // The machine hive in memory from now on (UseMemoryMachineHive).
    sqlite3* UseMemory() {
        Disconnect();
        m_signature.clear();
        ++m_generation;
        m_inMemory = m_machine.OpenMemory() == ERROR_SUCCESS;
        return m_inMemory ? m_machine.Handle() : nullptr;
    }

private:
    static void MergeAtExit();

    // The variables that choose the machine root, and whether each still
    // reads as the signature of the connection's root has it (each value
    // followed by a line end).
    static constexpr const char* kRootVariables[] = {"ZUVO_ROOT", "XDG_STATE_HOME", "HOME"};
    bool SameSignature() const {
        std::string_view rest = m_signature;
        for (const char* var : kRootVariables) {
            const char* v = std::getenv(var);
            std::string_view value = v ? v : "";
            if (rest.size() <= value.size() || rest.compare(0, value.size(), value) != 0 || rest[value.size()] != '\n')
                return false;
            rest.remove_prefix(value.size() + 1);
        }
        return rest.empty();
    }

    Db m_machine;
    Db m_user;
    std::string m_userRoot;
    std::string m_root;
    std::string m_signature;
    uint64_t m_generation = 0;
    bool m_inMemory = false;
    std::unordered_map<uintptr_t, std::shared_ptr<OpenKey>> m_open;
    uintptr_t m_nextHandle = 0x100;
};

Registry& TheRegistry() {
    static Registry* r = new Registry;  // never destroyed: keys may be closed during exit
    return *r;
}

// The process's use of the registry ends: its log is merged. A thread still
// inside a registry call keeps the connection (its commit is safe in the
// log, and the next process to leave merges it).
void Registry::MergeAtExit() {
    Registry& r = TheRegistry();
    std::unique_lock<std::recursive_mutex> g(r.lock, std::try_to_lock);
    // The members' view gets the last commits before the process is gone;
    // first, so that no copy is reading while the log is merged.
    ViewPublisher::Get().Flush();
    if (g.owns_lock()) {
        r.Disconnect();
        r.m_signature.clear();
    }
}

bool IsPredefined(HKEY h) {
    auto v = reinterpret_cast<uintptr_t>(h);
    return v == 0x80000000u || v == 0x80000001u || v == 0x80000002u;
}

// Calls `each` with every name of a subkey path, the trailing separator
// dropped. A leading separator or an empty component is a bad path, a name
// longer than a key name may be an invalid one.
template <typename Each>
LONG EachSubKeyName(std::u16string_view p, Each&& each) {
    if (p.back() == u'\\') p.remove_suffix(1);
    size_t i = 0;
    while (i <= p.size()) {
        size_t j = p.find(u'\\', i);
        if (j == p.npos) j = p.size();
        if (j == i) return ERROR_BAD_PATHNAME;
        if (j - i > kMaxKeyNameChars) return ERROR_INVALID_PARAMETER;
        each(p.substr(i, j - i));
        i = j + 1;
    }
    return ERROR_SUCCESS;
}

// Splits a subkey path into UTF-8 names.
LONG SplitSubKey(LPCWSTR subKey, std::vector<std::string>& names) {
    names.clear();
    if (!subKey || !*subKey) return ERROR_SUCCESS;
    return EachSubKeyName(subKey, [&](std::u16string_view name) { names.push_back(zuvo::text::ToUtf8(name)); });
}

// The folded path and the spelling of `subKey` below `parent`, checked as
// SplitSubKey checks it, without making a string of each name: a key is
// opened far more often than it is made.
LONG JoinSubKey(const std::string& parentPath, const std::string& parentSpelled, LPCWSTR subKey, std::string& path,
                std::string& spelled) {
    path = parentPath;
    spelled = parentSpelled;
    if (!subKey || !*subKey) return ERROR_SUCCESS;
    std::u16string_view p(subKey);
    if (LONG err = EachSubKeyName(p, [](std::u16string_view) {}); err != ERROR_SUCCESS) return err;
    if (p.back() == u'\\') p.remove_suffix(1);
    const std::string utf8 = zuvo::text::ToUtf8(p);
    spelled += '\\';
    spelled += utf8;
    path += '\\';
    for (char c : utf8) path += zuvo::text::FoldLower(c);
    return ERROR_SUCCESS;
}

std::string JoinFolded(std::string path, const std::vector<std::string>& names) {
    for (const auto& n : names) {
        path += '\\';
        path += Fold(n);
    }
    return path;
}

// The open key behind a handle; predefined handles name the hives' roots.
LONG Resolve(Registry& r, HKEY h, std::shared_ptr<OpenKey>& key) {
    if (IsPredefined(h)) {
        LONG err = r.Connect();
        if (err != ERROR_SUCCESS) return err;
        auto v = reinterpret_cast<uintptr_t>(h);
        std::string path;
        int64_t id = 0;
        int hive = kMachineHive;
        if (v == 0x80000002u) {
            path = "hklm";
            err = r.Of(kMachineHive).Root(path, "HKEY_LOCAL_MACHINE", id);
        } else if (v == 0x80000001u) {
            hive = kUserHive;
            Db& user = r.Of(kUserHive);
            if (!user.IsOpen()) return ERROR_ACCESS_DENIED;
            path = r.UserRoot();
            err = user.Root(path, "HKEY_CURRENT_USER", id);
        } else {
            Db& db = r.Of(kMachineHive);
            int64_t lm = 0;
            err = db.Root("hklm", "HKEY_LOCAL_MACHINE", lm);
            path = "hklm\\software\\classes";
            id = db.Find(path);
            if (err == ERROR_SUCCESS && !id) {
                bool created;
                err = db.Begin();
                if (err == ERROR_SUCCESS) {
                    err = db.CreateChain(lm, "hklm", {"Software", "Classes"}, id, created);
                    err = err == ERROR_SUCCESS ? db.Commit() : db.Rollback(err);
                }
                if (err == ERROR_ACCESS_DENIED) err = ERROR_FILE_NOT_FOUND;
            }
        }
        if (err != ERROR_SUCCESS) return err;
        key = std::make_shared<OpenKey>(OpenKey{id, path, KEY_ALL_ACCESS, r.Generation(), hive, false, path});
        return ERROR_SUCCESS;
    }
    key = r.Lookup(h);
    if (!key) return ERROR_INVALID_HANDLE;
    LONG err = r.Connect();
    if (err != ERROR_SUCCESS) return err;
    if (key->generation != r.Generation()) return ERROR_KEY_DELETED;
    if (!r.Of(key->hive).IsOpen()) return ERROR_REGISTRY_IO_FAILED;
    return ERROR_SUCCESS;
}

// The rights a new handle gets: what was asked for, all of them for
// MAXIMUM_ALLOWED; writing rights are refused where the database is read-only.
LONG Grant(const Db& db, REGSAM wanted, REGSAM& granted) {
    constexpr REGSAM kWriting = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK;
    if (wanted & MAXIMUM_ALLOWED) {
        granted = db.ReadOnly() ? KEY_READ : KEY_ALL_ACCESS;
        return ERROR_SUCCESS;
    }
    if (db.ReadOnly() && (wanted & kWriting)) return ERROR_ACCESS_DENIED;
    granted = wanted & ~(KEY_WOW64_32KEY | KEY_WOW64_64KEY);
    return ERROR_SUCCESS;
}

bool ValueName(LPCWSTR name, std::string& utf8) {
    std::u16string_view n = name ? name : u"";
    if (n.size() > kMaxValueNameChars) return false;
    utf8 = zuvo::text::ToUtf8(n);
    return true;
}

// Copies a UTF-8 name into a caller's buffer of *chars characters.
LONG CopyName(const std::string& utf8, LPWSTR buf, LPDWORD chars) {
    std::u16string w = zuvo::text::FromUtf8(utf8);
    if (!buf || !chars) return ERROR_INVALID_PARAMETER;
    if (w.size() + 1 > *chars) return ERROR_MORE_DATA;
    std::char_traits<char16_t>::copy(buf, w.c_str(), w.size() + 1);
    *chars = static_cast<DWORD>(w.size());
    return ERROR_SUCCESS;
}

// The data rules of RegQueryValueExW and RegEnumValueW.
LONG CopyData(const void* blob, DWORD bytes, LPBYTE data, LPDWORD size) {
    if (data && !size) return ERROR_INVALID_PARAMETER;
    if (!size) return ERROR_SUCCESS;
    if (data) {
        if (*size < bytes) {
            *size = bytes;
            return ERROR_MORE_DATA;
        }
        if (bytes) std::memcpy(data, blob, bytes);
    }
    *size = bytes;
    return ERROR_SUCCESS;
}

void SetProcessorName(Registry& r) {
    if (r.Of(kMachineHive).ReadOnly()) return;
    std::u16string name = zuvo::machine::LoadIdentity().processorName;
    HKEY key;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kProcessorKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return;
    WCHAR current[256];
    DWORD size = sizeof current;
    DWORD type = 0;
    LONG err = RegQueryValueExW(key, u"ProcessorNameString", nullptr, &type, reinterpret_cast<BYTE*>(current), &size);
    if (err != ERROR_SUCCESS || type != REG_SZ || std::u16string_view(current, size / 2) != name + u'\0') {
        RegSetValueExW(key, u"ProcessorNameString", 0, REG_SZ, reinterpret_cast<const BYTE*>(name.c_str()),
                       static_cast<DWORD>((name.size() + 1) * sizeof(WCHAR)));
    }
    RegCloseKey(key);
}

// Called at the start of every registry call: the connection, and once per
// database the hardware key from the machine profile.
void Prepare(Registry& r) {
    static uint64_t described = 0;
    if (r.Connect() == ERROR_SUCCESS && described != r.Generation()) {
        // Marked first: the registry calls made here come back through this.
        described = r.Generation();
        r.lock.unlock();
        SetProcessorName(r);
        r.lock.lock();
    }
}

// Every call's first step, under the registry's lock: the database ready,
// the handle's open key, and the access the call needs (0: none checked).
LONG Enter(Registry& r, HKEY h, DWORD access, std::shared_ptr<OpenKey>& key) {
    Prepare(r);
    LONG err = Resolve(r, h, key);
    if (err != ERROR_SUCCESS) return err;
    // A write ends the reads together first (see Db::Begin); a read joins them.
    if (access & KEY_SET_VALUE) r.Of(key->hive).EndReading();
    else if (r.reading > 0) r.Of(key->hive).ReadTogether();
    return (key->granted & access) == access ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

}  // namespace

LONG RegCreateKeyExW(HKEY hKey, LPCWSTR subKey, DWORD, LPWSTR, DWORD, REGSAM access, SECURITY_ATTRIBUTES*, PHKEY result,
                     LPDWORD disposition) {
    if (!result || !subKey) return ERROR_INVALID_PARAMETER;
    Registry& r = TheRegistry();
    std::unique_lock<std::recursive_mutex> g(r.lock);
    std::shared_ptr<OpenKey> parent;
    LONG err = Enter(r, hKey, 0, parent);
    if (err != ERROR_SUCCESS) return err;
    Db& db = r.Of(parent->hive);
    if (subKey[0] == u'\\') return ERROR_BAD_PATHNAME;
    std::string path, spelled;
    if ((err = JoinSubKey(parent->path, parent->spelled, subKey, path, spelled)) != ERROR_SUCCESS) return err;
    REGSAM granted;
    if ((err = Grant(db, access, granted)) != ERROR_SUCCESS) return err;
    // A key this process has seen is opened from memory: a read through the
    // new handle is then the only question to the database.
    int64_t id = db.Remembered(path);
    const bool remembered = id != 0;
    if (!id) id = db.Find(path);
    bool created = false;
    if (!id) {
        if (!(parent->granted & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
        std::vector<std::string> names;
        if ((err = SplitSubKey(subKey, names)) != ERROR_SUCCESS) return err;
        if ((err = db.Begin()) != ERROR_SUCCESS) return err;
        int64_t parentId = parent->id;
        // A parent opened from memory may be gone: made again first.
        if (parent->remembered && (err = db.MakePath(parent->spelled, parentId)) != ERROR_SUCCESS)
            return db.Rollback(err);
        err = db.CreateChain(parentId, parent->path, names, id, created);
        if (err != ERROR_SUCCESS) return db.Rollback(err);
        if ((err = db.Commit()) != ERROR_SUCCESS) return err;
    }
    db.Remember(path, id);
    auto key = std::make_shared<OpenKey>(
        OpenKey{id, std::move(path), granted, r.Generation(), parent->hive, remembered, std::move(spelled)});
    *result = r.Insert(std::move(key));
    if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
}

LONG RegOpenKeyExW(HKEY hKey, LPCWSTR subKey, DWORD, REGSAM access, PHKEY result) {
    if (!result) return ERROR_INVALID_PARAMETER;
    Registry& r = TheRegistry();
    std::unique_lock<std::recursive_mutex> g(r.lock);
    std::shared_ptr<OpenKey> parent;
    LONG err = Enter(r, hKey, 0, parent);
    if (err != ERROR_SUCCESS) return err;
    Db& db = r.Of(parent->hive);
    if (subKey && subKey[0] == u'\\') return ERROR_BAD_PATHNAME;
    std::string path, spelled;
    if ((err = JoinSubKey(parent->path, parent->spelled, subKey, path, spelled)) != ERROR_SUCCESS) return err;
    REGSAM granted;
    if ((err = Grant(db, access, granted)) != ERROR_SUCCESS) return err;
    const bool itself = !subKey || !*subKey;
    int64_t id = itself ? parent->id : db.Find(path);
    if (!id) return ERROR_FILE_NOT_FOUND;
    db.Remember(path, id);
    auto key = std::make_shared<OpenKey>(OpenKey{id, std::move(path), granted, r.Generation(), parent->hive,
                                                 parent->remembered && itself, std::move(spelled)});
    *result = r.Insert(std::move(key));
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY hKey) {
    if (IsPredefined(hKey)) return ERROR_SUCCESS;
    Registry& r = TheRegistry();
    std::lock_guard<std::recursive_mutex> g(r.lock);
    return r.Remove(hKey) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG RegQueryValueExW(HKEY hKey, LPCWSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size) {
    if (reserved || (data && !size)) return ERROR_INVALID_PARAMETER;
    Registry& r = TheRegistry();
    std::unique_lock<std::recursive_mutex> g(r.lock);
    std::shared_ptr<OpenKey> key;
    LONG err = Enter(r, hKey, KEY_QUERY_VALUE, key);
    if (err != ERROR_SUCCESS) return err;
    Db& db = r.Of(key->hive);
    std::string n;
    if (!ValueName(name, n)) return ERROR_FILE_NOT_FOUND;
    if (const Db::Values* values = db.ValuesOf(key->id)) {
        auto it = values->find(Fold(n));
        if (it == values->end()) return ERROR_FILE_NOT_FOUND;
        if (type) *type = it->second.type;
        return CopyData(it->second.data.data(), static_cast<DWORD>(it->second.data.size()), data, size);
    }
    Stmt s = db.Prepare("SELECT type, data FROM vals WHERE key = ?1 AND fold = ?2");
    if (!s.Ok()) return ERROR_REGISTRY_IO_FAILED;
    s.Bind(1, key->id).Bind(2, Fold(n));
    int rc = s.Step();
    if (rc == SQLITE_DONE) return ERROR_FILE_NOT_FOUND;
    if (rc != SQLITE_ROW) return FromSqlite(rc);
    if (type) *type = static_cast<DWORD>(s.Int(0));
    return CopyData(s.Blob(1), s.Bytes(1), data, size);
}

LONG RegSetValueExW(HKEY hKey, LPCWSTR name, DWORD, DWORD type, const BYTE* data, DWORD size) {
    if (!data && size) return ERROR_INVALID_PARAMETER;
    Registry& r = TheRegistry();
    std::unique_lock<std::recursive_mutex> g(r.lock);
    std::shared_ptr<OpenKey> key;
    LONG err = Enter(r, hKey, KEY_SET_VALUE, key);
    if (err != ERROR_SUCCESS) return err;
    Db& db = r.Of(key->hive);
    std::string n;
    if (!ValueName(name, n)) return ERROR_INVALID_PARAMETER;
    if (db.ReadOnly()) return ERROR_ACCESS_DENIED;
    // One statement, one transaction: the value, and (by trigger) its key's
    // last write.
    auto upsert = [&]() {
        Stmt s = db.Prepare(
            "INSERT INTO vals(key, fold, name, type, data) VALUES(?1, ?2, ?3, ?4, ?5) "
            "ON CONFLICT(key, fold) DO UPDATE SET type = excluded.type, data = excluded.data");
        if (!s.Ok()) return SQLITE_ERROR;
        s.Bind(1, key->id).Bind(2, Fold(n)).Bind(3, n).Bind(4, static_cast<int64_t>(type)).BindBlob(5, data, size);
        return s.Step();
    };
    int rc = upsert();
    if (rc == SQLITE_CONSTRAINT_FOREIGNKEY && key->remembered) {
        // Opened from memory, and deleted meanwhile by another process: the
        // key is made again, as the create call would have made it.
        if ((err = db.Begin()) != ERROR_SUCCESS) return err;
        int64_t id = 0;
        if ((err = db.MakePath(key->spelled, id)) != ERROR_SUCCESS) return db.Rollback(err);
        key->id = id;
        key->remembered = false;
        db.Remember(key->path, id);
        rc = upsert();
        if (rc != SQLITE_DONE) return db.Rollback(FromSqlite(rc));
        return db.Commit();
    }
    if (rc == SQLITE_ERROR) return ERROR_REGISTRY_IO_FAILED;
    return rc == SQLITE_DONE ? ERROR_SUCCESS : FromSqlite(rc);
}

LONG RegDeleteValueW(HKEY hKey, LPCWSTR name) {
    Registry& r = TheRegistry();
    std::unique_lock<std::recursive_mutex> g(r.lock);
    std::shared_ptr<OpenKey> key;
    LONG err = Enter(r, hKey, KEY_SET_VALUE, key);
    if (err != ERROR_SUCCESS) return err;
    Db& db = r.Of(key->hive);
    std::string n;
    if (!ValueName(name, n)) return ERROR_FILE_NOT_FOUND;
    if ((err = db.Begin()) != ERROR_SUCCESS) return err;
    Stmt s = db.Prepare("DELETE FROM vals WHERE key = ?1 AND fold = ?2");
    if (!s.Ok()) return db.Rollback(ERROR_REGISTRY_IO_FAILED);
    s.Bind(1, key->id).Bind(2, Fold(n));
    int rc = s.Step();
    if (rc != SQLITE_DONE) return db.Rollback(FromSqlite(rc));
    if (db.Changes() == 0) return db.Rollback(ERROR_FILE_NOT_FOUND);
    {
        Stmt u = db.Prepare("UPDATE keys SET written = ?2 WHERE id = ?1");
        if (u.Ok()) u.Bind(1, key->id).Bind(2, Now()).Step();
    }
    return db.Commit();
}

LONG RegEnumKeyExW(HKEY hKey, DWORD index, LPWSTR name, LPDWORD nameChars, LPDWORD, LPWSTR keyClass, LPDWORD classChars,
                   LPFILETIME lastWrite) {
    Registry& r = TheRegistry();
    std::unique_lock<std::recursive_mutex> g(r.lock);
    std::shared_ptr<OpenKey> key;
    LONG err = Enter(r, hKey, KEY_ENUMERATE_SUB_KEYS, key);
    if (err != ERROR_SUCCESS) return err;
    Db& db = r.Of(key->hive);
    Stmt s = db.Prepare("SELECT name, written FROM keys WHERE parent = ?1 ORDER BY path LIMIT 1 OFFSET ?2");
    if (!s.Ok()) return ERROR_REGISTRY_IO_FAILED;
    s.Bind(1, key->id).Bind(2, static_cast<int64_t>(index));
    int rc = s.Step();
    if (rc == SQLITE_DONE) return ERROR_NO_MORE_ITEMS;
    if (rc != SQLITE_ROW) return FromSqlite(rc);
    if ((err = CopyName(s.Text(0), name, nameChars)) != ERROR_SUCCESS) return err;
    if (keyClass && classChars && *classChars) keyClass[0] = 0;
    if (classChars) *classChars = 0;
    if (lastWrite) {
        auto t = static_cast<ULONGLONG>(s.Int(1));
        *lastWrite = FILETIME{static_cast<DWORD>(t), static_cast<DWORD>(t >> 32)};
    }
    return ERROR_SUCCESS;
}

LONG RegEnumValueW(HKEY hKey, DWORD index, LPWSTR name, LPDWORD nameChars, LPDWORD reserved, LPDWORD type, LPBYTE data,
                   LPDWORD size) {
    if (reserved) return ERROR_INVALID_PARAMETER;
    Registry& r = TheRegistry();
    std::unique_lock<std::recursive_mutex> g(r.lock);
    std::shared_ptr<OpenKey> key;
    LONG err = Enter(r, hKey, KEY_QUERY_VALUE, key);
    if (err != ERROR_SUCCESS) return err;
    Db& db = r.Of(key->hive);
    Stmt s = db.Prepare("SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY rowid LIMIT 1 OFFSET ?2");
    if (!s.Ok()) return ERROR_REGISTRY_IO_FAILED;
    s.Bind(1, key->id).Bind(2, static_cast<int64_t>(index));
    int rc = s.Step();
    if (rc == SQLITE_DONE) return ERROR_NO_MORE_ITEMS;
    if (rc != SQLITE_ROW) return FromSqlite(rc);
    if ((err = CopyName(s.Text(0), name, nameChars)) != ERROR_SUCCESS) return err;
    if (type) *type = static_cast<DWORD>(s.Int(1));
    return CopyData(s.Blob(2), s.Bytes(2), data, size);
}

LONG RegQueryInfoKeyW(HKEY hKey, LPWSTR keyClass, LPDWORD classChars, LPDWORD, LPDWORD subKeys, LPDWORD maxSubKeyChars,
                      LPDWORD maxClassChars, LPDWORD values, LPDWORD maxValueNameChars, LPDWORD maxValueBytes,
                      LPDWORD securityDescriptorBytes, LPFILETIME lastWrite) {
    Registry& r = TheRegistry();
    std::unique_lock<std::recursive_mutex> g(r.lock);
    std::shared_ptr<OpenKey> key;
    LONG err = Enter(r, hKey, KEY_QUERY_VALUE, key);
    if (err != ERROR_SUCCESS) return err;
    Db& db = r.Of(key->hive);
    DWORD keyCount = 0, keyMax = 0, valueCount = 0, nameMax = 0, dataMax = 0;
    {
        Stmt s = db.Prepare("SELECT name FROM keys WHERE parent = ?1");
        if (!s.Ok()) return ERROR_REGISTRY_IO_FAILED;
        s.Bind(1, key->id);
        while (s.Step() == SQLITE_ROW) {
            ++keyCount;
            keyMax = std::max<DWORD>(keyMax, static_cast<DWORD>(zuvo::text::FromUtf8(s.Text(0)).size()));
        }
    }
    {
        Stmt s = db.Prepare("SELECT name, length(data) FROM vals WHERE key = ?1");
        if (!s.Ok()) return ERROR_REGISTRY_IO_FAILED;
        s.Bind(1, key->id);
        while (s.Step() == SQLITE_ROW) {
            ++valueCount;
            nameMax = std::max<DWORD>(nameMax, static_cast<DWORD>(zuvo::text::FromUtf8(s.Text(0)).size()));
            dataMax = std::max<DWORD>(dataMax, static_cast<DWORD>(s.Int(1)));
        }
    }
    if (keyClass && classChars && *classChars) keyClass[0] = 0;
    if (classChars) *classChars = 0;
    if (subKeys) *subKeys = keyCount;
    if (maxSubKeyChars) *maxSubKeyChars = keyMax;
    if (maxClassChars) *maxClassChars = 0;
    if (values) *values = valueCount;
    if (maxValueNameChars) *maxValueNameChars = nameMax;
    if (maxValueBytes) *maxValueBytes = dataMax;
    if (securityDescriptorBytes) *securityDescriptorBytes = 0;
    if (lastWrite) {
        Stmt s = db.Prepare("SELECT written FROM keys WHERE id = ?1");
        ULONGLONG t = 0;
        if (s.Ok() && s.Bind(1, key->id).Step() == SQLITE_ROW) t = static_cast<ULONGLONG>(s.Int(0));
        *lastWrite = FILETIME{static_cast<DWORD>(t), static_cast<DWORD>(t >> 32)};
    }
    return ERROR_SUCCESS;
}

namespace zuvo::registry {

std::string DatabasePath() {
    Registry& r = TheRegistry();
    std::lock_guard<std::recursive_mutex> g(r.lock);
    return r.Path();
}

sqlite3* UseMemoryMachineHive() {
    Registry& r = TheRegistry();
    std::lock_guard<std::recursive_mutex> g(r.lock);
    return r.UseMemory();
}

LONG DeleteKeyTree(HKEY hKey, LPCWSTR subKey) {
    Registry& r = TheRegistry();
    std::unique_lock<std::recursive_mutex> g(r.lock);
    std::shared_ptr<OpenKey> parent;
    LONG err = Enter(r, hKey, 0, parent);
    if (err != ERROR_SUCCESS) return err;
    Db& db = r.Of(parent->hive);
    std::vector<std::string> names;
    if ((err = SplitSubKey(subKey, names)) != ERROR_SUCCESS) return err;
    if (names.empty() && IsPredefined(hKey)) return ERROR_ACCESS_DENIED;
    std::string path = JoinFolded(parent->path, names);
    if ((err = db.Begin()) != ERROR_SUCCESS) return err;
    if (!db.Find(path)) return db.Rollback(ERROR_FILE_NOT_FOUND);
    // The key and every key below it: paths from "path\" up to (not
    // including) "path]", ']' being the character after '\'.
    Stmt s = db.Prepare("DELETE FROM keys WHERE path = ?1 OR (path > ?2 AND path < ?3)");
    if (!s.Ok()) return db.Rollback(ERROR_REGISTRY_IO_FAILED);
    s.Bind(1, path).Bind(2, path + "\\").Bind(3, path + "]");
    int rc = s.Step();
    if (rc != SQLITE_DONE) return db.Rollback(FromSqlite(rc));
    db.ForgetKeys();
    return db.Commit();
}

WritingTogether::WritingTogether(HKEY hive) {
    Registry& r = TheRegistry();
    r.lock.lock();
    Prepare(r);
    std::shared_ptr<OpenKey> root;
    m_error = Resolve(r, hive, root);
    if (m_error == ERROR_SUCCESS) {
        m_hive = root->hive;
        r.Of(m_hive).EndReading();
        m_error = r.Of(m_hive).BeginTogether();
    }
    if (m_error != ERROR_SUCCESS) {
        m_hive = -1;
        r.lock.unlock();
    }
}

LONG WritingTogether::Commit() {
    if (m_hive < 0) return m_error;
    Registry& r = TheRegistry();
    m_error = r.Of(m_hive).EndTogether(true);
    m_hive = -1;
    r.lock.unlock();
    return m_error;
}

WritingTogether::~WritingTogether() {
    if (m_hive < 0) return;
    Registry& r = TheRegistry();
    r.Of(m_hive).EndTogether(false);
    r.lock.unlock();
}

ReadingTogether::ReadingTogether() {
    Registry& r = TheRegistry();
    std::lock_guard<std::recursive_mutex> g(r.lock);
    ++r.reading;
}

ReadingTogether::~ReadingTogether() {
    Registry& r = TheRegistry();
    std::lock_guard<std::recursive_mutex> g(r.lock);
    if (--r.reading == 0) r.EndReading();
}

}  // namespace zuvo::registry
