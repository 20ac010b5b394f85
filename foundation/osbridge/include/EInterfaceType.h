// The fixed numbers of the platform objects the factory makes. Every
// deliverable compiles these values into its calls; never renumber.
#pragma once

#include <cstdint>

enum class EInterfaceType : int32_t {
    ConfFile = 0,            // IConfFile: an ini file
    EventsHandler = 1,       // IEventsHandler: notifications to a window
    BinaryFile = 2,          // IBinaryFile
    Timer = 3,               // IZuvoTimer: one-shot timers
    Lock = 4,                // ILock: in-process recursive lock
    Mutex = 5,               // IMutex: named cross-process mutex
    Trigger = 6,             // ITrigger: unnamed event
    Socket = 7,              // IZuvoSocket
    WebClient = 8,           // IZuvoHTTP
    UserProperty = 9,        // IProperty on the current-user hive
    MachineProperty = 10,    // IProperty on the local-machine hive
    SystemInformation = 11,  // ISystemInformation
    ExtInterface = 12,       // IExtInterface: the client-event channel
    ModuleInformation = 13,  // IModuleInformation
    ServiceManager = 14,     // IServiceManager
    Xml = 15,                // IZuvoXml
};
