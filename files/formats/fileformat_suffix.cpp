/*
** files/formats/fileformat_suffix.cpp
** Suffixes of names and what the format table says of them: the plain and
** the double suffix (".tut.xml"), dividing a name, the type of a suffix,
** the suffixes of a type, and stripping a suffix that a type list allows.
** A suffix flagged as part of the name is never stripped.
*/
#include "files/formats/fileformat_internal.h"
#include "qor/path.h"
#include "qor/symbol.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace qor {
namespace {

// Caller buffers must hold FILEFORMAT_SUFFIX_MAX bytes. A longer suffix is cut to one byte less,
// and a null source gives an empty string, which callers read as "no suffix".
void copy_suffix(const char *from, char *suffix) {
    const size_t n = from ? std::min(std::strlen(from), size_t(FILEFORMAT_SUFFIX_MAX - 1)) : 0;
    if (n)
        std::memcpy(suffix, from, n);
    suffix[n] = 0;
}

// Looks at every entry rather than the first, since one suffix can stand for several types: ".pat"
// is registered for both "qorb" and "TEXT".
bool registered_for(const char *suffix, uint32_t type) {
    for (const FormatEntry *entry : fileformat_findall(suffix))
        if (entry->type == type)
            return true;
    return false;
}

bool registered_for_any(const char *suffix, const uint32_t *types, int16_t count) {
    for (const FormatEntry *entry : fileformat_findall(suffix))
        if (typelist_included(entry->type, types, count))
            return true;
    return false;
}

} // namespace
} // namespace qor

using namespace qor;

extern "C" {

// The result keeps its dot and its letter case. Unlike fileformat_divide, a leading dot counts
// here: ".profile" yields ".profile".
void fileformat_suffix(const char *name, char *suffix) {
    if (!suffix)
        return;
    copy_suffix(name ? std::strrchr(name, '.') : nullptr, suffix);
}

// Starts at the last dot but one: "song.tut.xml" gives ".tut.xml", while "song.xml" gives an empty
// suffix.
void fileformat_suffix2(const char *name, char *suffix) {
    if (!suffix)
        return;
    const char *last = name ? std::strrchr(name, '.') : nullptr;
    const char *before = nullptr;
    for (const char *p = name; last && p < last; ++p)
        if (*p == '.')
            before = p;
    copy_suffix(before, suffix);
}

// Replaces ".xml" in place by the double suffix and returns 1; any other suffix, or a name with a
// single dot, leaves the buffer as it was.
qlong fileformat_isxml_doublesuffix(const char *name, char *suffix) {
    if (!suffix || ::strcasecmp(suffix, ".xml") != 0)
        return 0;
    char twice[FILEFORMAT_SUFFIX_MAX];
    fileformat_suffix2(name, twice);
    if (!twice[0])
        return 0;
    // Fits because twice was already cut to FILEFORMAT_SUFFIX_MAX, so the caller's buffer must be
    // at least that large.
    std::strcpy(suffix, twice);
    return 1;
}

// Splits at the last dot only: "a.tut.xml" becomes "a.tut" and ".xml". Either output may be null;
// base needs room for PATH_FILENAME_MAX bytes.
void fileformat_divide(const char *name, char *suffix, char *base) {
    const char *text = name ? name : "";
    const char *dot = std::strrchr(text, '.');
    // A leading dot hides a file; it does not begin a suffix.
    if (dot == text)
        dot = nullptr;
    if (suffix)
        copy_suffix(dot, suffix);
    if (base) {
        const size_t n = std::min(dot ? size_t(dot - text) : std::strlen(text),
                                  size_t(PATH_FILENAME_MAX - 1));
        std::memcpy(base, text, n);
        base[n] = 0;
    }
}

// Returns 1 for a name with a suffix even when the table lacks that suffix; the type is then 0, so
// callers must check it too. On a return of 0 the type is left untouched.
qlong fileformat_type(const char *name, uint32_t *type) {
    char suffix[FILEFORMAT_SUFFIX_MAX];
    fileformat_suffix(name, suffix);
    if (!fileformat_table() || !suffix[0])
        return 0;
    const FormatEntry *entry = fileformat_find(fileformat_lower(suffix).c_str());
    if (type)
        *type = entry ? entry->type : 0;
    return 1;
}

uint32_t fileformat_suffixtotype(symbol *suffix) {
    const FormatEntry *entry = suffix ? fileformat_find(suffix->name) : nullptr;
    return entry ? entry->type : 0;
}

int64_t fileformat_getflags(const char *name) {
    char suffix[FILEFORMAT_SUFFIX_MAX];
    fileformat_suffix(name, suffix);
    const FormatEntry *entry = suffix[0] ? fileformat_find(suffix) : nullptr;
    return entry ? entry->flags : 0;
}

// An unregistered suffix answers 0, just like one flagged as part of the name, such as ".help".
qlong fileformat_subok(symbol *suffix) {
    const FormatEntry *entry = suffix ? fileformat_find(suffix->name) : nullptr;
    return entry && !(entry->flags & FILEFORMAT_FLAG_NAMESUFFIX) ? 1 : 0;
}

void fileformat_typetosuffix_description(uint32_t type, symbol **suffixes, symbol **descriptions,
                                         qlong *count) {
    qlong n = 0;
    const FormatTable *table = fileformat_table();
    // Without a table the iterator is only a placeholder; the test of table below comes first, so
    // it is never compared.
    const auto found = table ? table->by_type.find(type) : FormatTable::TypeIndex::const_iterator{};
    if (table && found != table->by_type.end())
        for (const FormatEntry *entry : found->second) {
            // Caller arrays hold FILEFORMAT_TYPE_SUFFIXES_MAX items; further suffixes are dropped,
            // and count reports only those written.
            if (n == FILEFORMAT_TYPE_SUFFIXES_MAX)
                break;
            if (suffixes)
                suffixes[n] = entry->suffix;
            if (descriptions)
                descriptions[n] = entry->description;
            ++n;
        }
    if (count)
        *count = n;
}

void fileformat_typetosuffix(uint32_t type, symbol **suffixes, qlong *count) {
    fileformat_typetosuffix_description(type, suffixes, nullptr, count);
}

// Registration order decides: for "TEXT" the built-in rows give ".txt". A type without suffixes
// gives the empty symbol, not null.
void fileformat_typetofirstsuffix(uint32_t type, symbol **suffix) {
    if (!suffix)
        return;
    symbol *suffixes[FILEFORMAT_TYPE_SUFFIXES_MAX];
    qlong count = 0;
    fileformat_typetosuffix(type, suffixes, &count);
    *suffix = count ? suffixes[0] : gensym("");
}

// A name without a suffix rules out no type, so it answers 1; an unregistered suffix answers 0.
qlong fileformat_suffixcouldmap(const char *name, uint32_t type) {
    char suffix[FILEFORMAT_SUFFIX_MAX];
    fileformat_suffix(name, suffix);
    if (!suffix[0])
        return 1;
    return registered_for(fileformat_lower(suffix).c_str(), type) ? 1 : 0;
}

void fileformat_typesuffix(const char *name, char *suffix, const uint32_t *types, int16_t count) {
    if (!suffix)
        return;
    char own[FILEFORMAT_SUFFIX_MAX];
    fileformat_suffix(name, own);
    const bool doubled = fileformat_isxml_doublesuffix(name, own) != 0;
    const std::string lower = fileformat_lower(own);
    // The answer is in lower case. When a double suffix is not registered for the types, plain
    // ".xml" is returned without being looked up itself.
    if (own[0] && registered_for_any(lower.c_str(), types, count))
        copy_suffix(lower.c_str(), suffix);
    else
        copy_suffix(doubled ? ".xml" : "", suffix);
}

void fileformat_stripsuffixnosub(char *name, const uint32_t *types, int16_t count,
                                 qlong include_flagged) {
    if (!name)
        return;
    char suffix[FILEFORMAT_SUFFIX_MAX];
    fileformat_typesuffix(name, suffix, types, count);
    if (!suffix[0])
        return;
    // Only the first entry's flags decide, even if later entries of the suffix differ. A nonzero
    // include_flagged strips flagged suffixes as well.
    const FormatEntry *first = fileformat_find(suffix);
    if (first && (first->flags & FILEFORMAT_FLAG_NAMESUFFIX) && !include_flagged)
        return;
    // Catches the unchecked ".xml" from fileformat_typesuffix: given a type list, it is stripped
    // only if registered for one of those types.
    if (count > 0 && !registered_for_any(suffix, types, count))
        return;
    // Only the suffix's length is used, so its lower case does not matter: "Song.TXT" has 8 bytes,
    // less 4 leaves "Song".
    const size_t length = std::strlen(name), cut = std::strlen(suffix);
    if (cut <= length)
        name[length - cut] = 0;
}

void fileformat_stripsuffix(char *name, const uint32_t *types, int16_t count) {
    fileformat_stripsuffixnosub(name, types, count, 0);
}

} // extern "C"
