#include "CThreadNamer.h"

void CThreadNamer::SetCurrentThreadName(const WCHAR*) {}
