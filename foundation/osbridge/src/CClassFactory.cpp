#include "CClassFactory.h"

#include <new>

#include "CConMutex.h"
#include "CLock.h"
#include "CTimerMan.h"
#include "CTrigger.h"
#include "CZuvoSocket.h"

IBaseInt* CClassFactory::GetInterface(EInterfaceType type) {
    switch (type) {
    case EInterfaceType::Timer: return new (std::nothrow) CTimerMan;
    case EInterfaceType::Lock: return new (std::nothrow) CLock;
    case EInterfaceType::Mutex: return new (std::nothrow) CConMutex;
    case EInterfaceType::Trigger: return new (std::nothrow) CTrigger;
    case EInterfaceType::Socket: return new (std::nothrow) CZuvoSocket;
    default: return nullptr;
    }
}
