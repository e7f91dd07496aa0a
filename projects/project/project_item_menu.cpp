/*
** projects/project/project_item_menu.cpp
** The context menus of the project view: an item's entries, which depend
** on where its file lies and what the searches find, and what each chosen
** entry does; a header's two ways of adding files into its category.
** Entries beginning with "(" are shown disabled, "-" is a separator.
*/
#include "projects/project/project_internal.h"

#include "core/classes/class_record.h"

#include "qor/eventcontext.h"
#include "qor/fileformat.h"
#include "qor/filekind.h"
#include "qor/loader.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcherfile.h"
#include "qor/path.h"
#include "qor/qelem.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/translation.h"

#include <cstring>
#include <string>
#include <vector>

namespace qor::project {
namespace {

// Kinds are compared by pointer, which works because gensym returns one symbol per distinct
// string. The menu uses the answer to enable the patcher entries, and update_dependencies to
// refuse every other kind.
bool is_patcher_or_help(const DataSpec *d) {
    return d->kind == gensym("patcher") || d->kind == gensym("helpfile");
}

// The entries as a new block of translated symbols, which the caller
// frees.
void hand_out(const std::vector<const char *> &entries, qlong *count, symbol ***out) {
    *count = 0;
    *out = nullptr;
    auto **list = static_cast<symbol **>(sysmem_newptr(qlong(entries.size() * sizeof(symbol *))));
    // The outputs are still zero and null here and are set only once the list is filled, so a
    // failed allocation reads as an empty menu.
    if (!list)
        return;
    for (size_t i = 0; i < entries.size(); i++) {
        // A disabled entry keeps its mark in front of the translated text.
        const bool disabled = entries[i][0] == '(';
        const char *text = str_tr(entries[i] + (disabled ? 1 : 0));
        list[i] = disabled ? gensym(("(" + std::string(text)).c_str()) : gensym(text);
    }
    *count = qlong(entries.size());
    *out = list;
}

// Whether the project's own look-up finds the name. A name too long for the buffer with its
// terminator counts as not found.
bool cache_finds(ProjectRecord *x, const char *name) {
    char found[PATH_CHARS_MAX];
    if (std::strlen(name) >= sizeof found)
        return false;
    // The look-up takes a writable buffer, so it gets a copy and the item's symbol text stays as
    // it is.
    std::strcpy(found, name);
    int16_t where = 0;
    return doresolvefile(x, found, &where, false) == QERR_NONE;
}

} // namespace

// The position of an entry is its meaning: contextualmenuresult acts on the index alone. Each
// branch must therefore keep the places: 0 open, 1 reveal, 2 separator, 3 remove or include, 4
// open on load, 5 other version, 6 copy, 7 dependencies. An entry that does not apply is disabled
// with "(" instead of being left out.
std::vector<const char *> item_menu_entries(ProjectRecord *x, DataSpec *d) {
    const bool own = is_own_item(x, d);
    if (own && is_device(x))
        return {"Open"};
    // The short menu still has its removal entry at index 3, the same place as in the full menu,
    // so one case serves both.
    if (!has_path(x) || d->missing || own)
        return {"(Open", "(Reveal in Finder", "-", "Remove From Project"};
    std::vector<const char *> e = {"Open", "Reveal in Finder", "-",
                                   d->explicit_ ? "Remove From Project" : "Include in Project"};
    if (d->explicit_ && is_patcher_or_help(d))
        e.push_back(d->toplevel ? "Don't Open on Project Load" : "Open on Project Load");
    else
        e.push_back("(Open on Project Load");
    int16_t where = 0;
    // Each of the three branches adds exactly two entries, for indices 5 and 6. For an item that
    // is not local, index 5 always runs use_other_version, even when it reads "Copy To Project
    // Folder"; that function copies the file itself when the search finds no local one.
    if (d->local) {
        e.push_back(global_locate(d->name->name, &where) ? "Use Global Version"
                                                         : "(Use Global Version");
        e.push_back(!d->missing && !tree_holds(x, d->name->name, &where)
                        ? "Copy to Project Folder"
                        : "(Copy to Project Folder, Overwriting Existing");
    } else if (!cache_finds(x, d->name->name)) {
        e.push_back("Copy To Project Folder");
        e.push_back("(Copy To Project Folder, Overwriting Existing");
    } else if (!tree_holds(x, d->name->name, &where)) {
        e.push_back("Use Version in Project Search Path");
        e.push_back("Copy To Project Folder");
    } else {
        e.push_back("Use Version in Project Folder");
        e.push_back("Copy to Project Folder, Overwriting Existing");
    }
    e.push_back(is_patcher_or_help(d) ? "Update Dependencies" : "(Update Dependencies");
    return e;
}

namespace {

void getcontextualmenu(ProjectRecord *x, void *category, symbol *name, qlong *count,
                       symbol ***entries) {
    // Both pointers are needed because they are cleared next; an item that view_item does not find
    // then leaves a count of 0 and a null list.
    if (!count || !entries)
        return;
    *count = 0;
    *entries = nullptr;
    if (DataSpec *d = view_item(x, category, name))
        hand_out(item_menu_entries(x, d), count, entries);
}

} // namespace

void reveal_in_file_manager(int16_t folder, const char *name) {
    // The message goes to a workspace object made just for this call and freed after it; when none
    // can be made, nothing is shown.
    object *ws = static_cast<object *>(object_new(gensym("nobox"), gensym("workspace")));
    if (!ws)
        return;
    atom args[2];
    atom_setlong(args, folder);
    atom_setsym(args + 1, gensym(name));
    typedmess(ws, gensym("revealinfinder"), 2, args);
    object_free(ws);
}

namespace {

// Every item's folders are found again: watchers set up anew and the open
// patchers told their search folders changed.
void update_all_folders(ProjectRecord *x) {
    eventcontext_begin(EVENTCONTEXT_UNKNOWN, 0, nullptr, x);
    // The inner loop walks a copy of each list, so a change to the list made during these calls
    // cannot upset the iteration.
    for (const auto &order : x->items->order)
        for (DataSpec *d : std::vector<DataSpec *>(order)) {
            project_watch_dataspec_forfile(x, d, 0);
            if (d->patcher && is_patcher_or_help(d))
                object_method(d->patcher, gensym("updatepathids"));
        }
    eventcontext_end();
}

// The shared last steps after an item's version or place has changed. The item's fields must be
// final before the call, since the watcher, the view's refresh and the written project all draw on
// them. The folder is only what the clients are told; the watcher gets 0 instead.
void common_ending(ProjectRecord *x, DataSpec *d, int16_t folder) {
    notify_clients(x, "modified", d->name->name, folder);
    project_watch_dataspec_forfile(x, d, 0);
    qelem_set(x->update);
    changed(x);
    update_all_folders(x);
}

// The project search for the item's name, the global version first when
// asked; the local answer of what it found.
bool search(ProjectRecord *x, DataSpec *d, bool global_first, int16_t *folder, qlong *local) {
    // The search may write to the name it is given, so it works on a copy of the item's.
    char name[PATH_CHARS_MAX];
    std::strcpy(name, d->name->name);
    uint32_t type = 0;
    *local = global_first ? 0 : 1;
    return locatefile_flags(x, name, folder, &type, nullptr, 0, 0, local) == QERR_NONE;
}

// Switches the item between its local and global version. For a local item nothing is copied and
// only the flag goes from 1 to 0. For one that is not, the local version is searched first; if
// what turns up is not local, it is copied into the project before the flag becomes 1.
void use_other_version(ProjectRecord *x, DataSpec *d) {
    int16_t folder = 0;
    qlong local = 0;
    const bool found = search(x, d, d->local != 0, &folder, &local);
    if (!d->local && found && !local) {
        int16_t target = 0;
        if (project_copylocalfile(x, category_of(d->kind), d->name->name, folder, &target) ==
            QERR_NONE)
            d->folder = 0;
    }
    d->local = d->local ? 0 : 1;
    common_ending(x, d, d->folder);
}

// Copies the version the item uses now: the global one is searched first for an item that is not
// local, the local one for an item that is. A failed search or copy returns before the item is
// touched, so it goes on naming the file it had.
void copy_to_project(ProjectRecord *x, DataSpec *d) {
    int16_t folder = 0;
    qlong local = 0;
    if (!search(x, d, d->local == 0, &folder, &local))
        return;
    int16_t target = 0;
    if (project_copylocalfile(x, category_of(d->kind), d->name->name, folder, &target) !=
        QERR_NONE)
        return;
    d->local = 1;
    d->folder = 0;
    common_ending(x, d, target);
}

// The file's type, or the first of its kind's when the file's own says
// no document (a patcher saved under another suffix).
uint32_t document_type(DataSpec *d, const char *name, int16_t folder) {
    uint32_t type = 0;
    fileformat_filetype(name, folder, &type, nullptr, 0, 1);
    // Only a type that is known and is not plain text is taken as it stands; 0 and TEXT go on to
    // the kind's list.
    if (type && type != FOURCC('T', 'E', 'X', 'T'))
        return type;
    qlong count = 0;
    uint32_t *types = nullptr;
    qlong allocated = 0;
    filekind_getfiletypes(d->kind, &count, &types, &allocated);
    // The text form of a document reads whatever its suffix; else the
    // kind's first type.
    for (qlong i = 0; types && i < count; i++)
        if (types[i] == FOURCC('J', 'S', 'O', 'N'))
            type = types[i];
    // Reached with TEXT only when the kind lists no JSON type. A file of type 0 stays 0 in that
    // case, as the first type replaces TEXT alone.
    if (type == FOURCC('T', 'E', 'X', 'T') && count > 0 && types)
        type = types[0];
    // The list is freed only when the call reports that it allocated it.
    if (allocated && types)
        sysmem_freeptr(types);
    return type;
}

// "name.bak.suffix": ".bak" before the last ".", or appended.
std::string backup_name(const std::string &name) {
    // Only the last dot counts: "a.b.qorpat" gives "a.b.bak.qorpat", and "a" gives "a.bak".
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name + ".bak" : name.substr(0, dot) + ".bak" + name.substr(dot);
}

// The name in the current suffixes: "synth.json" and "synth" both give "synth.qorpat", and
// "synth.help" gives "synth.qorhelp". Both help suffixes are tested because ".qorhelp" does not
// contain ".help" with its dot.
std::string resaved_name(const std::string &name) {
    const size_t dot = name.rfind('.');
    const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    const std::string suffix = dot == std::string::npos ? "" : name.substr(dot);
    const bool help = suffix.find(".help") != std::string::npos ||
                      suffix.find(".qorhelp") != std::string::npos;
    return stem + (help ? ".qorhelp" : ".qorpat");
}

// Loads the item's patcher in the project's context and saves it again in the same folder, under
// the name resaved_name gives. An open patcher is closed first and shown again at the end; if it
// stays open, nothing is done.
void update_dependencies(ProjectRecord *x, DataSpec *d) {
    if (!is_patcher_or_help(d))
        return;
    const bool was_open = d->patcher != nullptr;
    if (d->patcher) {
        // The project hears the patcher's going while still attached: a
        // patcher the user keeps open is still recorded afterwards.
        object_method(d->patcher, gensym("wclose"));
        if (d->patcher)
            return;
    }
    char name[PATH_CHARS_MAX];
    int16_t folder = 0;
    qlong local = 0;
    // Kept because the item may be renamed below, while the other items' parents still hold the
    // old name.
    symbol *old_name = d->name;
    if (project_locate_dataspec(x, d, name, &folder, &local) == QERR_NONE && folder &&
        folder != kDeviceFolder) {
        // The watcher goes before the file is written, so it cannot report this save as a change
        // from outside; watching is set up again after the save.
        if (d->watcher)
            object_free(d->watcher);
        d->watcher = nullptr;
        const std::string bak = backup_name(name);
        const std::string saved = resaved_name(name);
        // The backup has to come first: for "drum.qorpat" the saved name is the same, so the save
        // overwrites the original. Without a backup nothing is saved.
        if (path_copyfile(folder, name, folder, bak.c_str()) != QERR_NONE) {
            object_error(&x->ob, "could not back up %s", name);
        } else {
            // The load and the save both run with the project as context; nothing between here and
            // eventcontext_end may return early, or the context would stay open.
            eventcontext_begin(EVENTCONTEXT_UNKNOWN, 0, nullptr, x);
            const uint32_t type = document_type(d, name, folder);
            object *p = primload_type(name, folder, type);
            qerr err = QERR_GENERIC;
            if (p) {
                err = jpatcher_saveto(p, nullptr, saved.c_str(), folder, 0);
                object_free(p);
            }
            eventcontext_end();
            if (!p || err != QERR_NONE) {
                object_error(&x->ob, "could not update the dependencies of %s", name);
            } else if (saved != d->name->name) {
                // The item is taken out before its name changes and added again after, so that
                // look-ups by name never hold it under a name it no longer has.
                item_unlink(x, d);
                d->name = gensym(saved.c_str());
                d->foundknown = 1;
                d->found = folder;
                project_add_dataspec(x, d);
                changed(x);
            }
        }
        project_watch_dataspec_forfile(x, d, folder);
    } else {
        return;
    }
    remove_from_parents(x, old_name);
    qelem_set(x->update);
    if (was_open)
        project_open_dataspec_vis(x, d, true);
}

void contextualmenuresult(ProjectRecord *x, void *category, symbol *name, qlong index) {
    // The item is looked up afresh from category and name, so one that has gone since the menu was
    // shown is ignored.
    DataSpec *d = view_item(x, category, name);
    if (!d)
        return;
    // The indices are the places item_menu_entries gives its entries; 2 is the separator and falls
    // to the default.
    switch (index) {
    case 0:
        project_open_dataspec_vis(x, d, true);
        break;
    case 1: {
        char file[PATH_CHARS_MAX];
        int16_t folder = 0;
        qlong local = d->local;
        if (project_locate_dataspec(x, d, file, &folder, &local) == QERR_NONE)
            reveal_in_file_manager(folder, file);
        break;
    }
    case 3:
        // The view lets go of its selection first, since the item may be removed just below.
        if (x->viewbox)
            object_method(x->viewbox, gensym("deselect"));
        if (d->explicit_) {
            project_delete_dataspec(x, d, false);
        } else {
            d->explicit_ = 1;
            changed(x);
        }
        qelem_set(x->update);
        break;
    case 4:
        d->toplevel = d->toplevel ? 0 : 1;
        changed(x);
        qelem_set(x->update);
        break;
    case 5:
        use_other_version(x, d);
        break;
    case 6:
        copy_to_project(x, d);
        break;
    case 7:
        update_dependencies(x, d);
        break;
    default:
        break;
    }
}

void getheadercontextualmenu(ProjectRecord *x, void *category, qlong *count, symbol ***entries) {
    if (!count || !entries)
        return;
    *count = 0;
    *entries = nullptr;
    // An unknown category has a negative index and leaves the menu empty.
    if (category_index(category) >= 0 && x->items)
        hand_out({"Add Existing File...", "Add New File..."}, count, entries);
}

void headercontextualmenuresult(ProjectRecord *x, void *category, qlong index) {
    const int c = category_index(category);
    if (c < 0)
        return;
    // The indices follow the two entries handed out above. Only the new file is given the
    // category; adding an existing one passes just the project.
    if (index == 0)
        project_add_existingfile(x);
    else if (index == 1)
        project_do_add_newfile(x, category_reference(c));
}

} // namespace

void itemmenu_initclass(qorclass *c) {
    class_addmethod(c, as_method(getcontextualmenu), "getcontextualmenu", ATOM_CANT, 0);
    class_addmethod(c, as_method(contextualmenuresult), "contextualmenuresult", ATOM_CANT, 0);
    class_addmethod(c, as_method(getheadercontextualmenu), "getheadercontextualmenu", ATOM_CANT,
                    0);
    class_addmethod(c, as_method(headercontextualmenuresult), "headercontextualmenuresult",
                    ATOM_CANT, 0);
}

} // namespace qor::project
