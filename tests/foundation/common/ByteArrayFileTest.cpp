#include <gtest/gtest.h>

#include <memory>

#include "CClassFactory.h"
#include "CEncKey.h"
#include "CIPAddr.h"
#include "CMacAddr.h"
#include "CSsid.h"
#include "IBinaryFile.h"
#include "MachineRootFixture.h"
#include "NFileOpers.h"
#include "platform/Shell.h"

namespace {

class ByteArrayFile : public zuvo::test::MachineRootTest {
protected:
    std::unique_ptr<IBinaryFile> Open(EAccessType access, EOpenType open) {
        WCHAR common[MAX_PATH];
        SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, 0, common);
        std::unique_ptr<IBinaryFile> file(
            static_cast<IBinaryFile*>(CClassFactory::GetInterface(EInterfaceType::BinaryFile)));
        EXPECT_TRUE(file->Create(NFileOpers::GetFullPath(u"arrays.bin"), access, open, false));
        return file;
    }
};

TEST_F(ByteArrayFile, ArraysPersistAsTheirRawBytes) {
    CMacAddr mac(0x665544332211ull);
    CIPAddr ip;
    ip = u"10.1.2.3.4.5.6.7";
    CSsid ssid;
    ssid.assign(std::string("n\0t\xE9", 4).data(), 4);
    CEncKey key;
    for (unsigned i = 0; i < 64; ++i) key.SetAt(i, static_cast<unsigned char>(i + 1));
    {
        auto file = Open(EAccessWrite, EOpenCreate);
        mac.Write(file.get());
        ip.Write(file.get());
        ssid.Write(file.get());
        key.Write(file.get());
    }
    auto file = Open(EAccessRead, EOpenExisting);
    EXPECT_EQ(file->GetSize(), 6u + 8u + 32u + 64u);
    CMacAddr mac2;
    CIPAddr ip2;
    CSsid ssid2;
    CEncKey key2;
    mac2.Read(file.get());
    ip2.Read(file.get());
    ssid2.Read(file.get());
    key2.Read(file.get());
    EXPECT_TRUE(mac2 == mac);
    EXPECT_TRUE(ip2 == ip);
    EXPECT_FALSE(ssid2 != ssid);  // all 32 bytes, past the zero byte too
    EXPECT_FALSE(key2 != key);

    // A short read fills what arrived and leaves the rest as it was.
    file->MoveFilePtr(static_cast<LONG>(file->GetSize() - 3));
    CMacAddr tail(0xAAAAAAAAAAAAull);
    tail.Read(file.get());
    EXPECT_EQ(tail.GetAsUINT64(), 0xAAAAAA403F3Eull);
    mac.Write(nullptr);
    mac.Read(nullptr);  // no file: nothing happens
}

}  // namespace
