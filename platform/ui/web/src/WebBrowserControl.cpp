// The browser control: its window class, its objects and the connection to
// its host. The host's records are read by a thread of the connection and
// handed to the control's window by a posted message, so every event runs on
// the control's thread in the order the host sent it; answers to requests
// (a cookie, the location) are taken by the reading thread directly, so a
// handler that asks for one while handling an event is answered.
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cctype>
#include <cstdio>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/Bstr.h"
#include "platform/Text.h"
#include "platform/ui/Backend.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/User.h"
#include "platform/ui/Window.h"
#include "platform/ui/afx/EventSink.h"
#include "platform/ui/web/WebBrowser.h"
#include "platform/MachineRoot.h"
#include "platform/ui/web/WebHostProtocol.h"
// Last: it defines result codes as macros when they are not defined yet.
#include "platform/Paths.h"
#include "platform/Shell.h"

const CLSID CLSID_WebBrowser = {0x8856F961, 0x340A, 0x11D0, {0xA9, 0x6B, 0x00, 0xC0, 0x4F, 0xD7, 0x05, 0xA2}};
const IID IID_IWebBrowser2 = {0xD30C1661, 0xCDAF, 0x11D0, {0x8A, 0x3E, 0x00, 0xC0, 0x4F, 0xC9, 0xE2, 0x6E}};
const IID IID_IHTMLDocument2 = {0x332C4425, 0x26CB, 0x11D0, {0xB4, 0x83, 0x00, 0xC0, 0x4F, 0xD9, 0x01, 0x19}};

namespace zuvo::web {
std::optional<HostChannel> StartHostProgram(const HostLaunch& launch);  // HostProcess.cpp
void EndHostProcess(int pid);                                           // HostProcess.cpp
}  // namespace zuvo::web

namespace {

using namespace zuvo::webhost;

// Posted to the control's window when the host's records wait.
constexpr UINT kDrainMessage = WM_USER + 1;
// How long a request to the host (a cookie, the location) may take.
constexpr auto kRequestLimit = std::chrono::seconds(5);

// Whether hosts show their pages in plugs: -1 as the display can (it lays
// foreign windows in its own), else as SetHostEmbedding said.
std::atomic<int> g_embed{-1};

std::mutex& StarterLock() {
    static std::mutex lock;
    return lock;
}
zuvo::web::HostStarter& Starter() {
    static zuvo::web::HostStarter starter;
    return starter;
}

// Faults of the other side are said once per process, on the standard error.
void ReportOnce(std::atomic<bool>& said, const char* text) {
    if (!said.exchange(true)) std::fprintf(stderr, "zuvo: browser control: %s\n", text);
}
std::atomic<bool> g_saidBadRecord{false};
std::atomic<bool> g_saidOversized{false};

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

bool HasControlCharacter(std::u16string_view text) {
    for (char16_t c : text)
        if (c < 0x20 || c == 0x7F) return true;
    return false;
}

// http, https and file only; no control characters.
bool IsAllowedUrl(std::u16string_view url) {
    if (HasControlCharacter(url)) return false;
    std::string lower = Lower(zuvo::text::ToUtf8(url.substr(0, 8)));
    return lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0 || lower.rfind("file:", 0) == 0;
}

// "Name: value" lines each ended by CR LF (the last one may lack it); false
// for a CR or LF elsewhere, or a line without a name.
bool ValidHeaders(std::u16string_view headers) {
    size_t start = 0;
    while (start < headers.size()) {
        size_t end = headers.find(u"\r\n", start);
        std::u16string_view line = headers.substr(start, end == std::u16string_view::npos ? end : end - start);
        if (line.find_first_of(u"\r\n") != std::u16string_view::npos) return false;
        size_t colon = line.find(u':');
        if (colon == 0 || colon == std::u16string_view::npos) return false;
        for (char16_t c : line.substr(0, colon))
            if (c <= 0x20 || c >= 0x7F) return false;
        if (end == std::u16string_view::npos) break;
        start = end + 2;
    }
    return true;
}

// The bytes of the local page a file: url names (its host empty or
// "localhost", its path percent-decoded, a query or fragment left out);
// nothing when it names none or the page does not fit in a record.
std::optional<std::string> LocalPageBytes(std::u16string_view url) {
    const std::string text = zuvo::text::ToUtf8(url);
    if (Lower(text.substr(0, 7)) != "file://") return std::nullopt;
    std::string rest = text.substr(7);
    const size_t slash = rest.find('/');
    if (slash == std::string::npos) return std::nullopt;
    const std::string host = Lower(rest.substr(0, slash));
    if (!host.empty() && host != "localhost") return std::nullopt;
    rest = rest.substr(slash);
    rest = rest.substr(0, rest.find_first_of("?#"));
    std::string path;
    for (size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '%' && i + 2 < rest.size() && std::isxdigit(static_cast<unsigned char>(rest[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(rest[i + 2]))) {
            path.push_back(static_cast<char>(std::stoi(rest.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else {
            path.push_back(rest[i]);
        }
    }
    // A regular file only: a pipe or a device could keep the read waiting.
    struct stat st {};
    if (path.find('\0') != std::string::npos || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    // Room for the url and the headers beside the page in the record.
    constexpr size_t kMaxPage = kMaxFrame / 2;
    std::string bytes(kMaxPage + 1, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (in.bad() || static_cast<size_t>(in.gcount()) > kMaxPage) return std::nullopt;
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}

BSTR MakeBstr(const std::string& utf8) {
    std::u16string wide = zuvo::text::FromUtf8(utf8);
    return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

std::u16string VariantText(const VARIANT* v) {
    if (!v) return {};
    if (v->vt == VT_BSTR && v->bstrVal) return std::u16string(v->bstrVal, SysStringLen(v->bstrVal));
    if (v->vt == (VT_BSTR | VT_BYREF) && v->pbstrVal && *v->pbstrVal)
        return std::u16string(*v->pbstrVal, SysStringLen(*v->pbstrVal));
    if (v->vt == (VT_VARIANT | VT_BYREF)) return VariantText(v->pvarVal);
    return {};
}

bool VariantIsEmpty(const VARIANT* v) {
    if (!v || v->vt == VT_EMPTY) return true;
    if (v->vt == (VT_VARIANT | VT_BYREF)) return VariantIsEmpty(v->pvarVal);
    if (v->vt == VT_BSTR) return SysStringLen(v->bstrVal) == 0;
    if (v->vt & VT_ARRAY) return false;
    return v->vt == 10;  // VT_ERROR: a parameter left out
}

// One running host: its socket, its process and the thread that reads it.
class Connection {
public:
    Connection(zuvo::web::HostChannel channel, HWND window) : m_channel(channel), m_window(window) {
        m_reader = std::thread([this] { Read(); });
    }
    ~Connection() { End(); }

    bool Send(const std::string& frame) {
        std::lock_guard<std::mutex> hold(m_writeLock);
        size_t sent = 0;
        while (sent < frame.size()) {
            ssize_t n = ::send(m_channel.fd, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            sent += static_cast<size_t>(n);
        }
        return true;
    }

    // The next record the host sent; an empty one says the host has gone.
    bool Take(std::string& payload) {
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_records.empty()) return false;
        payload = std::move(m_records.front());
        m_records.pop_front();
        return true;
    }

    uint32_t NextRequestId() { return ++m_nextId; }

    // Waits for the answer to a request; false when the host went away or
    // took too long.
    bool Await(uint32_t id, std::string& answer, bool& found) {
        std::unique_lock<std::mutex> hold(m_lock);
        bool done = m_answerChanged.wait_for(hold, kRequestLimit, [&] { return m_gone || m_answers.count(id) > 0; });
        auto it = m_answers.find(id);
        if (!done || it == m_answers.end()) return false;
        found = it->second.first;
        answer = std::move(it->second.second);
        m_answers.erase(it);
        return true;
    }

    bool Gone() {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_gone;
    }
    int Pid() const { return m_channel.pid; }

    // Asks the host to quit, stops reading and ends the process (at once
    // when it does not quit within its limit).
    void End() {
        if (m_ended) return;
        m_ended = true;
        Send(RecordWriter(static_cast<uint8_t>(Command::Quit)).Frame());
        ::shutdown(m_channel.fd, SHUT_RDWR);
        if (m_reader.joinable()) m_reader.join();
        ::close(m_channel.fd);
        if (m_channel.pid > 0) zuvo::web::EndHostProcess(m_channel.pid);
    }

private:
    void Read() {
        FrameSplitter splitter;
        char buffer[65536];
        for (;;) {
            ssize_t n = ::recv(m_channel.fd, buffer, sizeof buffer, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            splitter.Feed(buffer, static_cast<size_t>(n));
            while (auto payload = splitter.Next()) Deliver(std::move(*payload));
            if (splitter.oversized) ReportOnce(g_saidOversized, "a record of the web host over 1 MiB was dropped");
        }
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_gone = true;
            m_records.emplace_back();
        }
        m_answerChanged.notify_all();
        ::PostMessageW(m_window, kDrainMessage, 0, 0);
    }

    void Deliver(std::string payload) {
        if (payload.empty()) return;
        uint8_t type = static_cast<uint8_t>(payload[0]);
        if (type == static_cast<uint8_t>(Event::CookieText) || type == static_cast<uint8_t>(Event::LocationText)) {
            RecordReader r(payload);
            uint32_t id = r.Number();
            bool found = type == static_cast<uint8_t>(Event::LocationText) ? true : r.Number() != 0;
            std::string text = r.Text();
            if (!r.Done()) {
                ReportOnce(g_saidBadRecord, "a malformed record of the web host was dropped");
                return;
            }
            {
                std::lock_guard<std::mutex> hold(m_lock);
                m_answers[id] = {found, std::move(text)};
            }
            m_answerChanged.notify_all();
            return;
        }
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_records.push_back(std::move(payload));
        }
        ::PostMessageW(m_window, kDrainMessage, 0, 0);
    }

    zuvo::web::HostChannel m_channel;
    HWND m_window;
    std::thread m_reader;
    std::mutex m_writeLock;
    std::mutex m_lock;
    std::condition_variable m_answerChanged;
    std::deque<std::string> m_records;
    std::map<uint32_t, std::pair<bool, std::string>> m_answers;
    bool m_gone = false;
    bool m_ended = false;
    std::atomic<uint32_t> m_nextId{0};
};

class Browser;

// An object with one interface besides IUnknown and IDispatch, counted by
// its references.
template <class Interface>
class OneInterfaceObject : public Interface {
public:
    explicit OneInterfaceObject(const IID& iid) : m_iid(iid) {}
    HRESULT QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == m_iid) *out = static_cast<Interface*>(this);
        if (!*out) return E_NOINTERFACE;
        this->AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override {
        ULONG left = --m_refs;
        if (left == 0) delete this;
        return left;
    }

protected:
    virtual ~OneInterfaceObject() = default;

private:
    std::atomic<ULONG> m_refs{1};
    const IID& m_iid;
};

// The browser object given with a frame's events: its location is the
// frame's document.
class FrameBrowser final : public OneInterfaceObject<IWebBrowser2> {
public:
    explicit FrameBrowser(std::u16string location)
        : OneInterfaceObject(IID_IWebBrowser2), m_location(std::move(location)) {}
    HRESULT Navigate(BSTR, VARIANT*, VARIANT*, VARIANT*, VARIANT*) override { return E_NOTIMPL; }
    HRESULT Stop() override { return E_NOTIMPL; }
    HRESULT get_Busy(VARIANT_BOOL* busy) override {
        if (!busy) return E_POINTER;
        *busy = VARIANT_TRUE;
        return S_OK;
    }
    HRESULT get_LocationURL(BSTR* url) override {
        if (!url) return E_POINTER;
        *url = SysAllocStringLen(m_location.data(), static_cast<UINT>(m_location.size()));
        return S_OK;
    }
    HRESULT get_Document(IDispatch** document) override {
        if (!document) return E_POINTER;
        *document = nullptr;
        return E_NOTIMPL;
    }
    HRESULT put_Silent(VARIANT_BOOL) override { return E_NOTIMPL; }
    HRESULT get_Silent(VARIANT_BOOL* silent) override {
        if (!silent) return E_POINTER;
        *silent = VARIANT_FALSE;
        return E_NOTIMPL;
    }

private:
    ~FrameBrowser() = default;
    std::u16string m_location;
};

class Document final : public OneInterfaceObject<IHTMLDocument2> {
public:
    explicit Document(Browser* browser);
    HRESULT get_cookie(BSTR* cookie) override;

private:
    ~Document();
    Browser* m_browser;
};

class Browser final : public IWebBrowser2 {
public:
    explicit Browser(HWND window) : m_window(window) {}

    HRESULT QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IWebBrowser2)
            *out = static_cast<IWebBrowser2*>(this);
        if (!*out) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override {
        ULONG left = --m_refs;
        if (left == 0) delete this;
        return left;
    }

    HRESULT Navigate(BSTR url, VARIANT* flags, VARIANT* targetFrameName, VARIANT* postData, VARIANT* headers) override {
        if (!url) return E_INVALIDARG;
        std::u16string target(url, SysStringLen(url));
        if (!IsAllowedUrl(target)) return E_INVALIDARG;
        LONG navFlags = 0;
        if (flags && flags->vt == VT_I4) navFlags = flags->lVal;
        else if (flags && flags->vt == VT_I2) navFlags = flags->iVal;
        else if (!VariantIsEmpty(flags)) return E_INVALIDARG;
        if (navFlags & navOpenInNewWindow) return E_NOTIMPL;  // one control, one page
        std::u16string frame = VariantText(targetFrameName);
        if (!frame.empty() && frame != u"_self" && frame != u"_top") return E_INVALIDARG;
        if (!VariantIsEmpty(postData)) return E_NOTIMPL;
        std::u16string extra = VariantText(headers);
        if (!ValidHeaders(extra)) return E_INVALIDARG;
        if (!m_window) return E_UNEXPECTED;
        if (!EnsureHost()) return E_FAIL;
        RecordWriter w(static_cast<uint8_t>(Command::Navigate));
        w.Text(zuvo::text::ToUtf8(target)).Number(static_cast<uint32_t>(navFlags)).Text(zuvo::text::ToUtf8(extra));
        if (std::optional<std::string> page = LocalPageBytes(target)) w.Text(*page);
        if (!m_host->Send(w.Frame())) return E_FAIL;
        m_busy = true;
        m_pendingUrl = zuvo::text::ToUtf8(target);
        return S_OK;
    }
    HRESULT Stop() override {
        if (m_host && !m_host->Gone()) m_host->Send(RecordWriter(static_cast<uint8_t>(Command::Stop)).Frame());
        m_busy = false;
        return S_OK;
    }
    HRESULT get_Busy(VARIANT_BOOL* busy) override {
        if (!busy) return E_POINTER;
        *busy = m_busy ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT get_LocationURL(BSTR* url) override {
        if (!url) return E_POINTER;
        if (m_startingDocument) {
            *url = MakeBstr(*m_startingDocument);
            return S_OK;
        }
        std::string location = m_location;
        bool found = false;
        if (Ask(Command::Location, location, found) && !location.empty()) m_location = location;
        *url = MakeBstr(m_location);
        return S_OK;
    }
    HRESULT get_Document(IDispatch** document) override {
        if (!document) return E_POINTER;
        *document = nullptr;
        if (!m_hasDocument) return S_FALSE;
        *document = new Document(this);
        return S_OK;
    }
    HRESULT put_Silent(VARIANT_BOOL silent) override {
        m_silent = silent != VARIANT_FALSE;
        if (m_host && !m_host->Gone()) SendSilent();
        return S_OK;
    }
    HRESULT get_Silent(VARIANT_BOOL* silent) override {
        if (!silent) return E_POINTER;
        *silent = m_silent ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }

    HRESULT Cookie(BSTR* cookie) {
        if (!cookie) return E_POINTER;
        *cookie = nullptr;
        std::string text;
        bool found = false;
        if (!Ask(Command::Cookie, text, found) || !found) return E_FAIL;
        *cookie = MakeBstr(text);
        return S_OK;
    }

    // The window is going: the host ends with it.
    void Detach() {
        ShowPlug(0);
        if (m_host) m_host->End();
        m_host.reset();
        m_window = nullptr;
        if (m_snapshot) ::DeleteObject(m_snapshot);
        m_snapshot = nullptr;
    }

    // Sends the window's place to the host.
    void Place() {
        if (!m_window || !m_host || m_host->Gone()) return;
        RECT r{};
        ::GetClientRect(m_window, &r);
        POINT origin{0, 0};
        ::ClientToScreen(m_window, &origin);
        RecordWriter w(static_cast<uint8_t>(Command::Place));
        w.Number(static_cast<uint32_t>(origin.x)).Number(static_cast<uint32_t>(origin.y));
        w.Number(static_cast<uint32_t>(r.right - r.left)).Number(static_cast<uint32_t>(r.bottom - r.top));
        w.Number(::IsWindowVisible(m_window) ? 1u : 0u);
        m_host->Send(w.Frame());
        if (m_plug) ShowPlug(m_plug);
    }

    // The display lays the host's plug over this window (0: takes it away).
    void ShowPlug(uint32_t plug) {
        if (m_window && (plug || m_plugShown)) zuvo::ui::CurrentBackend().ForeignChildPlaced(m_window, plug);
        m_plugShown = plug != 0;
    }

    // A click on the page as this window shows it, passed on to the host.
    void Click(int x, int y) {
        if (!m_host || m_host->Gone()) return;
        RecordWriter w(static_cast<uint8_t>(Command::Click));
        w.Number(static_cast<uint32_t>(x)).Number(static_cast<uint32_t>(y)).Number(1);
        m_host->Send(w.Frame());
    }

    int HostPid() const { return m_host && !m_host->Gone() ? m_host->Pid() : 0; }
    const std::string& ShownDocument() const { return m_shownDocument; }
    uint32_t Plug() const { return m_host && !m_host->Gone() ? m_plug : 0; }

    // Draws the last snapshot of the page (the window's background before the first).
    void Paint() {
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(m_window, &ps);
        RECT r{};
        ::GetClientRect(m_window, &r);
        if (m_snapshot) {
            HDC memory = ::CreateCompatibleDC(dc);
            HGDIOBJ old = ::SelectObject(memory, m_snapshot);
            ::BitBlt(dc, 0, 0, r.right, r.bottom, memory, 0, 0, SRCCOPY);
            ::SelectObject(memory, old);
            ::DeleteDC(memory);
            m_shownDocument = m_snapshotDocument;
        } else {
            ::FillRect(dc, &r, reinterpret_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
        }
        ::EndPaint(m_window, &ps);
    }

    // Runs the records that wait, in order; a handler that runs a loop of
    // its own leaves the later records to this call.
    void Drain() {
        if (m_draining) return;
        m_draining = true;
        AddRef();
        std::string payload;
        while (m_host && m_host->Take(payload)) {
            if (payload.empty()) HostGone();
            else Handle(payload);
        }
        m_draining = false;
        Release();
    }

private:
    ~Browser() = default;

    bool EnsureHost() {
        if (m_host && !m_host->Gone()) return true;
        if (m_host) m_host->End();
        m_host.reset();
        zuvo::web::HostLaunch launch;
        launch.silent = m_silent;
        const int embed = g_embed.load();
        launch.embed = embed < 0 ? zuvo::ui::CurrentBackend().PlacesForeignChildren() : embed != 0;
        // The user's browser data (cookies, cache) is the user's alone: in
        // the user's own folder, which the host keeps private.
        if (std::string folder = zuvo::machine::UserFolder(); !folder.empty()) launch.dataFolder = folder + "/WebHost";
        zuvo::web::HostStarter starter;
        {
            std::lock_guard<std::mutex> hold(StarterLock());
            starter = Starter();
        }
        std::optional<zuvo::web::HostChannel> channel = starter ? starter(launch) : zuvo::web::StartHostProgram(launch);
        if (!channel) return false;
        m_host = std::make_unique<Connection>(*channel, m_window);
        SendSilent();
        Place();
        return true;
    }

    void SendSilent() {
        m_host->Send(RecordWriter(static_cast<uint8_t>(Command::Silent)).Number(m_silent ? 1 : 0).Frame());
    }

    bool Ask(Command command, std::string& text, bool& found) {
        if (!m_host || m_host->Gone()) return false;
        uint32_t id = m_host->NextRequestId();
        if (!m_host->Send(RecordWriter(static_cast<uint8_t>(command)).Number(id).Frame())) return false;
        return m_host->Await(id, text, found);
    }

    void HostGone() {
        ShowPlug(0);
        m_plug = 0;
        if (m_host) m_host->End();
        m_host.reset();
        if (m_busy) {
            m_busy = false;
            FireNavigateError(m_pendingUrl, kStatusHostGone);
        }
    }

    void Answer(uint32_t id, bool cancel) {
        if (!m_host || m_host->Gone()) return;
        m_host->Send(
            RecordWriter(static_cast<uint8_t>(Command::Answer)).Number(id).Number(cancel ? kCancel : kGo).Frame());
    }

    void Handle(const std::string& payload) {
        RecordReader r(payload);
        switch (static_cast<Event>(r.Type())) {
        case Event::Ready: {
            r.Number();
            m_plug = r.Number();
            if (!r.Done()) break;
            ShowPlug(m_plug);
            return;
        }
        case Event::BeforeNavigate: {
            uint32_t id = r.Number();
            std::string url = r.Text();
            std::string starting = r.Text();
            bool topLevel = r.Number() != 0;
            if (!r.Done()) break;
            bool cancel = FireBeforeNavigate(url, starting, topLevel);
            if (cancel && topLevel && url == m_pendingUrl) m_busy = false;
            Answer(id, cancel);
            return;
        }
        case Event::NavigateComplete: {
            std::string url = r.Text();
            if (!r.Done()) break;
            m_location = url;
            m_hasDocument = true;
            m_completed.reset();
            FireUrlEvent(DISPID_NAVIGATECOMPLETE2, url);
            return;
        }
        case Event::DocumentComplete: {
            std::string url = r.Text();
            if (!r.Done()) break;
            m_busy = false;
            m_completed = url;
            FireUrlEvent(DISPID_DOCUMENTCOMPLETE, url);
            return;
        }
        case Event::DownloadComplete:
            if (!r.Done()) break;
            AfxFireControlEvent(m_window, DISPID_DOWNLOADCOMPLETE, nullptr, 0);
            return;
        case Event::NavigateError: {
            std::string url = r.Text();
            uint32_t status = r.Number();
            if (!r.Done()) break;
            m_busy = false;
            m_completed.reset();
            FireNavigateError(url, status);
            return;
        }
        case Event::NewWindow: {
            uint32_t id = r.Number();
            std::string url = r.Text();
            std::string starting = r.Text();
            if (!r.Done()) break;
            bool cancel = true;
            if (IsAllowedUrl(zuvo::text::FromUtf8(url))) cancel = FireNewWindow(url, starting);
            Answer(id, cancel);
            return;
        }
        case Event::Title:
            r.Text();
            if (!r.Done()) break;
            return;
        case Event::Snapshot: {
            r.Number();
            r.Number();
            std::string png = r.Text();
            if (!r.Done()) break;
            if (HBITMAP picture = zuvo::ui::DecodePicture(png.data(), png.size())) {
                if (m_snapshot) ::DeleteObject(m_snapshot);
                m_snapshot = picture;
                // The host draws a completed document after telling its
                // completion, and drops what it drew for an earlier load.
                m_snapshotDocument = m_completed.value_or(std::string());
                ::InvalidateRect(m_window, nullptr, FALSE);
            }
            return;
        }
        default: break;
        }
        ReportOnce(g_saidBadRecord, "a malformed or unknown record of the web host was dropped");
    }

    // The first parameter of an event: this object, or a frame's.
    IDispatch* EventSource(const std::string& frameLocation, bool topLevel, IWebBrowser2*& frame) {
        frame = nullptr;
        if (topLevel) return static_cast<IDispatch*>(this);
        frame = new FrameBrowser(zuvo::text::FromUtf8(frameLocation));
        return static_cast<IDispatch*>(frame);
    }

    bool FireBeforeNavigate(const std::string& url, const std::string& starting, bool topLevel) {
        IWebBrowser2* frame = nullptr;
        AFX_EVENTPARAM p[7];
        VARIANT v[5];
        for (VARIANT& x : v) VariantInit(&x);
        v[0].vt = VT_BSTR;
        v[0].bstrVal = MakeBstr(url);
        v[1].vt = VT_I4;
        v[1].lVal = 0;
        v[2].vt = VT_BSTR;
        v[2].bstrVal = nullptr;
        v[4].vt = VT_BSTR;
        v[4].bstrVal = nullptr;
        VARIANT_BOOL cancel = VARIANT_FALSE;
        p[0].kind = 0x09;
        p[0].pdisp = EventSource(starting, topLevel, frame);
        for (int i = 0; i < 5; ++i) {
            p[i + 1].kind = 0x4C;
            p[i + 1].pvar = &v[i];
        }
        p[6].kind = 0x4B;
        p[6].pbool = &cancel;
        std::optional<std::string> saved = m_startingDocument;
        if (topLevel) m_startingDocument = starting;
        AddRef();
        AfxFireControlEvent(m_window, DISPID_BEFORENAVIGATE2, p, 7);
        m_startingDocument = saved;
        for (VARIANT& x : v) VariantClear(&x);
        if (frame) frame->Release();
        bool cancelled = cancel != VARIANT_FALSE;
        Release();
        return cancelled;
    }

    void FireUrlEvent(DISPID dispid, const std::string& url) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BSTR;
        v.bstrVal = MakeBstr(url);
        AFX_EVENTPARAM p[2];
        p[0].kind = 0x09;
        p[0].pdisp = static_cast<IDispatch*>(this);
        p[1].kind = 0x4C;
        p[1].pvar = &v;
        AddRef();
        AfxFireControlEvent(m_window, dispid, p, 2);
        VariantClear(&v);
        Release();
    }

    void FireNavigateError(const std::string& url, uint32_t status) {
        if (!m_window) return;
        VARIANT v[3];
        for (VARIANT& x : v) VariantInit(&x);
        v[0].vt = VT_BSTR;
        v[0].bstrVal = MakeBstr(url);
        v[1].vt = VT_BSTR;
        v[1].bstrVal = nullptr;
        v[2].vt = VT_I4;
        v[2].lVal = static_cast<LONG>(status);
        VARIANT_BOOL cancel = VARIANT_FALSE;
        AFX_EVENTPARAM p[5];
        p[0].kind = 0x09;
        p[0].pdisp = static_cast<IDispatch*>(this);
        for (int i = 0; i < 3; ++i) {
            p[i + 1].kind = 0x4C;
            p[i + 1].pvar = &v[i];
        }
        p[4].kind = 0x4B;
        p[4].pbool = &cancel;
        AddRef();
        AfxFireControlEvent(m_window, DISPID_NAVIGATEERROR, p, 5);
        for (VARIANT& x : v) VariantClear(&x);
        Release();
    }

    bool FireNewWindow(const std::string& url, const std::string& starting) {
        IDispatch* newBrowser = nullptr;
        VARIANT_BOOL cancel = VARIANT_FALSE;
        BSTR context = MakeBstr(starting);
        BSTR target = MakeBstr(url);
        AFX_EVENTPARAM p[5];
        p[0].kind = 0x49;
        p[0].ppdisp = &newBrowser;
        p[1].kind = 0x4B;
        p[1].pbool = &cancel;
        p[2].kind = 0x13;
        p[2].ulVal = 0;
        p[3].kind = 0x08;
        p[3].bstrVal = context;
        p[4].kind = 0x08;
        p[4].bstrVal = target;
        AddRef();
        AfxFireControlEvent(m_window, DISPID_NEWWINDOW3, p, 5);
        SysFreeString(context);
        SysFreeString(target);
        // A browser handed back for the new window is not used: the page
        // opens in this host when allowed.
        if (newBrowser) newBrowser->Release();
        bool cancelled = cancel != VARIANT_FALSE;
        Release();
        return cancelled;
    }

    std::atomic<ULONG> m_refs{1};
    HWND m_window;
    std::unique_ptr<Connection> m_host;
    bool m_silent = false;
    bool m_busy = false;
    bool m_hasDocument = false;
    bool m_draining = false;
    std::string m_location;
    std::string m_pendingUrl;
    std::optional<std::string> m_startingDocument;
    uint32_t m_plug = 0;
    bool m_plugShown = false;
    HBITMAP m_snapshot = nullptr;
    // The document that completed last (none while the next one loads or
    // after a failure), the one the snapshot held shows (empty: a document
    // still loading), and the one the window last painted.
    std::optional<std::string> m_completed;
    std::string m_snapshotDocument;
    std::string m_shownDocument;
};

Document::Document(Browser* browser) : OneInterfaceObject(IID_IHTMLDocument2), m_browser(browser) {
    m_browser->AddRef();
}
Document::~Document() { m_browser->Release(); }
HRESULT Document::get_cookie(BSTR* cookie) { return m_browser->Cookie(cookie); }

Browser* BrowserOf(HWND hwnd) { return reinterpret_cast<Browser*>(::GetWindowLongPtrW(hwnd, 0)); }

LRESULT ControlProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_NCCREATE:
        ::SetWindowLongPtrW(hwnd, 0, reinterpret_cast<LONG_PTR>(new Browser(hwnd)));
        // The page lies over this window only while the window shows: a page
        // of a dialog or a window shown after its navigation, or one moved
        // within its window, follows.
        zuvo::ui::FollowAncestors(hwnd, true);
        break;
    case WM_AFX_GETCONTROLUNKNOWN:
        return reinterpret_cast<LRESULT>(static_cast<IUnknown*>(static_cast<IWebBrowser2*>(BrowserOf(hwnd))));
    case kDrainMessage:
        if (Browser* b = BrowserOf(hwnd)) b->Drain();
        return 0;
    case WM_PAINT:
        if (Browser* b = BrowserOf(hwnd)) {
            b->Paint();
            return 0;
        }
        break;
    case WM_ERASEBKGND: return 1;  // the page covers the window
    case WM_LBUTTONUP:
        // The page drawn here from snapshots takes the clicks made on it;
        // right clicks go nowhere (the page has no context menu).
        if (Browser* b = BrowserOf(hwnd)) b->Click(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_SIZE:
    case WM_MOVE:
    case WM_SHOWWINDOW:
    case WM_WINDOWPOSCHANGED:  // WM_SHOWWINDOW comes before the change, this after it
        if (Browser* b = BrowserOf(hwnd)) b->Place();
        break;
    case zuvo::ui::kAncestorPlaced:
        if (Browser* b = BrowserOf(hwnd)) b->Place();
        return 0;
    case WM_NCDESTROY:
        if (Browser* b = BrowserOf(hwnd)) {
            ::SetWindowLongPtrW(hwnd, 0, 0);
            b->Detach();
            b->Release();
        }
        break;
    default: break;
    }
    return ::DefWindowProcW(hwnd, msg, wParam, lParam);
}

// The class is there for every dialog and program of the process as soon
// as this library is loaded.
const bool g_classRegistered = [] {
    WCHAR name[40];
    StringFromGUID2(CLSID_WebBrowser, name, 40);
    static std::u16string className(name);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_GLOBALCLASS;
    wc.lpfnWndProc = &ControlProc;
    wc.cbWndExtra = sizeof(void*);
    wc.lpszClassName = className.c_str();
    return ::RegisterClassExW(&wc) != 0;
}();

}  // namespace

namespace zuvo::web {

void SetHostStarter(HostStarter starter) {
    std::lock_guard<std::mutex> hold(StarterLock());
    Starter() = std::move(starter);
}

void SetHostEmbedding(bool embed) { g_embed = embed ? 1 : 0; }

uint32_t HostPlugOf(HWND control) {
    Browser* b = control ? BrowserOf(control) : nullptr;
    return b ? b->Plug() : 0;
}

std::string ShownDocumentOf(HWND control) {
    Browser* b = control ? BrowserOf(control) : nullptr;
    return b ? b->ShownDocument() : std::string();
}

int HostProcessOf(HWND control) {
    Browser* b = control ? BrowserOf(control) : nullptr;
    return b ? b->HostPid() : 0;
}

}  // namespace zuvo::web
