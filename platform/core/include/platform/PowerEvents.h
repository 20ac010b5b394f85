// The machine's power events, as windows hear them (WM_POWERBROADCAST's
// wParam) and services hear them (the event type of a power control): one
// set of codes for both.
#pragma once

#define PBT_APMQUERYSUSPEND 0x0000u
#define PBT_APMSUSPEND 0x0004u
#define PBT_APMRESUMECRITICAL 0x0006u
#define PBT_APMRESUMESUSPEND 0x0007u
#define PBT_APMBATTERYLOW 0x0009u
#define PBT_APMPOWERSTATUSCHANGE 0x000Au
#define PBT_APMRESUMEAUTOMATIC 0x0012u
