#include "CZuvoHessian.h"

#include <mutex>
#include <new>

#include "hessian_proxy.h"

namespace {

// CancelCurrentCall comes from other threads while the calling thread may
// be replacing or destroying the proxy: the pointer is swapped, and the
// proxy is reached to be cancelled, only under this lock, so a cancel never
// touches a proxy being deleted. One lock serves every facade: it is held
// only for a pointer swap or a cancel.
std::mutex& ProxySwapLock() {
    static std::mutex lock;
    return lock;
}

// Detaches the facade's proxy, under the lock, for the caller to delete.
hessian::hessian_proxy* Detach(hessian::hessian_proxy*& proxy) {
    std::lock_guard<std::mutex> hold(ProxySwapLock());
    hessian::hessian_proxy* old = proxy;
    proxy = nullptr;
    return old;
}

// Deletes a reply's value with every element of a List or Map in it: the
// reader never shares an object between two places of one reply.
void FreeReply(hessian::wrappers::Object* object) {
    using namespace hessian::wrappers;
    if (!object) return;
    if (auto* list = dynamic_cast<List*>(object)) {
        for (Object* element : list->elements()) FreeReply(element);
    } else if (auto* map = dynamic_cast<Map*>(object)) {
        for (const auto& entry : map->entries()) FreeReply(entry.second);
    }
    delete object;
}

}  // namespace

CZuvoHessian::CZuvoHessian(const char* host, const char* path) : m_proxy(nullptr) {
    if (host && path) CreateConnection(host, path);
}

CZuvoHessian::~CZuvoHessian() { delete Detach(m_proxy); }

bool CZuvoHessian::CreateConnection(const char* host, const char* path) {
    if (!host || !path) return false;
    // The old proxy goes before the new one is made.
    delete Detach(m_proxy);
    hessian::hessian_proxy* proxy = new (std::nothrow) hessian::hessian_proxy(host, path, 0);
    std::lock_guard<std::mutex> hold(ProxySwapLock());
    m_proxy = proxy;
    return m_proxy != nullptr;
}

bool CZuvoHessian::CallMethod(const char* method, hessian::wrappers::Object** out, hessian::wrappers::List* args) {
    if (!m_proxy || !method) return false;
    hessian::wrappers::Object* result = m_proxy->call(method, args);
    if (!out || !result) {
        // Nobody to hand it to.
        FreeReply(result);
        return false;
    }
    *out = result;
    return true;
}

void CZuvoHessian::CancelCurrentCall() {
    std::lock_guard<std::mutex> hold(ProxySwapLock());
    if (!m_proxy) return;
    try {
        m_proxy->cancel();
    } catch (...) {
        // A cancel that fails leaves the call to end by itself.
    }
}

void CZuvoHessian::FreeObject(hessian::wrappers::Object* object) { delete object; }
