// Speed goal of the browser control: from IWebBrowser2::Navigate to
// DocumentComplete of a small page on a loopback server of the process
// (goal: within 1.2x), against the same page loaded by the host program
// alone, driven over its socket by the plainest client (a blocking loop that
// answers every before-navigate at once). Both keep one host running
// (started before timing) and draw offscreen; what is left between them is
// the protocol's and the control's own cost: the reading thread, the posted
// message, the event-sink dispatch and the answer.
//
// Each iteration asks for a new URL ("/page?n=<i>") so that no cache
// answers. Wall time (`Time`) is what counts: most work happens in the host
// and web processes; `CPU` is this process's calling thread.
//
//   bench_webhost --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "BenchDeadline.h"
#include "BenchMain.h"
#include "LoopbackListener.h"
#include "platform/Bstr.h"
#include "platform/Com.h"
#include "platform/Text.h"
#include "platform/ui/User.h"
#include "platform/ui/afx/Afx.h"
#include "platform/ui/web/WebBrowser.h"
#include "platform/ui/web/WebHostProtocol.h"

extern char** environ;

namespace {

using namespace zuvo::webhost;

// A loopback server answering every request with one small page, keeping
// connections open as browsers expect.
class PageServer {
public:
    PageServer() {
        m_listen = ListenOnLoopback(m_port);
        m_thread = std::thread([this] { Accept(); });
    }
    ~PageServer() {
        m_stop = true;
        shutdown(m_listen, SHUT_RDWR);
        close(m_listen);
        m_thread.join();
    }
    std::string Url(int n) const {
        return "http://127.0.0.1:" + std::to_string(m_port) + "/page?n=" + std::to_string(n);
    }

private:
    void Accept() {
        while (!m_stop) {
            int fd = accept(m_listen, nullptr, nullptr);
            if (fd < 0) return;
            std::thread([fd] { Serve(fd); }).detach();
        }
    }
    static void Serve(int fd) {
        static const std::string body = "<html><head><title>t</title></head><body><p>small page</p></body></html>";
        static const std::string reply =
            "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nCache-Control: no-store\r\n"
            "Content-Length: " +
            std::to_string(body.size()) + "\r\n\r\n" + body;
        std::string in;
        char buffer[8192];
        for (;;) {
            ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            in.append(buffer, static_cast<size_t>(n));
            size_t end;
            while ((end = in.find("\r\n\r\n")) != std::string::npos) {
                in.erase(0, end + 4);
                if (send(fd, reply.data(), reply.size(), MSG_NOSIGNAL) < 0) break;
            }
        }
        close(fd);
    }
    int m_listen = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

PageServer& Server() {
    static PageServer server;
    return server;
}

// The parent of the control: counts completed documents.
class BenchParent : public CWnd {
public:
    void OnBefore(LPDISPATCH, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, BOOL*) {}
    void OnDocument(LPDISPATCH, VARIANT*) { ++documents; }
    int documents = 0;
    DECLARE_EVENTSINK_MAP()
};

BEGIN_EVENTSINK_MAP(BenchParent, CWnd)
ON_EVENT(BenchParent, 1, 250, BenchParent::OnBefore,
         VTS_DISPATCH VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PBOOL)
ON_EVENT(BenchParent, 1, 259, BenchParent::OnDocument, VTS_DISPATCH VTS_PVARIANT)
END_EVENTSINK_MAP()

// The longest one navigation may take on a loaded machine (the host's
// first start included).
constexpr std::chrono::milliseconds kDocumentDeadline{60000};

// Pumps the messages until `done`; false (the run failed) past the deadline.
bool PumpUntil(benchmark::State& state, const std::function<bool()>& done) {
    return zuvo::bench::PollUntil(
        state,
        [&] {
            MSG m;
            while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
            if (done()) return true;
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
            return done();
        },
        kDocumentDeadline, "the control reported no DocumentComplete", std::chrono::microseconds(0));
}

void BM_ControlNavigateToDocumentComplete(benchmark::State& state) {
    CoInitialize(nullptr);
    BenchParent parent;
    parent.CreateEx(0, nullptr, u"bench", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr);
    CWnd control;
    control.CreateControl(CLSID_WebBrowser, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 640, 480), &parent, 1);
    IWebBrowser2* browser = nullptr;
    control.GetControlUnknown()->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&browser));
    int n = 0;
    auto navigate = [&] {
        std::u16string url = zuvo::text::FromUtf8(Server().Url(n++));
        BSTR u = SysAllocStringLen(url.data(), static_cast<UINT>(url.size()));
        int before = parent.documents;
        browser->Navigate(u, nullptr, nullptr, nullptr, nullptr);
        SysFreeString(u);
        return PumpUntil(state, [&] { return parent.documents > before; });
    };
    if (navigate()) {  // the host starts
        for (auto _ : state)
            if (!navigate()) break;
    }
    browser->Release();
    control.DestroyWindow();
    parent.DestroyWindow();
    CoUninitialize();
}

// The host program alone, driven by a blocking loop.
class RawHost {
public:
    RawHost() {
        int fds[2];
        socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds);
        m_fd = fds[0];
        std::string program = zuvo::web::HostProgramPath();
        m_pid = fork();
        if (m_pid == 0) {
            dup2(fds[1], 3);
            if (geteuid() == 0) setenv("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS", "1", 1);
            setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 1);
            setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
            execl(program.c_str(), program.c_str(), "--fd", "3", "--offscreen", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
    }
    ~RawHost() {
        RecordWriter quit(static_cast<uint8_t>(Command::Quit));
        const std::string& f = quit.Frame();
        send(m_fd, f.data(), f.size(), MSG_NOSIGNAL);
        close(m_fd);
        waitpid(m_pid, nullptr, 0);
    }
    void Load(const std::string& url) {
        RecordWriter nav(static_cast<uint8_t>(Command::Navigate));
        nav.Text(url).Number(0).Text("");
        Send(nav.Frame());
        for (;;) {
            std::string payload = Next();
            if (payload.empty()) return;
            RecordReader r(payload);
            if (r.Type() == static_cast<uint8_t>(Event::BeforeNavigate)) {
                RecordWriter answer(static_cast<uint8_t>(Command::Answer));
                answer.Number(r.Number()).Number(kGo);
                Send(answer.Frame());
            } else if (r.Type() == static_cast<uint8_t>(Event::DocumentComplete)) {
                return;
            }
        }
    }

private:
    void Send(const std::string& frame) { send(m_fd, frame.data(), frame.size(), MSG_NOSIGNAL); }
    std::string Next() {
        for (;;) {
            if (auto p = m_splitter.Next()) return *p;
            char buffer[65536];
            ssize_t n = recv(m_fd, buffer, sizeof buffer, 0);
            if (n <= 0) return {};
            m_splitter.Feed(buffer, static_cast<size_t>(n));
        }
    }
    int m_fd = -1;
    pid_t m_pid = 0;
    FrameSplitter m_splitter;
};

void BM_Baseline_HostAloneNavigateToDocumentComplete(benchmark::State& state) {
    RawHost host;
    int n = 100000;
    host.Load(Server().Url(n++));
    for (auto _ : state) host.Load(Server().Url(n++));
}

BENCHMARK(BM_ControlNavigateToDocumentComplete)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_Baseline_HostAloneNavigateToDocumentComplete)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace

int main(int argc, char** argv) { return zuvo::bench::RunAll(argc, argv); }
