#include "ServiceTable.h"

#include <cstring>

#include "platform/Registry.h"
#include "platform/Services.h"
#include "platform/WinError.h"

namespace zuvo::services::detail {

namespace {

std::u16string KeyOf(const std::u16string& name) { return std::u16string(kServicesKey) + u"\\" + name; }

bool ReadString(HKEY key, const char16_t* value, std::u16string& out) {
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(key, value, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return false;
    if (type != REG_SZ && type != REG_EXPAND_SZ && type != REG_MULTI_SZ) return false;
    std::u16string buf((size + 1) / 2 + 1, u'\0');
    if (RegQueryValueExW(key, value, nullptr, &type, reinterpret_cast<BYTE*>(buf.data()), &size) != ERROR_SUCCESS)
        return false;
    buf.resize(size / 2);
    out = buf;
    return true;
}

bool ReadDword(HKEY key, const char16_t* value, DWORD& out) {
    DWORD type = 0, size = sizeof(DWORD), v = 0;
    if (RegQueryValueExW(key, value, nullptr, &type, reinterpret_cast<BYTE*>(&v), &size) != ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof(DWORD))
        return false;
    out = v;
    return true;
}

LONG WriteString(HKEY key, const char16_t* value, const std::u16string& s, DWORD type) {
    std::u16string data = s;
    data.push_back(u'\0');
    return RegSetValueExW(key, value, 0, type, reinterpret_cast<const BYTE*>(data.data()),
                          static_cast<DWORD>(data.size() * 2));
}

LONG WriteDword(HKEY key, const char16_t* value, DWORD v) {
    return RegSetValueExW(key, value, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
}

}  // namespace

bool ValidServiceName(const std::u16string& name) {
    if (name.empty() || name.size() > 256) return false;
    for (char16_t c : name)
        if (c == u'/' || c == u'\\' || c == 0) return false;
    return true;
}

DWORD LoadEntry(const std::u16string& name, ServiceEntry& entry) {
    if (!ValidServiceName(name)) return ERROR_INVALID_NAME;
    HKEY key = nullptr;
    LONG err = RegOpenKeyExW(HKEY_LOCAL_MACHINE, KeyOf(name).c_str(), 0, KEY_READ, &key);
    if (err == ERROR_FILE_NOT_FOUND) return ERROR_SERVICE_DOES_NOT_EXIST;
    if (err != ERROR_SUCCESS) return static_cast<DWORD>(err);
    ServiceEntry e;
    e.name = name;
    // A key without a type is a folder of the hive, not a service.
    if (!ReadDword(key, u"Type", e.type)) {
        RegCloseKey(key);
        return ERROR_SERVICE_DOES_NOT_EXIST;
    }
    ReadDword(key, u"Start", e.start);
    ReadDword(key, u"ErrorControl", e.errorControl);
    ReadString(key, u"DisplayName", e.displayName);
    ReadString(key, u"ImagePath", e.imagePath);
    ReadString(key, u"Group", e.loadOrderGroup);
    ReadString(key, u"ObjectName", e.startName);
    ReadString(key, u"Description", e.description);
    for (auto* s : {&e.displayName, &e.imagePath, &e.loadOrderGroup, &e.startName, &e.description})
        if (size_t z = s->find(u'\0'); z != std::u16string::npos) s->resize(z);
    std::u16string deps;
    if (ReadString(key, u"DependOnService", deps)) {
        size_t i = 0;
        while (i < deps.size() && deps[i]) {
            size_t z = deps.find(u'\0', i);
            if (z == std::u16string::npos) z = deps.size();
            e.dependencies.push_back(deps.substr(i, z - i));
            i = z + 1;
        }
    }
    DWORD flag = 0;
    e.simulated = ReadDword(key, u"Simulated", flag) && flag != 0;
    ReadDword(key, u"StartDelay", e.startDelayMs);
    RegCloseKey(key);
    if (e.displayName.empty()) e.displayName = name;
    entry = e;
    return ERROR_SUCCESS;
}

DWORD SaveEntry(const ServiceEntry& e, bool mustBeNew) {
    if (!ValidServiceName(e.name)) return ERROR_INVALID_NAME;
    HKEY key = nullptr;
    DWORD disposition = 0;
    LONG err = RegCreateKeyExW(HKEY_LOCAL_MACHINE, KeyOf(e.name).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                               &disposition);
    if (err != ERROR_SUCCESS) return static_cast<DWORD>(err);
    if (mustBeNew) {
        DWORD type;
        if (ReadDword(key, u"Type", type)) {
            RegCloseKey(key);
            return ERROR_SERVICE_EXISTS;
        }
    }
    std::u16string deps;
    for (auto& d : e.dependencies) {
        deps += d;
        deps.push_back(u'\0');
    }
    deps.push_back(u'\0');
    LONG results[] = {
        WriteDword(key, u"Type", e.type),
        WriteDword(key, u"Start", e.start),
        WriteDword(key, u"ErrorControl", e.errorControl),
        WriteString(key, u"DisplayName", e.displayName, REG_SZ),
        WriteString(key, u"ImagePath", e.imagePath, REG_EXPAND_SZ),
        WriteString(key, u"Group", e.loadOrderGroup, REG_SZ),
        WriteString(key, u"ObjectName", e.startName, REG_SZ),
        RegSetValueExW(key, u"DependOnService", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(deps.data()),
                       static_cast<DWORD>(deps.size() * 2)),
    };
    LONG described = e.description.empty() ? ERROR_SUCCESS : WriteString(key, u"Description", e.description, REG_SZ);
    if (e.description.empty()) RegDeleteValueW(key, u"Description");
    RegCloseKey(key);
    if (described != ERROR_SUCCESS) return static_cast<DWORD>(described);
    for (LONG r : results)
        if (r != ERROR_SUCCESS) return static_cast<DWORD>(r);
    return ERROR_SUCCESS;
}

DWORD DeleteEntry(const std::u16string& name) {
    LONG err = registry::DeleteKeyTree(HKEY_LOCAL_MACHINE, KeyOf(name).c_str());
    if (err == ERROR_FILE_NOT_FOUND) return ERROR_SERVICE_DOES_NOT_EXIST;
    return static_cast<DWORD>(err);
}

std::vector<std::u16string> SplitCommandLine(const std::u16string& line) {
    std::vector<std::u16string> out;
    std::u16string cur;
    bool quoted = false, have = false;
    for (char16_t c : line) {
        if (c == u'"') {
            quoted = !quoted;
            have = true;
        } else if ((c == u' ' || c == u'\t') && !quoted) {
            if (have) out.push_back(cur);
            cur.clear();
            have = false;
        } else {
            cur.push_back(c);
            have = true;
        }
    }
    if (have) out.push_back(cur);
    return out;
}

}  // namespace zuvo::services::detail
