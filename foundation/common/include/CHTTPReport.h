// One web request of the engine, described in a fixed text buffer.
#pragma once

#include "CBaseReport.h"

class COMMON_API CHTTPReport : public CBaseReport {
public:
    // Capacity of the description in characters, terminator included.
    static constexpr unsigned buf_size = 256;

    CHTTPReport();
    CHTTPReport(const CHTTPReport& other);
    ~CHTTPReport() override;

    // Keeps at most buf_size - 1 characters.
    void SetDescription(const WCHAR* description);
    const WCHAR* GetDescription() const { return m_description; }

private:
    WCHAR m_description[buf_size];
};
