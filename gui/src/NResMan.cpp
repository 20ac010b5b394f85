#include "NResMan.h"

#include <unistd.h>

#include <cstdarg>

#include "CClassFactory.h"
#include "CLogger.h"
#include "IBinaryFile.h"
#include "NFileOpers.h"
#include "ResourceBundles.h"
#include "platform/SafeOpen.h"
#include "platform/WinError.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Resources.h"

namespace NResMan {

HINSTANCE ResDllHandle = nullptr;
HINSTANCE ResSkinHandle = nullptr;
bool ResDllLoaded = false;
bool ResSkinLoaded = false;

}  // namespace NResMan

namespace {

constexpr unsigned kResManFileId = 221;
// A reloaded language bundle could not be loaded: the old one stays (error).
constexpr unsigned kMsgResManReloadFailed = 12101;

constexpr WCHAR kLangName[] = u"lang.dll";
constexpr WCHAR kLangFallback[] = u"EngRes.dll";
constexpr WCHAR kSkinName[] = u"Graphics.dll";

// Ids the string table never holds: 0-10 and -1 give an empty text.
constexpr UINT kLastReservedTextId = 10;
constexpr UINT kNoTextId = 0xFFFFFFFFu;

// The bundle's own name when a file of that name lies where the loader
// looks (beside the program, then in the current folder), else the fallback.
const WCHAR* ChooseBundleName(const WCHAR* name, const WCHAR* fallback) {
    if (NFileOpers::FileExists(NFileOpers::GetFullExecutablePath(name)) || NFileOpers::FileExists(name)) return name;
    return fallback;
}

bool LoadBundle(const WCHAR* name, const WCHAR* fallback, HINSTANCE& handle, bool& loaded) {
    loaded = true;
    handle = LoadLibraryW(ChooseBundleName(name, fallback));
    if (!handle) loaded = false;
    return loaded;
}

bool EnsureLanguage() {
    return NResMan::ResDllLoaded || LoadBundle(kLangName, kLangFallback, NResMan::ResDllHandle, NResMan::ResDllLoaded);
}

bool EnsureSkin() {
    return NResMan::ResSkinLoaded || LoadBundle(kSkinName, kSkinName, NResMan::ResSkinHandle, NResMan::ResSkinLoaded);
}

CString LookUpText(UINT id) {
    if (!EnsureLanguage()) return CString();
    WCHAR* text = nullptr;
    int n = LoadStringW(NResMan::ResDllHandle, id, reinterpret_cast<LPWSTR>(&text), 0);
    return n > 0 ? CString(text, n) : CString();
}

// The language bundle loaded again after an empty lookup. The new bundle is
// loaded before the old one is released, and every holder (our handle, the
// framework's search) points at it first, so no holder ever names a released
// bundle; when the new load fails the old bundle stays.
void ReloadLanguage() {
    HINSTANCE old = NResMan::ResDllHandle;
    HINSTANCE fresh = LoadLibraryW(ChooseBundleName(kLangName, kLangFallback));
    if (!fresh) {
        CLogger& log = CLogger::GetInstance();
        if (log.IsEnabled())
            log.LogTrace(LOG_MODULE_GENERAL, kResManFileId, __LINE__, LOG_LEVEL_ERROR, kMsgResManReloadFailed, "%u|%d",
                         GetLastError(), old ? 1 : 0);
        NResMan::ResDllLoaded = old != nullptr;
        return;
    }
    NResMan::ResDllHandle = fresh;
    NResMan::ResDllLoaded = true;
    NGuiModule::PointResourceSearchAt(fresh);
    if (old) FreeLibrary(old);
}

// The service's user (root or the machine root's owner) writes the data
// folder; a desktop process of a member, who cannot write there, writes the
// user's own folder (as the log does).
CString SkinResourcePath(const WCHAR* name) {
    const uid_t self = geteuid();
    if (self == 0 || self == zuvo::safeopen::RootOwner()) return CString(NFileOpers::GetFullPath(name));
    return CString(NFileOpers::GetUserFullPath(name));
}

CString SaveSkinResourceToFile(UINT id, const WCHAR* type) {
    CString name;
    name.Format(u"%d.%s", id, type);
    CString path = SkinResourcePath(name);
    // A refused user folder gives no path: nothing is written.
    if (path.IsEmpty()) return path;
    NFileOpers::EraseFile(path);
    if (!EnsureSkin()) return path;
    HRSRC resource = FindResourceW(NResMan::ResSkinHandle, MAKEINTRESOURCEW(id), type);
    if (!resource) return path;
    const void* bytes = LockResource(LoadResource(NResMan::ResSkinHandle, resource));
    DWORD size = SizeofResource(NResMan::ResSkinHandle, resource);
    if (!bytes) return path;
    auto* file = static_cast<IBinaryFile*>(CClassFactory::GetInterface(EInterfaceType::BinaryFile));
    if (!file) return path;
    if (file->Create(path, EAccessWrite, EOpenCreate, false)) {
        file->Write(bytes, size);
        file->Close();
    }
    delete file;
    return path;
}

}  // namespace

namespace NResMan {

CString LoadResString(UINT id) {
    if (id <= kLastReservedTextId || id == kNoTextId) return CString();
    CString text = LookUpText(id);
    if (text.IsEmpty()) {
        ReloadLanguage();
        text = LookUpText(id);
    }
    return text;
}

CString FormatString(UINT id, ...) {
    CString format = LoadResString(id);
    CString result;
    if (format.IsEmpty()) return result;
    va_list args;
    va_start(args, id);
    result.FormatV(format, args);
    va_end(args);
    return result;
}

CString FormatString(const WCHAR* format, ...) {
    CString result;
    if (!format) return result;
    va_list args;
    va_start(args, format);
    result.FormatV(format, args);
    va_end(args);
    return result;
}

HMENU LoadResMenu(UINT id) {
    if (!EnsureLanguage()) return nullptr;
    return LoadMenuW(ResDllHandle, MAKEINTRESOURCEW(id));
}

HINSTANCE GetResourceHandle() { return EnsureLanguage() ? ResDllHandle : nullptr; }

HINSTANCE GetSkinHandle() { return EnsureSkin() ? ResSkinHandle : nullptr; }

HBITMAP LoadResBitmap(UINT id) {
    if (!EnsureSkin()) return nullptr;
    return LoadBitmapW(ResSkinHandle, MAKEINTRESOURCEW(id));
}

HICON LoadResIcon(UINT id) {
    if (!EnsureSkin()) return nullptr;
    return LoadIconW(ResSkinHandle, MAKEINTRESOURCEW(id));
}

HANDLE LoadResIcon(UINT id, UINT type, int cx, int cy, UINT flags) {
    if (!EnsureSkin()) return nullptr;
    return LoadImageW(ResSkinHandle, MAKEINTRESOURCEW(id), type, cx, cy, flags);
}

CString SaveSndResToFile(UINT id) { return SaveSkinResourceToFile(id, u"WAV"); }

CString SaveMovResToFile(UINT id) { return SaveSkinResourceToFile(id, u"SWF"); }

}  // namespace NResMan
