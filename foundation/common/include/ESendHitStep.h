// The steps of starting the engine and the desktop application that usage
// hits count, sent as "sid". The service's statistics pages know these
// numbers; never renumber.
#pragma once

#include <cstdint>

enum ESendHitStep : int32_t {
    eHitEngineCoreStarting = 510,        // the engine core is starting, before the engine loads
    eHitDesktopStarting = 511,           // the desktop application is starting
    eHitWiFiServiceStarted = 512,        // the OS's Wi-Fi service was not running and is being started
    eHitNoAdapter = 513,                 // no Wi-Fi adapter was found
    eHitOneAdapter = 514,                // exactly one Wi-Fi adapter was found
    eHitManyAdapters = 515,              // more than one Wi-Fi adapter was found
    eHitOtherWiFiManager = 516,          // at driver initialisation another Wi-Fi manager is present
    eHitNoOtherWiFiManager = 517,        // at driver initialisation no other Wi-Fi manager is present
    eHitMacFromSecondSource = 518,       // the identifying MAC address came from the second source
    eHitEngineLoadFailed = 519,          // the engine failed to load
    eHitDesktopAlreadyRunning = 520,     // a start of the desktop application found one running
    eHitEngineLoaded = 521,              // the engine loaded
    eHitDesktopConnectedToEngine = 522,  // the desktop application connected to the engine
};
