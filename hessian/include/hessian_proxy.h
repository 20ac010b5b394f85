// One Hessian 1.0 remote call over HTTP: the call is written with
// hessian_output, posted to the server's path on port 80 through the
// platform's web client, and the reply is read with hessian_input into a new
// value object that the caller owns.
//
// A proxy serves one call at a time. cancel() may come from any other
// thread: it closes the post in progress, which then returns with no data.
#pragma once

#include <cstdint>
#include <string>

#include "HessianApi.h"
#include "hessian_wrappers.h"

class IZuvoHTTP;
class ILock;

namespace hessian {

class HESSIAN_API hessian_proxy {
public:
    // The cookie buffer: 256 bytes of wide characters, as the web client
    // fills it (at most 127 characters and a terminating zero).
    static constexpr uint32_t cookie_bytes = 256;
    static constexpr uint32_t cookie_chars = cookie_bytes / sizeof(char16_t);

    // Creates the web client and the lock from the platform factory. The
    // port is taken for the callers' sake and ignored: every call goes to
    // port 80.
    hessian_proxy(const std::string& host, const std::string& path, int port);
    ~hessian_proxy();
    hessian_proxy(const hessian_proxy&) = delete;
    hessian_proxy& operator=(const hessian_proxy&) = delete;

    // Calls the method with the elements of args (null: no arguments) and
    // returns the reply's value, a Fault included, or null when nothing
    // usable came back. The arguments stay the caller's. An argument of a
    // class the writer does not know throws io_exception before anything is
    // sent.
    wrappers::Object* call(const std::string& method, const wrappers::List* args);

    // Closes the post in progress, from any thread.
    void cancel();

    // The Set-Cookie text of the last reply that was read completely.
    const char16_t* cookie() const { return m_cookie; }
    void clear_cookie();

private:
    std::string m_host;
    std::string m_path;
    IZuvoHTTP* m_http;
    // Reused from call to call; replaced by one of exactly the needed size
    // when a request does not fit, and never shrunk.
    uint8_t* m_request;
    uint32_t m_request_capacity;
    char16_t m_cookie[cookie_chars];
    // Guards m_http and the replacement of m_request against cancel() and
    // the destructor; the post and the parsing run outside it.
    ILock* m_lock;
};

}  // namespace hessian
