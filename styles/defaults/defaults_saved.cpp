/*
** styles/defaults/defaults_saved.cpp
** The user's defaults kept across runs ("defaults.qordefaults": only what
** differs from the first values), skins (every value, in the
** "default-settings" folder), resetting to the first values, and what the
** store tells the inspector that shows it as "Object Defaults".
*/
#include "styles/defaults/defaults_store.h"

#include "core/classes/class_record.h"
#include "files/preferences/preferences_internal.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/filedialog.h"
#include "qor/geometry.h"
#include "qor/jgraphics.h"
#include "qor/hashtab.h"
#include "qor/menu.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/pathlist.h"
#include "qor/post.h"
#include "qor/preferences.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/translation.h"
#include "styles/styles_entries.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Restores, saves and resets the values of the defaults store, and answers the inspector's
// questions about it. Start-up reads the definitions first and the user's file second, so that
// saved values meet attributes that already exist; "loadskin" sends a skin file through the same
// restore. The dictionaries read are kept in one shared state, because values in the store may
// still point into them. defaults_shutdown therefore saves first and frees them afterwards, and it
// writes only if something was marked as changed.
constexpr const char *kSavedFile = "defaults.qordefaults";
constexpr const char *kSection = "defaults";

struct SavedState {
    // Set by defaults_markchanged and not reset, even by a skin save: the skin is a different file
    // from the one written at quit.
    bool changed = false;
    // Tells "not looked yet" from "looked and found none", since the folder is 0 in both cases.
    bool settings_looked = false;
    int16_t settings = 0; // "default-settings"; 0 when there is none
    dictionary *read = nullptr;
    dictionary *values = nullptr; // inside read
    // Every skin read: a name the store does not define keeps its value as
    // read, objects included, so the dictionary lives until the save at
    // quit has written it back.
    std::vector<dictionary *> skins;
};

// Never destroyed: what it holds goes at the save at quit, and the store's
// hidden values point into it until then.
SavedState &state() {
    static SavedState *s = new SavedState;
    return *s;
}

symbol *sym(const char *s) { return gensym(s); }

// The search runs once and its answer is kept, so a folder added while the program runs is not
// noticed.
int16_t settings_folder() {
    SavedState &s = state();
    if (!s.settings_looked) {
        s.settings_looked = true;
        int16_t path = 0;
        if (path_sysnameinpath("default-settings", &path) == QERR_NONE)
            s.settings = path;
    }
    return s.settings;
}

// "dark" becomes "dark.qordefaults". The name is checked before it is used, so that it stays a
// plain file name inside the settings folder; a refused name is posted and leaves the buffer
// unset.
bool skin_file(const char *name, char (&file)[512]) {
    if (!qor::defaults_single_component(name)) {
        error("defaults: %s is no skin name", name ? name : "(null)");
        return false;
    }
    std::snprintf(file, sizeof file, "%s.qordefaults", name);
    return true;
}

// Decides where a dictionary goes after reading: into the start-up slot or onto the list of skins.
enum class Kept { startup, skin };

void restore(object *store, const char *file, int16_t path, Kept kept) {
    SavedState &s = state();
    dictionary *read = nullptr, *values = nullptr;
    if (qor::preferences_restore(store, file, kSection, path, &read, &values) != QERR_NONE)
        return;
    // The values pointer is dropped here because it lies inside the dictionary being kept.
    if (kept == Kept::skin) {
        s.skins.push_back(read);
        return;
    }
    // Start-up can run again through defaults_dumpclass. The earlier dictionary is then moved to
    // the skins and not freed, as the store may still hold values that point into it.
    if (s.read)
        s.skins.push_back(s.read);
    s.read = read;
    s.values = values;
}

// The result is set to 0 before anything can return, and a missing or refused name is no error to
// the caller.
qerr loadskin(object *store, symbol *, qlong argc, atom *argv, atom *rv) {
    if (rv)
        atom_setlong(rv, 0);
    symbol *name = argc > 0 && atom_gettype(argv) == ATOM_SYM ? atom_getsym(argv) : nullptr;
    char file[512];
    if (!name || !skin_file(name->name, file))
        return QERR_NONE;
    restore(store, file, settings_folder(), Kept::skin);
    return QERR_NONE;
}

qerr saveskin(object *store, symbol *, qlong, atom *, atom *rv) {
    if (rv)
        atom_setlong(rv, 0);
    // Asked first, so that without a settings folder the user is not made to type a name that
    // could not be saved.
    const int16_t folder = settings_folder();
    if (!folder)
        return QERR_NONE;
    char *typed = nullptr;
    // Cancelling the dialog ends here with nothing written.
    if (!jdialog_showtext(str_tr("Settings Filename"), "untitled", 0, &typed) || !typed)
        return QERR_NONE;
    char file[512];
    // The flag for non-default values is left out, so a skin records every value and also brings
    // back those that equal the first ones. The "loadskin" menu is refreshed only after a
    // successful write, when there is a new file to show.
    if (skin_file(typed, file) &&
        qor::preferences_savefile(store, kSection, file, folder, qor::PREFERENCES_WRITE_ALL) ==
            QERR_NONE)
        jmenu_command_invalidate(sym("loadskin"), nullptr, nullptr);
    sysmem_freeptr(typed);
    return QERR_NONE;
}

qerr defaultdefaults(object *store, symbol *, qlong, atom *, atom *rv) {
    if (rv)
        atom_setlong(rv, 0);
    // Resets each attribute to the value in the class's prototype dictionary. Without a prototype
    // the loop does not run and the values stay as they are.
    dictionary *prototype = dictionary_prototypefromclass(object_class(store));
    qlong count = 0;
    symbol **names = nullptr;
    object_attr_getnames(store, &count, &names);
    for (qlong i = 0; prototype && i < count; ++i) {
        qlong n = 0;
        atom *atoms = nullptr;
        // The atoms are lent by the prototype and are not freed here, unlike the names. An
        // attribute the prototype has no value for keeps its current one.
        if (dictionary_getatoms(prototype, names[i], &n, &atoms) == QERR_NONE && n > 0)
            object_attr_setvalueof(store, names[i], n, atoms);
    }
    if (names)
        sysmem_freeptr(names);
    return QERR_NONE;
}

// Like most inspector answers below, the result goes through the pointer and the return value is
// just null.
void *inspector_title(object *, symbol **title) {
    if (title)
        *title = symbol_tr(sym("Object Defaults"));
    return nullptr;
}

void *inspector_color(object *, jrgba *color) {
    if (color)
        *color = {0.9, 0.9, 0.9, 1.0};
    return nullptr;
}

// Gives a size only; the position in the caller's rectangle is left as it was.
void *inspector_rect(object *, qrect *rect) {
    if (rect)
        rect->width = 500, rect->height = 400;
    return nullptr;
}

void *inspector_clueclass(object *, symbol **name) {
    if (name)
        *name = sym("defaults");
    return nullptr;
}

qlong inspector_tabheight(object *) { return 30; }

void *inspector_tabextras(object *, symbol **text) {
    if (text)
        *text = sym("@scrollmode 1 @tabcolor 0.9 0.9 0.9 1.");
    return nullptr;
}

void *inspector_toolbarid(object *, symbol **id) {
    if (id)
        *id = sym("defaultswindow");
    return nullptr;
}

void *inspector_customize(object *, object *inspector) {
    if (inspector)
        object_attr_setlong(inspector, sym("name_width"), 240);
    return nullptr;
}

void *inspector_getcommontabname(object *, symbol **name) {
    if (name)
        *name = symbol_tr(sym("Patcher"));
    return nullptr;
}

// The inspector's own row types are above this folder: its filter is
// handed the inspected object and the row's attribute object.
qlong patcher_tab_filter(object *, object *attr) {
    // Compares with the untranslated symbol, which is what defaults_fromdictionary files patcher
    // defaults under; only the tab's visible name is translated. Without an attribute the answer
    // is 0 and the row stays out of the tab.
    return attr && object_attr_getsym(attr, sym("category")) == sym("Patcher");
}

void *inspector_getcommontabfiltermethod(object *, method *filter) {
    if (filter)
        *filter = qor::as_method(patcher_tab_filter);
    return nullptr;
}

} // namespace

namespace qor {

void defaults_markchanged() { state().changed = true; }
bool defaults_changed() { return state().changed; }

// Refuses both kinds of slash on every platform and two dots anywhere: "my.skin" passes, "a..b"
// and "a/b" do not.
bool defaults_single_component(const char *name) {
    return name && *name && !std::strchr(name, '/') && !std::strchr(name, '\\') &&
           std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0 &&
           !std::strstr(name, "..");
}

// The three commands use ATOM_GIMMEBACK because they answer through a result atom. The inspector
// methods are ATOM_CANT, for calls from code and not for messages typed in a patch.
void defaults_addsavedmethods(qorclass *c) {
    class_addmethod(c, as_method(loadskin), "loadskin", ATOM_GIMMEBACK, 0);
    class_addmethod(c, as_method(saveskin), "saveskin", ATOM_GIMMEBACK, 0);
    class_addmethod(c, as_method(defaultdefaults), "defaultdefaults", ATOM_GIMMEBACK, 0);
    class_addmethod(c, as_method(inspector_title), "inspector_title", ATOM_CANT, 0);
    class_addmethod(c, as_method(inspector_color), "inspector_color", ATOM_CANT, 0);
    class_addmethod(c, as_method(inspector_rect), "inspector_rect", ATOM_CANT, 0);
    class_addmethod(c, as_method(inspector_clueclass), "inspector_clueclass", ATOM_CANT, 0);
    class_addmethod(c, as_method(inspector_tabheight), "inspector_tabheight", ATOM_CANT, 0);
    class_addmethod(c, as_method(inspector_tabextras), "inspector_tabextras", ATOM_CANT, 0);
    class_addmethod(c, as_method(inspector_toolbarid), "inspector_toolbarid", ATOM_CANT, 0);
    class_addmethod(c, as_method(inspector_customize), "inspector_customize", ATOM_CANT, 0);
    // The same function answers this name too, so both inspectors get the wider name column.
    class_addmethod(c, as_method(inspector_customize), "inspector_editor", ATOM_CANT, 0);
    class_addmethod(c, as_method(inspector_getcommontabname), "inspector_getcommontabname",
                    ATOM_CANT, 0);
    class_addmethod(c, as_method(inspector_getcommontabfiltermethod),
                    "inspector_getcommontabfiltermethod", ATOM_CANT, 0);
}

} // namespace qor

void defaults_startup() {
    object *store = defaults_getinstance();
    if (!store)
        return;
    // Reading the definitions adds attributes to the store, so the attribute table can be made
    // read-only only after this.
    defaults_getdefinitions(store);
    void *attrs = nullptr;
    if (object_obex_lookup(store, sym("attributes"), &attrs) == QERR_NONE && attrs)
        hashtab_readonly(static_cast<hashtab *>(attrs), 1);
    int16_t path = 0;
    // Last, since the saved values are applied to the attributes defined above.
    if (preferences_path(nullptr, 0, &path) == QERR_NONE && path)
        restore(store, kSavedFile, path, Kept::startup);
}

// Without a store or a change nothing is written, but the dictionaries are released all the same.
void defaults_shutdown() {
    SavedState &s = state();
    object *store = defaults_peekinstance();
    int16_t path = 0;
    // The two flags together keep the file to what differs from the first values. This has to come
    // before the frees below, as values for names the store does not define are written from those
    // dictionaries.
    if (store && s.changed && preferences_path(nullptr, 1, &path) == QERR_NONE && path)
        qor::preferences_savefile(store, kSection, kSavedFile, path,
                                  qor::PREFERENCES_WRITE_ALL | qor::PREFERENCES_WRITE_NONDEFAULT);
    if (s.read)
        object_free(s.read);
    // Cleared so that a later call does not free the same dictionary twice; values pointed into it
    // and goes with it.
    s.read = nullptr;
    s.values = nullptr;
    for (dictionary *d : s.skins)
        object_free(d);
    s.skins.clear();
}
