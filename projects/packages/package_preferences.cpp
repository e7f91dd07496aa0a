/*
** projects/packages/package_preferences.cpp
** The user's choices per package, kept in "qorpackages.json" in the
** preference folder: read once, written whole after every change, and
** enabling, disabling and forgetting a package with what that changes.
**
** The file is a JSON object with one entry per package name, an object
** of "enable" (1 enabled, 0 disabled) and "domain" (the active domain).
** A package without an entry is enabled, with active domain 0.
*/
#include "projects/packages/package_table.h"
#include "projects/projects_entries.h"

#include "qor/dictionaryfile.h"
#include "qor/packages.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/pathlist.h"
#include "qor/preferences.h"
#include "qor/startup.h"
#include "qor/symbol.h"

namespace qor::packages {
namespace {

constexpr const char *kPreferenceFile = "qorpackages.json";

// Null until prefs() first needs it and owned here from then on, as are the entries inside it. The
// folder next to it stays 0 when no preference folder can be had, and changes then last only for
// the session, since write_prefs() skips the write.
dictionary *s_prefs = nullptr;
int16_t s_prefs_folder = 0;

dictionary *prefs() {
    if (s_prefs)
        return s_prefs;
    if (preferences_path(nullptr, 1, &s_prefs_folder) != QERR_NONE)
        s_prefs_folder = 0;
    uint64_t size = 0;
    // The size query comes first so that a missing file, normal before the first change, is not
    // read at all. A failed read may still hand back a dictionary, which is freed, and an empty
    // one takes its place below.
    if (s_prefs_folder && path_getfilesize(kPreferenceFile, s_prefs_folder, &size) == QERR_NONE &&
        dictionary_read(kPreferenceFile, s_prefs_folder, &s_prefs) != QERR_NONE && s_prefs) {
        object_free(s_prefs);
        s_prefs = nullptr;
    }
    if (!s_prefs)
        s_prefs = dictionary_new();
    return s_prefs;
}

// The result belongs to the preferences and must not be freed by the caller. An entry that is not
// a dictionary counts as missing, which gives null unless make is set.
dictionary *entry(symbol *name, bool make) {
    object *o = nullptr;
    dictionary *all = prefs();
    if (dictionary_entryisdictionary(all, name) && dictionary_getdictionary(all, name, &o) == QERR_NONE)
        return reinterpret_cast<dictionary *>(o);
    if (!make)
        return nullptr;
    dictionary *made = dictionary_new();
    dictionary_appenddictionary(all, name, reinterpret_cast<object *>(made));
    return made;
}

void write_prefs() {
    if (s_prefs_folder)
        dictionary_write(prefs(), kPreferenceFile, s_prefs_folder);
}

// Looks without making an entry, so asking about a package never adds it to the file. A null name,
// a missing entry and a missing key each give the default.
qlong value(symbol *name, const char *key, qlong def) {
    dictionary *e = name ? entry(name, false) : nullptr;
    qlong v = def;
    if (e)
        dictionary_getdeflong(e, gensym(key), &v, def);
    return v;
}

// Takes the package's sub-folders off the search path.
void remove_from_search_path(int16_t folder) {
    for (const char *sub : search_folder_names()) {
        int16_t id = 0;
        if (path_getpath(folder, sub, &id) == QERR_NONE)
            path_remove(path_searchlist(), id, 1);
    }
}

} // namespace

qlong preference_enable(symbol *name) { return value(name, "enable", 1); }
qlong preference_domain(symbol *name) { return value(name, "domain", 0); }

// After this the next prefs() call looks for the folder and reads the file again.
void reset_preferences() {
    if (s_prefs)
        object_free(s_prefs);
    s_prefs = nullptr;
    s_prefs_folder = 0;
}

} // namespace qor::packages

using namespace qor::packages;

extern "C" {

qlong packages_getenable(const char *name) {
    return !name || g_qor_safemode ? 1 : preference_enable(gensym(name));
}

qlong packages_getactivedomain(const char *name) {
    return !name || g_qor_safemode ? 0 : preference_domain(gensym(name));
}

// State 1 enables, 0 disables and -1 forgets the package. Any other value is stored as disabled,
// because each test is against 1.
void packages_enablepackage_internal(const char *name, qlong state, qlong notify) {
    if (!name || !*name || g_qor_safemode)
        return;
    symbol *s = gensym(name);
    const int16_t folder = packages_getpackagepath(name);
    // Forgetting deletes the whole entry, the chosen domain with it, while 0 and 1 change only
    // "enable" and leave the domain as it was.
    if (state == -1)
        dictionary_deleteentry(prefs(), s);
    else
        dictionary_appendlong(entry(s, true), gensym("enable"), state == 1);
    write_prefs();
    // The table's copy is changed too, since the disabling branch below does not rebuild:
    // subpaths() reads p->enabled and skips the package from the next call on.
    if (Package *p = find(s)) {
        dictionary_appendlong(p->info, gensym("enable"), state == 1);
        p->enabled = state == 1;
    }
    if (state == 1) {
        packages_rebuild(notify);
        // The folder is asked for again after the rebuild, which may have chosen another copy of
        // the package than the one found at the top.
        if (const int16_t now = packages_getpackagepath(name)) {
            int16_t init = 0, extensions = 0;
            if (path_getpath(now, "init", &init) == QERR_NONE)
                startup_doload(init);
            if (!packages_startup_running() && path_getpath(now, "extensions", &extensions) == QERR_NONE)
                startup_doload(extensions);
        }
    } else {
        if (folder) {
            int16_t snippets = 0;
            // "snippets" is not among search_folder_names(), so remove_from_search_path() would
            // leave it in place.
            if (path_getpath(folder, "snippets", &snippets) == QERR_NONE)
                path_remove(path_searchlist(), snippets, 1);
            remove_from_search_path(folder);
        }
        if (notify)
            notify_manager();
    }
    if (!packages_startup_running() && packages_containslesson(packages_getpackagepath(name)))
        packages_harvestlessons();
}

// Returns -1 when refused, 1 when the choice is stored but waits for a restart, and 0 when it has
// taken effect.
qlong packages_setactivedomain(const char *name, qlong domain) {
    if (!name || !*name || g_qor_safemode)
        return -1;
    symbol *s = gensym(name);
    if (!prefs())
        return -1;
    // Stored before the restart check, so that the choice is already on disk when 1 is returned.
    dictionary_appendlong(entry(s, true), gensym("domain"), domain);
    write_prefs();
    if (!packages_startup_running() && packages_needsrestart(packages_getpackagepath(name)))
        return 1;
    if (Package *p = find(s))
        dictionary_appendlong(p->info, gensym("domain"), domain);
    // Disabling takes the old copy's folders off the search path, and enabling rebuilds the table,
    // where the stored domain helps decide which copy wins. Only the second call notifies.
    packages_enablepackage_internal(name, 0, 0);
    packages_enablepackage_internal(name, 1, 1);
    return 0;
}

} // extern "C"
