#include "CClassFactory.h"

#include <new>

#include "CBinaryFile.h"
#include "CConMutex.h"
#include "CEventsHandler.h"
#include "CExtInterface.h"
#include "CLock.h"
#include "CModuleInformation.h"
#include "CServiceManager.h"
#include "CTimerMan.h"
#include "CConfFile.h"
#include "CRegProp.h"
#include "CSystemInformation.h"
#include "CTrigger.h"
#include "CZuvoHTTP.h"
#include "CZuvoSocket.h"
#include "CZuvoXml.h"

IBaseInt* CClassFactory::GetInterface(EInterfaceType type) {
    switch (type) {
    case EInterfaceType::Timer: return new (std::nothrow) CTimerMan;
    case EInterfaceType::ConfFile: return new (std::nothrow) CConfFile;
    case EInterfaceType::BinaryFile: return new (std::nothrow) CBinaryFile;
    case EInterfaceType::UserProperty: return new (std::nothrow) CRegProp(false);
    case EInterfaceType::MachineProperty: return new (std::nothrow) CRegProp(true);
    case EInterfaceType::SystemInformation: return new (std::nothrow) CSystemInformation;
    case EInterfaceType::Lock: return new (std::nothrow) CLock;
    case EInterfaceType::Mutex: return new (std::nothrow) CConMutex;
    case EInterfaceType::Trigger: return new (std::nothrow) CTrigger;
    case EInterfaceType::Socket: return new (std::nothrow) CZuvoSocket;
    case EInterfaceType::EventsHandler: return new (std::nothrow) CEventsHandler;
    case EInterfaceType::ExtInterface: return new (std::nothrow) CExtInterface;
    case EInterfaceType::WebClient: return new (std::nothrow) CZuvoHTTP;
    case EInterfaceType::Xml: return new (std::nothrow) CZuvoXml;
    case EInterfaceType::ModuleInformation: return new (std::nothrow) CModuleInformation;
    case EInterfaceType::ServiceManager: return new (std::nothrow) CServiceManager;
    default: return nullptr;
    }
}
