/*
 * Gives COM errors a readable text and throws them as exceptions. The text is looked up in a fixed
 * table, or built from the code, at the first request and then kept in the exception object.
 */
#include "platform/ComError.h"

#include "platform/Format.h"

namespace {
struct Named {
    HRESULT hr;
    const char16_t* text;
};
// Descriptions of the results this layer and its callers produce.
constexpr Named kMessages[] = {
    {S_OK, u"The operation completed successfully."},
    {E_NOTIMPL, u"Not implemented"},
    {E_NOINTERFACE, u"No such interface supported"},
    {E_POINTER, u"Invalid pointer"},
    {E_ABORT, u"Operation aborted"},
    {E_FAIL, u"Unspecified error"},
    {E_UNEXPECTED, u"Catastrophic failure"},
    {E_ACCESSDENIED, u"Access is denied."},
    {E_OUTOFMEMORY, u"Not enough memory resources are available to complete this operation."},
    {E_INVALIDARG, u"The parameter is incorrect."},
    {DISP_E_TYPEMISMATCH, u"Type mismatch."},
    {DISP_E_BADVARTYPE, u"Bad variable type."},
    {DISP_E_OVERFLOW, u"Out of present range."},
    {DISP_E_BADINDEX, u"Invalid index."},
    {DISP_E_ARRAYISLOCKED, u"Memory is locked."},
    {RPC_E_DISCONNECTED, u"The object invoked has disconnected from its clients."},
    {HRESULT_FROM_WIN32(RPC_S_SERVER_UNAVAILABLE), u"The RPC server is unavailable."},
};
}  // namespace

// The pointer belongs to `m_message`, so it must not be used after the exception object is gone.
const WCHAR* _com_error::ErrorMessage() const {
    if (m_message.empty()) {
        for (const Named& n : kMessages) {
            if (n.hr == m_hr) {
                m_message = n.text;
                return m_message.c_str();
            }
        }
        // The cast prints negative codes as plain hex: 0x80070002, which the table lacks, gives
        // "Unknown error 0x80070002".
        m_message = ZuvoStrFormatW(u"Unknown error 0x%08X", static_cast<unsigned>(m_hr));
    }
    return m_message.c_str();
}

// Throws for any code, S_OK included; callers check for failure first.
void _com_issue_error(HRESULT hr) { throw _com_error(hr); }
