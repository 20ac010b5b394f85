// Why a server process cannot serve a class, for the service that must say
// so when its start fails.
#pragma once

#include <string>

#include "platform/Com.h"

namespace zuvo::com {

// Why this process cannot serve `clsid` (CoRegisterClassObject fails), in
// words: its user, or a services folder it cannot use; empty when nothing
// stands in the way.
std::string ClassServingProblem(REFCLSID clsid);

}  // namespace zuvo::com
