#include "CIMControllerImpl.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

#include "CMachineProperty.h"
#include "ChatText.h"
#include "NRegEntries.h"
#include "platform/Paths.h"
#include "platform/Sync.h"
#include "platform/Text.h"
#include "platform/Threads.h"

using namespace InstantMessaging;

namespace {

// The process-wide log level of the adapter; its log function writes nothing.
int& LogLevel() {
    static int level = 0;
    return level;
}

}  // namespace

CIMControllerImpl::~CIMControllerImpl() {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_session) StopSession();
}

void CIMControllerImpl::InitIMSubsystem() {
    LogLevel() = 4;
    m_state.store(eIMStatusLoggedOut);
}

std::string CIMControllerImpl::ChatCaFile() {
    CMachineProperty value(u"Chat CA File", NRegEntries::APP_PROP_PATH);
    WCHAR buffer[1024] = {0};
    if (!value.GetStr(buffer, 1024) || !buffer[0]) return {};
    // A path of the product, as every other: any character, drive letters
    // and "\" separators mapped onto the host where the platform maps them.
    std::string host;
    std::string why;
    if (!zuvo::fs::ToHostPath(buffer, host)) {
        why = "not a usable path";
    } else {
        const int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            ::close(fd);
            return host;
        }
        why = std::strerror(errno);
    }
    // Without its file the server's certificate fails and the login with it:
    // said once per path, not at every login the chat-state check retries.
    const std::string path = zuvo::text::ToUtf8(buffer);
    static std::mutex reportedLock;
    static std::set<std::string>* reported = new std::set<std::string>;
    std::lock_guard<std::mutex> hold(reportedLock);
    if (reported->insert(path).second)
        std::fprintf(stderr, "zuvo: the chat's authority file \"%s\" (Chat CA File) cannot be read: %s\n", path.c_str(),
                     why.c_str());
    return {};
}

DWORD CIMControllerImpl::SessionThread(void* session) {
    static_cast<NChatSession::CChatSession*>(session)->Run();
    return 0;
}

void CIMControllerImpl::StopSession() {
    m_session->RequestStop();
    if (m_thread) {
        WaitForSingleObject(m_thread, INFINITE);
        CloseHandle(m_thread);
        m_thread = nullptr;
    }
    m_session.reset();
    m_state.store(eIMStatusLoggedOut);
}

int CIMControllerImpl::Login(const LoginInfo_t& login) {
    std::lock_guard<std::mutex> lock(m_lock);
    eSystemIMSatus state = m_state.load();
    if (state != eIMStatusLoggedOut && state != eIMStatusConnectionClosed) return 3;
    if (m_session) StopSession();
    m_login = login;
    NChatSession::Settings settings;
    settings.jid = login.jid;
    settings.password = login.password;
    settings.resource = m_config.Resource();
    settings.host = m_config.ServerHost();
    settings.port = m_config.ServerPort();
    settings.caFile = ChatCaFile();
    m_session = std::make_unique<NChatSession::CChatSession>(std::move(settings), m_owner, m_state);
    m_state.store(eIMStatusLoginInProgress);
    m_thread = CreateThread(nullptr, 0, &CIMControllerImpl::SessionThread, m_session.get(), 0, nullptr);
    if (!m_thread) {
        m_session.reset();
        m_state.store(state);
        return 3;
    }
    return 2;
}

int CIMControllerImpl::Logout() {
    std::lock_guard<std::mutex> lock(m_lock);
    eSystemIMSatus state = m_state.load();
    if (state != eIMStatusLoggedIn && state != eIMStatusConnectionClosed) return 3;
    if (m_session) {
        NChatSession::Work work;
        work.kind = NChatSession::Work::Kind::Logout;
        m_session->Post(std::move(work));
    }
    return 2;
}

int CIMControllerImpl::BlockUser(const std::string& jid) {
    // An address that could not stand in a request is not sent.
    if (!NChatText::IsContactJid(jid)) return 0;
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_state.load() != eIMStatusLoggedIn || !m_session) return 0;
    NChatSession::Work work;
    work.kind = NChatSession::Work::Kind::Block;
    work.jid = jid;
    m_session->Post(std::move(work));
    return 0;
}

int CIMControllerImpl::SendMessage(MsgInfo_t* message) {
    if (!message || !message->text || m_state.load() != eIMStatusLoggedIn) return eSendMessageNotLoggedIn;
    // Made here, on the caller's thread: the caller may free its text as
    // soon as this returns.
    auto record = std::make_shared<const NChatSession::ChatRecord>(
        NChatSession::ChatRecord{message->from, message->to, NChatText::ToStreamText(message->text)});
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_state.load() != eIMStatusLoggedIn || !m_session) return eSendMessageNotLoggedIn;
    NChatSession::Work work;
    work.kind = NChatSession::Work::Kind::Chat;
    work.chat = std::move(record);
    m_session->Post(std::move(work));
    return eSendMessageSent;
}
