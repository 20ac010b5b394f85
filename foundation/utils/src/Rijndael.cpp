#include "Rijndael.h"

#include <openssl/evp.h>

#include <cstring>

namespace {

EVP_CIPHER_CTX* Ctx(void* p) { return static_cast<EVP_CIPHER_CTX*>(p); }

const EVP_CIPHER* CipherFor(Rijndael::Mode mode, Rijndael::KeyLength length) {
    switch (mode) {
    case Rijndael::ECB:
        return length == Rijndael::Key16Bytes   ? EVP_aes_128_ecb()
               : length == Rijndael::Key24Bytes ? EVP_aes_192_ecb()
                                                : EVP_aes_256_ecb();
    case Rijndael::CBC:
        return length == Rijndael::Key16Bytes   ? EVP_aes_128_cbc()
               : length == Rijndael::Key24Bytes ? EVP_aes_192_cbc()
                                                : EVP_aes_256_cbc();
    case Rijndael::CFB1:
        return length == Rijndael::Key16Bytes   ? EVP_aes_128_cfb1()
               : length == Rijndael::Key24Bytes ? EVP_aes_192_cfb1()
                                                : EVP_aes_256_cfb1();
    }
    return nullptr;
}

}  // namespace

Rijndael::Rijndael() : m_ctx(EVP_CIPHER_CTX_new()) {}

Rijndael::~Rijndael() { EVP_CIPHER_CTX_free(Ctx(m_ctx)); }

int Rijndael::init(Mode mode, Direction direction, const uint8_t* key, KeyLength keyLength, const uint8_t* initVector) {
    m_ready = false;
    if (mode != ECB && mode != CBC && mode != CFB1) return RIJNDAEL_UNSUPPORTED_MODE;
    if (direction != Encrypt && direction != Decrypt) return RIJNDAEL_UNSUPPORTED_DIRECTION;
    if (keyLength != Key16Bytes && keyLength != Key24Bytes && keyLength != Key32Bytes)
        return RIJNDAEL_UNSUPPORTED_KEY_LENGTH;
    if (!key) return RIJNDAEL_BAD_KEY;
    if (!m_ctx) return RIJNDAEL_ENGINE_FAILURE;
    if (initVector) std::memcpy(m_iv, initVector, sizeof m_iv);
    else std::memset(m_iv, 0, sizeof m_iv);
    if (EVP_CipherInit_ex(Ctx(m_ctx), CipherFor(mode, keyLength), nullptr, key, m_iv, direction == Encrypt ? 1 : 0) !=
        1)
        return RIJNDAEL_ENGINE_FAILURE;
    // Padding is this class's own business (padEncrypt, padDecrypt).
    EVP_CIPHER_CTX_set_padding(Ctx(m_ctx), 0);
    m_mode = mode;
    m_direction = direction;
    m_ready = true;
    return RIJNDAEL_SUCCESS;
}

int Rijndael::Ready(Direction direction) {
    if (!m_ready) return RIJNDAEL_NOT_INITIALIZED;
    if (m_direction != direction) return RIJNDAEL_BAD_DIRECTION;
    // Every call chains from the initialisation vector again.
    if (EVP_CipherInit_ex(Ctx(m_ctx), nullptr, nullptr, nullptr, m_iv, -1) != 1) return RIJNDAEL_ENGINE_FAILURE;
    return RIJNDAEL_SUCCESS;
}

bool Rijndael::Run(const uint8_t* input, int bytes, uint8_t* output) {
    int written = 0;
    return bytes == 0 || (EVP_CipherUpdate(Ctx(m_ctx), output, &written, input, bytes) == 1 && written == bytes);
}

int Rijndael::blockEncrypt(const uint8_t* input, int inputLengthBits, uint8_t* output) {
    if (int r = Ready(Encrypt); r != RIJNDAEL_SUCCESS) return r;
    if (!input || !output || inputLengthBits <= 0) return 0;
    int bytes = inputLengthBits / 8 / BLOCK_BYTES * BLOCK_BYTES;
    if (!Run(input, bytes, output)) return RIJNDAEL_ENGINE_FAILURE;
    return bytes * 8;
}

int Rijndael::blockDecrypt(const uint8_t* input, int inputLengthBits, uint8_t* output) {
    if (int r = Ready(Decrypt); r != RIJNDAEL_SUCCESS) return r;
    if (!input || !output || inputLengthBits <= 0) return 0;
    int bytes = inputLengthBits / 8 / BLOCK_BYTES * BLOCK_BYTES;
    if (!Run(input, bytes, output)) return RIJNDAEL_ENGINE_FAILURE;
    return bytes * 8;
}

int Rijndael::padEncrypt(const uint8_t* input, int inputBytes, uint8_t* output) {
    if (int r = Ready(Encrypt); r != RIJNDAEL_SUCCESS) return r;
    if (m_mode == CFB1) return RIJNDAEL_UNSUPPORTED_MODE;
    if (!input || !output || inputBytes <= 0) return 0;
    int whole = inputBytes / BLOCK_BYTES * BLOCK_BYTES;
    int rest = inputBytes - whole;
    uint8_t last[BLOCK_BYTES];
    uint8_t pad = static_cast<uint8_t>(BLOCK_BYTES - rest);
    std::memcpy(last, input + whole, static_cast<size_t>(rest));
    std::memset(last + rest, pad, pad);
    if (!Run(input, whole, output) || !Run(last, BLOCK_BYTES, output + whole)) return RIJNDAEL_ENGINE_FAILURE;
    return whole + BLOCK_BYTES;
}

int Rijndael::padDecrypt(const uint8_t* input, int inputBytes, uint8_t* output) {
    if (int r = Ready(Decrypt); r != RIJNDAEL_SUCCESS) return r;
    if (m_mode == CFB1) return RIJNDAEL_UNSUPPORTED_MODE;
    if (!input || !output || inputBytes <= 0) return 0;
    if (inputBytes % BLOCK_BYTES != 0) return RIJNDAEL_CORRUPTED_DATA;
    int whole = inputBytes - BLOCK_BYTES;
    uint8_t last[BLOCK_BYTES];
    if (!Run(input, whole, output) || !Run(input + whole, BLOCK_BYTES, last)) return RIJNDAEL_ENGINE_FAILURE;
    uint8_t pad = last[BLOCK_BYTES - 1];
    bool good = pad >= 1 && pad <= BLOCK_BYTES;
    for (int i = BLOCK_BYTES - (good ? pad : 0); i < BLOCK_BYTES; ++i) good = good && last[i] == pad;
    if (!good) return RIJNDAEL_CORRUPTED_DATA;
    std::memcpy(output + whole, last, static_cast<size_t>(BLOCK_BYTES - pad));
    return whole + BLOCK_BYTES - pad;
}
