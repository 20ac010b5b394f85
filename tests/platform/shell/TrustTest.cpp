#include <gtest/gtest.h>

#include <fstream>

#include "MachineRootFixture.h"
#include "SigningKey.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "platform/Trust.h"

namespace {

using zuvo::shell::VerifyDetachedSignature;

class Trust : public zuvo::test::MachineRootTest {
protected:
    void Write(const char16_t* path, const std::string& bytes) {
        std::string host;
        ASSERT_TRUE(zuvo::fs::ToHostPath(path, host));
        std::ofstream(host, std::ios::binary | std::ios::trunc) << bytes;
    }
    void SetKey(const std::string& pem) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, zuvo::shell::kPublisherKeyPath, 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        std::u16string wide = zuvo::text::Widen(pem);
        ASSERT_EQ(
            RegSetValueExW(key, zuvo::shell::kPublisherKeyValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(wide.c_str()),
                           static_cast<DWORD>((wide.size() + 1) * sizeof(char16_t))),
            ERROR_SUCCESS);
        RegCloseKey(key);
    }
    zuvo::test::SigningKey maker;
    zuvo::test::SigningKey other;
    const std::string content = std::string("installer bytes\0\x01\x02", 19) + std::string(200000, 'x');
};

TEST_F(Trust, OnlyAFileSignedWithTheConfiguredKeyIsTrusted) {
    ASSERT_TRUE(maker.Valid() && other.Valid());
    Write(u"C:\\setup.exe", content);
    SetKey(maker.PublicPem());

    EXPECT_EQ(VerifyDetachedSignature(u"C:\\setup.exe"), TRUST_E_NOSIGNATURE);  // unsigned

    Write(u"C:\\setup.exe.sig", other.Sign(content));  // signed by someone else
    EXPECT_EQ(VerifyDetachedSignature(u"C:\\setup.exe"), TRUST_E_BAD_DIGEST);

    Write(u"C:\\setup.exe.sig", maker.Sign(content));
    EXPECT_EQ(VerifyDetachedSignature(u"C:\\setup.exe"), 0);

    Write(u"C:\\setup.exe", content + "!");  // changed after signing
    EXPECT_EQ(VerifyDetachedSignature(u"C:\\setup.exe"), TRUST_E_BAD_DIGEST);
}

TEST_F(Trust, FailsClosedWithoutAUsableKeyOrSignature) {
    Write(u"C:\\setup.exe", content);
    Write(u"C:\\setup.exe.sig", maker.Sign(content));
    EXPECT_EQ(VerifyDetachedSignature(u"C:\\setup.exe"), CERT_E_UNTRUSTEDROOT);  // no key set
    SetKey("-----BEGIN PUBLIC KEY-----\nnot a key\n-----END PUBLIC KEY-----\n");
    EXPECT_EQ(VerifyDetachedSignature(u"C:\\setup.exe"), CERT_E_UNTRUSTEDROOT);

    SetKey(maker.PublicPem());
    Write(u"C:\\setup.exe.sig", "garbage");
    EXPECT_EQ(VerifyDetachedSignature(u"C:\\setup.exe"), TRUST_E_BAD_DIGEST);
    Write(u"C:\\setup.exe.sig", "");
    EXPECT_EQ(VerifyDetachedSignature(u"C:\\setup.exe"), TRUST_E_NOSIGNATURE);
    Write(u"C:\\setup.exe.sig", std::string(100000, 'x'));
    EXPECT_EQ(VerifyDetachedSignature(u"C:\\setup.exe"), TRUST_E_NOSIGNATURE);

    EXPECT_EQ(VerifyDetachedSignature(u"C:\\missing.exe"), TRUST_E_FILE_NOT_FOUND);
    EXPECT_EQ(VerifyDetachedSignature(nullptr), TRUST_E_FILE_NOT_FOUND);
}

}  // namespace
