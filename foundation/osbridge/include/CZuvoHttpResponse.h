// IZuvoHttpResponse over a request file that the wrapper does not own.
#pragma once

#include <string>

#include "IZuvoHttpResponse.h"

class CHttpFile;

class OSBRIDGE_API CZuvoHttpResponse : public IZuvoHttpResponse {
public:
    explicit CZuvoHttpResponse(CHttpFile* file);
    ~CZuvoHttpResponse() override;
    // The raw response headers; null without a file.
    const WCHAR* GetHeaders() override;
    // The rest of the response read as text lines (pieces of up to 1023
    // characters, line ends kept) and joined; null without a file.
    const WCHAR* GetBody() override;
    // The named header's value, at most 511 characters; null for a null
    // name, without a file, or when the header is absent or longer.
    const WCHAR* GetHeader(const WCHAR* name) override;

private:
    CHttpFile* m_file;
    std::u16string m_header;
    std::u16string m_body;
};
