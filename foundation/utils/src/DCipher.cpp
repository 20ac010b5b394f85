#include "DCipher.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <mutex>
#include <new>
#include <random>

#include "CFileReplacement.h"
#include "Md5.h"
#include "Rijndael.h"
#include "platform/FileApi.h"
#include "platform/Sync.h"

namespace {

using zuvo::utils::Md5Context;

// The kind marker at bytes 21 to 24 of every encrypted file.
constexpr uint8_t kMarker[4] = {2, 8, 6, 5};
constexpr int kMarkerOffset = 21;
constexpr int kPadTensOffset = 19;
constexpr int kPadUnitsOffset = 20;
constexpr int kBlock = Rijndael::BLOCK_BYTES;

// The key derivation's own constants: the starting chaining words of its MD5
// variant and the seed of the digit-case choice. Every file at rest was
// written with them; changing any of them makes every such file unreadable.
constexpr uint32_t kKeyMd5Start[4] = {0x5a4e9c17u, 0xd3b1f062u, 0x2c87e4a9u, 0x913f5bd8u};
constexpr uint32_t kKeyCaseSeed = 0x2865u;

// The deterministic sequence that picks each digit pair's case. It is the
// cipher's own and is restarted for every derivation, so that no other
// code's use of a shared generator can change a key.
class CaseSequence {
public:
    explicit CaseSequence(uint32_t seed) : m_state(seed) {}
    uint32_t Next() {
        m_state = m_state * 214013u + 2531011u;
        return (m_state >> 16) & 0x7fffu;
    }

private:
    uint32_t m_state;
};

// A digest as 32 hexadecimal digits, each byte's pair in the case the
// sequence picks (odd: lower case, even: upper case).
void RenderKeyForm(const uint8_t (&digest)[16], char* out) {
    static const char kLower[] = "0123456789abcdef";
    static const char kUpper[] = "0123456789ABCDEF";
    CaseSequence sequence(kKeyCaseSeed);
    for (int i = 0; i < 16; ++i) {
        const char* digits = (sequence.Next() & 1u) ? kLower : kUpper;
        out[i * 2] = digits[digest[i] >> 4];
        out[i * 2 + 1] = digits[digest[i] & 0x0f];
    }
}

void VariantDigest(const void* data, size_t length, uint8_t (&digest)[16]) {
    Md5Context ctx;
    zuvo::utils::Md5Init(ctx, kKeyMd5Start);
    zuvo::utils::Md5Update(ctx, data, length);
    zuvo::utils::Md5Final(ctx, digest);
}

uint8_t TagDigit(int value) { return static_cast<uint8_t>(((value % 10) + 10) % 10); }

bool IsAsciiLetter(uint8_t b) { return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'); }

// Wipes the key when an operation ends, whichever way.
struct KeyHolder {
    uint8_t key[32];
    ~KeyHolder() { OPENSSL_cleanse(key, sizeof key); }
};

using Reader = std::function<bool(uint8_t* buffer, size_t n)>;
using Writer = std::function<bool(const uint8_t* data, size_t n)>;

// The pad count the header carries. It is P = 16 - (L mod 16); when the
// padded short last chunk fills a whole chunk (its length R between C - 16
// and C - 1) it is P + 16 instead, so that the reader can tell that full
// last chunk from an unpadded one and every length comes back exactly.
int HeaderPadValue(uint64_t length, int chunk) {
    int pad = kBlock - static_cast<int>(length % kBlock);
    uint64_t rest = length % static_cast<uint64_t>(chunk);
    return (rest != 0 && rest + static_cast<uint64_t>(pad) == static_cast<uint64_t>(chunk)) ? pad + kBlock : pad;
}

// Opens a file to read; others may read it meanwhile, and replace or delete
// it (they then see a new file, this handle keeps the old content).
HANDLE OpenToRead(const WCHAR* path) {
    if (!path) return INVALID_HANDLE_VALUE;
    return CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Up to n bytes from the current position; fewer only at the end or on an error.
size_t ReadUpTo(HANDLE file, uint8_t* buffer, size_t n) {
    size_t got = 0;
    while (got < n) {
        DWORD part = static_cast<DWORD>(std::min<size_t>(n - got, 0x40000000u));
        DWORD read = 0;
        if (!ReadFile(file, buffer + got, part, &read, nullptr) || read == 0) break;
        got += read;
    }
    return got;
}

uint64_t SizeOf(HANDLE file) {
    LARGE_INTEGER size;
    return GetFileSizeEx(file, &size) && size.QuadPart > 0 ? static_cast<uint64_t>(size.QuadPart) : 0;
}

// Closes a handle when the scope ends.
struct HandleCloser {
    HANDLE handle;
    ~HandleCloser() {
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }
};

}  // namespace

// The chunk loops of both directions, over any source and sink.
class DCipherStreams {
public:
    static int Encrypt(uint64_t length, int chunk, const char* passPhrase, const int* tag, const Reader& read,
                       const Writer& write);
    static int Decrypt(uint64_t stored, int padValue, int chunk, const char* passPhrase, const Reader& read,
                       const Writer& write);
};

int DCipherStreams::Encrypt(uint64_t length, int chunk, const char* passPhrase, const int* tag, const Reader& read,
                            const Writer& write) {
    uint8_t header[DCipher::HEADER_SIZE];
    for (int i = 0; i < DCipher::TAG_LENGTH; ++i) header[i] = TagDigit(tag[i]);
    int padValue = HeaderPadValue(length, chunk);
    header[kPadTensOffset] = static_cast<uint8_t>(padValue / 10);
    header[kPadUnitsOffset] = static_cast<uint8_t>(padValue % 10);
    std::memcpy(header + kMarkerOffset, kMarker, sizeof kMarker);
    if (!write(header, sizeof header)) return DCipher::CIPHER_NO_DESTINATION;

    KeyHolder key;
    DCipher::DeriveKey(passPhrase, key.key);
    // Buffers of one chunk, or of the whole content when it is smaller.
    const size_t piece = static_cast<size_t>(std::min<uint64_t>(length, static_cast<uint64_t>(chunk)));
    std::vector<uint8_t> plain, sealed;
    try {
        plain.resize(piece);
        sealed.resize(piece + kBlock);
    } catch (const std::bad_alloc&) {
        return DCipher::CIPHER_NO_MEMORY;
    }
    Rijndael engine;
    if (engine.init(Rijndael::CBC, Rijndael::Encrypt, key.key, Rijndael::Key32Bytes) != Rijndael::RIJNDAEL_SUCCESS)
        return DCipher::CIPHER_ENGINE_FAILED;
    int result = DCipher::CIPHER_OK;
    for (uint64_t left = length; left > 0 && result == DCipher::CIPHER_OK;) {
        size_t n = static_cast<size_t>(std::min<uint64_t>(left, static_cast<uint64_t>(chunk)));
        if (!read(plain.data(), n)) {
            result = DCipher::CIPHER_NO_SOURCE;
            break;
        }
        int sealedLength = engine.padEncrypt(plain.data(), static_cast<int>(n), sealed.data());
        if (sealedLength < 0) {
            result = DCipher::CIPHER_ENGINE_FAILED;
            break;
        }
        // A full chunk is stored without its padding block: in CBC the blocks
        // before it do not depend on it.
        size_t store = n == static_cast<size_t>(chunk) ? n : static_cast<size_t>(sealedLength);
        if (!write(sealed.data(), store)) result = DCipher::CIPHER_NO_DESTINATION;
        left -= n;
    }
    OPENSSL_cleanse(plain.data(), plain.size());
    return result;
}

int DCipherStreams::Decrypt(uint64_t stored, int padValue, int chunk, const char* passPhrase, const Reader& read,
                            const Writer& write) {
    if (stored == 0) return DCipher::CIPHER_OK;
    // Only whole blocks and a pad count this cipher writes: anything else is
    // a damaged file, of which nothing is handed out.
    if (stored % kBlock != 0 || padValue < 1 || padValue > 2 * kBlock) return DCipher::CIPHER_ENGINE_FAILED;
    int pad = padValue > kBlock ? padValue - kBlock : padValue;
    bool lastIsShort = stored % static_cast<uint64_t>(chunk) != 0;
    // A full last chunk is padded when the header says so (a value above 16),
    // or when its pad count is below 16, which an unpadded one never has.
    bool lastIsPadded = lastIsShort || padValue > kBlock || pad < kBlock;

    KeyHolder key;
    DCipher::DeriveKey(passPhrase, key.key);
    // Buffers of one chunk, or of the whole content when it is smaller.
    const size_t piece = static_cast<size_t>(std::min<uint64_t>(stored, static_cast<uint64_t>(chunk)));
    std::vector<uint8_t> sealed, plain;
    try {
        sealed.resize(piece);
        plain.resize(piece + kBlock);
    } catch (const std::bad_alloc&) {
        return DCipher::CIPHER_NO_MEMORY;
    }
    Rijndael engine;
    if (engine.init(Rijndael::CBC, Rijndael::Decrypt, key.key, Rijndael::Key32Bytes) != Rijndael::RIJNDAEL_SUCCESS)
        return DCipher::CIPHER_ENGINE_FAILED;
    int result = DCipher::CIPHER_OK;
    for (uint64_t left = stored; left > 0;) {
        size_t n = static_cast<size_t>(std::min<uint64_t>(left, static_cast<uint64_t>(chunk)));
        left -= n;
        if (!read(sealed.data(), n)) {
            result = DCipher::CIPHER_NO_SOURCE;
            break;
        }
        if (engine.blockDecrypt(sealed.data(), static_cast<int>(n * 8), plain.data()) != static_cast<int>(n * 8)) {
            result = DCipher::CIPHER_ENGINE_FAILED;
            break;
        }
        size_t keep = n;
        if (left == 0 && lastIsPadded) {
            if (static_cast<size_t>(pad) > n) {
                result = DCipher::CIPHER_ENGINE_FAILED;
                break;
            }
            keep = n - static_cast<size_t>(pad);
        }
        if (!write(plain.data(), keep)) {
            result = DCipher::CIPHER_NO_DESTINATION;
            break;
        }
    }
    OPENSSL_cleanse(plain.data(), plain.size());
    return result;
}

DCipher::DCipher() = default;

DCipher::~DCipher() { delete[] m_readBuffer; }

DCipher::DCipher(const DCipher& other) : m_chunkSize(other.m_chunkSize) {}

DCipher& DCipher::operator=(const DCipher& other) {
    m_chunkSize = other.m_chunkSize;
    return *this;
}

void DCipher::SetChunkSize(int kib) {
    if (kib >= 1 && kib <= 65536) m_chunkSize = kib * 1024;
}

DCipher::EKind DCipher::CheckIfEncrypted(const uint8_t* head, size_t available, const int* tag) {
    size_t n = std::min<size_t>(available, HEADER_SIZE);
    for (size_t i = 0; i < n; ++i)
        if (IsAsciiLetter(head[i])) return EKind::NotEncrypted;
    if (n < HEADER_SIZE || std::memcmp(head + kMarkerOffset, kMarker, sizeof kMarker) != 0) return EKind::NotEncrypted;
    for (int i = 0; i < TAG_LENGTH; ++i)
        if (head[i] != TagDigit(tag[i])) return EKind::TagDiffers;
    return EKind::Encrypted;
}

bool DCipher::LooksEncrypted(const uint8_t* head, size_t available) {
    // Any tag will do: it only tells an encrypted file from one with another tag.
    static constexpr int kAnyTag[TAG_LENGTH] = {};
    return head && CheckIfEncrypted(head, available, kAnyTag) != EKind::NotEncrypted;
}

int DCipher::EncryptBuffer(const uint8_t* plain, size_t length, const char* passPhrase, const int* tag,
                           std::vector<uint8_t>& out) {
    out.clear();
    if ((!plain && length) || !passPhrase || !tag) return CIPHER_NO_SOURCE;
    try {
        // Header, every stored chunk and at most one padding block.
        out.reserve(HEADER_SIZE + length + kBlock);
    } catch (const std::bad_alloc&) {
        return CIPHER_NO_MEMORY;
    }
    size_t offset = 0;
    Reader read = [&](uint8_t* buffer, size_t n) {
        std::memcpy(buffer, plain + offset, n);
        offset += n;
        return true;
    };
    Writer write = [&](const uint8_t* data, size_t n) {
        out.insert(out.end(), data, data + n);
        return true;
    };
    int result = DCipherStreams::Encrypt(length, m_chunkSize, passPhrase, tag, read, write);
    if (result != CIPHER_OK) out.clear();
    return result;
}

int DCipher::DecryptBuffer(const uint8_t* data, size_t length, const char* passPhrase, const int* tag,
                           std::vector<uint8_t>& out) {
    out.clear();
    if ((!data && length) || !passPhrase || !tag) return CIPHER_NO_SOURCE;
    switch (CheckIfEncrypted(data, length, tag)) {
    case EKind::NotEncrypted: return CIPHER_NOT_ENCRYPTED;
    case EKind::TagDiffers: return CIPHER_TAG_MISMATCH;
    case EKind::Encrypted: break;
    }
    try {
        out.reserve(length - HEADER_SIZE);
    } catch (const std::bad_alloc&) {
        return CIPHER_NO_MEMORY;
    }
    size_t offset = HEADER_SIZE;
    Reader read = [&](uint8_t* buffer, size_t n) {
        std::memcpy(buffer, data + offset, n);
        offset += n;
        return true;
    };
    Writer write = [&](const uint8_t* plain, size_t n) {
        out.insert(out.end(), plain, plain + n);
        return true;
    };
    int padValue = data[kPadTensOffset] * 10 + data[kPadUnitsOffset];
    int result = DCipherStreams::Decrypt(length - HEADER_SIZE, padValue, m_chunkSize, passPhrase, read, write);
    if (result != CIPHER_OK) {
        OPENSSL_cleanse(out.data(), out.size());
        out.clear();
    }
    return result;
}

int DCipher::EncryptFile(const WCHAR* path, const char* passPhrase, const int* tag) {
    if (!passPhrase || !tag) return CIPHER_NO_SOURCE;
    HandleCloser in{OpenToRead(path)};
    if (in.handle == INVALID_HANDLE_VALUE) return CIPHER_NO_SOURCE;
    uint64_t length = SizeOf(in.handle);
    uint8_t head[HEADER_SIZE];
    size_t got = ReadUpTo(in.handle, head, sizeof head);
    if (CheckIfEncrypted(head, got, tag) != EKind::NotEncrypted) return CIPHER_ALREADY_ENCRYPTED;
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(in.handle, start, nullptr, FILE_BEGIN)) return CIPHER_NO_SOURCE;

    CFileReplacement out(path, FILE_ATTRIBUTE_NORMAL);
    if (!out.IsValid()) return CIPHER_NO_DESTINATION;
    // A file that changes length while it is read fails the read: nothing is replaced.
    Reader read = [&](uint8_t* buffer, size_t n) { return ReadUpTo(in.handle, buffer, n) == n; };
    Writer write = [&](const uint8_t* data, size_t n) { return out.Write(data, n); };
    int result = DCipherStreams::Encrypt(length, m_chunkSize, passPhrase, tag, read, write);
    if (result != CIPHER_OK) return result;
    // Closed first: the move replaces the file, which a reader that refuses
    // writers would prevent.
    CloseHandle(in.handle);
    in.handle = INVALID_HANDLE_VALUE;
    return out.Commit() ? CIPHER_OK : CIPHER_NO_DESTINATION;
}

int DCipher::DecryptFile(const WCHAR* encryptedPath, const WCHAR* plainPath, const char* passPhrase, const int* tag) {
    if (!passPhrase || !tag) return CIPHER_NO_SOURCE;
    HandleCloser in{OpenToRead(encryptedPath)};
    // A file that cannot be opened has no header, so it counts as not encrypted.
    uint64_t length = in.handle != INVALID_HANDLE_VALUE ? SizeOf(in.handle) : 0;
    uint8_t head[HEADER_SIZE];
    size_t got = in.handle != INVALID_HANDLE_VALUE ? ReadUpTo(in.handle, head, sizeof head) : 0;
    switch (CheckIfEncrypted(head, got, tag)) {
    case EKind::NotEncrypted: return CIPHER_NOT_ENCRYPTED;
    case EKind::TagDiffers: return CIPHER_TAG_MISMATCH;
    case EKind::Encrypted: break;
    }
    if (!plainPath) return CIPHER_NO_DESTINATION;
    // The plain file is a secret in the clear: a stale one goes first, so
    // that the new one is created for its owner only.
    DeleteFileW(plainPath);
    HandleCloser out{CreateFileW(plainPath, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_ENCRYPTED, nullptr)};
    if (out.handle == INVALID_HANDLE_VALUE) return CIPHER_NO_DESTINATION;
    Reader read = [&](uint8_t* buffer, size_t n) { return ReadUpTo(in.handle, buffer, n) == n; };
    Writer write = [&](const uint8_t* data, size_t n) {
        DWORD written = 0;
        return WriteFile(out.handle, data, static_cast<DWORD>(n), &written, nullptr) && written == n;
    };
    int padValue = head[kPadTensOffset] * 10 + head[kPadUnitsOffset];
    int result = DCipherStreams::Decrypt(length - HEADER_SIZE, padValue, m_chunkSize, passPhrase, read, write);
    if (result != CIPHER_OK) {
        // Never leave part of a secret behind.
        CloseHandle(out.handle);
        out.handle = INVALID_HANDLE_VALUE;
        DeleteFileW(plainPath);
    }
    return result;
}

char* DCipher::GetSignature(const WCHAR* path) {
    HandleCloser in{OpenToRead(path)};
    if (in.handle == INVALID_HANDLE_VALUE) return nullptr;
    uint8_t head[TAG_LENGTH];
    size_t got = ReadUpTo(in.handle, head, sizeof head);
    return GetSignature(head, got);
}

char* DCipher::CalcMD5FromFile(const WCHAR* path) {
    m_digestText[0] = '\0';
    HandleCloser in{OpenToRead(path)};
    if (in.handle == INVALID_HANDLE_VALUE) return m_digestText;
    if (!m_readBuffer) m_readBuffer = new (std::nothrow) uint8_t[READ_BUFFER_SIZE];
    if (!m_readBuffer) return m_digestText;
    Md5Context ctx;
    zuvo::utils::Md5Init(ctx, kKeyMd5Start);
    // Until a read gives nothing: a file that shrinks meanwhile ends early.
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(in.handle, m_readBuffer, READ_BUFFER_SIZE, &read, nullptr) || read == 0) break;
        zuvo::utils::Md5Update(ctx, m_readBuffer, read);
    }
    uint8_t digest[16];
    zuvo::utils::Md5Final(ctx, digest);
    static const char kUpper[] = "0123456789ABCDEF";
    for (int i = 0; i < 16; ++i) {
        m_digestText[i * 2] = kUpper[digest[i] >> 4];
        m_digestText[i * 2 + 1] = kUpper[digest[i] & 0x0f];
    }
    m_digestText[32] = '\0';
    return m_digestText;
}

char* DCipher::GetSignature(const uint8_t* data, size_t length) {
    if (!data || length < static_cast<size_t>(TAG_LENGTH)) return nullptr;
    for (int i = 0; i < TAG_LENGTH; ++i)
        if (IsAsciiLetter(data[i])) return nullptr;
    char* p = m_signature;
    for (int i = 0; i < TAG_LENGTH; ++i) {
        // Bytes above 9 (never written by this cipher) give more than one digit.
        unsigned v = data[i];
        if (v >= 100) *p++ = static_cast<char>('0' + v / 100);
        if (v >= 10) *p++ = static_cast<char>('0' + v / 10 % 10);
        *p++ = static_cast<char>('0' + v % 10);
    }
    *p = '\0';
    return m_signature;
}

void DCipher::DeriveKey(const char* passPhrase, uint8_t (&key)[32]) {
    uint8_t digest[16];
    VariantDigest(passPhrase, passPhrase ? strnlen(passPhrase, MAX_PASS_PHRASE) : 0, digest);
    char text[32];
    RenderKeyForm(digest, text);
    std::memcpy(key, text, sizeof key);
    OPENSSL_cleanse(text, sizeof text);
    OPENSSL_cleanse(digest, sizeof digest);
}

char* DCipher::CalcMD5FromString(const char* text) {
    return CalcMD5FromBuffer(reinterpret_cast<const unsigned char*>(text ? text : ""),
                             text ? static_cast<unsigned int>(std::strlen(text)) : 0);
}

char* DCipher::CalcMD5FromBuffer(const unsigned char* data, unsigned int length) {
    uint8_t digest[16];
    VariantDigest(data, data ? length : 0, digest);
    RenderKeyForm(digest, m_digestText);
    m_digestText[32] = '\0';
    return m_digestText;
}

void DCipher::CalcMD5(unsigned char* digest, const unsigned char* data, unsigned int length) {
    if (!digest) return;
    Md5Context ctx;
    zuvo::utils::Md5Init(ctx, zuvo::utils::kMd5StandardStart);
    zuvo::utils::Md5Update(ctx, data, data ? length : 0);
    uint8_t out[16];
    zuvo::utils::Md5Final(ctx, out);
    std::memcpy(digest, out, sizeof out);
}

bool DCipher::StartCryptoLibrary() {
    return OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT | OPENSSL_INIT_ADD_ALL_CIPHERS | OPENSSL_INIT_ADD_ALL_DIGESTS,
                               nullptr) == 1;
}

void DCipher::NewTag(int* tag) {
    if (!tag) return;
    // Tags only tell one save from another; they are drawn from a generator
    // of the cipher's own, never the runtime's shared one.
    static std::mutex lock;
    static std::mt19937 generator{std::random_device{}()};
    std::lock_guard<std::mutex> g(lock);
    std::uniform_int_distribution<int> digit(0, 9);
    for (int i = 0; i < TAG_LENGTH; ++i) tag[i] = digit(generator);
}
