/*
** styles/colors/jcolor_theme.cpp
** Theme files: the colour table (and, with flag 2, the default style's
** colours) written to and read from a ".qortheme" JSON file. A theme is
** written whole or not at all, so a failed save leaves the old theme.
*/
#include "styles/colors/jcolor_theme.h"

#include "files/json/json_file.h"
#include "styles/colors/jcolor.h"
#include "styles/inheritance/default_style.h"
#include "qor/atom.h"
#include "qor/dictionaryfile.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <vector>

namespace {

// Moves the colour table between memory and a theme dictionary, which holds an array of entries
// under "colors" and, when flag 2 is given, the default style's colours under "styledefaults".
// Loading reads the file into a dictionary, applies it and frees it; saving builds the dictionary
// from the table, writes it and frees it. Applying and building also work alone, for a caller that
// has or wants the dictionary without a file.
constexpr qlong kStyleDefaults = 2;

symbol *sym(const char *name) { return gensym(name); }

void apply_colors(dictionary *theme) {
    qlong count = 0;
    atom *entries = nullptr;
    if (dictionary_getatoms(theme, sym("colors"), &count, &entries) != QERR_NONE)
        return;
    // Applying an entry tells listeners, who may read the theme again.
    std::vector<dictionary *> found;
    // Atoms that are not dictionaries are skipped, so one bad element does not stop the rest of
    // the array.
    for (qlong i = 0; i < count; ++i)
        if (atom_gettype(entries + i) == ATOM_OBJ)
            if (auto *d = static_cast<dictionary *>(atom_getobj(entries + i));
                d && object_classname(d) == sym("dictionary"))
                found.push_back(d);
    // Entries are applied in array order, each with its own notification, so the later of two with
    // the same id wins.
    for (dictionary *d : found)
        jcolor_fromdictionary(d);
}

} // namespace

extern "C" {

qerr jcolor_loadtheme(const char *name, int16_t path, qlong flags) {
    if (!name || !*name)
        return QERR_BADARG;
    dictionary *theme = nullptr;
    const qerr read = dictionary_read(name, path, &theme);
    if (read != QERR_NONE || !theme) {
        if (theme)
            object_free(theme);
        // A missing theme is looked for elsewhere; one that is there and
        // unreadable is the user's to mend.
        if (path_exists(path, name))
            error("theme %s: not a theme file (%d)", name, int(read));
        // A read that reports success but yields no dictionary still has to fail here, hence the
        // generic error.
        return read != QERR_NONE ? read : qerr(QERR_GENERIC);
    }
    const qerr applied = jcolor_applytheme(theme, flags);
    object_free(theme);
    return applied;
}

qerr jcolor_applytheme(dictionary *theme, qlong flags) {
    if (!theme)
        return QERR_BADARG;
    const bool has_colors = dictionary_hasentry(theme, sym("colors"));
    if (has_colors)
        apply_colors(theme);
    bool has_styles = false;
    if (flags & kStyleDefaults) {
        object *styles = nullptr;
        if (dictionary_getdictionary(theme, sym("styledefaults"), &styles) == QERR_NONE && styles &&
            object_classname(styles) == sym("dictionary")) {
            style_defaultcolors_fromdictionary(reinterpret_cast<dictionary *>(styles));
            has_styles = true;
        }
    }
    // With flag 2 the result speaks for the style defaults alone: a theme with "colors" but no
    // "styledefaults" has its colours applied and still returns QERR_GENERIC.
    return (flags & kStyleDefaults ? has_styles : has_colors) ? QERR_NONE : QERR_GENERIC;
}

dictionary *jcolor_create_current_theme_dictionary(qlong flags) {
    qlong count = 0;
    symbol **ids = nullptr;
    // With no colours there is no theme, so saving an empty table fails before any file is
    // written.
    if (jcolor_getnames(&count, &ids) != QERR_NONE || count == 0) {
        sysmem_freeptr(ids);
        return nullptr;
    }
    dictionary *theme = dictionary_new();
    std::vector<atom> entries(static_cast<size_t>(count));
    qlong made = 0;
    // Entries that could not be made are passed over and `made` counts the rest, so the filled
    // atoms stay contiguous at the front of the vector.
    for (qlong i = 0; theme && i < count; ++i)
        if (dictionary *entry = jcolor_todictionary(jcolor_lookup(ids[i])))
            atom_setobj(&entries[static_cast<size_t>(made++)], entry);
    sysmem_freeptr(ids);
    if (!theme)
        return nullptr;
    dictionary_appendatoms(theme, sym("colors"), made, entries.data());
    if (flags & kStyleDefaults)
        if (dictionary *styles = dictionary_new()) {
            style_defaultcolors_appendtodictionary(styles);
            dictionary_appenddictionary(theme, sym("styledefaults"), reinterpret_cast<object *>(styles));
        }
    return theme;
}

qerr jcolor_savetheme(const char *name, int16_t path, qlong flags) {
    if (!name || !*name)
        return QERR_BADARG;
    dictionary *theme = jcolor_create_current_theme_dictionary(flags);
    if (!theme)
        return QERR_GENERIC;
    const qerr written = qor::json_writedictionary_file(theme, name, path);
    if (written != QERR_NONE)
        error("could not save the theme %s (%d)", name, int(written));
    // The dictionary was built for this call alone and is freed whether or not the write
    // succeeded.
    object_free(theme);
    return written;
}

} // extern "C"
