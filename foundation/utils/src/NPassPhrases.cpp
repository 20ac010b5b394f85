#include "NPassPhrases.h"

#include <openssl/crypto.h>

#include <cstring>

#include "CMachineProperty.h"
#include "NRegEntries.h"

namespace {

struct PhraseEntry {
    NPassPhrases::EPassPhrase phrase;
    const char* name;
    const WCHAR* setting;
    const char* builtIn;
};

// Every phrase with its tool name, setting and built-in value.
constexpr PhraseEntry kPhrases[] = {
    {NPassPhrases::PASS_PHRASE_COMMON, "common", u"PrefFilesPassPhrase", "MuLiRaFeTo"},
    {NPassPhrases::PASS_PHRASE_PER_USER, "user", u"UserPrefsPassPhrase", "BlUeFoXrIvEr"},
};

// A phrase holds at most this many characters with its terminator, as the
// preference files' field does.
constexpr unsigned kPhraseSize = 30;

const PhraseEntry* Find(NPassPhrases::EPassPhrase phrase) {
    for (const auto& e : kPhrases)
        if (e.phrase == phrase) return &e;
    return nullptr;
}

}  // namespace

const char* NPassPhrases::Name(EPassPhrase phrase) {
    const PhraseEntry* e = Find(phrase);
    return e ? e->name : nullptr;
}

bool NPassPhrases::FromName(const char* name, EPassPhrase& phrase) {
    if (!name) return false;
    for (const auto& e : kPhrases) {
        if (std::strcmp(e.name, name) == 0) {
            phrase = e.phrase;
            return true;
        }
    }
    return false;
}

const WCHAR* NPassPhrases::SettingName(EPassPhrase phrase) {
    const PhraseEntry* e = Find(phrase);
    return e ? e->setting : nullptr;
}

bool NPassPhrases::GetDefault(EPassPhrase phrase, char* out, unsigned int size) {
    const PhraseEntry* e = Find(phrase);
    if (out && size) out[0] = '\0';
    if (!e || !out || size <= std::strlen(e->builtIn)) return false;
    std::strcpy(out, e->builtIn);
    return true;
}

bool NPassPhrases::Get(EPassPhrase phrase, char* out, unsigned int size) {
    const PhraseEntry* e = Find(phrase);
    if (out && size) out[0] = '\0';
    if (!e || !out || size < kPhraseSize) return false;
    // A value too long for the buffer fails the read; so does any other type.
    WCHAR value[kPhraseSize] = {};
    CMachineProperty setting(e->setting, NRegEntries::APP_PROP_PATH);
    bool usable = setting.GetStr(value, kPhraseSize) && value[0] != 0;
    // The read terminates the value within the buffer.
    unsigned length = 0;
    while (usable && value[length]) {
        if (value[length] > 0xff) usable = false;
        else out[length] = static_cast<char>(value[length]);
        ++length;
    }
    if (usable) out[length] = '\0';
    OPENSSL_cleanse(value, sizeof value);
    if (usable) return true;
    OPENSSL_cleanse(out, size);
    return GetDefault(phrase, out, size);
}
