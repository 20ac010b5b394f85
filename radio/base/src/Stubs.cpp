// Bodies still to come.
#include "CWiFiInterface.h"

bool CWiFiInterface::EnableAdapter(bool) { return false; }
