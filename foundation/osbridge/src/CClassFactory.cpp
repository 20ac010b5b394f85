#include "CClassFactory.h"

#include <new>

#include "CConMutex.h"
#include "CLock.h"
#include "CTrigger.h"
#include "CZuvoHTTP.h"

IBaseInt* CClassFactory::GetInterface(EInterfaceType type) {
    switch (type) {
    case EInterfaceType::Lock: return new (std::nothrow) CLock;
    case EInterfaceType::Mutex: return new (std::nothrow) CConMutex;
    case EInterfaceType::Trigger: return new (std::nothrow) CTrigger;
    case EInterfaceType::WebClient: return new (std::nothrow) CZuvoHTTP;
    default: return nullptr;
    }
}
