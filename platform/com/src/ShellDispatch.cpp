#include "platform/ShellDispatch.h"

#include <dirent.h>
#include <sys/stat.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>

#include "platform/Paths.h"
#include "platform/ZipUnpack.h"

const CLSID CLSID_Shell = {0x13709620, 0xC279, 0x11CE, {0xA4, 0x9E, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const IID IID_IShellDispatch = {0xD8F015C0, 0xC278, 0x11CE, {0xA4, 0x9E, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const IID IID_Folder = {0xBBCBDE60, 0xC3FF, 0x11CE, {0x83, 0x50, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const IID IID_FolderItems = {0x744129E0, 0xCBE5, 0x11CE, {0x83, 0x50, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};

namespace {

using zuvo::shell::UnpackResult;

constexpr DWORD kErrorReadFault = 30, kErrorWriteFault = 29, kErrorAccessDenied = 5, kErrorNotSupported = 50,
                kErrorFileTooLarge = 223, kErrorFileCorrupt = 1392;

HRESULT ResultOf(UnpackResult r) {
    switch (r) {
    case UnpackResult::Ok: return S_OK;
    case UnpackResult::CannotRead: return HRESULT_FROM_WIN32(kErrorReadFault);
    case UnpackResult::NotAnArchive:
    case UnpackResult::Damaged: return HRESULT_FROM_WIN32(kErrorFileCorrupt);
    case UnpackResult::UnsafeName:
    case UnpackResult::LinkEntry: return HRESULT_FROM_WIN32(kErrorAccessDenied);
    case UnpackResult::TooLarge: return HRESULT_FROM_WIN32(kErrorFileTooLarge);
    case UnpackResult::Unsupported: return HRESULT_FROM_WIN32(kErrorNotSupported);
    case UnpackResult::WriteFailed: return HRESULT_FROM_WIN32(kErrorWriteFault);
    }
    return E_FAIL;
}

template <typename Interface>
class RefCounted : public Interface {
public:
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override {
        ULONG left = --m_refs;
        if (left == 0) delete this;
        return left;
    }

protected:
    virtual ~RefCounted() = default;

    template <typename Self>
    HRESULT Answer(Self* self, REFIID iid, const IID& own, void** out) {
        if (!out) return E_POINTER;
        if (iid == IID_IUnknown || iid == own) {
            *out = static_cast<Interface*>(self);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }

private:
    std::atomic<ULONG> m_refs{1};
};

// The items of a folder: a count, and for a ZIP folder the archive itself.
class Items final : public RefCounted<FolderItems> {
public:
    Items(LONG count, std::shared_ptr<zuvo::shell::ZipArchive> archive)
        : m_count(count), m_archive(std::move(archive)) {}
    HRESULT QueryInterface(REFIID iid, void** out) override { return Answer(this, iid, IID_FolderItems, out); }
    HRESULT get_Count(LONG* count) override {
        if (!count) return E_POINTER;
        *count = m_count;
        return S_OK;
    }
    const std::shared_ptr<zuvo::shell::ZipArchive>& Archive() const { return m_archive; }

private:
    LONG m_count;
    std::shared_ptr<zuvo::shell::ZipArchive> m_archive;
};

class FolderObject final : public RefCounted<Folder> {
public:
    FolderObject(std::string host, bool zip) : m_host(std::move(host)), m_zip(zip) {}
    HRESULT QueryInterface(REFIID iid, void** out) override { return Answer(this, iid, IID_Folder, out); }

    HRESULT Items(FolderItems** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (m_zip) {
            UnpackResult why = UnpackResult::Ok;
            std::shared_ptr<zuvo::shell::ZipArchive> archive = zuvo::shell::ZipArchive::FromFile(
                m_host, zuvo::shell::ZipLimits{}, why);
            if (!archive) return ResultOf(why);
            auto count = static_cast<LONG>(archive->TopLevelNames().size());
            *out = new ::Items(count, std::move(archive));
            return S_OK;
        }
        DIR* d = opendir(m_host.c_str());
        if (!d) return HRESULT_FROM_WIN32(kErrorReadFault);
        LONG count = 0;
        while (dirent* e = readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) ++count;
        closedir(d);
        *out = new ::Items(count, nullptr);
        return S_OK;
    }

    HRESULT CopyHere(VARIANT item, VARIANT options) override {
        if (m_zip) return E_NOTIMPL;
        VARTYPE ov = options.vt;
        if (ov != VT_EMPTY && ov != VT_I4 && ov != VT_I2) return E_INVALIDARG;
        if ((item.vt != VT_UNKNOWN && item.vt != VT_DISPATCH) || !item.punkVal) return E_INVALIDARG;
        auto* items = dynamic_cast<::Items*>(item.punkVal);
        if (!items || !items->Archive()) return E_INVALIDARG;
        return ResultOf(items->Archive()->UnpackTo(m_host));
    }

private:
    std::string m_host;
    bool m_zip;
};

// Whether a file ends with a ZIP end record (the shell tells archives by
// their content, not their name).
bool LooksLikeZip(const std::string& host) {
    UnpackResult why = UnpackResult::Ok;
    zuvo::shell::ZipLimits anySize;
    anySize.maxTotalBytes = UINT64_MAX;
    auto archive = zuvo::shell::ZipArchive::FromFile(host, anySize, why);
    return archive || (why != UnpackResult::NotAnArchive && why != UnpackResult::CannotRead);
}

class ShellApplication final : public RefCounted<IShellDispatch> {
public:
    HRESULT QueryInterface(REFIID iid, void** out) override { return Answer(this, iid, IID_IShellDispatch, out); }
    HRESULT NameSpace(VARIANT folder, Folder** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (folder.vt != VT_BSTR || !folder.bstrVal) return E_INVALIDARG;
        std::string host;
        if (!zuvo::fs::ToHostPath(folder.bstrVal, host)) return S_FALSE;
        struct stat st;
        if (stat(host.c_str(), &st) != 0) return S_FALSE;
        if (S_ISDIR(st.st_mode)) {
            *out = new FolderObject(host, false);
            return S_OK;
        }
        if (S_ISREG(st.st_mode) && LooksLikeZip(host)) {
            *out = new FolderObject(host, true);
            return S_OK;
        }
        return S_FALSE;
    }
};

const bool kShellRegistered = (zuvo::com::RegisterSystemClass(CLSID_Shell,
                                                              [](REFIID iid, void** object) -> HRESULT {
                                                                  auto* shell = new ShellApplication;
                                                                  HRESULT hr = shell->QueryInterface(iid, object);
                                                                  shell->Release();
                                                                  return hr;
                                                              }),
                               true);

}  // namespace
