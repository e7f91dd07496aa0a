/*
** projects/project/project_contents.cpp
** Files joining a project: one by name, a folder and all its subfolders,
** the files chosen in the multiple-file open dialog, and a new file made
** through the save dialog; an item moved within its category's order, and
** a file copied into its category folder.
*/
#include "projects/project/project_internal.h"

#include "files/formats/filekind_internal.h"
#include "patcher/prototypes/patcher_templates.h"
#include "windows/dialogs/file_panels.h"
#include "windows/dialogs/jdialog.h"

#include "qor/attr.h"
#include "qor/filedialog.h"
#include "qor/filekind.h"
#include "qor/fileformat.h"
#include "qor/linklist.h"
#include "qor/loader.h"
#include "qor/locatefile.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/patcherfile.h"
#include "qor/path.h"
#include "qor/pathlist.h"
#include "qor/post.h"
#include "qor/qelem.h"
#include "qor/symbol.h"
#include "qor/sysfile.h"
#include "qor/sysmem.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace qor::project {
namespace {

// Brings files into a project: the folder walk, the open dialog and the new-file dialog all end in
// project_add_file, which finds the file's category, decides whether the item is local and adds a
// DataSpec for it. Small look-up helpers tell whether a name leads back to the same folder through
// the global search or the project's cache, and so whether the item has to remember its folder.
// Code that writes files rebuilds the path cache before the next look-up, and changes to the items
// queue x->update and mark the project changed.
bool property_yes(const char *name, int16_t folder, const char *key) {
    // Only the exact text "yes" counts; a missing property or "Yes" answers false.
    symbol *value = classfilename_getproperty_forfile(gensym(name), folder, gensym(key));
    return value && std::strcmp(value->name, "yes") == 0;
}

// Externals the installation ships, or that its author keeps out of
// collectives, never travel with a project.
bool external_refused(const char *name, int16_t folder) {
    if (property_yes(name, folder, "q52factoryexternal")) {
        object_warn(nullptr, "%s: cannot add Q52 factory externals to projects", name);
        return true;
    }
    if (property_yes(name, folder, "q52excludefromcollectives")) {
        object_warn(nullptr, "%s: cannot add excluded external to projects", name);
        return true;
    }
    return false;
}

bool in_project_tree(ProjectRecord *x, int16_t folder) {
    return has_path(x) && (folder == x->folder || path_inpath(folder, x->folder));
}

bool global_finds_in(const char *name, int16_t folder) {
    int16_t where = 0;
    // Finding the name is not enough: if a file of the same name in another folder comes first in
    // the search, the answer is false, because the name alone would lead to the wrong file.
    return global_locate(name, &where) && where == folder;
}

bool cache_finds_in(ProjectRecord *x, const char *name, int16_t folder) {
    char found[PATH_CHARS_MAX];
    // The look-up takes a writable buffer, so the name is copied; a name that leaves no room for
    // the closing zero counts as not found.
    if (std::strlen(name) >= sizeof found)
        return false;
    std::strcpy(found, name);
    int16_t where = 0;
    return doresolvefile(x, found, &where, false) == QERR_NONE && where == folder;
}

void move_before(ProjectRecord *x, int category, DataSpec *d, const char *before) {
    DataSpec *anchor = item_find_exact(x, category, gensym(before));
    if (!anchor || anchor == d)
        return;
    auto &order = x->items->order[category];
    // The item is taken out before the anchor is searched for, since erasing shifts the positions
    // behind it. With a, b, c and c placed before a, the order becomes a, b and then c, a, b.
    order.erase(std::remove(order.begin(), order.end(), d), order.end());
    order.insert(std::find(order.begin(), order.end(), anchor), d);
}

bool is_patcher_kind(symbol *kind) {
    return kind == gensym("patcher") || kind == gensym("helpfile");
}

// A new patcher file: the default template's document, else an empty
// patcher.
bool save_new_patcher(const char *name, int16_t folder) {
    object *p = nullptr;
    symbol *box = gensym("box");
    symbol *template_name = templates_getdefaultname(box);
    if (template_name && template_name->name[0])
        p = templates_load(template_name, box);
    if (!p)
        p = static_cast<object *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr));
    if (!p)
        return false;
    const qerr err = jpatcher_saveto(p, nullptr, name, folder, 0);
    // The patcher exists only to be written out and is freed whether or not the save worked.
    object_free(p);
    return err == QERR_NONE;
}

bool create_empty(const char *name, int16_t folder, uint32_t type) {
    filehandle fh = nullptr;
    // An existing file is kept and cut to length zero; only a missing one is created with the
    // given type.
    if (path_exists(folder, name)) {
        if (path_opensysfile(name, folder, &fh, PATH_RW_PERM) != QERR_NONE)
            return false;
        const qerr err = sysfile_seteof(fh, 0);
        sysfile_close(fh);
        return err == QERR_NONE;
    }
    if (path_createsysfile(name, folder, type, &fh) != QERR_NONE)
        return false;
    sysfile_close(fh);
    return true;
}

} // namespace

// Returns 1 only when a new item was added. A file that is refused or already in the project gives
// 0 and leaves *out null, so 0 doesn't always mean failure.
qlong project_add_file(ProjectRecord *x, const char *name, int16_t folder, const char *before,
                       DataSpec **out) {
    if (out)
        *out = nullptr;
    if (folder > 0)
        return 0;
    symbol *kind = nullptr;
    if (filekind_getname(name, folder, &kind) != QERR_NONE || !kind)
        return 0;
    const int category = category_of(kind);
    if (category < 0)
        return 0;
    if (categories()[size_t(category)].name == gensym("externals") &&
        external_refused(name, folder))
        return 0;
    // The name is compared without regard to case, so "Kick.wav" finds "kick.wav". An item whose
    // file is present is at most marked explicit and not added twice; a missing one is deleted
    // first, so that the new item can take its name.
    if (DataSpec *existing = item_find_anycase(x, name)) {
        if (!existing->missing) {
            if (!existing->explicit_) {
                existing->explicit_ = 1;
                qelem_set(x->update);
                changed(x);
            }
            return 0;
        }
        project_delete_dataspec(x, existing, true);
    }
    char local = 1;
    int16_t where = folder;
    bool record_folder = false;
    // Three cases. With autolocalize on, a file from outside the project tree is copied in, and
    // the item is local with the category folder as its place. Otherwise a file the global search
    // finds in this same folder is not local. Anything else is local, and its folder is recorded
    // only when the project's cache would not lead back to it.
    if (has_path(x) && x->autolocalize && !in_project_tree(x, folder)) {
        int16_t target = 0;
        if (project_copylocalfile(x, category, name, folder, &target) != QERR_NONE || !target)
            return 0;
        where = target;
    } else if (global_finds_in(name, folder)) {
        local = 0;
    } else {
        record_folder = !cache_finds_in(x, name, folder);
    }
    // The first patcher to join an empty "patchers" category becomes the top-level one; files of
    // other categories do not.
    const char toplevel = category == 0 && x->items->order[0].empty() ? 1 : 0;
    DataSpec *d = project_create_dataspec_forfile(x, name, where, 1, local, toplevel);
    if (!d)
        return 0;
    // Zero means that the item is found by searching; the folder is stored only when a search
    // would miss it or find another file.
    d->folder = record_folder ? where : 0;
    d->found = where;
    d->foundknown = 1;
    // Until the project accepts the item it belongs to this function, so a refusal has to release
    // it here.
    if (!project_add_dataspec(x, d)) {
        dataspec_release(d);
        return 0;
    }
    if (before)
        move_before(x, category, d, before);
    changed(x);
    if (out)
        *out = d;
    return 1;
}

qlong project_addfolder(ProjectRecord *x, int16_t folder) {
    // The empty name asks about the folder itself. Files that are turned away further down don't
    // change the result, which is 0 once the walk has started.
    if (!path_namesfolder(folder, "", 0))
        return -1;
    for (const FolderEntry &e : folder_entries(folder)) {
        const std::string &entry = e.name;
        if (!e.is_folder()) {
            project_add_file(x, entry.c_str(), folder, nullptr, nullptr);
            continue;
        }
        int16_t sub = 0;
        // A subfolder that can't be resolved is reported and skipped, and its neighbours are still
        // added.
        if (path_getpath(folder, entry.c_str(), &sub) != QERR_NONE || !sub) {
            cpost("project_addfolder: could not add path %s\n", entry.c_str());
            continue;
        }
        project_addfolder(x, sub);
    }
    qelem_set(x->update);
    return 0;
}

void project_add_existingfile(ProjectRecord *x) {
    linklist *chosen = nullptr;
    const int16_t start = has_path(x) ? x->folder : 0;
    if (jdialog_open_dialog_multi(&chosen, start, nullptr, 0) != QERR_NONE || !chosen)
        return;
    for (qlong i = 0; i < linklist_getsize(chosen); i++) {
        auto *file = static_cast<_chosenfile *>(linklist_getindex(chosen, i));
        if (!file)
            continue;
        // An entry with an empty filename stands for a chosen folder, which is added with all it
        // holds.
        if (file->filename[0])
            project_add_file(x, file->filename, file->path, nullptr, nullptr);
        else
            project_addfolder(x, file->path);
    }
    object_free(chosen);
    qelem_set(x->update);
}

void project_do_add_newfile(ProjectRecord *x, symbol *category) {
    char name[PATH_CHARS_MAX] = "New File.qorpat";
    const uint32_t types[2] = {FOURCC('J', 'S', 'O', 'N'), FOURCC('T', 'E', 'X', 'T')};
    dialog_setkey(FOURCC('p', 's', 'p', 'j'));
    if (has_path(x)) {
        // The name is folded because the table's names are lower case: "Media" becomes "media" and
        // gives 1. An unknown or null category gives -1, and the dialog starts in the project
        // folder.
        const int c = category ? category_named(fold(category->name).c_str()) : -1;
        const int16_t start = c >= 0 ? project_getpathforcategory(x, c) : x->folder;
        saveasdialog_pathset(start ? start : x->folder, 1);
    }
    int16_t folder = 0;
    uint32_t type = types[0];
    if (saveasdialog_extended(name, &folder, &type, types, 2) != QERR_NONE)
        return;
    symbol *kind = nullptr;
    // The file may not exist yet, so asking by folder can fail. The kind is then taken from the
    // name and the chosen type, and is "file" when that gives nothing either.
    if (filekind_getname(name, folder, &kind) != QERR_NONE || !kind || !kind->name[0]) {
        symbol *from_name = nullptr;
        kind = filekind_getname_fromfilename(name, type, &from_name) == QERR_NONE && from_name &&
                       from_name->name[0]
                   ? from_name
                   : gensym("file");
    }
    // A file saved straight into the project folder is redirected to the folder of its category;
    // another folder chosen in the dialog is kept.
    if (has_path(x) && folder == x->folder) {
        const int16_t target = project_getpathforcategory(x, category_of(kind));
        if (target)
            folder = target;
    }
    const bool made = is_patcher_kind(kind) ? save_new_patcher(name, folder)
                                            : create_empty(name, folder, type);
    if (!made) {
        object_error(&x->ob, "could not create file %s", name);
        return;
    }
    // project_add_file looks names up through the cache, which doesn't know the new file before
    // this.
    pathcache_rebuild(x);
    DataSpec *d = nullptr;
    if (!project_add_file(x, name, folder, nullptr, &d) || !d)
        return;
    project_organize_setup(x, false);
    object *p = project_open_dataspec_vis(x, d, true);
    // A new patcher is unlocked so that it can be edited at once; without a view there is nothing
    // to unlock.
    if (p && is_patcher_kind(d->kind))
        if (object *view = jpatcher_get_firstview(p))
            object_attr_setlong(view, gensym("locked"), 0);
    qelem_set(x->update);
}

qlong project_reorderitem(ProjectRecord *x, symbol *category, symbol *name, qlong index) {
    if (!x || !category || !name || index < 0)
        return -1;
    const int c = category_named(fold(category->name).c_str());
    DataSpec *d = item_find_exact(x, c, name);
    if (!d)
        return -1;
    auto &order = x->items->order[c];
    order.erase(std::remove(order.begin(), order.end(), d), order.end());
    // The index counts positions after the item was taken out: in a, b, c, d, moving a to 2 gives
    // b, c, a, d. A larger index, such as 99, is cut to the size and puts the item last.
    order.insert(order.begin() + std::min<qlong>(index, qlong(order.size())), d);
    qelem_set(x->update);
    changed(x);
    return 0;
}

qerr project_copylocalfile(ProjectRecord *x, int category, const char *name, int16_t folder,
                           int16_t *out) {
    if (out)
        *out = 0;
    const int16_t target = project_getpathforcategory(x, category);
    if (!target)
        return QERR_GENERIC;
    // A file already in its category folder is not copied onto itself, but the call still succeeds
    // and reports the folder.
    if (target != folder && path_copyfile(folder, name, target, nullptr) != QERR_NONE) {
        object_error(&x->ob, "could not copy %s into the project", name);
        return QERR_GENERIC;
    }
    pathcache_rebuild(x);
    if (out)
        *out = target;
    return QERR_NONE;
}

bool global_locate(const char *name, int16_t *where) {
    char found[PATH_CHARS_MAX];
    *where = 0;
    if (!name || std::strlen(name) >= sizeof found)
        return false;
    std::strcpy(found, name);
    uint32_t type = 0;
    // The default folder is left out of the search, so the answer doesn't change with the folder
    // that happens to be current.
    return locatefile_extended_flags_internal(found, where, &type, nullptr, 0,
                                              LOCATEFILE_SKIP_DEFAULT) == QERR_NONE;
}

bool tree_holds(ProjectRecord *x, const char *name, int16_t *where) {
    *where = 0;
    if (!has_path(x) || !name)
        return false;
    if (path_exists(x->folder, name)) {
        *where = x->folder;
        return true;
    }
    each_subfolder(
        x->folder,
        [&](int16_t sub) {
            // The callback can't end the walk, so the test of *where keeps the first match from
            // being replaced by a later one.
            if (!*where && path_exists(sub, name))
                *where = sub;
        },
        0);
    return *where != 0;
}

} // namespace qor::project
