// The file cipher of the encrypted preference files. An encrypted file is
// a 25-byte header (19 tag digits, two pad-count digits, the marker 2 8 6 5)
// and the content in chunks of 66,560 bytes, each encrypted on its own with
// AES-256-CBC from a zero IV; the short last chunk carries PKCS #7 padding.
// The key is derived from the pass phrase at run time and lives only in the
// object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "UtilsApi.h"
#include "platform/WinTypes.h"

class UTILS_API DCipher {
public:
    static constexpr int TAG_LENGTH = 19;
    static constexpr int HEADER_SIZE = 25;
    static constexpr int DEFAULT_CHUNK_SIZE = 66560;
    // Pass phrases are taken up to this many characters.
    static constexpr int MAX_PASS_PHRASE = 32;

    // Results of the encrypt and decrypt operations.
    enum EResult {
        CIPHER_OK = 0,
        CIPHER_NO_SOURCE = 1,          // the source cannot be opened
        CIPHER_NO_DESTINATION = 2,     // the destination or temporary file cannot be created
        CIPHER_ALREADY_ENCRYPTED = 5,  // encrypt: the source is (or looks) encrypted; nothing done
        CIPHER_NOT_ENCRYPTED = 6,      // decrypt: the source is not encrypted
        CIPHER_ENGINE_FAILED = 7,      // the AES engine failed, or the content is damaged
        CIPHER_NO_MEMORY = 8,          // a chunk buffer could not be had
        CIPHER_TAG_MISMATCH = 9,       // decrypt: the header's tag differs from the given one
    };

    DCipher();
    virtual ~DCipher();
    // A copy has its own read buffer (made on first use), never a shared one.
    DCipher(const DCipher& other);
    DCipher& operator=(const DCipher& other);

    // Encrypts the plain file at path in place with the 19-digit tag. The
    // encrypted content is built in a temporary file beside it and moved over
    // it once complete, so any failure leaves the plain file as it was.
    int EncryptFile(const WCHAR* path, const char* passPhrase, const int* tag);
    // Writes the plain content of encryptedPath to plainPath, after checking
    // that the file carries tag. The plain file is created anew, readable by
    // its owner only; when the decryption fails it is removed again.
    int DecryptFile(const WCHAR* encryptedPath, const WCHAR* plainPath, const char* passPhrase, const int* tag);
    // The header's tag of the file at path as text, as GetSignature of a
    // buffer does; null also when the file cannot be opened.
    char* GetSignature(const WCHAR* path);
    // The digest of the cipher's MD5 variant over the file's bytes as 32
    // upper-case hexadecimal digits; an empty text when the file cannot be
    // opened. The text lives in the object until its next call.
    char* CalcMD5FromFile(const WCHAR* path);

    // Encrypts plain content with the 19-digit tag (each element's decimal
    // digit) into out (replaced). The content is taken as plain whatever it
    // holds: the caller knows it is.
    int EncryptBuffer(const uint8_t* plain, size_t length, const char* passPhrase, const int* tag,
                      std::vector<uint8_t>& out);
    // Decrypts encrypted content whose header carries tag into out (replaced);
    // on failure out is left empty.
    int DecryptBuffer(const uint8_t* data, size_t length, const char* passPhrase, const int* tag,
                      std::vector<uint8_t>& out);
    // The header's tag as text (each of the first 19 bytes in decimal); null
    // when fewer than 19 bytes are given or one of them is an ASCII letter.
    // The text lives in the object.
    char* GetSignature(const uint8_t* data, size_t length);

    // Chunk size in KiB; both sides of a file must use the same. Values
    // outside 1 to 65536 are ignored.
    void SetChunkSize(int kib);

    // The digest of the cipher's own MD5 variant, in the key's text form.
    // The text lives in the object until its next call.
    char* CalcMD5FromString(const char* text);
    char* CalcMD5FromBuffer(const unsigned char* data, unsigned int length);

    // The standard MD5 digest (RFC 1321) of length bytes, 16 bytes to digest.
    static void CalcMD5(unsigned char* digest, const unsigned char* data, unsigned int length);

    // Brings the crypto library up for the whole process and asks it to
    // leave out its own clean-up at exit. The rule for every object that
    // may encrypt while the process exits (a process-wide store saving in
    // its destructor): call this before the object is made, and register
    // its exit step only afterwards. When this is the process's first use
    // of the library, nothing tears the library down at exit; when another
    // library (libcurl, say) brought it up first with its clean-up, that
    // clean-up was registered earlier and so runs after the object's exit
    // step. Every encrypted-file object (CPrefFile) does this when it is
    // made. Cheap after the first call; false when the library cannot be
    // brought up (it has already been shut down).
    static bool StartCryptoLibrary();

    // Draws a fresh tag of 19 digits from a generator of the cipher's own.
    static void NewTag(int* tag);

    // Whether content beginning with these bytes is (or looks) encrypted,
    // whatever its tag: the check by which EncryptFile refuses a file with
    // CIPHER_ALREADY_ENCRYPTED.
    static bool LooksEncrypted(const uint8_t* head, size_t available);

private:
    friend class DCipherStreams;

    // The 32 characters of the AES-256 key for a pass phrase.
    static void DeriveKey(const char* passPhrase, uint8_t (&key)[32]);
    enum class EKind { NotEncrypted, TagDiffers, Encrypted };
    // The header check: no ASCII letter among the first 25 bytes, the marker
    // at 21 to 24, then the tag at 0 to 18 (missing bytes match nothing).
    static EKind CheckIfEncrypted(const uint8_t* head, size_t available, const int* tag);

    int m_chunkSize = DEFAULT_CHUNK_SIZE;
    char m_signature[TAG_LENGTH * 3 + 1] = {};
    char m_digestText[33] = {};
    static constexpr unsigned READ_BUFFER_SIZE = 1000000;
    uint8_t* m_readBuffer = nullptr;  // for digests of files, made on first use
};
