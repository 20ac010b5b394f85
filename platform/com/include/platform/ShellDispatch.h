// The shell's automation object, in process: CoCreateInstance(CLSID_Shell,
// ..., IID_IShellDispatch) gives it. Only what unpacking an archive needs:
// the folder object of a folder or of a ZIP file (NameSpace), its items
// (Items) and copying the items of a ZIP folder into a folder (CopyHere),
// which unpacks the archive under the safe-input rules of
// platform/ZipUnpack.h. The copy is done when CopyHere returns.
#pragma once

#include "platform/Com.h"
#include "platform/Variant.h"

extern const CLSID CLSID_Shell;       // {13709620-C279-11CE-A49E-444553540000}
extern const IID IID_IShellDispatch;  // {D8F015C0-C278-11CE-A49E-444553540000}
extern const IID IID_Folder;          // {BBCBDE60-C3FF-11CE-8350-444553540000}
extern const IID IID_FolderItems;     // {744129E0-CBE5-11CE-8350-444553540000}

// The copy options the product passes; with or without them an existing
// file of the same name is replaced and no window is shown.
#define FOF_SILENT 0x0004
#define FOF_NOCONFIRMATION 0x0010
#define FOF_NOERRORUI 0x0400

struct FolderItems : IUnknown {
    virtual HRESULT get_Count(LONG* count) = 0;

protected:
    ~FolderItems() = default;
};

struct Folder : IUnknown {
    // A folder's entries, or a ZIP folder's top-level items. For a ZIP file
    // that the unpacker refuses (damaged, unsafe names, links, too large):
    // its error (see CopyHere) and no items.
    virtual HRESULT Items(FolderItems** items) = 0;
    // Into a plain folder: `item` is the FolderItems of a ZIP folder
    // (VT_DISPATCH or VT_UNKNOWN); `options` VT_EMPTY or a number of FOF_
    // flags. All of the archive or nothing is unpacked; failures:
    // HRESULT_FROM_WIN32 of ERROR_FILE_CORRUPT (damaged, not an archive),
    // ERROR_ACCESS_DENIED (a name outside the folder, a link),
    // ERROR_FILE_TOO_LARGE, ERROR_NOT_SUPPORTED (encryption, a method),
    // ERROR_WRITE_FAULT (the folder cannot be written), ERROR_READ_FAULT
    // (the archive cannot be read); E_INVALIDARG for other items, E_NOTIMPL
    // for a ZIP folder as the target.
    virtual HRESULT CopyHere(VARIANT item, VARIANT options) = 0;

protected:
    ~Folder() = default;
};

struct IShellDispatch : IUnknown {
    // `folder` VT_BSTR: a folder's path gives its folder object, a ZIP
    // file's path (an archive by its end record) a ZIP folder; S_FALSE and
    // null for anything else (a missing path, another kind of file).
    virtual HRESULT NameSpace(VARIANT folder, Folder** result) = 0;

protected:
    ~IShellDispatch() = default;
};
