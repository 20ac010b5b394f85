// _com_error: the exception that carries a failing HRESULT out of helpers
// that cannot return one (conversions that run out of memory).
#pragma once

#include <exception>
#include <string>

#include "platform/ComTypes.h"

class _com_error : public std::exception {
public:
    explicit _com_error(HRESULT hr) noexcept : m_hr(hr) {}
    HRESULT Error() const noexcept { return m_hr; }
    // A short description of the result ("Unknown error 0x%08X" for codes
    // this layer does not name).
    const WCHAR* ErrorMessage() const;
    const char* what() const noexcept override { return "_com_error"; }

private:
    HRESULT m_hr;
    mutable std::u16string m_message;
};

// Throws _com_error(hr).
[[noreturn]] void _com_issue_error(HRESULT hr);
