// The shell's folder browser (SHBrowseForFolderW): a modal dialog of ours
// with a folder tree over the Windows paths of the platform (My Computer,
// then every drive letter the platform maps, then their folders, filled in
// as a folder is selected), an edit that shows the chosen path, OK and
// Cancel, and with BIF_NEWDIALOGSTYLE a "Make New Folder" button. The id
// list returned is an opaque record of ours holding the Windows path; free
// it with ILFree (or CoTaskMemFree).
#pragma once

#include "platform/ui/UiTypes.h"

#define CSIDL_DESKTOP 0x0000
#define CSIDL_DRIVES 0x0011

#define BIF_RETURNONLYFSDIRS 0x00000001u
#define BIF_EDITBOX 0x00000010u
#define BIF_NEWDIALOGSTYLE 0x00000040u
#define BIF_USENEWUI (BIF_NEWDIALOGSTYLE | BIF_EDITBOX)

// Messages of the browser to its callback.
#define BFFM_INITIALIZED 1u
#define BFFM_SELCHANGED 2u

// The dialog's controls, for tests and callbacks.
#define IDC_FOLDERPICKER_TITLE 14145
#define IDC_FOLDERPICKER_TREE 14146
#define IDC_FOLDERPICKER_EDIT 14147
#define IDC_FOLDERPICKER_NEWFOLDER 14150

struct ITEMIDLIST;  // opaque here
using LPITEMIDLIST = ITEMIDLIST*;
using PIDLIST_ABSOLUTE = ITEMIDLIST*;
using LPCITEMIDLIST = const ITEMIDLIST*;

using BFFCALLBACK = int (*)(HWND hwnd, UINT msg, LPARAM lParam, LPARAM data);

struct BROWSEINFOW {
    HWND hwndOwner;
    LPCITEMIDLIST pidlRoot;  // null or the id list of CSIDL_DRIVES: My Computer
    LPWSTR pszDisplayName;   // MAX_PATH characters: the chosen folder's name
    LPCWSTR lpszTitle;
    UINT ulFlags;
    BFFCALLBACK lpfn;
    LPARAM lParam;
    int iImage;
};
using LPBROWSEINFOW = BROWSEINFOW*;

// The chosen folder's id list, or null for Cancel (and for a null record).
LPITEMIDLIST SHBrowseForFolderW(LPBROWSEINFOW info);
// The Windows path (MAX_PATH characters) of an id list of ours that names a
// file-system folder; FALSE for My Computer, a null or a foreign pointer.
BOOL SHGetPathFromIDListW(LPCITEMIDLIST list, LPWSTR path);
// The id list of a special folder (CSIDL_DRIVES, CSIDL_DESKTOP: My Computer).
HRESULT SHGetSpecialFolderLocation(HWND owner, int csidl, LPITEMIDLIST* list);
void ILFree(LPITEMIDLIST list);
