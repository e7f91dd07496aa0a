/*
** windows/dialogs/file_panel_patterns.cpp
** The patterns and filter list of an open panel, and the filter that
** applies them to the entries the panel lists.
*/
#include "windows/dialogs/file_panel_patterns.h"

#include "platform/system/juce_text.h"
#include "qor/fileformat.h"
#include "qor/symbol.h"

// Unlike the filter list's own clean-up, nothing is dropped here: a suffix shared by two types
// appears twice, which does not change what matches.
juce::String cocoa_utils_typestopatterns(const uint32_t *types, qlong count) {
    juce::String text;
    for (qlong i = 0; types && i < count; i++) {
        symbol *suffixes[FILEFORMAT_TYPE_SUFFIXES_MAX];
        qlong n = 0;
        fileformat_typetosuffix(types[i], suffixes, &n);
        for (qlong k = 0; k < n; k++)
            text << (text.isEmpty() ? "*" : ",*") << qor::juce_text(suffixes[k]->name);
    }
    return text;
}

juce::StringArray cocoa_utils_patternfilters(const juce::String &patterns) {
    juce::StringArray out;
    // The three separators are first made one. The empty last argument means quotes have no
    // special meaning. "*.txt, *.rtf:" gives "*.txt" and "*.rtf".
    out.addTokens(patterns.replaceCharacter(',', ';').replaceCharacter(':', ';'), ";", "");
    // Trimming comes before the removal so that entries of blanks alone are dropped too.
    out.trim();
    out.removeEmptyStrings();
    return out;
}

namespace qor {

PatternFileFilter::PatternFileFilter(const juce::StringArray &f)
    : juce::FileFilter(f.joinIntoString(";")), filters(f) {}

bool PatternFileFilter::matches(const juce::String &filename) const {
    if (filters.isEmpty())
        return true;
    // One matching pattern is enough, so the backward order does not affect the result.
    for (int i = filters.size(); --i >= 0;)
        if (filename.matchesWildcard(filters[i], true))
            return true;
    return false;
}

bool PatternFileFilter::isFileSuitable(const juce::File &file) const {
    return matches(file.getFileName());
}

} // namespace qor
