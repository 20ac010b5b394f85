#include "CSoftwareUpdateParams.h"

#include <string>

#include "CAutoLock.h"
#include "CClassFactory.h"
#include "ILock.h"

namespace {
// The HTTP port, for a notice that gives none.
constexpr uint16_t HTTP_PORT = 80;
}  // namespace

CSoftwareUpdateParams& CSoftwareUpdateParams::GetInstance() {
    static CSoftwareUpdateParams instance;
    return instance;
}

CSoftwareUpdateParams::CSoftwareUpdateParams()
    : m_pLock(dynamic_cast<ILock*>(CClassFactory::GetInterface(EInterfaceType::Lock))) {}

CSoftwareUpdateParams::~CSoftwareUpdateParams() { Terminate(); }

void CSoftwareUpdateParams::Terminate() {
    if (m_bReleased) return;
    m_bReleased = true;
    delete m_pLock;
    m_pLock = nullptr;
}

void CSoftwareUpdateParams::SetData(const zuvo_data_layer::SVerUpdateParams& p) {
    CAutoLock hold(m_pLock);
    zuvo_data_layer::SVerUpdateParams::operator=(p);
    if (sizeKb < min_size) sizeKb = min_size;
    if (port == 0) port = HTTP_PORT;
}

void CSoftwareUpdateParams::GetData(zuvo_data_layer::SVerUpdateParams& out) {
    CAutoLock hold(m_pLock);
    out = static_cast<const zuvo_data_layer::SVerUpdateParams&>(*this);
}

int32_t CSoftwareUpdateParams::Kind() {
    CAutoLock hold(m_pLock);
    return updateKind;
}

void CSoftwareUpdateParams::SetKind(int32_t kind) {
    CAutoLock hold(m_pLock);
    updateKind = kind;
}

bool CSoftwareUpdateParams::IsUpdateAvailable() { return Kind() != UPDATE_NONE; }
bool CSoftwareUpdateParams::IsUpdateOptional() { return Kind() == UPDATE_OPTIONAL; }
bool CSoftwareUpdateParams::IsUpdateCritical() { return Kind() == UPDATE_CRITICAL; }
bool CSoftwareUpdateParams::IsUpdateSilent() { return Kind() == UPDATE_SILENT; }
void CSoftwareUpdateParams::DebugSetOptionalUpdate() { SetKind(UPDATE_OPTIONAL); }
void CSoftwareUpdateParams::DebugSetForceUpdate() { SetKind(UPDATE_CRITICAL); }
void CSoftwareUpdateParams::DebugSetSilentUpdate() { SetKind(UPDATE_SILENT); }

void CSoftwareUpdateParams::DebugSetVersionUpdatePath(const WCHAR* text) {
    if (!text) return;
    const std::u16string value = text;
    CAutoLock hold(m_pLock);
    const size_t slash = value.find(u'/');
    host = value.substr(0, slash);
    if (slash != std::u16string::npos) path = value.substr(slash + 1);
}
