/*
** files/translation/translation_internal.h
** The translation state of the process: the map from English source
** symbols to translated ones, the languages found, the current one.
*/
#pragma once

#include "qor/types.h"

#include <unordered_map>
#include <vector>

namespace qor {

struct TranslationLanguage {
    symbol *name;   // the folder's name: "de", or "Deutsch (de)"
    int16_t path;   // the folder
    qlong version;  // its "versioninfo.json" version, else 0
};

struct TranslationState {
    std::unordered_map<symbol *, symbol *> map;
    std::vector<TranslationLanguage> languages;
    symbol *current = nullptr;                 // "English (en)" at start
    const TranslationLanguage *active = nullptr; // none for English
    bool waiting = true;                       // until the preferences are loaded
};

TranslationState &translation_state();

} // namespace qor
