// COM across processes: activation of the echo server (echo/EchoServer.cpp)
// as a spawned local server or a service, calls of many threads on one
// object, deadlines, a server that dies, a client that dies, who may serve
// and call, and peers that send what no client sends.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "MachineRootFixture.h"
#include "SecondUsersFixture.h"
#include "VariantTestUtil.h"
#include "echo/EchoClass.h"
#include "platform/AtlBase.h"
#include "platform/ComBudgets.h"
#include "platform/ComWire.h"
#include "platform/Dispatch.h"
#include "platform/Registry.h"
#include "platform/SafeArray.h"
#include "platform/Services.h"
#include "platform/Text.h"

namespace {

namespace echo = zuvo::test::echo;
using zuvo::test::I4;
using zuvo::test::Str;

// Polls (bounded) until `done` holds.
bool RemoteEventually(const std::function<bool()>& done, int seconds = 30) {
    // The steady clock keeps the limit right even if the system time is changed while waiting.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // One last look after the deadline, so that a change during the final sleep still counts. The
    // condition may run many times and has to tolerate that.
    return done();
}

std::u16string RemoteGuidText(const GUID& g) {
    // A GUID in braces has 38 characters, and the terminator makes 39.
    OLECHAR text[39];
    StringFromGUID2(g, text, 39);
    return text;
}

void SetClassesValue(const std::u16string& key, const char16_t* name, const std::u16string& value) {
    // A failed ASSERT in here leaves this helper only and the calling test goes on, so a later
    // failure may have its cause in a registration that did not happen.
    HKEY h = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
              ERROR_SUCCESS);
    // The size is in bytes and includes the terminator: "ab" is stored as (2 + 1) * 2 = 6 bytes. A
    // null name writes the default value of the key.
    ASSERT_EQ(RegSetValueExW(h, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                             static_cast<DWORD>((value.size() + 1) * 2)),
              ERROR_SUCCESS);
    RegCloseKey(h);
}

std::u16string ClassKey() { return u"CLSID\\" + RemoteGuidText(echo::kClsid); }

// The class as a program the client spawns; `extra` follows the program.
void RegisterLocalServer(const std::string& program, const std::string& extra = {}) {
    // The program is put in quotes so that a path with spaces stays one word, with the extra
    // arguments after the closing quote. The result looks like "/path/server" --never-register.
    SetClassesValue(ClassKey() + u"\\LocalServer32", nullptr,
                    zuvo::text::FromUtf8("\"" + program + "\"" + (extra.empty() ? "" : " " + extra)));
}

// The class as a service the manager starts.
void RegisterLocalService() {
    SC_HANDLE scm = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    ASSERT_NE(scm, nullptr);
    std::u16string bin = zuvo::text::FromUtf8(std::string("\"") + ZUVO_ECHO_SERVER + "\"");
    SC_HANDLE svc = CreateServiceW(scm, u"EchoService", nullptr, SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                                   SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL, bin.c_str(), nullptr, nullptr, nullptr,
                                   nullptr, nullptr);
    ASSERT_NE(svc, nullptr) << GetLastError();
    // Closing the handles does not remove the service, which stays registered for the activation
    // to start.
    CloseServiceHandle(svc);
    CloseServiceHandle(scm);
    // The class leads to its service in two steps: its AppID value names a key under AppID, and
    // the LocalService value there names the service. No LocalServer32 is written, so this chain
    // is the only way to activate the class.
    SetClassesValue(ClassKey(), u"AppID", RemoteGuidText(echo::kAppId));
    SetClassesValue(u"AppID\\" + RemoteGuidText(echo::kAppId), u"LocalService", u"EchoService");
}

DWORD EchoServiceState() {
    SC_HANDLE scm = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    SC_HANDLE svc = OpenServiceW(scm, u"EchoService", SERVICE_QUERY_STATUS);
    SERVICE_STATUS st{};
    bool ok = svc && QueryServiceStatus(svc, &st);
    if (svc) CloseServiceHandle(svc);
    CloseServiceHandle(scm);
    // 0 means the service could not be opened or queried. It cannot be mistaken for a state, as
    // the SERVICE_ state values start at 1.
    return ok ? st.dwCurrentState : 0;
}

void StopEchoService() {
    SC_HANDLE scm = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    SC_HANDLE svc = OpenServiceW(scm, u"EchoService", SERVICE_STOP | SERVICE_QUERY_STATUS);
    SERVICE_STATUS st{};
    if (svc) {
        // This asks for the stop and does not wait for it. A caller that needs the service to be
        // down polls EchoServiceState.
        ControlService(svc, SERVICE_CONTROL_STOP, &st);
        CloseServiceHandle(svc);
    }
    CloseServiceHandle(scm);
}

std::vector<std::string> LogLines(const std::string& root) {
    // A log that does not exist yet gives an empty list, so tests can poll it before the server
    // has written anything.
    std::ifstream in(root + "/echo.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

size_t CountStarting(const std::vector<std::string>& lines, const std::string& prefix) {
    // Searching backwards from position 0 can match at the very start only. The prefix "start"
    // counts both "start" and "start -Embedding".
    size_t n = 0;
    for (auto& l : lines)
        if (l.rfind(prefix, 0) == 0) ++n;
    return n;
}

// One call through IDispatch::Invoke.
HRESULT Call(IDispatch* d, DISPID id, VARIANT arg, VARIANT* result) {
    // The argument is passed as a plain bitwise copy and is not cleared here, so whoever made it
    // still owns it. The result belongs to the caller as well.
    DISPPARAMS params{&arg, nullptr, 1, 0};
    return d->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, result, nullptr, nullptr);
}

LONG CallI4(IDispatch* d, DISPID id) {
    CComVariant out;
    HRESULT hr = Call(d, id, I4(0), &out);
    // A failed call and an answer of another type both come back as -1, which is why tests check
    // that a process id is above 0 before they use it.
    return SUCCEEDED(hr) && out.vt == VT_I4 ? out.lVal : -1;
}

HRESULT CreateEcho(IDispatch** out) {
    return CoCreateInstance(echo::kClsid, nullptr, 0x17, IID_IDispatch, reinterpret_cast<void**>(out));
}

// Whether the process has ended (gone, or a zombie nobody reaped yet).
bool ProcessEnded(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string all;
    // A stat file that cannot be read is taken to mean that the process is gone.
    if (!std::getline(in, all)) return true;
    // The command name stands in parentheses and may itself contain spaces or a closing one, so
    // the last ")" is taken. In "12 (a) b) Z 1" the state is the Z two characters after it.
    size_t close = all.rfind(')');
    return close != std::string::npos && close + 2 < all.size() && all[close + 2] == 'Z';
}

// Every test runs in the multithreaded apartment, which is why threads started by a test can make
// calls without initialising COM themselves. Both time limits are set to 0, the default, before
// and after a test, because they are settings of the process and not of the fixture object.
class RemoteCom : public zuvo::test::MachineRootTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        zuvo::com::SetActivationTimeout(0);
        zuvo::com::SetCallTimeout(0);
    }
    void TearDown() override {
        // Reset here again because a failed ASSERT can leave a test before its own reset, and the
        // short limit would then reach the next test.
        zuvo::com::SetActivationTimeout(0);
        zuvo::com::SetCallTimeout(0);
        CoUninitialize();
    }
};

// ---- activation ----

TEST_F(RemoteCom, EachWayAClassIsRegisteredGivesItsResult) {
    struct Case {
        const char* name;
        std::function<void()> registration;
        DWORD activationMs;  // 0: the default
        HRESULT expected;
        const char* logged;  // a line the server logs, or empty
    } cases[] = {
        {"not registered", [] {}, 0, REGDB_E_CLASSNOTREG, ""},
        {"program missing", [] { RegisterLocalServer("/nonexistent/echo-server"); }, 0,
         HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), ""},
        {"program that never registers", [] { RegisterLocalServer(ZUVO_ECHO_SERVER, "--never-register"); }, 1500,
         CO_E_SERVER_EXEC_FAILURE, ""},
        {"program that exits at once", [] { RegisterLocalServer(ZUVO_ECHO_SERVER, "--exit-at-once"); }, 0,
         CO_E_SERVER_EXEC_FAILURE, ""},
        {"LocalServer32", [] { RegisterLocalServer(ZUVO_ECHO_SERVER); }, 0, S_OK, "start -Embedding"},
        {"LocalService", [] { RegisterLocalService(); }, 0, S_OK, "start"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a machine root of its own, so neither the registration nor the log lines
        // of one case are seen by the next.
        zuvo::test::MachineRoot root;
        c.registration();
        // Only the program that never registers has a short limit, 1500 ms. It has to run into the
        // limit, and the default would make the test wait longer than it needs to.
        zuvo::com::SetActivationTimeout(c.activationMs);
        IDispatch* d = nullptr;
        EXPECT_EQ(CreateEcho(&d), c.expected);
        zuvo::com::SetActivationTimeout(0);
        if (d) {
            // A count of 1 shows that the activation made exactly one object and left no spare one
            // behind in the server.
            EXPECT_EQ(CallI4(d, echo::kLiveObjects), 1);
            d->Release();
        }
        if (*c.logged) {
            auto lines = LogLines(root.Path());
            // Whole lines are compared here, unlike in CountStarting: the service must log plain
            // "start", and a "start -Embedding" would not count for it.
            EXPECT_EQ(std::count(lines.begin(), lines.end(), c.logged), 1) << c.logged;
        }
        if (std::string(c.name) == "LocalService") {
            // The class is served before the service reports running.
            EXPECT_TRUE(RemoteEventually([] { return EchoServiceState() == SERVICE_RUNNING; }));
            StopEchoService();
            // The stop is awaited within the loop body, since the machine root of this case goes
            // away when the body ends.
            EXPECT_TRUE(RemoteEventually([] { return EchoServiceState() == SERVICE_STOPPED; }));
        }
    }
}

TEST_F(RemoteCom, ConcurrentActivationsStartOneServer) {
    RegisterLocalServer(ZUVO_ECHO_SERVER);
    IDispatch* objects[2] = {nullptr, nullptr};
    // Both start as failures, so a thread that never stored its result cannot pass for a success.
    HRESULT results[2] = {E_FAIL, E_FAIL};
    std::vector<std::thread> threads;
    for (int i = 0; i < 2; ++i)
        threads.emplace_back([&, i] {
            // Either thread may be the first to ask for the class. The other must then end up at
            // the same server and not spawn its own.
            CoInitializeEx(nullptr, COINIT_MULTITHREADED);
            results[i] = CreateEcho(&objects[i]);
        });
    for (auto& t : threads) t.join();
    // These are fatal because the lines below use both pointers without a null check.
    ASSERT_EQ(results[0], S_OK);
    ASSERT_EQ(results[1], S_OK);
    EXPECT_EQ(CallI4(objects[0], echo::kPid), CallI4(objects[1], echo::kPid));
    EXPECT_EQ(CountStarting(LogLines(m_root.Path()), "start"), 1u);
    // Two live objects in one process: the activations share the server but not the object.
    EXPECT_EQ(CallI4(objects[0], echo::kLiveObjects), 2);
    for (auto* o : objects) o->Release();
}

// ---- calls ----

// A matrix of VARIANTs holding numbers, strings and a nested array, made
// different by `seed`.
VARIANT RemoteMatrix(LONG seed) {
    // Rows run from 0 to 2 and columns from 1 to 4. The loop fills columns 1 to 3 and leaves
    // column 4 alone, so empty cells cross the connection too. With seed 1002, cell (1,1) holds
    // 100201 and cell (1,2) holds "row 1003".
    SAFEARRAYBOUND bounds[2] = {{3, 0}, {4, 1}};
    SAFEARRAY* m = SafeArrayCreate(VT_VARIANT, 2, bounds);
    for (LONG r = 0; r < 3; ++r) {
        zuvo::test::Put(m, {r, 1}, I4(seed * 100 + r));
        zuvo::test::Put(m, {r, 2}, Str(u"row " + zuvo::text::FromUtf8(std::to_string(seed + r))));
        SAFEARRAY* inner = SafeArrayCreateVector(VT_VARIANT, 0, 2);
        zuvo::test::Put(inner, {0}, Str(u"inner"));
        zuvo::test::Put(inner, {1}, I4(seed));
        zuvo::test::Put(m, {r, 3}, zuvo::test::ArrayVariant(inner));
    }
    return zuvo::test::ArrayVariant(m);
}

TEST_F(RemoteCom, CallsOfManyThreadsOnOneObjectEachGetTheirOwnAnswer) {
    RegisterLocalServer(ZUVO_ECHO_SERVER);
    CComPtr<IDispatch> d;
    ASSERT_EQ(CreateEcho(&d), S_OK);
    // The threads only count, and the totals are judged after the join, so one bad answer does not
    // stop the remaining calls.
    std::atomic<int> wrong{0}, failed{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            // No CoInitializeEx: the process's multithreaded apartment.
            for (int i = 0; i < 50; ++i) {
                CComVariant in;
                // The seeds differ for all 400 calls, as i stays below 50 while t moves in steps
                // of 1000. An answer handed to the wrong caller would therefore differ from what
                // that caller sent.
                VARIANT m = RemoteMatrix(t * 1000 + i);
                // Attach takes the tree over without copying it. It is freed together with `in` at
                // the end of the round, so `m` must not be cleared as well.
                in.Attach(&m);
                CComVariant out;
                if (FAILED(Call(d, echo::kEcho, in, &out))) {
                    ++failed;
                    continue;
                }
                std::string why;
                if (!zuvo::test::SameTree(in, out, why)) ++wrong;
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(failed.load(), 0);
    EXPECT_EQ(wrong.load(), 0);

    // A call past its deadline times out; its late answer is dropped and
    // the next call gets its own.
    zuvo::com::SetCallTimeout(200);
    CComVariant out;
    // The limit of 200 ms expires while the server still sleeps, so its answer arrives when nobody
    // waits for it any more.
    EXPECT_EQ(Call(d, echo::kSleep, I4(1500), &out), RPC_E_TIMEOUT);
    zuvo::com::SetCallTimeout(0);
    CComVariant again;
    // This runs under the default limit again, as the server may still be busy with the sleep.
    // Getting 77 back shows that the late answer was not taken for the reply to this call.
    ASSERT_EQ(Call(d, echo::kEcho, I4(77), &again), S_OK);
    EXPECT_EQ(again.vt, VT_I4);
    EXPECT_EQ(again.lVal, 77);
}

TEST_F(RemoteCom, TheServerObjectAnswersInterfacesAndFailuresKeepTheirOutput) {
    RegisterLocalServer(ZUVO_ECHO_SERVER);
    // The function registered here is run when a client asks a remote object for the typed
    // interface. It wraps the IDispatch it is given in a local object that has that interface's
    // own method table.
    zuvo::com::RegisterInterfaceProxy(echo::kIidTyped, [](IDispatch* remote, void** out) -> HRESULT {
        // The typed proxy's one slot forwards to Invoke.
        struct Typed final : echo::IEchoTyped {
            // The wrapper keeps its own reference to the remote object and gives it back in the
            // last Release, so the remote object lives at least as long as the wrapper.
            explicit Typed(IDispatch* r) : remote(r) { remote->AddRef(); }
            HRESULT QueryInterface(REFIID iid, void** o) override {
                // Only the typed interface is answered here. Every other request, IUnknown
                // included, goes on to the remote object.
                if (iid == echo::kIidTyped) {
                    AddRef();
                    *o = static_cast<echo::IEchoTyped*>(this);
                    return S_OK;
                }
                return remote->QueryInterface(iid, o);
            }
            ULONG AddRef() override { return ++refs; }
            ULONG Release() override {
                // The count is kept in a local variable because the member no longer exists after
                // the delete.
                ULONG left = --refs;
                if (!left) {
                    remote->Release();
                    delete this;
                }
                return left;
            }
            HRESULT Echo(VARIANT in, VARIANT* o) override { return Call(remote, echo::kEcho, in, o); }
            IDispatch* remote;
            // The count starts at 1 for whoever asked for the wrapper, which is why the registered
            // function hands it out without another AddRef.
            std::atomic<ULONG> refs{1};
        };
        *out = static_cast<echo::IEchoTyped*>(new Typed(remote));
        return S_OK;
    });
    CComPtr<IUnknown> unknown;
    // Only IUnknown is asked for at first. The other interfaces are then requested from the live
    // object, so QueryInterface is tested apart from the activation.
    ASSERT_EQ(CoCreateInstance(echo::kClsid, nullptr, 0x17, IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    EXPECT_EQ(OleRun(unknown), S_OK);
    CComPtr<echo::IEchoTyped> typed;
    ASSERT_EQ(unknown.QueryInterface(echo::kIidTyped, &typed), S_OK);
    CComVariant out, in;
    VARIANT made = Str(u"typed");
    ASSERT_EQ(in.Attach(&made), S_OK);
    ASSERT_EQ(typed->Echo(in, &out), S_OK);
    EXPECT_EQ(std::u16string(out.bstrVal), u"typed");
    CComPtr<IUnknown> none;
    // An interface with neither a proxy nor support in the server has to fail with the plain COM
    // code, not with an error of the transport.
    EXPECT_EQ(unknown.QueryInterface(echo::kIidNone, &none), E_NOINTERFACE);

    CComPtr<IDispatch> d;
    ASSERT_EQ(unknown.QueryInterface(IID_IDispatch, &d), S_OK);
    DISPID id = 0;
    LPOLESTR name = const_cast<LPOLESTR>(u"Echo");
    // Names are not looked up across the connection, so clients have to know the dispatch ids. The
    // cast above is needed because the parameter takes a non-const string.
    EXPECT_EQ(d->GetIDsOfNames(IID_NULL, &name, 1, 0, &id), E_NOTIMPL);
    CComVariant refused;
    // The call fails with the server's own code and still delivers its output value. A caller must
    // therefore clear the result after a failure too, which CComVariant does on its own.
    EXPECT_EQ(Call(d, echo::kRefuse, I4(5), &refused), echo::kRefused);
    EXPECT_EQ(refused.vt, VT_I4);
    EXPECT_EQ(refused.lVal, 5);
    CComVariant missing;
    EXPECT_EQ(Call(d, 999, I4(0), &missing), DISP_E_MEMBERNOTFOUND);
    // A 4 KiB answer.
    CComVariant big;
    ASSERT_EQ(Call(d, echo::kBig, I4(2048), &big), S_OK);
    // 2048 characters of two bytes each make the 4096 bytes.
    EXPECT_EQ(SysStringLen(big.bstrVal), 2048u);
}

// ---- a server or a client that dies ----

TEST_F(RemoteCom, AServerKilledDuringACallFailsThatCallAndLaterOnesAndANewOneIsActivated) {
    RegisterLocalServer(ZUVO_ECHO_SERVER);
    CComPtr<IDispatch> d;
    ASSERT_EQ(CreateEcho(&d), S_OK);
    pid_t pid = CallI4(d, echo::kPid);
    ASSERT_GT(pid, 0);
    // A plain variable is enough, as it is read only after the thread has been joined.
    HRESULT pending = S_OK;
    std::atomic<bool> returned{false};
    std::thread caller([&] {
        CComVariant out;
        pending = Call(d, echo::kSleep, I4(60000), &out);
        returned = true;
    });
    // The server logs the sleep once the call has reached it. Waiting for that line makes sure
    // that the kill lands in the middle of a call and not before it.
    ASSERT_TRUE(RemoteEventually([&] { return CountStarting(LogLines(m_root.Path()), "sleep") == 1; }));
    // SIGKILL cannot be caught, so the server has no chance to say goodbye and the client has to
    // notice the end of the connection by itself.
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    caller.join();
    EXPECT_EQ(pending, RPC_E_DISCONNECTED);
    CComVariant out;
    // A proxy whose server died stays dead and does not reconnect on its own. Only a new
    // activation, as below, reaches a new server.
    EXPECT_EQ(Call(d, echo::kEcho, I4(1), &out), RPC_E_DISCONNECTED);

    CComPtr<IDispatch> fresh;
    ASSERT_EQ(CreateEcho(&fresh), S_OK);
    pid_t second = CallI4(fresh, echo::kPid);
    EXPECT_GT(second, 0);
    EXPECT_NE(second, pid);
}

// A server going away: its socket still accepts but ends every connection
// before the hello (a killed server's does so until its last thread has
// gone). The client counts it as no server and activates the class, and
// the new server takes the name over.
TEST_F(RemoteCom, ASocketThatEndsConnectionsBeforeTheHelloCountsAsNoServer) {
    RegisterLocalServer(ZUVO_ECHO_SERVER);
    const std::string services = zuvo::services::ProgramServicesFolder(true);
    ASSERT_FALSE(services.empty());
    OLECHAR text[39];
    StringFromGUID2(echo::kClsid, text, 39);
    // The written GUID has 38 characters. Taking positions 1 to 36 drops the braces, so the socket
    // is called "com-", the bare GUID and ".sock".
    const std::string path = services + "/com-" + zuvo::text::ToUtf8(std::u16string(text + 1, text + 37)) + ".sock";
    int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(listen(listener, 16), 0);
    // The pipe is there to end the thread: it waits in poll without a time limit, and one byte
    // written to the pipe wakes it.
    int stop[2];
    ASSERT_EQ(pipe(stop), 0);
    std::thread dying([&] {
        for (;;) {
            pollfd fds[2] = {{listener, POLLIN, 0}, {stop[0], POLLIN, 0}};
            if (poll(fds, 2, -1) < 0 || fds[1].revents) return;
            int fd = accept(listener, nullptr, nullptr);
            // Closing right after the accept gives the client a connection that ends before a
            // single byte of the hello.
            if (fd >= 0) close(fd);
        }
    });
    CComPtr<IDispatch> d;
    // Not fatal, because leaving the test here would destroy a thread that is still joinable, and
    // that ends the whole program.
    EXPECT_EQ(CreateEcho(&d), S_OK);
    if (d) {
        EXPECT_GT(CallI4(d, echo::kPid), 0);
    }
    // One start line shows that the client spawned a server even though something was still
    // listening under the class's name.
    EXPECT_EQ(CountStarting(LogLines(m_root.Path()), "start"), 1u);
    ASSERT_EQ(write(stop[1], "x", 1), 1);
    dying.join();
    close(listener);
    close(stop[0]);
    close(stop[1]);
}

// The role writes its connection number and the server's process id to the file args[0]. It
// returns 2 if no object could be made and 3 if one of the two calls failed.
ZUVO_CHILD_ROLE(com_client_leaves) {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    IDispatch* d = nullptr;
    if (FAILED(CreateEcho(&d))) return 2;
    CComVariant connection, pid;
    if (FAILED(Call(d, echo::kConnection, I4(0), &connection)) || FAILED(Call(d, echo::kPid, I4(0), &pid))) return 3;
    // The stream is a temporary, so the file is flushed and closed when this statement ends. That
    // has to happen before _exit, which runs no destructors.
    std::ofstream(args.at(0)) << connection.llVal << " " << pid.lVal << "\n";
    // Gone without a Release.
    _exit(0);
}

TEST_F(RemoteCom, AClientThatExitsWithoutReleasingIsCleanedUpAndAPlainServerEnds) {
    RegisterLocalServer(ZUVO_ECHO_SERVER);
    const std::string said = m_root.Path() + "/client.txt";
    zuvo::test::ChildProcess child("com_client_leaves", {said});
    ASSERT_EQ(child.Wait(), 0);
    long long connection = 0;
    pid_t pid = 0;
    // If the file is missing or cannot be read, neither number ends up above 0, and the two checks
    // below stop the test.
    std::ifstream(said) >> connection >> pid;
    ASSERT_GT(connection, 0);
    ASSERT_GT(pid, 0);
    const std::string gone = "gone " + std::to_string(connection);
    EXPECT_TRUE(RemoteEventually([&] {
        auto lines = LogLines(m_root.Path());
        // The whole line has to match, so "gone 1" is not mistaken for "gone 12", the end of
        // another connection.
        return std::count(lines.begin(), lines.end(), gone) == 1;
    }));
    // With its last client gone, a server that was spawned for the class has nothing left to do
    // and ends. A zombie counts as ended here.
    EXPECT_TRUE(RemoteEventually([&] { return ProcessEnded(pid); }));
}

// ---- peers that send what no client sends ----

// Connects and reads the server's first frame: the descriptor after a
// hello, else -1 with `refusal` set to a refusal's HRESULT (S_OK when the
// connection ended without one).
int RawConnect(const std::string& path, HRESULT* refusal = nullptr) {
    if (refusal) *refusal = S_OK;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The address was zeroed and the copy stops one byte short of the end, so the path is
    // terminated in any case.
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    uint8_t first[zuvo::com::wire::kHeaderBytes];
    pollfd p{fd, POLLIN, 0};
    zuvo::com::wire::Frame f;
    size_t used = 0;
    // The conditions run in this order: wait up to 10 seconds, read exactly one header, parse it,
    // look at its kind. A silent server thus gives -1 and does not hang the test.
    if (poll(&p, 1, 10000) != 1 || recv(fd, first, sizeof first, MSG_WAITALL) != sizeof first ||
        zuvo::com::wire::ParseFrame(first, sizeof first, f, used) != zuvo::com::wire::ParseResult::Complete ||
        f.kind != zuvo::com::wire::Kind::Hello) {
        // `used` is still 0 if the read or the wait failed, so the frame is looked at only when
        // one was really parsed. A refusal carries its HRESULT in the value field.
        if (refusal && used && f.kind == zuvo::com::wire::Kind::Refusal) *refusal = f.value;
        close(fd);
        return -1;
    }
    return fd;
}

// The class's socket of the echo server.
std::string EchoSocket(const std::string& root) {
    // The first match is returned and an empty string if there is none, so callers check for that
    // before they connect.
    for (const auto& e : std::filesystem::directory_iterator(root + "/services"))
        if (e.path().extension() == ".sock" && e.path().filename().string().rfind("com-", 0) == 0)
            return e.path().string();
    return {};
}

constexpr HRESULT kServerBusy = HRESULT_FROM_WIN32(RPC_S_SERVER_TOO_BUSY);

// A process's CPU time so far, in ms.
long CpuMsOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t close = text.rfind(')');
    if (close == std::string::npos) return -1;
    // The text after the last ")" begins with the state, which is field 3. The loop skips fields 3
    // to 13, and the next two are user and system time.
    std::istringstream fields(text.substr(close + 2));
    std::string skip;
    for (int i = 3; i < 14; ++i) fields >> skip;  // state .. cmajflt
    long user = 0, system = 0;
    fields >> user >> system;
    // The times are in clock ticks. At 100 ticks per second, 250 ticks come out as 2500 ms.
    return (user + system) * 1000 / sysconf(_SC_CLK_TCK);
}

// Whether the peer closes the connection by the deadline (what it sends
// before is read and dropped).
bool ClosedByPeer(int fd, int seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    char buf[256];
    while (std::chrono::steady_clock::now() < deadline) {
        // Each wait is limited to 100 ms so that the deadline is looked at again even when the
        // peer sends nothing.
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) == 1) {
            ssize_t n = recv(fd, buf, sizeof buf, 0);
            // 0 is an orderly end and a negative value an error such as a reset. Both mean that
            // the connection is over.
            if (n <= 0) return true;
        }
    }
    return false;
}

// Builds a frame byte by byte, without the product's own writer, so that it can also hold what
// that writer would not produce. All numbers are written lowest byte first.
std::vector<uint8_t> RawFrame(uint8_t kind, uint32_t object, int32_t value, const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> f;
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) f.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    // The length does not count its own 4 bytes: 1 for the kind, three numbers of 4 each, then the
    // payload. A payload of 5 bytes gives a length of 18 and a frame of 22 bytes.
    u32(static_cast<uint32_t>(13 + payload.size()));
    f.push_back(kind);
    u32(1);
    u32(object);
    u32(static_cast<uint32_t>(value));
    f.insert(f.end(), payload.begin(), payload.end());
    return f;
}

// A VARIANT stream nested 40 deep: arrays of one VARIANT each.
std::vector<uint8_t> TooDeep() {
    // The stream is small, 3 + 40 * 12 + 2 = 485 bytes, so it is the depth and not the size that
    // the server has to object to.
    std::vector<uint8_t> s{'Z', 'V', 1};
    for (int i = 0; i < 40; ++i) {
        const uint8_t node[] = {0x0C, 0x20, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0};  // VT_ARRAY|VT_VARIANT, 1 dim, 1 element
        s.insert(s.end(), node, node + sizeof node);
    }
    s.push_back(0);
    s.push_back(0);  // VT_EMPTY
    return s;
}

TEST_F(RemoteCom, APeerSendingBadFramesLosesOnlyItsOwnConnection) {
    RegisterLocalServer(ZUVO_ECHO_SERVER);
    CComPtr<IDispatch> d;
    // This ordinary client stays connected throughout. Its calls show whether the bad peers
    // disturb anybody else.
    ASSERT_EQ(CreateEcho(&d), S_OK);
    std::string sock;
    for (const auto& e : std::filesystem::directory_iterator(m_root.Path() + "/services"))
        if (e.path().extension() == ".sock" && e.path().filename().string().rfind("com-", 0) == 0)
            sock = e.path().string();
    ASSERT_FALSE(sock.empty());

    // Answered, the connection kept: an unknown object, the release of one.
    {
        int fd = RawConnect(sock);
        ASSERT_GE(fd, 0);
        // The release goes out first and is given no answer of its own, so the one reply read
        // below belongs to the call. That it arrives at all shows that the release of an unknown
        // object did not end the connection.
        auto release = RawFrame(5, 777, 0, {});
        auto call = RawFrame(4, 777, 1, {'Z', 'V', 1, 0, 0});
        ASSERT_EQ(send(fd, release.data(), release.size(), MSG_NOSIGNAL), static_cast<ssize_t>(release.size()));
        ASSERT_EQ(send(fd, call.data(), call.size(), MSG_NOSIGNAL), static_cast<ssize_t>(call.size()));
        uint8_t reply[zuvo::com::wire::kHeaderBytes];
        pollfd p{fd, POLLIN, 0};
        ASSERT_EQ(poll(&p, 1, 10000), 1);
        ASSERT_EQ(recv(fd, reply, sizeof reply, MSG_WAITALL), static_cast<ssize_t>(sizeof reply));
        zuvo::com::wire::Frame f;
        size_t used = 0;
        ASSERT_EQ(zuvo::com::wire::ParseFrame(reply, sizeof reply, f, used), zuvo::com::wire::ParseResult::Complete);
        EXPECT_EQ(f.kind, zuvo::com::wire::Kind::Reply);
        // The mistake is reported in the reply's value, as an ordinary call result.
        EXPECT_EQ(f.value, E_INVALIDARG);
        close(fd);
    }

    // Closed: each on a connection of its own, all at once (a half frame is
    // dropped only after the stall limit).
    std::vector<uint8_t> oversized{0xFF, 0xFF, 0xFF, 0xFF, 4};
    std::vector<uint8_t> deep = RawFrame(4, 1, 1, TooDeep());
    std::vector<uint8_t> unknownKind = RawFrame(99, 0, 0, {});
    std::vector<uint8_t> half = RawFrame(4, 1, 1, {'Z', 'V', 1, 0, 0});
    // The complete frame would be 22 bytes. After 9 of them the server knows how much is still to
    // come and has to wait for it, so only its stall limit can end this connection.
    half.resize(9);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int fd = -1;
    } cases[] = {
        {"oversized length", oversized}, {"too deep", deep}, {"unknown kind", unknownKind}, {"half a frame", half}};
    // All the bytes are sent before any result is checked. The stall limit then runs while the
    // good client makes its calls, and a server held up by the half frame would show there.
    for (auto& c : cases) {
        c.fd = RawConnect(sock);
        ASSERT_GE(c.fd, 0) << c.name;
        ASSERT_EQ(send(c.fd, c.bytes.data(), c.bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(c.bytes.size()));
    }
    // Meanwhile the well-behaved client goes on.
    for (int i = 0; i < 20; ++i) {
        CComVariant out;
        ASSERT_EQ(Call(d, echo::kEcho, I4(i), &out), S_OK);
        EXPECT_EQ(out.lVal, i);
    }
    for (auto& c : cases) {
        // The wait must be longer than the server's stall limit. The other three connections are
        // expected to end without that delay.
        EXPECT_TRUE(ClosedByPeer(c.fd, 30)) << c.name;
        close(c.fd);
    }
    CComVariant out;
    EXPECT_EQ(Call(d, echo::kEcho, I4(5), &out), S_OK);
}

TEST_F(RemoteCom, AServerTakesAtMost64ConnectionsAndClosesMoreAtOnce) {
    RegisterLocalServer(ZUVO_ECHO_SERVER);
    CComPtr<IDispatch> d;  // the first connection
    ASSERT_EQ(CreateEcho(&d), S_OK);
    std::string sock;
    for (const auto& e : std::filesystem::directory_iterator(m_root.Path() + "/services"))
        if (e.path().extension() == ".sock" && e.path().filename().string().rfind("com-", 0) == 0)
            sock = e.path().string();
    ASSERT_FALSE(sock.empty());
    std::vector<int> fds;
    // The client above is the first connection and the loop adds 63, which fills all 64 places.
    // Each must receive its hello.
    for (int i = 1; i < 64; ++i) {
        int fd = RawConnect(sock);
        ASSERT_GE(fd, 0) << "connection " << i + 1;
        fds.push_back(fd);
    }
    // The 65th is turned away, while those already admitted stay as they are.
    EXPECT_EQ(RawConnect(sock), -1);  // closed without a hello
    close(fds.back());
    fds.pop_back();
    // A place is free again once the server has seen the end.
    int again = -1;
    // The server learns of the closed connection a little later, so the attempt is repeated.
    // Attempts that fail close their own descriptor, and the one that succeeds is kept in `again`.
    EXPECT_TRUE(RemoteEventually([&] { return (again = RawConnect(sock)) >= 0; }));
    if (again >= 0) close(again);
    for (int fd : fds) close(fd);
    CComVariant out;
    EXPECT_EQ(Call(d, echo::kEcho, I4(3), &out), S_OK);
}

// A connection that holds no object and sends nothing is closed after the
// server's idle time; one that holds an object is kept however quiet.
TEST_F(RemoteCom, AConnectionHoldingNoObjectThatSendsNothingIsClosedAfterTheIdleTime) {
    // The idle time is cut to 2000 ms on the server's command line. The 30 seconds below are just
    // an upper limit for a slow machine.
    RegisterLocalServer(ZUVO_ECHO_SERVER, "--idle-ms 2000");
    CComPtr<IDispatch> d;
    ASSERT_EQ(CreateEcho(&d), S_OK);
    const std::string sock = EchoSocket(m_root.Path());
    ASSERT_FALSE(sock.empty());
    const int silent = RawConnect(sock);
    ASSERT_GE(silent, 0);
    EXPECT_TRUE(ClosedByPeer(silent, 30));
    close(silent);
    CComVariant out;
    // This client has been quiet for as long as the other was, but it holds an object, so its
    // connection must still be there.
    EXPECT_EQ(Call(d, echo::kEcho, I4(7), &out), S_OK);
    EXPECT_EQ(out.lVal, 7);
}

// Out of descriptors, the server refuses each caller at once through a
// spare one, uses no CPU meanwhile, and serves again once callers leave.
TEST_F(RemoteCom, AServerOutOfDescriptorsRefusesCallersAtOnceWithoutSpinningAndServesOnceTheyLeave) {
    RegisterLocalServer(ZUVO_ECHO_SERVER);
    CComPtr<IDispatch> d;
    ASSERT_EQ(CreateEcho(&d), S_OK);
    const pid_t pid = CallI4(d, echo::kPid);
    ASSERT_GT(pid, 0);
    const std::string sock = EchoSocket(m_root.Path());
    ASSERT_FALSE(sock.empty());
    size_t open = 0;
    for (const auto& e : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
        (void)e;
        ++open;
    }
    constexpr size_t kRoom = 6;
    rlimit limit{};
    // The current limits are read first so that the second call can lower the soft limit and pass
    // the hard one back unchanged.
    ASSERT_EQ(prlimit(pid, RLIMIT_NOFILE, nullptr, &limit), 0);
    // The descriptors in use plus 6 are allowed. If the server has 20 open, for instance, its
    // limit becomes 26.
    limit.rlim_cur = open + kRoom;
    ASSERT_EQ(prlimit(pid, RLIMIT_NOFILE, &limit, nullptr), 0);

    std::vector<int> held;
    size_t busy = 0;
    for (int i = 0; i < 30; ++i) {
        HRESULT why = S_OK;
        const int fd = RawConnect(sock, &why);
        if (fd >= 0) held.push_back(fd);
        else if (why == kServerBusy) ++busy;
    }
    EXPECT_GE(held.size(), 1u);
    EXPECT_LE(held.size(), kRoom);
    // Each of the 30 callers was either admitted or told that the server is busy. A connection
    // that just ended, without a reason, would be missing from this sum.
    EXPECT_EQ(held.size() + busy, 30u);
    // Callers still queued while the server has no descriptor: it waits,
    // never polls in a loop (a spinning acceptor burns a core).
    std::vector<int> queued;
    for (int i = 0; i < 5; ++i) {
        // These callers connect and read nothing. Connecting succeeds as soon as the kernel has
        // queued them, whether or not the server ever accepts.
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, sock.c_str(), sizeof addr.sun_path - 1);
        if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) queued.push_back(fd);
        else close(fd);
    }
    const long before = CpuMsOf(pid);
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const long spent = CpuMsOf(pid) - before;
    // A thread that spins would use close to 3000 ms in this time. The limit of 1000 leaves room
    // for the server's normal work.
    EXPECT_LT(spent, 1000) << "ms of CPU in 3 s";
    for (int fd : queued) close(fd);
    for (int fd : held) close(fd);
    // The first caller to find room is served.
    EXPECT_TRUE(RemoteEventually([&] {
        CComPtr<IDispatch> fresh;
        // Comparing the process id shows that the same server has recovered and that no second one
        // was started in its place.
        return CreateEcho(&fresh) == S_OK && CallI4(fresh, echo::kPid) == pid;
    }));
}

// ---- this process as the server ----

// {0C2D4E6F-8A9B-4C1D-9E2F-3A4B5C6D7E80}
constexpr CLSID kInProcessServed = {0x0C2D4E6F, 0x8A9B, 0x4C1D, {0x9E, 0x2F, 0x3A, 0x4B, 0x5C, 0x6D, 0x7E, 0x80}};

// Answers every call with its caller's process id.
class CallerObject final : public IDispatch {
public:
    HRESULT QueryInterface(REFIID iid, void** out) override {
        if (iid != IID_IUnknown && iid != IID_IDispatch) return E_NOINTERFACE;
        AddRef();
        *out = static_cast<IDispatch*>(this);
        return S_OK;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override {
        ULONG left = --m_refs;
        if (!left) delete this;
        return left;
    }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*, UINT*) override {
        zuvo::com::Caller caller;
        // The caller is known only while a call from a client is being served, so this fails if
        // the method is run in any other way.
        if (!zuvo::com::CurrentCaller(caller)) return E_FAIL;
        result->vt = VT_I4;
        result->lVal = caller.pid;
        return S_OK;
    }

private:
    std::atomic<ULONG> m_refs{1};
};

class CallerFactory final : public IClassFactory {
public:
    HRESULT QueryInterface(REFIID iid, void** out) override {
        if (iid != IID_IUnknown && iid != IID_IClassFactory) return E_NOINTERFACE;
        *out = static_cast<IClassFactory*>(this);
        return S_OK;
    }
    // The factory is a static object that is never deleted, so the counts are fixed numbers and
    // AddRef and Release change nothing.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT CreateInstance(LPUNKNOWN, REFIID iid, void** out) override {
        auto* o = new CallerObject;
        HRESULT hr = o->QueryInterface(iid, out);
        // The object starts with one reference, and QueryInterface adds one for the client. Giving
        // up the first leaves the client as the only owner, or deletes the object at once if the
        // interface was refused.
        o->Release();
        return hr;
    }
    HRESULT LockServer(BOOL) override { return S_OK; }
};

// Makes an object of the class served by the test process, calls it, then
// (once the file args[0] exists) calls it again and asks for a new one.
// Exits 0 when each call gives its own pid and the new object finds no
// class; a digit for the step that failed.
ZUVO_CHILD_ROLE(com_client_of_test_process) {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    CComPtr<IDispatch> d;
    if (FAILED(CoCreateInstance(kInProcessServed, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                                reinterpret_cast<void**>(&d))))
        return 1;
    // The number 1 has no meaning here, as the object answers every dispatch id alike. The server
    // must report this process as its caller and not itself.
    if (CallI4(d, 1) != getpid()) return 2;
    // Tells the parent that the object exists. The parent revokes the class only after it has seen
    // this file.
    std::ofstream(args.at(0) + ".made") << "made";
    // Waits for at most 3000 * 10 ms, about 30 seconds, so the role ends even if the parent never
    // writes the file.
    for (int i = 0; i < 3000 && access(args.at(0).c_str(), F_OK) != 0; ++i) usleep(10000);
    if (CallI4(d, 1) != getpid()) return 3;
    CComPtr<IDispatch> fresh;
    HRESULT hr = CoCreateInstance(kInProcessServed, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                                  reinterpret_cast<void**>(&fresh));
    // The class has no entry in the registry, so once it is revoked there is nothing to activate
    // and the answer is "not registered".
    return hr == REGDB_E_CLASSNOTREG ? 0 : 4;
}

TEST_F(RemoteCom, ARevokedClassTakesNoNewCallersWhileLiveOnesGoOn) {
    static CallerFactory factory;
    DWORD cookie = 0, second = 0;
    ASSERT_EQ(CoRegisterClassObject(kInProcessServed, &factory, CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER,
                                    REGCLS_MULTIPLEUSE, &cookie),
              S_OK);
    // A second registration is refused while the first one stands, even for the same factory.
    EXPECT_EQ(CoRegisterClassObject(kInProcessServed, &factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &second),
              CO_E_OBJISREG);
    std::string sock;
    for (const auto& e : std::filesystem::directory_iterator(m_root.Path() + "/services"))
        if (e.path().extension() == ".sock") sock = e.path().string();
    ASSERT_FALSE(sock.empty());
    struct stat st {};
    ASSERT_EQ(stat(sock.c_str(), &st), 0);
    // The owner and the group may connect and everybody else is kept out by the file mode.
    EXPECT_EQ(st.st_mode & 0777, 0660u);

    const std::string revoked = m_root.Path() + "/revoked";
    zuvo::test::ChildProcess client("com_client_of_test_process", {revoked});
    // HasExited ends the wait early when the client failed, so that its exit code is reported and
    // not a timeout. The next line then sees that no object is there.
    ASSERT_TRUE(RemoteEventually([&] { return access((revoked + ".made").c_str(), F_OK) == 0 || client.HasExited(); }));
    EXPECT_EQ(zuvo::com::ServerObjectCount(), 1u);
    ASSERT_EQ(CoRevokeClassObject(cookie), S_OK);
    // The socket's name has to vanish with the revocation, although a client is still connected.
    // That connection goes on without the name, and this is what the client's second call tests.
    EXPECT_NE(access(sock.c_str(), F_OK), 0);
    std::ofstream(revoked) << "revoked";
    EXPECT_EQ(client.Wait(), 0);
    // The count falls when the server side notices that the client has left, which can be a moment
    // after its exit.
    EXPECT_TRUE(RemoteEventually([] { return zuvo::com::ServerObjectCount() == 0; }));
    // A cookie is good for one revocation.
    EXPECT_EQ(CoRevokeClassObject(cookie), E_INVALIDARG);
}

// ---- declarations ----

TEST(RemoteComDeclarations, GuidsAreRandomVersionFourAndTheHelpersOwnWhatTheyHold) {
    std::set<std::u16string> seen;
    for (int i = 0; i < 64; ++i) {
        GUID g{};
        ASSERT_EQ(CoCreateGuid(&g), S_OK);
        // The top four bits of Data3 hold the version, 4 for random GUIDs. The next check looks at
        // the top two bits of Data4[0], which have to be binary 10 and so give 0x80 under the
        // mask.
        EXPECT_EQ(g.Data3 >> 12, 4);
        EXPECT_EQ(g.Data4[0] & 0xC0, 0x80);
        seen.insert(RemoteGuidText(g));
    }
    // A set keeps equal entries once, so a size of 64 means that no two were alike.
    EXPECT_EQ(seen.size(), 64u);
    EXPECT_EQ(CoCreateGuid(nullptr), E_INVALIDARG);
    EXPECT_EQ(OleRun(nullptr), E_INVALIDARG);
    EXPECT_EQ(CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_PKT, RPC_C_IMP_LEVEL_IMPERSONATE,
                                   nullptr, EOAC_NONE, nullptr),
              S_OK);

    CComVariant a(u"text");
    CComVariant b = a;  // a deep copy
    ASSERT_EQ(b.vt, VT_BSTR);
    EXPECT_NE(a.bstrVal, b.bstrVal);
    EXPECT_EQ(std::u16string(b.bstrVal), u"text");
    VARIANT taken;
    VariantInit(&taken);
    // Detach moves the string out without copying it. `b` is left empty and `taken` becomes the
    // owner, so it has to be cleared by hand.
    ASSERT_EQ(b.Detach(&taken), S_OK);
    EXPECT_EQ(b.vt, VT_EMPTY);
    EXPECT_EQ(std::u16string(taken.bstrVal), u"text");
    VariantClear(&taken);
}

// ---- who may serve and call ----

class RemoteComUsers : public zuvo::test::SecondUsersOf<RemoteCom> {};

// As user args[0]: CoCreateInstance of the echo class; exits 0 when the
// object reports the user's own uid as its caller, 1 for E_ACCESSDENIED,
// 2 for another failure, 3 for a wrong caller.
ZUVO_CHILD_ROLE(com_user_creates) {
    // The switch of user comes before anything else, so all that follows is judged as that user.
    // The 100 cannot be confused with the role's own results.
    if (!zuvo::test::BecomeUser(args.at(0))) return 100;
    // A member reads the machine hive through a view that the last writes
    // of a burst reach a little later: the class must be in it first. A
    // stranger reads nothing of the machine.
    // The class's key alone is not enough: its way of activation (the
    // program, or the AppID's service) comes in later commits, and a member
    // that looks between reads the class as not registered.
    bool visible = args.at(0) == "nobody" || RemoteEventually([] {
                       const auto value = [](const std::u16string& key, const char16_t* name) {
                           HKEY h = nullptr;
                           if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
                               return false;
                           // With all the buffers null, the query only tells whether the value
                           // exists.
                           const bool there = RegQueryValueExW(h, name, nullptr, nullptr, nullptr, nullptr) ==
                                              ERROR_SUCCESS;
                           RegCloseKey(h);
                           return there;
                       };
                       // One complete way of activation is enough: the program, or both links of
                       // the chain that leads to the service.
                       return value(ClassKey() + u"\\LocalServer32", nullptr) ||
                              (value(ClassKey(), u"AppID") &&
                               value(u"AppID\\" + RemoteGuidText(echo::kAppId), u"LocalService"));
                   });
    if (!visible) return 101;
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    IDispatch* d = nullptr;
    HRESULT hr = CreateEcho(&d);
    if (hr == E_ACCESSDENIED) return 1;
    if (FAILED(hr)) return 2;
    LONG uid = CallI4(d, echo::kCallerUid);
    d->Release();
    // The server's view of its caller is compared with the uid this process really runs under.
    return uid == static_cast<LONG>(getuid()) ? 0 : 3;
}

// As user args[0]: registers the echo class; exits 0 on E_ACCESSDENIED.
ZUVO_CHILD_ROLE(com_user_registers) {
    if (!zuvo::test::BecomeUser(args.at(0))) return 100;
    // The factory is there to be registered and nothing more. It makes no objects, as the role is
    // about whether the registration itself is let through.
    struct Factory final : IClassFactory {
        HRESULT QueryInterface(REFIID, void** out) override {
            *out = this;
            return S_OK;
        }
        ULONG AddRef() override { return 2; }
        ULONG Release() override { return 1; }
        HRESULT CreateInstance(LPUNKNOWN, REFIID, void**) override { return E_FAIL; }
        HRESULT LockServer(BOOL) override { return S_OK; }
    } factory;
    DWORD cookie = 0;
    HRESULT hr = CoRegisterClassObject(echo::kClsid, &factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie);
    return hr == E_ACCESSDENIED ? 0 : 1;
}

// As user args[0]: listens on the socket name args[1] until the file
// args[2] appears; exits with the number of connections it got (10: could
// not listen).
ZUVO_CHILD_ROLE(com_user_plants_socket) {
    if (!zuvo::test::BecomeUser(args.at(0))) return 100;
    // The socket does not block, so the loop below can look for the stop file between two attempts
    // to accept.
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, args.at(1).c_str(), sizeof addr.sun_path - 1);
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 4) != 0) return 10;
    // Opens the socket to every user whatever the umask was, so that a client staying away from it
    // does so by its own choice and not because of the file mode.
    chmod(args.at(1).c_str(), 0666);
    int got = 0;
    for (int i = 0; i < 3000 && access(args.at(2).c_str(), F_OK) != 0; ++i) {
        int c = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
        // Each accepted connection is counted and closed at once. The total becomes the exit code,
        // and the parent expects it to be 0.
        if (c >= 0) ++got, close(c);
        usleep(10000);
    }
    return got;
}

int RunRole(const std::string& role, const std::vector<std::string>& args) {
    zuvo::test::ChildProcess child(role, args);
    return child.Wait();
}

TEST_F(RemoteComUsers, MembersAreServedStrangersRefusedAndOnlyTrustedUsersServe) {
    RegisterLocalServer(ZUVO_ECHO_SERVER);
    CComPtr<IDispatch> held;  // keeps the plain server running
    ASSERT_EQ(CreateEcho(&held), S_OK);
    for (const auto& member : Members()) {
        SCOPED_TRACE(member);
        EXPECT_EQ(RunRole("com_user_creates", {member}), 0);
        EXPECT_EQ(RunRole("com_user_registers", {member}), 0);
    }
    const size_t made = CountStarting(LogLines(m_root.Path()), "create");
    // One object was made by this test and one by each of the two members. The attempts to
    // register a class add none.
    EXPECT_EQ(made, 3u);
    // A stranger cannot reach the socket...
    EXPECT_EQ(RunRole("com_user_creates", {"nobody"}), 1);
    // ...and where it could, the server refuses it before anything runs.
    std::string services = m_root.Path() + "/services";
    std::string sock;
    for (const auto& e : std::filesystem::directory_iterator(services))
        if (e.path().extension() == ".sock" && e.path().filename().string().rfind("com-", 0) == 0)
            sock = e.path().string();
    ASSERT_FALSE(sock.empty());
    // Others may now pass through both folders but not list them, and the socket's mode lets them
    // connect. Nothing in the file system stops the stranger any more, so the refusal has to come
    // from the server.
    ASSERT_EQ(chmod(m_root.Path().c_str(), 02751), 0);
    ASSERT_EQ(chmod(services.c_str(), 02751), 0);
    ASSERT_EQ(chmod(sock.c_str(), 0666), 0);
    EXPECT_EQ(RunRole("com_user_creates", {"nobody"}), 1);
    // The count has not moved, so the refused caller did not get as far as making an object.
    EXPECT_EQ(CountStarting(LogLines(m_root.Path()), "create"), made);
}

// As member args[0]: opens args[1] connections to the socket args[2],
// writes "<admitted> <refused as busy>" to args[3] and holds them until the
// file args[4] exists.
ZUVO_CHILD_ROLE(com_user_holds_connections) {
    if (!zuvo::test::BecomeUser(args.at(0))) return 100;
    std::vector<int> fds;
    int busy = 0;
    for (int i = 0; i < std::stoi(args.at(1)); ++i) {
        HRESULT why = S_OK;
        const int fd = RawConnect(args.at(2), &why);
        if (fd >= 0) fds.push_back(fd);
        else if (why == kServerBusy) ++busy;
    }
    {
        // The counts go to a temporary name first, and the file is closed when the statement ends.
        // The rename then makes it appear complete, so the parent never reads half a line.
        std::ofstream(args.at(3) + ".tmp") << fds.size() << " " << busy << "\n";
        rename((args.at(3) + ".tmp").c_str(), args.at(3).c_str());
    }
    // The connections stay open until the parent has finished its checks. After 30 seconds without
    // a sign the role gives up and exits with 1.
    const bool released = RemoteEventually([&] { return access(args.at(4).c_str(), F_OK) == 0; });
    for (int fd : fds) close(fd);
    return released ? 0 : 1;
}

TEST_F(RemoteComUsers, AMemberHoldingItsWholeShareOfConnectionsLeavesRootAndOtherMembersServed) {
    RegisterLocalServer(ZUVO_ECHO_SERVER);
    CComPtr<IDispatch> held;  // keeps the plain server running
    ASSERT_EQ(CreateEcho(&held), S_OK);
    const std::string sock = EchoSocket(m_root.Path());
    ASSERT_FALSE(sock.empty());
    // Signs both ends write: a member cannot make names in the root.
    const std::string signs = m_root.Path() + "/signs";
    ASSERT_EQ(mkdir(signs.c_str(), 0777), 0);
    // The mode given to mkdir is reduced by the umask, so it is set once more.
    ASSERT_EQ(chmod(signs.c_str(), 0777), 0);
    const std::string counts = signs + "/counts", done = signs + "/done";
    // A quarter of the class's 64 connections.
    zuvo::test::ChildProcess holder("com_user_holds_connections", {s_primary, "40", sock, counts, done});
    ASSERT_TRUE(RemoteEventually([&] { return access(counts.c_str(), F_OK) == 0 || holder.HasExited(); }));
    std::string said;
    std::getline(std::ifstream(counts), said);
    // A quarter of 64 is 16, and the other 24 of the 40 attempts are told that the server is busy.
    // None may simply be cut off, as it would be missing from both numbers.
    EXPECT_EQ(said, "16 24");
    // Another member, and root, are still served.
    EXPECT_EQ(RunRole("com_user_creates", {s_supplementary}), 0);
    CComPtr<IDispatch> root;
    EXPECT_EQ(CreateEcho(&root), S_OK);
    if (root) {
        EXPECT_GT(CallI4(root, echo::kPid), 0);
    }
    // Written only after the other users were served, so the member held its whole share during
    // those checks.
    std::ofstream(done) << "done";
    EXPECT_EQ(holder.Wait(), 0);
}

TEST_F(RemoteComUsers, AMembersServiceActivationIsRefusedAtOnce) {
    RegisterLocalService();
    ASSERT_EQ(EchoServiceState(), SERVICE_STOPPED);
    EXPECT_EQ(RunRole("com_user_creates", {s_supplementary}), 1);
    // The service was stopped before and still is, so the refused request did not start it on the
    // member's behalf.
    EXPECT_EQ(EchoServiceState(), SERVICE_STOPPED);
}

TEST_F(RemoteComUsers, ASocketAMemberPlantsUnderTheClassNameIsNeverUsed) {
    RegisterLocalServer(ZUVO_ECHO_SERVER);
    // A root where members could make names in the services folder.
    std::string services = zuvo::services::ProgramServicesFolder(true);
    ASSERT_FALSE(services.empty());
    // Gives the group write permission, so the member can create a name in a folder where the
    // socket is looked for.
    ASSERT_EQ(chmod(services.c_str(), 02770), 0);
    OLECHAR text[39];
    StringFromGUID2(echo::kClsid, text, 39);
    std::string name = zuvo::text::ToUtf8(std::u16string(text + 1, text + 37));
    const std::string planted = services + "/com-" + name + ".sock";
    const std::string done = m_root.Path() + "/done";
    zuvo::test::ChildProcess member("com_user_plants_socket", {s_primary, planted, done});
    ASSERT_TRUE(RemoteEventually([&] { return access(planted.c_str(), F_OK) == 0 || member.HasExited(); }));
    IDispatch* d = nullptr;
    EXPECT_EQ(CreateEcho(&d), E_ACCESSDENIED);
    // The activation must not fall back to spawning a server either: the caller gets the error and
    // nothing is started.
    EXPECT_EQ(CountStarting(LogLines(m_root.Path()), "start"), 0u);
    std::ofstream(done) << "done";
    // An exit code of 0 means that the planted socket got no connection at all, so the client
    // turned away before it even connected.
    EXPECT_EQ(member.Wait(), 0);
}

}  // namespace
