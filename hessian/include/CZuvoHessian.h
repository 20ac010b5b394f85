// The RPC front of the service's servers: owns one hessian_proxy, replaced
// on each new connection, makes calls on it, cancels the call in progress
// from another thread, and frees the values the calls return.
#pragma once

#include "HessianApi.h"
#include "hessian_wrappers.h"

namespace hessian {
class hessian_proxy;
}

class HESSIAN_API CZuvoHessian {
public:
    // Connects at once when both are given (see CreateConnection).
    CZuvoHessian(const char* host = nullptr, const char* path = nullptr);
    ~CZuvoHessian();
    // A copy would share the proxy.
    CZuvoHessian(const CZuvoHessian&) = delete;
    CZuvoHessian& operator=(const CZuvoHessian&) = delete;

    // Replaces the proxy by a new one for the host (name or address text)
    // and URL path. False, keeping the current proxy, when either is null;
    // otherwise true when the new proxy exists.
    bool CreateConnection(const char* host, const char* path);

    // Calls the method with the elements of args (null: no arguments). True
    // with the reply's value in *out, a Fault included, which the caller
    // deletes (or hands to FreeObject); false, *out untouched, without a
    // connection, when the post failed or was cancelled, or when the reply
    // could not be read. The arguments stay the caller's. An argument of a
    // class the writer does not know throws hessian::exceptions::io_exception.
    bool CallMethod(const char* method, hessian::wrappers::Object** out, hessian::wrappers::List* args);

    // Ends the call in progress, from any thread; nothing without a proxy.
    void CancelCurrentCall();

    // Deletes the object (null does nothing). The elements of a List or Map
    // are not deleted with it.
    static void FreeObject(hessian::wrappers::Object* object);

    // The current proxy, or null without a connection.
    hessian::hessian_proxy* GetHessianProxy() const { return m_proxy; }

private:
    hessian::hessian_proxy* m_proxy;
};
