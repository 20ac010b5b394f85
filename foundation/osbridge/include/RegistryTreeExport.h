// Exports a registry key and everything below it as registry-editor text.
#pragma once

#include <string>

#include "OsBridgeApi.h"
#include "platform/WinTypes.h"

// keyPath is a root name with the path below it ("HKCU\Software\Telvora";
// long root names and prefixes of them match too). The file is written
// in UTF-16LE without a byte-order mark: "REGEDIT4", then each key in
// brackets under its full name with its value lines, sub-keys after their
// parent. False (and no file at filePath) on bad arguments, an unknown root
// or a key that cannot be read; an unknown root leaves an existing file alone.
OSBRIDGE_API bool WriteRegistryTreeToFile(const WCHAR* keyPath, const WCHAR* filePath);

// The same export as text in memory (what the file would hold, before its
// UTF-16LE bytes are laid out); false (and `text` empty) in the same cases.
OSBRIDGE_API bool WriteRegistryTreeToText(const WCHAR* keyPath, std::u16string& text);
