// The engine run as the service runs it: started by the engine core's
// singleton (CZuvoEngInt::GetInstance) and stopped by its Terminate, for
// EngineRunner. Only for test binaries that link the engine core.
//
//   zuvo::test::EngineRunner engine(zuvo::test::NucleusHost());
//   engine.Start();  // the logger captures before the engine core starts
#pragma once

#include "CZuvoEngInt.h"
#include "EngineRunner.h"

namespace zuvo::test {

inline EngineHost NucleusHost() {
    return EngineHost{
        [] { return static_cast<ECinitStatus>(zuvo::zuvoeng::CZuvoEngInt::GetInstance().GetLoadStatus()); },
        [] {
            zuvo::zuvoeng::CZuvoEngInt::GetInstance().Terminate();
            return true;
        }};
}

}  // namespace zuvo::test
