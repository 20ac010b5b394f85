/*
 * Checks a file's detached signature, kept beside it under the added suffix ".sig", against a
 * public key read from the registry. The fixture writes files and the key into a temporary machine
 * root and holds two key pairs, so a signature can come from the right or the wrong signer. The
 * verdicts separate a missing signature, a wrong one, an unusable key and a missing file. One test
 * gives the same inputs to the in-memory check and expects the same answers.
 */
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
    // Truncation matters because tests rewrite the same path with shorter bytes. The fatal
    // assertion leaves only this helper, not the calling test.
    void Write(const char16_t* path, const std::string& bytes) {
        std::string host;
        ASSERT_TRUE(zuvo::fs::ToHostPath(path, host));
        std::ofstream(host, std::ios::binary | std::ios::trunc) << bytes;
    }
    // The registry takes the size in bytes with the terminating null included, hence one extra
    // unit times the unit size. A later call overwrites the earlier key.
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
    // The explicit length keeps the embedded null from ending the string. The 19 bytes are 15 of
    // text, the three control bytes and the literal's own terminating null; with the filler the
    // content is 200019 bytes long.
    const std::string content = std::string("installer bytes\0\x01\x02", 19) + std::string(200000, 'x');
};

TEST_F(Trust, OnlyAFileSignedWithTheConfiguredKeyIsTrusted) {
    ASSERT_TRUE(maker.Valid() && other.Valid());
    Write(u"C:\\setup.exe", content);
    SetKey(maker.PublicPem());

    EXPECT_EQ(VerifyDetachedSignature(u"C:\\setup.exe"), TRUST_E_NOSIGNATURE);  // unsigned

    // A well-formed signature from the wrong key gets the same verdict as changed content.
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
    // The signature is good at this point, so the missing key alone causes the refusal.
    EXPECT_EQ(VerifyDetachedSignature(u"C:\\setup.exe"), CERT_E_UNTRUSTEDROOT);  // no key set
    SetKey("-----BEGIN PUBLIC KEY-----\nnot a key\n-----END PUBLIC KEY-----\n");
    EXPECT_EQ(VerifyDetachedSignature(u"C:\\setup.exe"), CERT_E_UNTRUSTEDROOT);

    SetKey(maker.PublicPem());
    // A short malformed signature counts as a wrong one, while an empty or a 100000-byte one
    // counts as no signature.
    Write(u"C:\\setup.exe.sig", "garbage");
    EXPECT_EQ(VerifyDetachedSignature(u"C:\\setup.exe"), TRUST_E_BAD_DIGEST);
    Write(u"C:\\setup.exe.sig", "");
    EXPECT_EQ(VerifyDetachedSignature(u"C:\\setup.exe"), TRUST_E_NOSIGNATURE);
    Write(u"C:\\setup.exe.sig", std::string(100000, 'x'));
    EXPECT_EQ(VerifyDetachedSignature(u"C:\\setup.exe"), TRUST_E_NOSIGNATURE);

    // A usable key is set by now, so the verdict comes from the missing file.
    EXPECT_EQ(VerifyDetachedSignature(u"C:\\missing.exe"), TRUST_E_FILE_NOT_FOUND);
    EXPECT_EQ(VerifyDetachedSignature(nullptr), TRUST_E_FILE_NOT_FOUND);
}

// The check over bytes in memory, with the key's text or with the key parsed
// once (what the fuzz target drives), gives the verdict the file check gives
// for the same content, signature and key.
TEST_F(Trust, BytesInMemoryGetTheFileCheckVerdict) {
    ASSERT_TRUE(maker.Valid() && other.Valid());
    const std::string notAKey = "-----BEGIN PUBLIC KEY-----\nnot a key\n-----END PUBLIC KEY-----\n";
    // Each row carries its own content, signature and key, so a verdict does not depend on the row
    // before. Empty content is valid input: a signature over zero bytes verifies.
    struct Case {
        const char* what;
        std::string content, signature, pem;
        LONG expected;
    } cases[] = {
        {"signed by the key", content, maker.Sign(content), maker.PublicPem(), 0},
        {"signed by another key", content, other.Sign(content), maker.PublicPem(), TRUST_E_BAD_DIGEST},
        {"changed after signing", content + "!", maker.Sign(content), maker.PublicPem(), TRUST_E_BAD_DIGEST},
        {"empty content", "", maker.Sign(""), maker.PublicPem(), 0},
        {"malformed signature", content, "garbage", maker.PublicPem(), TRUST_E_BAD_DIGEST},
        {"empty signature", content, "", maker.PublicPem(), TRUST_E_NOSIGNATURE},
        {"signature too long", content, std::string(100000, 'x'), maker.PublicPem(), TRUST_E_NOSIGNATURE},
        {"no key", content, maker.Sign(content), "", CERT_E_UNTRUSTEDROOT},
        {"not a key", content, maker.Sign(content), notAKey, CERT_E_UNTRUSTEDROOT},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(zuvo::shell::VerifyDetachedSignatureBytes(c.content.data(), c.content.size(), c.signature.data(),
                                                            c.signature.size(), c.pem),
                  c.expected)
            << c.what;
        // The same case against the key parsed once.
        const zuvo::shell::PublicKey key(c.pem);
        EXPECT_EQ(zuvo::shell::VerifyDetachedSignatureBytes(c.content.data(), c.content.size(), c.signature.data(),
                                                            c.signature.size(), key),
                  c.expected)
            << c.what << " (parsed key)";
        // An empty signature and an empty key are compared in memory only; the other seven rows go
        // on to the file check.
        if (c.signature.empty() || c.pem.empty()) continue;
        // The same case through the files.
        Write(u"C:\\setup.exe", c.content);
        // Content, signature and key are rewritten for each row, leaving nothing from the last one
        // to affect the verdict.
        Write(u"C:\\setup.exe.sig", c.signature);
        SetKey(c.pem);
        EXPECT_EQ(VerifyDetachedSignature(u"C:\\setup.exe"), c.expected) << c.what << " (files)";
    }
}

}  // namespace
