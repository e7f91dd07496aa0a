/*
** windows/dialogs/file_panel_types.cpp
** The save panel's type names from the format table's described rows,
** and back from a chosen name to its four-character type.
*/
#include "windows/dialogs/file_panel_types.h"

#include "platform/system/juce_text.h"
#include "qor/fileformat.h"
#include "qor/symbol.h"

namespace {

constexpr uint32_t kText = FOURCC('T', 'E', 'X', 'T');

juce::String four_char_text(uint32_t type) {
    juce::String text;
    // The highest byte comes first: 0x54455854 becomes "TEXT".
    for (int shift = 24; shift >= 0; shift -= 8)
        text += juce::juce_wchar((type >> shift) & 0xff);
    return text;
}

// Calls fn(suffix without its dot, description) for each row of the type.
template <typename Fn> void each_row(uint32_t type, Fn fn) {
    // fn returns true to stop the walk and false to go on. A missing suffix or description reaches
    // it as an empty string, and leading dots are removed, so ".txt" arrives as "txt".
    symbol *suffixes[FILEFORMAT_TYPE_SUFFIXES_MAX];
    symbol *descriptions[FILEFORMAT_TYPE_SUFFIXES_MAX];
    qlong n = 0;
    fileformat_typetosuffix_description(type, suffixes, descriptions, &n);
    for (qlong k = 0; k < n; k++) {
        const juce::String suffix = qor::juce_text(suffixes[k] ? suffixes[k]->name : "");
        const juce::String description =
            qor::juce_text(descriptions[k] ? descriptions[k]->name : "");
        if (fn(suffix.trimCharactersAtStart("."), description))
            return;
    }
}

} // namespace

juce::StringArray cocoa_utils_ostype_to_cfbundletypes(uint32_t type) {
    juce::StringArray names;
    each_row(type, [&](const juce::String &, const juce::String &description) {
        if (description.isNotEmpty())
            names.addIfNotAlreadyThere(description);
        return false;
    });
    // A type without any description still gets one name, so the result is never empty.
    if (names.isEmpty())
        names.add(four_char_text(type));
    return names;
}

juce::String cocoa_utils_cfbundletype_extension(const juce::String &name, const uint32_t *types,
                                                qlong count) {
    juce::String found;
    // A matching row with an empty suffix ends the walk of that type only; the outer loop then
    // tries the next type. A name that is just four-character text matches no description unless a
    // row happens to use it as one.
    for (qlong i = 0; types && i < count && found.isEmpty(); i++)
        each_row(types[i], [&](const juce::String &suffix, const juce::String &description) {
            if (description != name)
                return false;
            found = suffix;
            return true;
        });
    return found;
}

uint32_t cocoa_utils_cfbundletype_to_ostype(const juce::String &name, const uint32_t *types,
                                            qlong count) {
    for (qlong i = 0; types && i < count; i++)
        if (cocoa_utils_ostype_to_cfbundletypes(types[i]).contains(name))
            return types[i];
    return 0;
}

namespace qor {

juce::StringArray save_panel_type_names(const uint32_t *types, qlong count,
                                        const char *defaultname) {
    juce::StringArray names;
    // "TEXT" suppresses the choice only when it stands alone; listed with another type it is
    // offered like the rest.
    if (!types || count <= 0 || types[0] == 0 || (count == 1 && types[0] == kText))
        return names;
    for (qlong i = 0; i < count; i++)
        for (const juce::String &n : cocoa_utils_ostype_to_cfbundletypes(types[i]))
            names.addIfNotAlreadyThere(n);
    const juce::String fname = juce_text(defaultname ? defaultname : "");
    if (names.size() < 2 || !fname.containsChar('.'))
        return names;
    // Only the part after the last dot counts: "a.tar.gz" gives "gz".
    const juce::String suffix = fname.fromLastOccurrenceOf(".", false, false);
    // A name such as "notes." has an empty suffix, which would otherwise equal the empty extension
    // of a name that has none and move that name to the front.
    if (suffix.isEmpty())
        return names;
    // The panel preselects the first item, so the matching name has to be moved there. If "Plain"
    // has the extension "txt" and "Rich" has "rtf", the default name "a.rtf" turns Plain, Rich
    // into Rich, Plain. The comparison is case-sensitive, and without a match the order stays.
    for (int i = 0; i < names.size(); i++)
        if (cocoa_utils_cfbundletype_extension(names[i], types, count) == suffix) {
            names.getReference(0).swapWith(names.getReference(i));
            break;
        }
    return names;
}

} // namespace qor
