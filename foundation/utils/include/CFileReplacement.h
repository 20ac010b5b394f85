// New content for a file, written to a temporary file beside it and moved
// over it in one step once complete and flushed: readers see the previous
// file or the new one, never a half one, and a save that fails or is cut
// short leaves the previous file as it was. Each replacement has a
// temporary file of its own, so that two processes saving one file at once
// leave one whole file (the later).
#pragma once

#include <cstddef>
#include <string>

#include "UtilsApi.h"
#include "platform/WinTypes.h"

class UTILS_API CFileReplacement {
public:
    // attributes: FILE_ATTRIBUTE_ENCRYPTED for content that only the owner
    // may read: the temporary file is created 0600 before its first byte,
    // so the secret is never readable by anyone else, not even while saved.
    explicit CFileReplacement(const WCHAR* target, DWORD attributes);
    // Removes the temporary file unless committed.
    ~CFileReplacement();
    CFileReplacement(const CFileReplacement&) = delete;
    CFileReplacement& operator=(const CFileReplacement&) = delete;

    // Removes what crashed savers left in the folder of `path` (done once per
    // folder and process): temporary files of replacements whose process is
    // gone, and, with `plainCopies`, decrypted plain copies ("*.inf.enc")
    // older than a minute (a plain copy lives only while one file is parsed,
    // so an old one is a crash's leftover, and a secret in the clear).
    static void SweepLeftovers(const WCHAR* path, bool plainCopies);

    // The temporary file could be created.
    bool IsValid() const;
    bool Write(const void* data, size_t length);
    // Flushes and closes the temporary file and moves it over the target.
    // False (and the target untouched, the temporary file removed) when any
    // step failed, a Write before it included.
    bool Commit();

private:
    void Abandon();

    std::u16string m_target;
    std::u16string m_temp;
    HANDLE m_handle;
    bool m_failed = false;
};
