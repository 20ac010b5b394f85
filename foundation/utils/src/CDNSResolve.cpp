#include "CDNSResolve.h"

#include <mutex>

#include "CClassFactory.h"
#include "IZuvoSocket.h"

std::map<std::string, SHostInfo> CDNSResolve::m_ResolvedAddr;

namespace {
// Guards the cache: engine and application threads resolve concurrently.
std::mutex g_cacheLock;
}  // namespace

CDNSResolve::CDNSResolve()
    : m_pSocket(dynamic_cast<IZuvoSocket*>(CClassFactory::GetInterface(EInterfaceType::Socket))) {}

CDNSResolve::~CDNSResolve() { delete m_pSocket; }

DNSResolveErrorCode CDNSResolve::ResolveAddress(const char* host, unsigned int& address) {
    if (!m_pSocket || !host) return DNS_RESOLVE_NOT_FOUND;
    DWORD found = 0;
    if (!m_pSocket->GetDns(host, found) || found == 0) return DNS_RESOLVE_NOT_FOUND;
    address = found;
    return DNS_RESOLVE_OK;
}

void CDNSResolve::InvertIp(unsigned int& address) {
    address = ((address & 0xffu) << 24) | ((address & 0xff00u) << 8) | ((address >> 8) & 0xff00u) | (address >> 24);
}

bool CDNSResolve::IsAddressAlreadyResolved(const char* host, unsigned int* address) {
    if (!host) return false;
    std::lock_guard<std::mutex> g(g_cacheLock);
    auto it = m_ResolvedAddr.find(host);
    if (it == m_ResolvedAddr.end()) return false;
    if (address) *address = it->second.m_Address;
    return true;
}

void CDNSResolve::AddAddressToDatabase(const char* host, unsigned int address) {
    if (!host) return;
    std::lock_guard<std::mutex> g(g_cacheLock);
    m_ResolvedAddr[host].m_Address = address;
}
