// The root of the framework's classes: a virtual destructor, and the
// iteration position of the framework's collections.
#pragma once

#include "platform/WinTypes.h"

struct AfxPosition;
// A place in a collection's iteration; null when the iteration has ended.
using POSITION = AfxPosition*;
#define BEFORE_START_POSITION (reinterpret_cast<POSITION>(static_cast<intptr_t>(-1)))

class CObject {
public:
    virtual ~CObject() = default;

protected:
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
};
