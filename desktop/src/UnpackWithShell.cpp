#include "UnpackWithShell.h"

#include <string>

#include "platform/Bstr.h"
#include "platform/Paths.h"
#include "platform/ShellDispatch.h"
#include "platform/ZipUnpack.h"

namespace {

// No confirmation and no error window: the installer runs unattended.
constexpr LONG kCopyOptions = FOF_NOCONFIRMATION | FOF_NOERRORUI;

// Releases a COM interface at the end of its scope.
template <class T>
struct Held {
    T* p = nullptr;
    Held() = default;
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held() {
        if (p) p->Release();
    }
};

HRESULT OpenFolder(IShellDispatch* shell, const WCHAR* path, Folder** folder) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(path);
    const HRESULT hr = shell->NameSpace(v, folder);
    VariantClear(&v);
    return hr;
}

bool CopyAll(const WCHAR* source, const WCHAR* target) {
    // The directory checked under the desktop's bound before anything is
    // copied; the folder objects check it again as they unpack.
    std::string host;
    if (!zuvo::fs::ToHostPath(source, host)) return false;
    zuvo::shell::ZipLimits limits;
    limits.maxTotalBytes = UNPACK_MAX_TOTAL_BYTES;
    zuvo::shell::UnpackResult why = zuvo::shell::UnpackResult::Ok;
    if (!zuvo::shell::ZipArchive::FromFile(host, limits, why)) return false;

    Held<IShellDispatch> shell;
    if (CoCreateInstance(CLSID_Shell, nullptr, CLSCTX_INPROC_SERVER, IID_IShellDispatch,
                         reinterpret_cast<void**>(&shell.p)) != S_OK ||
        !shell.p)
        return false;
    Held<Folder> archive, folder;
    if (OpenFolder(shell.p, source, &archive.p) != S_OK || !archive.p) return false;
    if (OpenFolder(shell.p, target, &folder.p) != S_OK || !folder.p) return false;
    Held<FolderItems> items;
    if (archive.p->Items(&items.p) != S_OK || !items.p) return false;

    VARIANT item, options;
    VariantInit(&item);
    VariantInit(&options);
    item.vt = VT_DISPATCH;
    item.punkVal = items.p;
    options.vt = VT_I4;
    options.lVal = kCopyOptions;
    if (folder.p->CopyHere(item, options) != S_OK) return false;

    Held<FolderItems> after;
    LONG count = 0;
    return folder.p->Items(&after.p) == S_OK && after.p && after.p->get_Count(&count) == S_OK;
}

}  // namespace

bool UnpackWithShell(const WCHAR* source, const WCHAR* target) {
    if (!source || !target) return false;
    // The calling thread may not have COM yet (the installer's is the
    // window's, which has).
    const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const bool done = CopyAll(source, target);
    if (init == S_OK || init == S_FALSE) CoUninitialize();
    return done;
}
