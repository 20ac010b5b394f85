#include "platform/UserName.h"

#include <unistd.h>

#include <string>

#include "platform/ProcessUser.h"
#include "platform/Text.h"
#include "platform/WinError.h"

BOOLEAN GetUserNameExW(EXTENDED_NAME_FORMAT format, LPWSTR buffer, ULONG* size) {
    if (format != NameSamCompatible || !size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
    std::string machine(host);
    // Only the first label of the host name is kept: pc.lan gives PC.
    if (size_t dot = machine.find('.'); dot != std::string::npos) machine.resize(dot);
    for (char& c : machine) c = zuvo::text::FoldUpper(c);
    if (machine.empty()) machine = "LOCALHOST";

    const std::string user = zuvo::process::UserLoginName();
    std::u16string name = zuvo::text::FromUtf8(machine + "\\" + user);
    // On refusal the size counts the terminator, on success it does not: PC\bob asks for 7 and
    // then reports 6.
    if (!buffer || *size < name.size() + 1) {
        *size = static_cast<ULONG>(name.size() + 1);
        SetLastError(ERROR_MORE_DATA);
        return FALSE;
    }
    std::char_traits<char16_t>::copy(buffer, name.c_str(), name.size() + 1);
    *size = static_cast<ULONG>(name.size());
    return TRUE;
}
