// The pass phrases of the encrypted files. They are settings of the machine
// hive with the system's built-in values as defaults, so that a machine can
// change them; they are secrets and are never logged or shown.
#pragma once

#include "UtilsApi.h"
#include "platform/WinTypes.h"

namespace NPassPhrases {

enum EPassPhrase : int32_t {
    PASS_PHRASE_COMMON = 0,    // preference, credential and list files, the DNS cache file
    PASS_PHRASE_PER_USER = 1,  // each user's preference file
};

// The short name tools use for a phrase ("common", "user"); null for an unknown one.
UTILS_API const char* Name(EPassPhrase phrase);
// The phrase a tool's name stands for; false for an unknown name.
UTILS_API bool FromName(const char* name, EPassPhrase& phrase);
// The value name of the phrase's setting under the application key.
UTILS_API const WCHAR* SettingName(EPassPhrase phrase);
// The phrase this machine uses: the setting's value in the machine hive
// under the application key when it holds 1 to 29 8-bit characters, else
// the built-in value (the setting is not written). size as for GetDefault.
UTILS_API bool Get(EPassPhrase phrase, char* out, unsigned int size);
// The built-in value: what files shipped with the system are encrypted with.
// size must allow 30 characters with the terminator; false for an unknown
// phrase or a smaller buffer (out is then empty when size allows).
UTILS_API bool GetDefault(EPassPhrase phrase, char* out, unsigned int size);

}  // namespace NPassPhrases
