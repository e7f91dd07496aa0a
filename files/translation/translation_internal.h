/*
** files/translation/translation_internal.h
** The translation state of the process: the map from English source
** symbols to translated ones, the languages found, the current one.
*/
#pragma once

#include "qor/types.h"

#include <string>
#include <unordered_map>
#include <unordered_set>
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
    // What the active language put in place of the installation's folders.
    std::vector<int16_t> substituted;          // its folders now searched
    int16_t docs_added = 0, docs_removed = 0;
    int16_t extras = 0;                        // its "extras", the application's extras folder
    int16_t interfaces = 0;                    // its "interfaces" folder
    std::unordered_set<std::string> interface_files; // every file name beneath that
};

TranslationState &translation_state();

} // namespace qor
