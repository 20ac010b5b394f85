#include "CPremiumBalancePoller.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CConductorDatabase.h"
#include "CGUIToCore.h"
#include "CMacAddr.h"
#include "CThreadNamer.h"
#include "CZuvoWiFiProvider.h"
#include "NZuvoWeb.h"
#include "SGuiAPInfo.h"
#include "platform/CrtStrings.h"
#include "platform/Internet.h"
#include "platform/NetWaits.h"
#include "platform/Sync.h"
#include "platform/Threads.h"
#include "platform/ui/afx/CString.h"

namespace {

constexpr int kConnectedState = 5;

// The unreserved characters stay, every other byte becomes %XX: a user
// name or password can then neither end the query value nor add another.
std::u16string PercentEncode(const std::string& text) {
    std::u16string out;
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += static_cast<char16_t>(c);
        } else {
            out += u'%';
            out += static_cast<char16_t>("0123456789ABCDEF"[c >> 4]);
            out += static_cast<char16_t>("0123456789ABCDEF"[c & 0xF]);
        }
    }
    return out;
}

void ReplaceAll(std::u16string& text, const std::u16string& what, const std::u16string& with) {
    if (what.empty()) return;
    for (size_t at = text.find(what); at != std::u16string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

bool StartsWithHttps(const std::u16string& url) {
    const char16_t* scheme = u"https://";
    for (size_t i = 0; scheme[i]; ++i) {
        if (i >= url.size()) return false;
        char16_t c = url[i];
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
        if (c != scheme[i]) return false;
    }
    return true;
}

}  // namespace

struct CPremiumBalancePoller::SShared {
    SShared(CGUIToCore& c, IWiFiProvider& p, std::u16string name, DWORD ms)
        : core(c), providers(p), provider(std::move(name)), requestMs(ms) {}

    CGUIToCore& core;
    IWiFiProvider& providers;
    std::u16string provider;
    DWORD requestMs;
    std::mutex lock;  // the text and the callback
    HANDLE stopEvent = nullptr;
    HANDLE wakeEvent = nullptr;
    HANDLE thread = nullptr;
    std::u16string text;
    ChangeCallback callback = nullptr;
    std::atomic<unsigned> rounds{0};

    std::u16string Fetch();
    void Round(std::u16string& last);
};

std::u16string CPremiumBalancePoller::SShared::Fetch() {
    IWiFiProviderData* data = providers.GetProviderData(provider);
    if (!data) return {};
    std::u16string url = data->GetBalanceLink();
    if (url.empty()) return {};
    // The link will carry the password: never over plain http.
    if (!StartsWithHttps(url)) return {};
    std::string user;
    std::string password;
    bool shared = false;
    // The engine answers true with empty texts when nothing is stored.
    if (!core.GetAutoLoginCred(CMacAddr(), provider, user, password, shared) || user.empty()) return {};
    ReplaceAll(url, CProviderLiteralConstants::pszUserPlaceHolder, PercentEncode(user));
    ReplaceAll(url, CProviderLiteralConstants::pszPwdPlaceHolder, PercentEncode(password));
    if (!NZuvoWeb::ValidateURL(url.c_str())) return {};

    // The stop event cancels the request; the whole request is bounded.
    zuvo::net::WaitLimits limits;
    limits.requestMs = requestMs;
    limits.cancel = stopEvent;
    zuvo::net::ScopedWaitLimits scope(limits);
    std::string page;
    try {
        CInternetSession session(u"Zuvo-GetBalance", 1, PRE_CONFIG_INTERNET_ACCESS, nullptr, nullptr, 0);
        session.SetOption(INTERNET_OPTION_CONNECT_TIMEOUT, FETCH_TIMEOUT_MS);
        session.SetOption(INTERNET_OPTION_RECEIVE_TIMEOUT, FETCH_TIMEOUT_MS);
        session.SetOption(INTERNET_OPTION_SEND_TIMEOUT, FETCH_TIMEOUT_MS);
        std::unique_ptr<CHttpFile> file(session.OpenURL(url.c_str(), 1, INTERNET_FLAG_TRANSFER_ASCII));
        if (!file) return {};
        DWORD status = 0;
        if (!file->QueryInfoStatusCode(status) || status != 200) {
            file->Close();
            return {};
        }
        std::vector<char> buffer(16384);
        for (;;) {
            ULONGLONG available = file->GetLength();
            if (available == 0) break;
            UINT want = static_cast<UINT>(available < buffer.size() ? available : buffer.size());
            UINT got = file->Read(buffer.data(), want);
            if (got == 0) break;
            if (page.size() + got > MAX_PAGE_BYTES) {
                // A longer page is no balance page.
                file->Close();
                return {};
            }
            page.append(buffer.data(), got);
        }
        file->Close();
    } catch (const CInternetException&) {
        return {};
    }
    if (page.empty()) return {};
    int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, page.data(), static_cast<int>(page.size()), nullptr,
                                     0);
    if (length <= 0) return {};
    std::u16string wide(static_cast<size_t>(length), u'\0');
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, page.data(), static_cast<int>(page.size()), wide.data(),
                            length) != length)
        return {};
    return data->GetBalanceData(wide);
}

void CPremiumBalancePoller::SShared::Round(std::u16string& last) {
    std::u16string fresh;
    CConductorDatabase& model = CConductorDatabase::GetInstance();
    const bool premium = model.GetPremiumAccount();
    const bool online = model.GetIsInternet() || model.IsLanConnected();
    bool premiumSpot = false;
    {
        auto hold = model.Hold();
        CRefCountPtr<SGuiAPInfo> ap = model.GetConnectedAP();
        premiumSpot = ap && ap->m_premium && ap->m_connectionState == kConnectedState;
    }
    if (premium && (online || premiumSpot)) fresh = Fetch();
    if (fresh == last) return;
    last = fresh;
    ChangeCallback call = nullptr;
    {
        std::lock_guard<std::mutex> hold(lock);
        text = fresh;
        call = callback;
    }
    if (call) call();
}

DWORD CPremiumBalancePoller::ThreadMain(LPVOID argument) {
    auto* shared = static_cast<SShared*>(argument);
    CThreadNamer::SetCurrentThreadName(u"GetPremiumAccountBalance");
    std::u16string last;
    const HANDLE events[2] = {shared->stopEvent, shared->wakeEvent};
    for (;;) {
        shared->Round(last);
        ++shared->rounds;
        if (WaitForMultipleObjects(2, events, FALSE, ROUND_MS) == WAIT_OBJECT_0) break;
    }
    return 0;
}

namespace {
std::atomic<CPremiumBalancePoller*> g_pollerInstance{nullptr};
}  // namespace

CPremiumBalancePoller& CPremiumBalancePoller::GetInstance() {
    // Destroyed at exit, which stops the thread.
    static CPremiumBalancePoller instance(CGUIToCore::GetInstance(), *CWiFiProviderFactory::GetWiFiProviderFactory(),
                                          CWiFiProviderFactory::GetDefaultProvider());
    g_pollerInstance = &instance;
    return instance;
}

void CPremiumBalancePoller::StopInstance() {
    if (CPremiumBalancePoller* poller = g_pollerInstance.load()) poller->Stop();
}

CPremiumBalancePoller::CPremiumBalancePoller(CGUIToCore& core, IWiFiProvider& providers, std::u16string defaultProvider,
                                             DWORD requestMs)
    : m_shared(new SShared(core, providers, std::move(defaultProvider), requestMs)) {
    m_shared->stopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (m_shared->stopEvent) m_shared->wakeEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (m_shared->wakeEvent) m_shared->thread = CreateThread(nullptr, 0, ThreadMain, m_shared, 0, nullptr);
}

CPremiumBalancePoller::~CPremiumBalancePoller() {
    Stop();
    if (m_shared && !m_shared->thread) delete m_shared;
}

void CPremiumBalancePoller::Wake() {
    if (!m_stopped && m_shared && m_shared->wakeEvent) SetEvent(m_shared->wakeEvent);
}

bool CPremiumBalancePoller::GetBalanceText(CString& out) {
    if (!m_shared) {
        out = CString();
        return false;
    }
    std::lock_guard<std::mutex> hold(m_shared->lock);
    out = CString(m_shared->text.c_str());
    return !m_shared->text.empty();
}

void CPremiumBalancePoller::SetChangeCallback(ChangeCallback callback) {
    if (!m_shared) return;
    std::lock_guard<std::mutex> hold(m_shared->lock);
    m_shared->callback = callback;
}

void CPremiumBalancePoller::Stop() {
    if (m_stopped || !m_shared) return;
    m_stopped = true;
    if (m_shared->thread) {
        SetEvent(m_shared->stopEvent);
        if (WaitForSingleObject(m_shared->thread, STOP_WAIT_MS) != WAIT_OBJECT_0) {
            // The fetch was cancelled, so this is a thread stuck elsewhere:
            // it keeps what it uses, and the poller lets it go.
            std::fprintf(stderr, "zuvo: the balance thread did not end within %u ms; left running\n", STOP_WAIT_MS);
            m_shared = nullptr;
            return;
        }
        CloseHandle(m_shared->thread);
        m_shared->thread = nullptr;
    }
    if (m_shared->wakeEvent) CloseHandle(m_shared->wakeEvent);
    if (m_shared->stopEvent) CloseHandle(m_shared->stopEvent);
    m_shared->wakeEvent = m_shared->stopEvent = nullptr;
}

bool CPremiumBalancePoller::HasThreadEnded() const { return m_stopped && m_shared && !m_shared->thread; }

unsigned CPremiumBalancePoller::RoundsDone() const { return m_shared ? m_shared->rounds.load() : 0; }
