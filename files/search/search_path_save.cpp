/*
** files/search/search_path_save.cpp
** The path preference slots kept between runs: "qorsearchpaths.json" in
** the preferences folder holds each slot's path, label and flags in slot
** order, and the help path name. It is read at start-up, after the
** packages are entered, and written at shut-down in one step.
*/
#include "core/utilities/c_edge.h"
#include "files/files_entries.h"
#include "files/handles/sysfile_atomic.h"
#include "files/json/json_file.h"
#include "files/paths/paths_hooks.h"
#include "files/search/search_internal.h"
#include "qor/atom.h"
#include "qor/dictionary.h"
#include "qor/json.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/preferences.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <vector>

namespace {

constexpr const char *kFileName = "qorsearchpaths.json";
// Where a file that could not be read whole is kept, so that the next save
// loses none of what the user wrote.
constexpr const char *kKeptName = "qorsearchpaths-unreadable.json";

int16_t folder_or_prefs(int16_t folder, bool create) {
    if (folder)
        return folder;
    int16_t prefs = 0;
    return preferences_path(nullptr, create ? 1 : 0, &prefs) == QERR_NONE ? prefs : int16_t(0);
}

// A slot read back: a path built into the search list when it resolves
// (its slot is stored either way, as "setsearchpath" does).
void restore_slot(qlong slot, symbol *path, symbol *label, qlong flags) {
    int16_t folder = 0;
    if (path != gensym("<none>") && qor::path_namedfolder(path->name, &folder))
        path_build(path_searchlist(), folder, flags & 1);
    path_setprefstring(1, slot, path, flags, label, 0);
}

bool restore_slots(dictionary *d) {
    qlong count = 0;
    atom *atoms = nullptr;
    if (!dictionary_hasentry(d, gensym("searchpaths")))
        return true;
    if (dictionary_getatoms(d, gensym("searchpaths"), &count, &atoms) != QERR_NONE || count % 3)
        return false;
    bool whole = true;
    for (qlong i = 0; i + 2 < count; i += 3) {
        const atom *a = atoms + i;
        if (a[0].a_type != ATOM_SYM || a[1].a_type != ATOM_SYM || a[2].a_type != ATOM_LONG) {
            whole = false;
            continue;
        }
        restore_slot(i / 3 + 1, atom_getsym(a), atom_getsym(a + 1), atom_getlong(a + 2));
    }
    return whole;
}

} // namespace

namespace qor {

namespace {

void keep_damaged(int16_t folder, const char *what) {
    path_deletefile(kKeptName, folder);
    if (path_copyfile(folder, kFileName, folder, kKeptName) == QERR_NONE)
        object_error(nullptr, "%s: %s; the file is kept as %s", kFileName, what, kKeptName);
    else
        object_error(nullptr, "%s: %s", kFileName, what);
}

} // namespace

PrefPathsRead path_prefpaths_fromtext(const char *text) {
    dictionary *d = text && *text ? dictionary_fromjson(text) : nullptr;
    if (!d)
        return PrefPathsRead::unreadable;
    const bool whole = restore_slots(d);
    symbol *help = nullptr;
    if (dictionary_getsym(d, gensym("helppath"), &help) == QERR_NONE && help)
        path_sethelppath(nullptr, help);
    object_free(d);
    return whole ? PrefPathsRead::whole : PrefPathsRead::malformed;
}

handle path_prefpaths_totext() {
    const qlong size = path_getprefsize(1);
    std::vector<atom> slots(size_t(size * 3));
    for (qlong slot = 1; slot <= size; ++slot) {
        symbol *path = nullptr, *label = nullptr;
        qlong flags = 0;
        path_getprefstring(1, slot, &path);
        path_getpreflabel(1, slot, &label);
        path_getprefflags(1, slot, &flags);
        atom *a = &slots[size_t(slot - 1) * 3];
        atom_setsym(a, path);
        atom_setsym(a + 1, label);
        atom_setlong(a + 2, flags);
    }
    symbol *help = nullptr;
    path_getprefstring(3, 0, &help);
    dictionary *d = dictionary_new();
    handle text = nullptr;
    if (d && dictionary_appendatoms(d, gensym("searchpaths"), qlong(slots.size()), slots.data()) == QERR_NONE &&
        dictionary_appendsym(d, gensym("helppath"), help) == QERR_NONE)
        text = json_dictionarytext(d);
    if (d)
        object_free(d);
    return text;
}

void path_readprefpaths(int16_t folder) {
    folder = folder_or_prefs(folder, false);
    if (!folder || !path_exists(folder, kFileName))
        return;
    handle text = nullptr;
    if (json_readtext_file(kFileName, folder, &text) != QERR_NONE)
        text = nullptr;
    const PrefPathsRead read = path_prefpaths_fromtext(text ? *text : nullptr);
    if (text)
        sysmem_freehandle(text);
    if (read == PrefPathsRead::unreadable)
        keep_damaged(folder, "unreadable, search path slots not restored");
    else if (read == PrefPathsRead::malformed)
        keep_damaged(folder, "some search path slots are malformed and were skipped");
}

qerr path_writeprefpaths(int16_t folder) {
    // Nothing stored this run: a file from an earlier run (even one that
    // could not be read) stays as it is.
    if (!path_prefs_stored())
        return QERR_NONE;
    folder = folder_or_prefs(folder, true);
    if (!folder)
        return QERR_GENERIC;
    handle text = path_prefpaths_totext();
    const qerr err = text ? sysfile_writetext_atomic(kFileName, folder, FOURCC('J', 'S', 'O', 'N'),
                                                     text, SYSFILE_TEXT_NATIVE)
                          : qerr(QERR_OUTOFMEM);
    if (text)
        sysmem_freehandle(text);
    if (err != QERR_NONE)
        object_error(nullptr, "%s: search path slots not saved (%d)", kFileName, int(err));
    return err;
}

} // namespace qor

using namespace qor;

extern "C" {

// Early start-up, after the preferences are preloaded.
void path_initprefs() {
    if (auto build = paths_hooks().packages_path_build)
        build();
    edge([] { path_readprefpaths(0); });
}

void path_saveprefpaths() {
    edge([] { path_writeprefpaths(0); });
}

} // extern "C"
