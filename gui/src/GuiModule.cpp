// The control library's start and end. At its load it joins the framework as
// an extension library whose resources are the language bundle's, so that
// every template, text and menu of the bundle is found by the framework's
// usual search; without a language bundle the program cannot start. At its
// unload it leaves the search and releases both bundles.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "NFileOpers.h"
#include "NResMan.h"
#include "ResourceBundles.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "platform/WinError.h"
#include "platform/ui/afx/AfxResources.h"

namespace {

AFX_EXTENSION_MODULE GuiDLL;
CDynLinkLibrary* g_pGuiDynLink = nullptr;

std::string CurrentFolder() {
    char buffer[4096];
    return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string("(unknown)");
}

void ReportMissingLanguage(DWORD error) {
    std::string programFolder;
    if (!zuvo::fs::ToHostPath(NFileOpers::GetInstallExecutablePath(), programFolder))
        programFolder = zuvo::text::ToUtf8(NFileOpers::GetInstallExecutablePath());
    fprintf(stderr,
            "GUI: cannot start: neither \"lang.dll\" nor \"EngRes.dll\" could be loaded (looked in %s and %s; "
            "error %u)\n",
            programFolder.c_str(), CurrentFolder().c_str(), static_cast<unsigned>(error));
}

void ReleaseBundle(HINSTANCE& handle, bool& loaded) {
    if (handle) FreeLibrary(handle);
    handle = nullptr;
    loaded = false;
}

BOOL GuiLibraryMain(HMODULE module, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        if (!AfxInitExtensionModule(GuiDLL, module)) return FALSE;
        HINSTANCE language = NResMan::GetResourceHandle();
        if (!language) {
            ReportMissingLanguage(GetLastError());
            return FALSE;
        }
        GuiDLL.hResource = language;
        g_pGuiDynLink = new CDynLinkLibrary(GuiDLL);
        return TRUE;
    }
    if (reason == DLL_PROCESS_DETACH) {
        // Deletes the library's CDynLinkLibrary.
        AfxTermExtensionModule(GuiDLL);
        g_pGuiDynLink = nullptr;
        ReleaseBundle(NResMan::ResDllHandle, NResMan::ResDllLoaded);
        ReleaseBundle(NResMan::ResSkinHandle, NResMan::ResSkinLoaded);
    }
    return TRUE;
}

}  // namespace

namespace NGuiModule {

void PointResourceSearchAt(HINSTANCE bundle) {
    GuiDLL.hResource = bundle;
    if (g_pGuiDynLink) g_pGuiDynLink->m_hResource = bundle;
}

}  // namespace NGuiModule

ZUVO_LIBRARY_ENTRY(u"GUI.dll", GuiLibraryMain)
