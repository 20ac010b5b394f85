// The chat controller: its state machine and the operations the owner
// calls. Each accepted Login runs one session (CChatSession) on a thread of
// its own; Login and the destructor stop the previous one first.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "CChatSession.h"
#include "ChatLinkConfiguration.h"
#include "IIM_Controller.h"
#include "platform/WinTypes.h"

class CIMControllerImpl : public InstantMessaging::IIM_Controller {
public:
    CIMControllerImpl() = default;
    ~CIMControllerImpl() override;
    CIMControllerImpl(const CIMControllerImpl&) = delete;
    CIMControllerImpl& operator=(const CIMControllerImpl&) = delete;

    void InitIMSubsystem() override;
    void ReservedA(void*) override {}
    InstantMessaging::IIMControllerConfiguration* GetConfiguration() override { return &m_config; }
    void SetOwner(InstantMessaging::IIMControllerOwner* owner) override { m_owner = owner; }
    int Login(const InstantMessaging::LoginInfo_t& login) override;
    int Logout() override;
    int BlockUser(const std::string& jid) override;
    const std::atomic<InstantMessaging::eSystemIMSatus>* GetState() override { return &m_state; }
    int ReservedB() override { return 0; }
    int ReservedC(void*) override { return 0; }
    int SendMessage(InstantMessaging::MsgInfo_t* message) override;

    // The "Chat CA File" machine setting: extra authorities for the server's
    // certificate.
    static std::string ChatCaFile();

private:
    static DWORD SessionThread(void* session);
    // The stop sequence: asks the session to end and waits for its thread.
    void StopSession();

    ChatLinkConfiguration m_config;
    InstantMessaging::IIMControllerOwner* m_owner = nullptr;
    InstantMessaging::LoginInfo_t m_login;
    // Guards the session and its thread between the owner's threads.
    std::mutex m_lock;
    std::unique_ptr<NChatSession::CChatSession> m_session;
    HANDLE m_thread = nullptr;
    std::atomic<InstantMessaging::eSystemIMSatus> m_state{InstantMessaging::eIMStatusUnknown};
};
