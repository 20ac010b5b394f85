#include "NPassPhrases.h"

#include <cstring>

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
