#include "CClassDriverEnvFactory.h"

#include <new>

#include "CDriverInt.h"

IBaseInt* CClassDriverEnvFactory::GetInterface() { return new (std::nothrow) CDriverInt(); }
