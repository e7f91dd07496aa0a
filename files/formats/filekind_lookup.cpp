/*
** files/formats/filekind_lookup.cpp
** What kind a file is: its type and suffix give a key of the type map;
** a kind with child kinds hands the file to the child whose folder name
** matches one of the four innermost folders it lies in. Also the kind of
** a bare name, the types of a kind, and every kind's name.
*/
#include "files/formats/fileformat_internal.h"
#include "files/formats/filekind_internal.h"
#include "qor/path.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <string>

namespace {

// For a file in /a/b/c/d/e, child_for tries e, d, c and b, but not a.
constexpr int kFoldersExamined = 4;

// The child of the kind whose folder name is one of the innermost folders
// of the path, innermost first; null when none matches.
t_filekind *child_for(const t_filekind *kind, int16_t path) {
    char full[PATH_CHARS_MAX];
    if (path_topathname(path, "", full) != QERR_NONE)
        return nullptr;
    std::string folders = full;
    // A trailing slash would make the innermost folder name empty and waste one of the levels.
    while (!folders.empty() && folders.back() == '/')
        folders.pop_back();
    for (int level = 0; level < kFoldersExamined; ++level) {
        const size_t slash = folders.rfind('/');
        const std::string last = folders.substr(slash == std::string::npos ? 0 : slash + 1);
        // Children are tried in the order they were added, so the first wins when two share a
        // folder name. A match further in beats any match further out, and children without a
        // folder name are skipped.
        for (t_filekind *child : *kind->children)
            if (child->definedfoldername->name[0] && last == child->definedfoldername->name)
                return child;
        if (slash == std::string::npos)
            break;
        folders.resize(slash);
    }
    return nullptr;
}

} // namespace

using namespace qor;

extern "C" {

// Either output may be null. A file without a usable type gets the empty symbol as its type, which
// still forms a valid key.
void filekind_gettypeandsuffix(const char *name, int16_t path, symbol **type, symbol **suffix) {
    uint32_t code = 0;
    const bool typed = fileformat_filetype(name, path, &code, nullptr, 0, 1) && code;
    if (type) {
        *type = gensym("");
        if (typed)
            fileformat_filetypetosym(code, type);
    }
    if (!suffix)
        return;
    // The suffix that belongs to the detected type comes first; the name's own suffix is used only
    // when that gives nothing. The result is lowercased, so keys meant to match here need
    // lowercase suffixes.
    char text[FILEFORMAT_SUFFIX_MAX] = "";
    if (typed)
        fileformat_typesuffix(name, text, &code, 1);
    if (!text[0])
        fileformat_suffix(name, text);
    *suffix = gensym(fileformat_lower(text).c_str());
}

qerr filekind_getobj(const char *name, int16_t path, t_filekind **kind) {
    if (!name)
        return QERR_GENERIC;
    symbol *type = nullptr, *suffix = nullptr;
    filekind_gettypeandsuffix(name, path, &type, &suffix);
    t_filekind *found = nullptr;
    const qerr err = filekind_suffixlookup(suffix, type, &found);
    if (err != QERR_NONE)
        return err;
    // A path of -1 gives no folders to examine. When no child matches, the kind found by key
    // stands; children of the chosen child are not searched.
    if (!found->children->empty() && path != -1)
        if (t_filekind *child = child_for(found, path))
            found = child;
    if (kind)
        *kind = found;
    return QERR_NONE;
}

// Fills *kind even when it fails, with "folder" or "file", so callers must use the result code to
// tell a registered kind from this fallback.
qerr filekind_getname(const char *name, int16_t path, symbol **kind) {
    t_filekind *found = nullptr;
    if (filekind_getobj(name, path, &found) == QERR_NONE) {
        if (kind)
            *kind = found->name;
        return QERR_NONE;
    }
    if (kind)
        *kind = gensym(name && path_namesfolder(path, name, 0) ? "folder" : "file");
    return QERR_GENERIC;
}

// Works without a path, so child kinds are not considered. On failure *kind is "file" when no
// suffix and type pair could be formed, and empty when the pair has no kind.
qerr filekind_getname_fromfilename(const char *name, uint32_t type, symbol **kind) {
    symbol *dummy = nullptr;
    symbol **out = kind ? kind : &dummy;
    *out = gensym("file");
    char text[FILEFORMAT_SUFFIX_MAX];
    fileformat_suffix(name, text);
    symbol *suffix = gensym(text);
    const uint32_t found = text[0] ? fileformat_suffixtotype(suffix) : 0;
    // A type known for the name's suffix overrides the one passed in; the caller's type only
    // serves when the suffix leads nowhere, and then supplies the suffix as well.
    if (found) {
        type = found;
    } else if (!type) {
        return QERR_GENERIC;
    } else {
        fileformat_typetofirstsuffix(type, &suffix);
        if (!suffix->name[0])
            return QERR_GENERIC;
    }
    symbol *typesym = nullptr;
    fileformat_filetypetosym(type, &typesym);
    t_filekind *x = nullptr;
    *out = gensym("");
    if (filekind_suffixlookup(suffix, typesym, &x) != QERR_NONE)
        return QERR_GENERIC;
    *out = x->name;
    return QERR_NONE;
}

// The caller must have room at types[*count]. Short type names are padded with blanks: "AB" is
// stored as 0x41422020.
void filekind_addtotypes(symbol *type, uint32_t *types, qlong *count) {
    assert(types && count);
    fileformat_symtofiletype(type, &types[*count]);
    ++*count;
}

// A known kind without pairs succeeds with a count of 0 and leaves *types untouched. When
// *allocated is 1 the list is the caller's to free; types repeated among the pairs are repeated in
// it.
qerr filekind_getfiletypes(symbol *kind, qlong *count, uint32_t **types, qlong *allocated) {
    if (count)
        *count = 0;
    if (allocated)
        *allocated = 0;
    const t_filekind *x = filekind_find(kind);
    if (!x)
        return QERR_GENERIC;
    if (x->pairs->empty() || !types)
        return QERR_NONE;
    auto *list = static_cast<uint32_t *>(sysmem_newptr(qlong(x->pairs->size() * sizeof(uint32_t))));
    if (!list)
        return QERR_OUTOFMEM;
    qlong n = 0;
    for (const auto &pair : *x->pairs)
        filekind_addtotypes(pair.second, list, &n);
    *types = list;
    if (count)
        *count = n;
    if (allocated)
        *allocated = 1;
    return QERR_NONE;
}

// The caller owns the returned array. If it cannot be allocated, the count stays 0 and *names
// null, so the two agree.
void filekind_getnames(qlong *count, symbol ***names) {
    if (count)
        *count = 0;
    if (names)
        *names = nullptr;
    std::vector<symbol *> all;
    qor::filekind_collectnames(all);
    if (all.empty() || !names)
        return;
    auto *list = static_cast<symbol **>(sysmem_newptr(qlong(all.size() * sizeof(symbol *))));
    if (!list)
        return;
    std::copy(all.begin(), all.end(), list);
    // The registry is a hash map with no order of its own; sorting gives callers a stable list.
    symbolarray_sort(qlong(all.size()), list);
    *names = list;
    if (count)
        *count = qlong(all.size());
}

} // extern "C"
