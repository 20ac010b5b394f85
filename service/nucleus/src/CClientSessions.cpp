#include "CClientSessions.h"

#include <dirent.h>
#include <openssl/evp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>

#include "CClassFactory.h"
#include "IExtInterface.h"
#include "NCommonExports.h"
#include "NucleusTrace.h"
#include "platform/Com.h"
#include "platform/MachineRoot.h"
#include "platform/SafeOpen.h"
#include "platform/Text.h"
#include "platform/WinError.h"

namespace zuvo::zuvoeng {

namespace {
thread_local uint64_t t_caller = 0;
thread_local uint32_t t_user = 0;
thread_local bool t_hasUser = false;
}  // namespace

CClientSessions::CallerScope::CallerScope(uint64_t owner)
    : m_previous(t_caller), m_previousUser(t_user), m_previousHasUser(t_hasUser) {
    t_caller = owner;
    t_hasUser = false;
}

CClientSessions::CallerScope::CallerScope(uint64_t owner, uint32_t user)
    : m_previous(t_caller), m_previousUser(t_user), m_previousHasUser(t_hasUser) {
    t_caller = owner;
    t_user = user;
    t_hasUser = true;
}

CClientSessions::CallerScope::~CallerScope() {
    t_caller = m_previous;
    t_user = m_previousUser;
    t_hasUser = m_previousHasUser;
}

uint64_t CClientSessions::CurrentCaller() { return t_caller; }

uint32_t CClientSessions::CurrentUser() { return t_hasUser ? t_user : static_cast<uint32_t>(geteuid()); }

CClientSessions& CClientSessions::GetInstance() {
    // Made once, also when two call threads come first at the same time.
    static CClientSessions table;
    return table;
}

CClientSessions::CClientSessions() {
    IBaseInt* made = CClassFactory::GetInterface(EInterfaceType::ExtInterface);
    m_channel = dynamic_cast<IExtInterface*>(made);
    if (!m_channel) delete made;
}

CClientSessions::~CClientSessions() { Close(); }

std::string CClientSessions::KeyTag(const std::string& sessionKey) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(sessionKey.data(), sessionKey.size(), digest, &length, EVP_sha256(), nullptr) != 1 || length < 4)
        return "????????";
    static const char kHex[] = "0123456789abcdef";
    std::string tag;
    for (int i = 0; i < 4; ++i) {
        tag += kHex[digest[i] >> 4];
        tag += kHex[digest[i] & 0xF];
    }
    return tag;
}

bool CClientSessions::HasRoomFor(uint64_t owner, uint32_t user) {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (owner == 0) return true;
    size_t ofConnection = 0, ofUser = 0;
    for (const auto& [key, session] : m_sessions) {
        if (session.m_owner == 0) continue;
        if (session.m_owner == owner) ++ofConnection;
        if (session.m_user == user) ++ofUser;
    }
    return ofConnection < kMaxSessionsPerConnection && ofUser < kMaxSessionsPerUser;
}

bool CClientSessions::OpenSession(const std::string& clientKey, bool isInternal, std::string& sessionKey,
                                  uint64_t owner, uint32_t user) {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (!HasRoomFor(owner, user)) return false;
    GUID guid{};
    if (FAILED(CoCreateGuid(&guid))) return false;
    // A braced GUID text: 38 characters and the terminator.
    OLECHAR text[39] = {};
    if (StringFromGUID2(guid, text, 39) != 39) return false;
    SClientSession session;
    session.m_isInternal = isInternal;
    session.m_clientKey = clientKey;
    session.m_sessionKeyW.assign(text, 38);
    session.m_owner = owner;
    session.m_user = user;
    sessionKey.clear();
    for (char16_t c : session.m_sessionKeyW) sessionKey += static_cast<char>(c);
    m_sessions[sessionKey] = std::move(session);
    return true;
}

SClientSession* CClientSessions::Find(const std::string& sessionKey) {
    auto it = m_sessions.find(sessionKey);
    if (it == m_sessions.end()) return nullptr;
    // Another caller's key is answered as an unknown one.
    if (it->second.m_owner != 0 && it->second.m_owner != CurrentCaller()) return nullptr;
    return &it->second;
}

EERROR_CODE CClientSessions::CheckSession(const std::string& sessionKey, bool internalOnly) {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    const SClientSession* session = Find(sessionKey);
    if (!session) return ERROR_CODE_KEY_NOT_VALID;
    if (internalOnly && !session->m_isInternal) return ERROR_CODE_KEY_NOT_VALID;
    return ERROR_CODE_NONE;
}

size_t CClientSessions::EventDescriptors(bool isInternal) {
    // 7 public events, and 10 more for an internal session.
    return 2 * (isInternal ? 17 : 7);
}

namespace {

// Descriptors this process may still open: its limit less those open now.
size_t FreeDescriptors() {
    struct rlimit files {};
    if (getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur == RLIM_INFINITY) return SIZE_MAX;
    size_t open = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (const dirent* e = readdir(dir))
            if (e->d_name[0] != '.') ++open;
        closedir(dir);
        if (open > 0) --open;  // the listing's own
    }
    return files.rlim_cur > open ? static_cast<size_t>(files.rlim_cur - open) : 0;
}

// Says on standard error and in the log that a session's callback event
// could not be made, and whose file holds the name when another user made it
// first: the session then gets no callbacks, and whoever runs Warden learns
// why rather than a client that silently hears nothing.
void ReportRefusedEvent(const std::string& tag, const CZuvoString& name, DWORD error, uint32_t user) {
    const std::string text = text::ToUtf8(std::u16string_view(name.c_str()));
    const std::string path = machine::RunObjectPath("event", name.c_str());
    struct stat st {};
    const bool held = error == ERROR_ACCESS_DENIED && !path.empty() && lstat(path.c_str(), &st) == 0 &&
                      st.st_uid != user && st.st_uid != geteuid();
    const int holder = held ? static_cast<int>(st.st_uid) : -1;
    if (held)
        std::fprintf(stderr,
                     "warden: the callback event %s of a session of user %u cannot be made: user %d made the name "
                     "first (%s); that session gets no callbacks\n",
                     text.c_str(), static_cast<unsigned>(user), holder, path.c_str());
    else
        std::fprintf(stderr,
                     "warden: the callback event %s of a session of user %u cannot be made (error %u); that session "
                     "gets no callbacks\n",
                     text.c_str(), static_cast<unsigned>(user), static_cast<unsigned>(error));
    CORE_TRACE(LOG_LEVEL_ERROR, trace::EVENT_REFUSED, "%s|%s|%u|%d|", tag.c_str(), text.c_str(),
               static_cast<unsigned>(error), holder);
}

}  // namespace

bool CClientSessions::RegisterEvents(const std::string& sessionKey) {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    SClientSession* session = Find(sessionKey);
    if (m_isClosed || !m_channel || !session) return false;
    const uint32_t user = session->m_user;
    if (session->m_owner != 0 && user != 0 && user != static_cast<uint32_t>(zuvo::safeopen::RootOwner())) {
        size_t held = 0;
        for (const auto& [key, other] : m_sessions)
            if (other.m_registered && other.m_user == user && &other != session)
                held += EventDescriptors(other.m_isInternal);
        const size_t wanted = held + EventDescriptors(session->m_isInternal);
        const size_t free = FreeDescriptors();
        if (free != SIZE_MAX && wanted * 4 > free + held) return false;
    }
    const bool builtIn = session->m_clientKey == NCommonExports::BUILT_IN_CLIENT_KEY;
    // Made for the session's user: its events are that user's alone, and a
    // name another member made first fails the registration.
    session->m_registered = m_channel->RegisterExtInterfaceFor(CZuvoString(session->m_sessionKeyW.c_str()), builtIn,
                                                               session->m_isInternal, user);
    if (!session->m_registered) {
        const DWORD error = GetLastError();
        const CZuvoString refused = m_channel->RefusedEventName();
        if (!refused.IsEmpty()) ReportRefusedEvent(KeyTag(sessionKey), refused, error, user);
    }
    return session->m_registered;
}

bool CClientSessions::UnregisterEvents(const std::string& sessionKey) {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    SClientSession* session = Find(sessionKey);
    if (m_isClosed || !m_channel || !session) return false;
    session->m_registered = false;
    return m_channel->UnRegisterExtInterface(CZuvoString(session->m_sessionKeyW.c_str()));
}

void CClientSessions::Erase(std::map<std::string, SClientSession>::iterator it) {
    if (!m_isClosed && m_channel) m_channel->UnRegisterExtInterface(CZuvoString(it->second.m_sessionKeyW.c_str()));
    m_sessions.erase(it);
}

bool CClientSessions::EraseSession(const std::string& sessionKey) {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (!Find(sessionKey)) return false;
    Erase(m_sessions.find(sessionKey));
    return true;
}

int CClientSessions::GetSessionCount() {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return static_cast<int>(m_sessions.size());
}

bool CClientSessions::IsBuiltInClient(const std::string& sessionKey) {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    const SClientSession* session = Find(sessionKey);
    return session && session->m_clientKey == NCommonExports::BUILT_IN_CLIENT_KEY;
}

bool CClientSessions::CallerReadsSecrets() {
    const uint32_t user = CurrentUser();
    return user == 0 || user == static_cast<uint32_t>(zuvo::safeopen::RootOwner());
}

bool CClientSessions::ReadsNetworkKeys(const std::string& sessionKey) {
    return CallerReadsSecrets() && IsBuiltInClient(sessionKey);
}

size_t CClientSessions::CloseSessionsOf(uint64_t owner) {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    size_t closed = 0;
    for (auto it = m_sessions.begin(); it != m_sessions.end();) {
        auto next = std::next(it);
        if (it->second.m_owner == owner) {
            const std::string tag = KeyTag(it->first);
            Erase(it);
            CORE_TRACE(LOG_LEVEL_TRACE, trace::SESSION_CLOSED, "%s|%s|", tag.c_str(), tag.c_str());
            ++closed;
        }
        it = next;
    }
    return closed;
}

void CClientSessions::Close() {
    // Under the table's lock, so that no table call is inside the channel
    // while it goes.
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (m_isClosed) return;
    if (m_channel) {
        m_channel->Terminate();
        delete m_channel;
        m_channel = nullptr;
    }
    m_isClosed = true;
}

}  // namespace zuvo::zuvoeng
