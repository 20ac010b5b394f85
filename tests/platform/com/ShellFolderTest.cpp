// The shell's folder objects unpack an extension archive as the installer
// asks them to: NameSpace of the archive and of the folder, the archive's
// items, and CopyHere with no confirmation and no error window.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "MachineRootFixture.h"
#include "ZipBuilder.h"
#include "platform/Bstr.h"
#include "platform/ShellDispatch.h"
#include "platform/Text.h"

namespace {

namespace shellfs = std::filesystem;

class ShellFolders : public zuvo::test::MachineRootTest {
protected:
    void SetUp() override {
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
        ASSERT_EQ(CoCreateInstance(CLSID_Shell, nullptr, CLSCTX_INPROC_SERVER, IID_IShellDispatch,
                                   reinterpret_cast<void**>(&m_shell)),
                  S_OK);
        m_folder = shellfs::path(m_root.Path()) / "extensions";
        shellfs::create_directories(m_folder);
    }
    void TearDown() override {
        if (m_shell) m_shell->Release();
        CoUninitialize();
    }
    // NameSpace of a host path (given in its Windows form: "Z:\...").
    HRESULT Open(const shellfs::path& host, Folder** out) {
        std::u16string wide = u"Z:" + zuvo::text::FromUtf8(host.string());
        for (auto& c : wide)
            if (c == u'/') c = u'\\';
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BSTR;
        v.bstrVal = SysAllocString(wide.c_str());
        HRESULT hr = m_shell->NameSpace(v, out);
        VariantClear(&v);
        return hr;
    }
    std::string WriteArchive(const std::string& name, const std::string& bytes) {
        auto path = shellfs::path(m_root.Path()) / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }
    // The installer's unzip: every call must succeed.
    HRESULT Unzip(const std::string& archive, LONG* archiveCount, LONG* folderCount) {
        Folder* zip = nullptr;
        Folder* target = nullptr;
        HRESULT hr = Open(archive, &zip);
        if (hr != S_OK) return hr == S_FALSE ? E_FAIL : hr;
        hr = Open(m_folder, &target);
        FolderItems* items = nullptr;
        if (hr == S_OK) hr = zip->Items(&items);
        if (hr == S_OK) hr = items->get_Count(archiveCount);
        if (hr == S_OK) {
            VARIANT item, options;
            item.vt = VT_DISPATCH;
            item.punkVal = items;
            items->AddRef();
            options.vt = VT_I4;
            options.lVal = FOF_NOCONFIRMATION | FOF_NOERRORUI;
            hr = target->CopyHere(item, options);
            VariantClear(&item);
        }
        FolderItems* after = nullptr;
        if (hr == S_OK) hr = target->Items(&after);
        if (hr == S_OK) hr = after->get_Count(folderCount);
        if (after) after->Release();
        if (items) items->Release();
        if (target) target->Release();
        zip->Release();
        return hr;
    }

    IShellDispatch* m_shell = nullptr;
    shellfs::path m_folder;
};

std::string ReadBack(const shellfs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_F(ShellFolders, CopyHereUnpacksTheArchivesItems) {
    std::string archive = WriteArchive("ZuvoToolBarInstaller.zip", zuvo::test::BuildZip({
                                                                       {"chrome/", ""},
                                                                       {"chrome/Zuvo.jar", std::string(50000, 'j')},
                                                                       {"install.rdf", "<rdf/>"},
                                                                   }));
    LONG archiveCount = -1, folderCount = -1;
    ASSERT_EQ(Unzip(archive, &archiveCount, &folderCount), S_OK);
    EXPECT_EQ(archiveCount, 2);
    EXPECT_EQ(folderCount, 2);
    EXPECT_EQ(ReadBack(m_folder / "chrome" / "Zuvo.jar"), std::string(50000, 'j'));
    EXPECT_EQ(ReadBack(m_folder / "install.rdf"), "<rdf/>");
}

TEST_F(ShellFolders, HostileArchivesFailWithTheirErrorAndWriteNothing) {
    struct Row {
        const char* what;
        std::string bytes;
        HRESULT expected;
    } rows[] = {
        {"dot dot", zuvo::test::BuildZip({{"../../evil.txt", "x"}}), HRESULT_FROM_WIN32(5)},
        {"link", zuvo::test::BuildZip({{"l", "/etc", false, {}, {}, true}}), HRESULT_FROM_WIN32(5)},
        {"lying size", zuvo::test::BuildZip({{"ok", "1"}, {"b", std::string(9000, 'b'), true, 10}}),
         HRESULT_FROM_WIN32(1392)},
        {"4 GiB", zuvo::test::BuildZip({{"huge", "x", false, 0xFFFFFFFFu}}), HRESULT_FROM_WIN32(223)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::string archive = WriteArchive("hostile.zip", row.bytes);
        LONG a = 0, f = 0;
        EXPECT_EQ(Unzip(archive, &a, &f), row.expected);
        EXPECT_TRUE(shellfs::is_empty(m_folder));
        EXPECT_FALSE(shellfs::exists(shellfs::path(m_root.Path()).parent_path() / "evil.txt"));
    }
}

TEST_F(ShellFolders, NameSpaceOfWhatIsNeitherFolderNorArchiveIsNothing) {
    Folder* f = reinterpret_cast<Folder*>(1);
    EXPECT_EQ(Open(shellfs::path(m_root.Path()) / "missing", &f), S_FALSE);
    EXPECT_EQ(f, nullptr);
    std::string text = WriteArchive("plain.txt", "not an archive");
    EXPECT_EQ(Open(text, &f), S_FALSE);
    VARIANT number;
    number.vt = VT_I4;
    number.lVal = 0x23;
    EXPECT_EQ(m_shell->NameSpace(number, &f), E_INVALIDARG);
    // A folder's CopyHere takes only an archive's items.
    ASSERT_EQ(Open(m_folder, &f), S_OK);
    VARIANT empty, options;
    VariantInit(&empty);
    VariantInit(&options);
    EXPECT_EQ(f->CopyHere(empty, options), E_INVALIDARG);
    f->Release();
}

}  // namespace
