#include "ClientEvents.h"

#include <chrono>

#include "CClassFactory.h"
#include "CZuvoString.h"
#include "IExtInterface.h"
#include "platform/Sync.h"

namespace zuvo::test {

const std::vector<int>& ClientEvents::PublicEvents() {
    static const std::vector<int> numbers{1, 2, 3, 4, 5, 7, 9};
    return numbers;
}

const std::vector<int>& ClientEvents::InternalEvents() {
    static const std::vector<int> numbers{10, 11, 12, 13, 15, 16, 18, 20, 21, 22};
    return numbers;
}

ClientEvents::ClientEvents(const std::string& name, bool internal, Registration registration) : m_name(name) {
    if (registration == Registration::Own) {
        m_channel = dynamic_cast<IExtInterface*>(CClassFactory::GetInterface(EInterfaceType::ExtInterface));
        if (!m_channel) return;
        m_registered = m_channel->RegisterExtInterface(CZuvoString(name.c_str()), false, internal);
    } else {
        m_registered = true;
    }
    m_numbers = PublicEvents();
    if (internal) m_numbers.insert(m_numbers.end(), InternalEvents().begin(), InternalEvents().end());
    for (int number : m_numbers) {
        CZuvoString eventName(u"Global\\ZUVO_CALLBACK");
        eventName += CZuvoString::FromInt(number).c_str();
        eventName += u"_";
        eventName += name.c_str();
        HANDLE h = OpenEventW(SYNCHRONIZE | EVENT_MODIFY_STATE, FALSE, eventName.c_str());
        if (!h) m_registered = false;
        m_handles.push_back(h);
    }
    m_stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (m_registered && m_stop) m_watcher = std::thread([this] { Watch(); });
}

ClientEvents::~ClientEvents() {
    if (m_stop) SetEvent(m_stop);
    if (m_watcher.joinable()) m_watcher.join();
    for (HANDLE h : m_handles)
        if (h) CloseHandle(h);
    if (m_stop) CloseHandle(m_stop);
    if (m_channel) {
        m_channel->UnRegisterExtInterface(CZuvoString(m_name.c_str()));
        delete m_channel;
    }
}

void ClientEvents::Watch() {
    std::vector<HANDLE> waitOn = m_handles;
    waitOn.push_back(m_stop);
    for (;;) {
        DWORD r = WaitForMultipleObjects(static_cast<DWORD>(waitOn.size()), waitOn.data(), FALSE, INFINITE);
        if (r >= WAIT_OBJECT_0 + waitOn.size() - 1) return;  // the stop event, or a failed wait
        const int number = m_numbers[r - WAIT_OBJECT_0];
        std::function<void(int)> onEvent;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            onEvent = m_onEvent;
        }
        if (onEvent) onEvent(number);
        std::lock_guard<std::mutex> hold(m_lock);
        m_seen.push_back(number);
        m_changed.notify_all();
    }
}

bool ClientEvents::WaitFor(int eventNumber, size_t times, int timeoutMs) {
    std::unique_lock<std::mutex> hold(m_lock);
    return m_changed.wait_for(hold, std::chrono::milliseconds(timeoutMs), [&] {
        size_t n = 0;
        for (int seen : m_seen) n += seen == eventNumber ? 1 : 0;
        return n >= times;
    });
}

size_t ClientEvents::Count(int eventNumber) const {
    std::lock_guard<std::mutex> hold(m_lock);
    size_t n = 0;
    for (int seen : m_seen) n += seen == eventNumber ? 1 : 0;
    return n;
}

void ClientEvents::OnEvent(std::function<void(int)> callback) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_onEvent = std::move(callback);
}

std::vector<int> ClientEvents::Seen() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_seen;
}

}  // namespace zuvo::test
