// The AES engine (FIPS-197) in ECB, CBC and 1-bit CFB modes. In CBC every
// call starts its chaining from the initialisation vector again.
#pragma once

#include <cstdint>

#include "UtilsApi.h"

class UTILS_API Rijndael {
public:
    // Of a fixed type: a caller's value outside the list is a value that
    // init refuses, not an undefined one.
    enum Direction : int { Encrypt = 0, Decrypt = 1 };
    enum Mode : int { ECB = 0, CBC = 1, CFB1 = 2 };
    enum KeyLength : int { Key16Bytes = 16, Key24Bytes = 24, Key32Bytes = 32 };

    // Results below 0.
    static constexpr int RIJNDAEL_SUCCESS = 0;
    static constexpr int RIJNDAEL_UNSUPPORTED_MODE = -1;
    static constexpr int RIJNDAEL_UNSUPPORTED_DIRECTION = -2;
    static constexpr int RIJNDAEL_UNSUPPORTED_KEY_LENGTH = -3;
    static constexpr int RIJNDAEL_BAD_KEY = -4;
    static constexpr int RIJNDAEL_NOT_INITIALIZED = -5;
    static constexpr int RIJNDAEL_BAD_DIRECTION = -6;
    static constexpr int RIJNDAEL_CORRUPTED_DATA = -7;
    static constexpr int RIJNDAEL_ENGINE_FAILURE = -8;

    static constexpr int BLOCK_BYTES = 16;

    Rijndael();
    ~Rijndael();
    Rijndael(const Rijndael&) = delete;
    Rijndael& operator=(const Rijndael&) = delete;

    // A null initVector means all zeros. 0 or a negative result.
    int init(Mode mode, Direction direction, const uint8_t* key, KeyLength keyLength,
             const uint8_t* initVector = nullptr);
    // Whole 16-byte blocks of inputLengthBits bits; the number of bits
    // processed, or a negative result.
    int blockEncrypt(const uint8_t* input, int inputLengthBits, uint8_t* output);
    int blockDecrypt(const uint8_t* input, int inputLengthBits, uint8_t* output);
    // ECB and CBC with PKCS #7 padding: the output of padEncrypt is
    // inputBytes rounded up to the next whole block (a whole block more when
    // inputBytes is a multiple of 16); padDecrypt returns the bytes left after
    // the padding is taken off, or RIJNDAEL_CORRUPTED_DATA.
    int padEncrypt(const uint8_t* input, int inputBytes, uint8_t* output);
    int padDecrypt(const uint8_t* input, int inputBytes, uint8_t* output);

private:
    int Ready(Direction direction);
    bool Run(const uint8_t* input, int bytes, uint8_t* output);

    void* m_ctx = nullptr;  // the host library's cipher context
    bool m_ready = false;
    Mode m_mode = CBC;
    Direction m_direction = Encrypt;
    uint8_t m_iv[BLOCK_BYTES] = {};
};
