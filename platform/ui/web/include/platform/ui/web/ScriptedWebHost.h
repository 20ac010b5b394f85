// A web host for tests that runs inside the test's process: it speaks the
// host's protocol over a socket pair, serves the pages it is given (no
// network, no WebKit) and plays what a page would do (follow a link, open a
// window, set a cookie) when the test says so. While it lives, browser
// controls of the process start it instead of the real program.
//
// A navigation runs as the real host runs one: before-navigate (held until
// the control answers), then for a listed page navigate-complete,
// download-complete and document-complete, or for an error page
// navigate-error and download-complete. A URL that is not listed fails as a
// refused connection does.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zuvo::web {

class ScriptedWebHost {
public:
    ScriptedWebHost();
    ~ScriptedWebHost();
    ScriptedWebHost(const ScriptedWebHost&) = delete;
    ScriptedWebHost& operator=(const ScriptedWebHost&) = delete;

    // A page: its cookie as the document sees it once loaded, or an error
    // status (non-zero: the navigation fails with it).
    void AddPage(const std::string& url, const std::string& cookie, unsigned errorStatus = 0);
    // A page whose navigation never ends: neither completes nor fails.
    void AddPageThatNeverAnswers(const std::string& url);

    // What the current page does (each waits until a control is connected):
    // a link followed in the top-level document (or in a frame whose
    // document is `frameDocument`), a window opened, a cookie set by script.
    void FollowLink(const std::string& url, const std::string& frameDocument = {});
    void OpenWindow(const std::string& url);
    void SetCookie(const std::string& cookie);
    // The host dies: its socket closes at once.
    void Die();

    // Every command received, as text: "navigate URL FLAGS HEADERS",
    // "stop", "silent N", "answer go|cancel URL", "cookie", "location",
    // "quit" ("place" records are left out).
    std::vector<std::string> Commands() const;
    // Waits until a command starting with `prefix` was received `count`
    // times; false after `timeoutMs`.
    bool WaitForCommand(const std::string& prefix, size_t count = 1, int timeoutMs = 10000) const;
    // How many hosts were started.
    int Started() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

}  // namespace zuvo::web
