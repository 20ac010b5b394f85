#include "NCrashMagic.h"

#include "CProperty.h"
#include "NRegEntries.h"

const WCHAR* const NCrashMagic::CRASH_MAGIC_VAL = u"Crash Magic Number";
const DWORD NCrashMagic::CRASH_MAGIC_NUMBER = 0x5A5A5A5A;

bool NCrashMagic::StartRun() {
    CProperty marker(CRASH_MAGIC_VAL, NRegEntries::APP_PROP_PATH);
    if (static_cast<DWORD>(marker) == CRASH_MAGIC_NUMBER) return true;
    marker.Set(CRASH_MAGIC_NUMBER);
    return false;
}

void NCrashMagic::EndRunCleanly() { CProperty(CRASH_MAGIC_VAL, NRegEntries::APP_PROP_PATH).Set(0u); }
