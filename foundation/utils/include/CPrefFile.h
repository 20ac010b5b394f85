// The base of every encrypted preference, credential and list file. It holds
// the file's pass phrase, its tag and its two paths: the encrypted file
// (".inf", the only one at rest) and the plain copy (the same path with
// ".enc" appended), which exists only while a reader that needs a file
// parses it. Subclasses set both paths before each load and save.
//
// Loading: DecryptToMemory and parse from memory (ini content through
// zuvo::fs::ProfileContent); a reader that needs a file uses Decrypt, parses
// the plain copy and calls DeleteUnEncryptedFile at once. Saving: EncryptFromMemory; an ini writer
// fills a fresh plain copy (CreatePlainCopy) and then EncryptPlainCopy.
// Every save replaces the encrypted file in one step, so an interrupted or
// failed save leaves the previous file readable.
#pragma once

#include <vector>

#include "CZuvoString.h"
#include "DCipher.h"
#include "NPassPhrases.h"
#include "UtilsApi.h"
#include "platform/WinTypes.h"

// Characters of a pass phrase with its terminator.
UTILS_API extern const unsigned int MAX_ENC_PASS;

class UTILS_API CPrefFile {
public:
    // The pass phrase field's size, the value of MAX_ENC_PASS.
    static constexpr unsigned int PASS_PHRASE_SIZE = 30;
    // The most plain bytes a file is read with unless its subclass sets the
    // bound of its own format: preference and list files are far smaller.
    static constexpr DWORD DEFAULT_MAX_PLAIN_BYTES = 4u << 20;

    CPrefFile();
    ~CPrefFile();
    CPrefFile(const CPrefFile& other);
    CPrefFile& operator=(const CPrefFile& other);

protected:
    // Takes this machine's value of the phrase (NPassPhrases::Get).
    void UsePassPhrase(NPassPhrases::EPassPhrase phrase);
    // The file holds secrets: every save creates its new file readable and
    // writable by the owner alone (0600) before writing a byte of it, and a
    // load that finds the file open to anyone else narrows it to 0600.
    void KeepToOwner() { m_ownerOnly = true; }
    // The most plain bytes the subclass's format can hold. A file whose size
    // shows more is refused before anything of it is read or decrypted.
    void LimitContent(DWORD maxPlainBytes) { m_maxPlainBytes = maxPlainBytes; }

    // Decrypts the encrypted file into the plain copy, created for its owner
    // only; true when that worked. False without decrypting when the header
    // cannot be read.
    bool Decrypt();
    // Decrypts the encrypted file into plain (replaced); false, with plain
    // empty, when the file is missing, not encrypted, damaged or holds more
    // than the content limit.
    bool DecryptToMemory(std::vector<BYTE>& plain);
    // DecryptToMemory's decryption of the encrypted file's bytes.
    bool DecryptBytes(const BYTE* sealed, size_t size, std::vector<BYTE>& plain);
    // Encrypts the plain file at the encrypted file's path in place, with a
    // fresh tag; a failure leaves the plain file as it was.
    void Encrypt();
    // Encrypts plain content, with a fresh tag, over the encrypted file.
    bool EncryptFromMemory(const void* plain, DWORD length);
    // Makes an empty plain copy (owner only) for a writer that needs a file,
    // replacing a stale one.
    bool CreatePlainCopy();
    // Encrypts the plain copy over the encrypted file and deletes the copy
    // (also when the save fails: the secret never stays in the clear).
    bool EncryptPlainCopy();
    void DeleteUnEncryptedFile();

    // With a text, its first 19 characters become the tag's digits (a
    // shorter text leaves the rest 0); with null, a fresh tag is drawn.
    void MakeTag(const char* digits);
    // Fills dst with dstSize zero bytes and copies at most maxLen bytes (and
    // never more than dstSize) of text in 8-bit form into it, without a
    // terminator of its own; at most 259 characters are converted.
    void StrToArray(void* dst, unsigned int dstSize, unsigned int maxLen, const WCHAR* text) const;

    int m_tag[DCipher::TAG_LENGTH];
    char m_passPhrase[PASS_PHRASE_SIZE];
    CZuvoString m_plainPath;
    CZuvoString m_encryptedPath;

private:
    // False (and nothing read) when the encrypted file is larger than the
    // content limit allows; narrows a secret file that others may read.
    bool CheckBeforeReading();

    bool m_ownerOnly = false;
    DWORD m_maxPlainBytes = DEFAULT_MAX_PLAIN_BYTES;
};
