// Text views of an open HTTP request file: raw headers, body lines and one
// header's value. The returned texts belong to the object and stay valid
// until its next call.
#pragma once

#include "IBaseInt.h"
#include "platform/WinTypes.h"

class OSBRIDGE_API IZuvoHttpResponse : public IBaseInt {
public:
    ~IZuvoHttpResponse() override;
    virtual const WCHAR* GetHeaders() = 0;
    virtual const WCHAR* GetBody() = 0;
    virtual const WCHAR* GetHeader(const WCHAR* name) = 0;
};
