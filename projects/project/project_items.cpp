/*
** projects/project/project_items.cpp
** A project's items: records made for files, found by name (exactly, or
** without regard to case through one folded index), located on disk,
** added to their category, removed with the parents cascade, freed, and
** opened as patchers inside the project's event context.
*/
#include "projects/project/project_internal.h"

#include "files/formats/filekind_internal.h"
#include "files/loading/loading_hooks.h"
#include "patcher/patchers/patcher_record.h"

#include "qor/eventcontext.h"
#include "qor/fileformat.h"
#include "qor/filedialog.h"
#include "qor/filekind.h"
#include "qor/loader.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/patcherfile.h"
#include "qor/attr.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/utils.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace qor::project {
namespace {

// Keeps a project's item records in four containers that must agree: each category's order, the
// exact names, the folded names, and the record's category. A record is created detached, enters
// all four in project_add_dataspec, and leaves them in item_unlink before project_free_dataspec
// destroys it; project_iterate_specs does that pair for a visitor that asks. Locating a file may
// rewrite the record's folder, and creation hands what it found to the add so that the search runs
// once. Opening a patcher attaches the project to it and raises openpatchers, which freeing the
// item lowers again.
constexpr uint32_t kDeviceType = FOURCC('q', 'd', 'e', 'v');

// The position of an item in its category's order; -1 when absent.
qlong position(const std::vector<DataSpec *> &order, DataSpec *d) {
    auto it = std::find(order.begin(), order.end(), d);
    return it == order.end() ? -1 : qlong(it - order.begin());
}

} // namespace

// Decides between the two ways project_open_dataspec_vis opens a file: true sends it to
// primload_type, false to the text editor hook.
bool opens_as_document(uint32_t type) {
    return type == FOURCC('J', 'S', 'O', 'N') || type == FOURCC('T', 'E', 'X', 'T') ||
           type == FOURCC('q', 'o', 'r', 'b') || type == kDeviceType ||
           type == FOURCC('q', 'S', 'n', 'p');
}

void notify_clients(ProjectRecord *x, const char *message, const char *name, int16_t path) {
    // A project is held in no box: with no client and no ear of its own
    // nobody would hear, and a project read with thousands of items would
    // build a notice for each in vain.
    if (!(object_obex_flags_get(&x->ob) & (OBEX_FLAG_SELFNOTIFY | OBEX_FLAG_HASCLIENTS)))
        return;
    dictionary *info = dictionary_new();
    if (!info)
        return;
    dictionary_appendsym(info, gensym("filename"), gensym(name));
    dictionary_appendlong(info, gensym("path"), path);
    object_notify(x, gensym(message), info);
    // The dictionary lives for the length of the notification, so a listener that wants its
    // entries later must copy them.
    object_free(info);
}

// An existing table is kept, so starting afresh takes items_free first. A failed allocation leaves
// x->items null, which project_new tests.
void items_init(ProjectRecord *x) {
    if (!x->items)
        x->items = new (std::nothrow) ItemTable;
}

void items_free(ProjectRecord *x) {
    if (!x->items)
        return;
    // The answer 1 has each item unlinked and freed, closing the patchers opened for them. The
    // table must still exist while this runs, because item_unlink works on it.
    project_iterate_specs(x, [](DataSpec *) { return 1; });
    delete x->items;
    x->items = nullptr;
}

qlong item_count(ProjectRecord *x) {
    qlong n = 0;
    for (const auto &order : x->items->order)
        n += qlong(order.size());
    return n;
}

// The name is looked up as a symbol, so case counts. A category of -1, as deleteitem passes for a
// null category, finds nothing.
DataSpec *item_find_exact(ProjectRecord *x, int category, symbol *name) {
    if (!x->items || category < 0 || category >= kCategoryCount)
        return nullptr;
    auto &exact = x->items->exact[category];
    auto it = exact.find(name);
    return it == exact.end() ? nullptr : it->second;
}

// Several items may share one folded name, in different categories or differing in case, so the
// winner is chosen by rank and not by the order of adding. The category is written when a folded
// entry exists; after an early null it keeps the caller's value.
DataSpec *item_find_anycase(ProjectRecord *x, const char *name, int *category) {
    if (!x->items || !name)
        return nullptr;
    auto it = x->items->folded.find(fold(name));
    if (it == x->items->folded.end() || it->second.empty())
        return nullptr;
    // Categories in table order, then each category's own order.
    DataSpec *best = nullptr;
    // One past the last category, so the first record met becomes the best so far. After that a
    // lower category wins, then a lower position: the third item of category 0 beats the first of
    // category 2.
    int best_category = kCategoryCount;
    qlong best_position = 0;
    for (DataSpec *d : it->second) {
        const int c = x->items->category[d];
        const qlong p = position(x->items->order[c], d);
        if (c < best_category || (c == best_category && p < best_position)) {
            best = d;
            best_category = c;
            best_position = p;
        }
    }
    if (category)
        *category = best ? best_category : -1;
    return best;
}

// Takes the record out of the table without freeing it; an unknown record is left alone. The keys
// are rebuilt from d->name, so the name must not change between the add and this call. The
// category comes from the table and not from d->kind, which may have changed since.
void item_unlink(ProjectRecord *x, DataSpec *d) {
    ItemTable *t = x->items;
    auto c = t->category.find(d);
    if (c == t->category.end())
        return;
    auto &order = t->order[c->second];
    order.erase(std::remove(order.begin(), order.end(), d), order.end());
    auto e = t->exact[c->second].find(d->name);
    // A later item with the same name and category takes over the exact entry, so it is erased
    // only while it still points at this record.
    if (e != t->exact[c->second].end() && e->second == d)
        t->exact[c->second].erase(e);
    auto f = t->folded.find(fold(d->name->name));
    if (f != t->folded.end()) {
        auto &list = f->second;
        list.erase(std::remove(list.begin(), list.end(), d), list.end());
        if (list.empty())
            t->folded.erase(f);
    }
    // Last, because c->second chose the containers used above.
    t->category.erase(c);
}

// True for the item that stands for the project's own patcher, as opposed to one loaded from a
// file; deleteitem refuses to remove it.
bool is_own_item(ProjectRecord *x, DataSpec *d) {
    if (!d->devicepatcher)
        return false;
    jpatcher *p = patcher_record(d->devicepatcher);
    return p && p->project == &x->ob;
}

// Answers 1 when the name is free in all categories, case ignored, otherwise 0 with the clashing
// item in found.
qlong project_itemname_is_unique(ProjectRecord *x, const char *name, DataSpec **found) {
    DataSpec *d = item_find_anycase(x, name);
    if (found)
        *found = d;
    return d ? 0 : 1;
}

// The visitor answers 0 to go on, 1 to have the item unlinked and freed, 2 to stop, which returns
// -1. The visitor must not free the table itself, since the walk holds a reference into it.
qlong project_iterate_specs(ProjectRecord *x, const std::function<int(DataSpec *)> &visit) {
    if (!x->items)
        return 0;
    for (int c = 0; c < kCategoryCount; c++) {
        auto &order = x->items->order[c];
        // Backwards, so that removing the current item shifts none of those still to come.
        for (size_t i = order.size(); i-- > 0;) {
            // A visit, or the closing of a patcher, may remove other items too. If five items
            // shrink to two while the last is visited, indexes 3 and 2 are passed over and the
            // walk resumes at 1.
            if (i >= order.size())
                continue;
            DataSpec *d = order[i];
            const int answer = visit(d);
            if (answer == 2)
                return -1;
            if (answer == 1) {
                item_unlink(x, d);
                project_free_dataspec(x, d);
            }
        }
    }
    return 0;
}

// Packs the booleans into one number: a top-level, explicit item whose file is missing gives 1 + 2
// + 8 = 11.
qlong dataspec_flags(const DataSpec *d) {
    return (d->toplevel ? 1 : 0) | (d->explicit_ ? 2 : 0) | (d->local ? 4 : 0) |
           (d->missing ? 8 : 0) | (d->localchanged ? 16 : 0) | (d->mark ? 32 : 0);
}

// For a record that never entered the table: nobody is notified, no patcher is closed and
// openpatchers stays as it is. Items that were added go through project_free_dataspec.
void dataspec_release(DataSpec *d) {
    if (!d)
        return;
    if (d->watcher)
        object_free(d->watcher);
    delete d->parents;
    delete d;
}

// Tries the recorded folder, then the project's own files, then the wider search with the kind's
// file types. The name buffer needs PATH_CHARS_MAX characters and may come back changed. The
// device and recorded-folder answers leave type as the caller set it.
qerr project_locate_dataspec(ProjectRecord *x, DataSpec *d, char *name, int16_t *path,
                             qlong *local, uint32_t *type) {
    std::strcpy(name, d->name->name);
    if (local)
        *local = d->local;
    if (d->folder == kDeviceFolder) {
        if (!d->devicepatcher)
            return QERR_GENERIC;
        *path = kDeviceFolder;
        return QERR_NONE;
    }
    if (d->folder && path_exists(d->folder, name)) {
        *path = d->folder;
        return QERR_NONE;
    }
    uint32_t found_type = 0;
    if (d->local && doresolvefile(x, name, path, true, &found_type) == QERR_NONE) {
        // The recorded folder was zero or no longer held the file, so it is cleared and later
        // searches go by name.
        d->folder = 0;
        if (local)
            *local = 1;
        if (type)
            *type = found_type;
        return QERR_NONE;
    }
    qlong count = 0;
    uint32_t *types = nullptr;
    qlong allocated = 0;
    if (d->kind != gensym("file"))
        filekind_getfiletypes(d->kind, &count, &types, &allocated);
    // The search takes a 16-bit count, so a longer list is cut: 40000 types become 32767 instead
    // of wrapping to a negative number.
    const int16_t n = int16_t(std::min<qlong>(count, 32767));
    qlong answer = d->local ? 1 : 0; // a global item asks for the global version first
    const qerr err = locatefile_flags(x, name, path, &found_type, types, n, 0, &answer);
    // A local item remembers the folder where the project found it; if the global search answered
    // instead, the folder is cleared. A global item's folder is left alone.
    if (err == QERR_NONE && d->local)
        d->folder = answer ? *path : 0;
    if (local)
        *local = answer;
    if (type)
        *type = found_type;
    if (allocated && types)
        sysmem_freeptr(types);
    return err;
}

// Returns a record that belongs to the caller until project_add_dataspec takes it. A file that
// cannot be found still gives a record, marked missing; null means a bad name, no memory or a
// refused location.
DataSpec *project_create_dataspec(ProjectRecord *x, symbol *name, symbol *kind, char explicit_,
                                  char local, char toplevel, int16_t folder) {
    if (!name || !item_name_valid(name->name)) {
        object_error(&x->ob, "project %s: invalid item name %s", x->name ? x->name->name : "",
                     name ? name->name : "");
        return nullptr;
    }
    auto *d = new (std::nothrow) DataSpec{};
    if (!d)
        return nullptr;
    d->name = name;
    d->explicit_ = explicit_;
    d->local = local;
    d->toplevel = toplevel;
    d->folder = folder;
    if (!kind || !kind->name[0]) {
        symbol *found = nullptr;
        // The kind follows from the name alone: the file may be missing.
        kind = filekind_getname_fromfilename(name->name, 0, &found) == QERR_NONE && found &&
                       found->name[0]
                   ? found
                   : gensym("file");
    }
    d->kind = kind;
    char located[PATH_CHARS_MAX];
    int16_t path = 0;
    qlong answer = local;
    uint32_t type = 0;
    // Tells project_add_dataspec to use d->found, or the missing mark, instead of searching a
    // second time.
    d->foundknown = 1;
    if (project_locate_dataspec(x, d, located, &path, &answer, &type) != QERR_NONE) {
        d->missing = 1;
        return d;
    }
    d->found = path;
    if (!is_device(x) && path > 0) {
        dataspec_release(d);
        return nullptr;
    }
    // The file turned up somewhere other than the folder asked for, so that folder must not be
    // recorded.
    if (path != d->folder)
        d->folder = 0;
    // The search may have added a suffix or changed the case. The name has to be settled here,
    // before the record is indexed under it.
    if (std::strcmp(located, d->name->name) != 0)
        d->name = gensym(located);
    // The kind from the located name's suffix, without reading the file
    // again; a suffix the table does not know keeps the kind given.
    symbol *found = nullptr;
    if (filekind_getname_fromfilename(located, 0, &found) == QERR_NONE && found &&
        found->name[0])
        d->kind = found;
    // The file was found on the other side from the one asked for. Asked local (1) but found
    // globally (0), the item becomes global and localchanged records the switch.
    if ((answer != 0) != (d->local != 0)) {
        d->local = answer ? 1 : 0;
        d->localchanged = 1;
    }
    return d;
}

// A path of 0 means search by name; a negative path means that folder and no other, with null when
// the file is not there. The kind is then taken from the file itself, not from its name alone.
DataSpec *project_create_dataspec_forfile(ProjectRecord *x, const char *name, int16_t path,
                                          char explicit_, char local, char toplevel) {
    if (path > 0)
        return nullptr;
    if (!path)
        return project_create_dataspec(x, gensym(name), nullptr, explicit_, local, toplevel, 0);
    if (!item_name_valid(name)) {
        object_error(&x->ob, "project %s: invalid item name %s", x->name->name, name);
        return nullptr;
    }
    if (!path_exists(path, name))
        return nullptr;
    auto *d = new (std::nothrow) DataSpec{};
    if (!d)
        return nullptr;
    d->name = gensym(name);
    symbol *kind = nullptr;
    d->kind = filekind_getname(name, path, &kind) == QERR_NONE && kind ? kind : gensym("file");
    d->explicit_ = explicit_;
    d->local = local;
    d->toplevel = toplevel;
    d->folder = path;
    return d;
}

// The patcher is both devicepatcher and patcher, which project_free_dataspec recognises: it lowers
// the count raised here but does not close the patcher.
DataSpec *project_create_dataspec_forjpatcher(ProjectRecord *x, object *patcher) {
    auto *d = new (std::nothrow) DataSpec{};
    if (!d)
        return nullptr;
    d->name = x->name;
    d->kind = gensym("patcher");
    d->explicit_ = 1;
    d->local = 1;
    d->toplevel = 1;
    d->folder = kDeviceFolder;
    d->devicepatcher = patcher;
    d->patcher = patcher;
    x->openpatchers++;
    return d;
}

// On false the record is not in the table and still belongs to the caller. On true the table holds
// it until item_unlink.
bool project_add_dataspec(ProjectRecord *x, DataSpec *d) {
    const int c = category_of(d->kind);
    if (c < 0 || !x->items) {
        cpost("dictionary: bad catagory requested (%s)\n", d->kind ? d->kind->name : "");
        return false;
    }
    ItemTable *t = x->items;
    t->order[c].push_back(d);
    t->exact[c][d->name] = d;
    t->folded[fold(d->name->name)].push_back(d);
    t->category[d] = c;
    char name[PATH_CHARS_MAX];
    int16_t path = 0;
    qlong local = 0;
    if (d->foundknown) {
        std::strcpy(name, d->name->name);
        path = d->missing ? 0 : d->found;
        // The location from creation serves once; later calls search again, as the file may have
        // moved.
        d->foundknown = 0;
    } else if (project_locate_dataspec(x, d, name, &path, &local) != QERR_NONE) {
        std::strcpy(name, d->name->name);
        path = 0;
    }
    project_watch_dataspec_forfile(x, d, path);
    notify_clients(x, "add", name, path);
    return true;
}

// Removes one name from the parents of all items. With A removed, an item with parents A and B
// stays, while one with A alone is freed unless it is explicit. Items that never had parents are
// not touched.
void remove_from_parents(ProjectRecord *x, symbol *name) {
    project_iterate_specs(x, [&](DataSpec *d) {
        if (!d->parents)
            return 0;
        d->parents->erase(name);
        if (!d->parents->empty())
            return 0;
        delete d->parents;
        d->parents = nullptr;
        return d->explicit_ ? 0 : 1;
    });
}

void project_delete_dataspec(ProjectRecord *x, DataSpec *d, bool force) {
    symbol *name = d->name;
    if (!force && d->parents && !d->parents->empty()) {
        // Another item still needs this one, so it stays as a dependency: it loses its explicit
        // mark, and its name is withdrawn from the items that listed it as a parent.
        d->explicit_ = 0;
        remove_from_parents(x, name);
        changed(x);
        return;
    }
    // Unlinked before the pass over the parents, so that the pass cannot free the record ahead of
    // the call below.
    item_unlink(x, d);
    remove_from_parents(x, name);
    project_free_dataspec(x, d);
    changed(x);
}

// The record must already be unlinked, since the table is not touched here. The folder and name
// are copied first because the notice goes out after the record is gone.
void project_free_dataspec(ProjectRecord *x, DataSpec *d) {
    char name[PATH_CHARS_MAX];
    std::strcpy(name, d->name->name);
    const int16_t folder = d->folder;
    if (d->watcher)
        object_free(d->watcher);
    d->watcher = nullptr;
    delete d->parents;
    d->parents = nullptr;
    if (d->patcher && d->patcher != d->devicepatcher) {
        object *p = d->patcher;
        d->patcher = nullptr;
        // Detached before the patcher is closed, so that notify does not hear it end and
        // openpatchers drops once.
        object_detach_byptr(x, p);
        x->openpatchers--;
        // A patcher that outlives its window's closing (one never shown)
        // keeps no pointer to the project that is going.
        if (jpatcher *r = patcher_record(p); r && r->project == &x->ob)
            object_attr_setobj(p, gensym("project"), nullptr);
        object_method(p, gensym("wclose"));
        if (x->autoorganize && !x->freeing)
            project_organize(x, false);
    } else if (d->patcher) {
        d->patcher = nullptr;
        x->openpatchers--;
    }
    delete d;
    notify_clients(x, "delete", name, folder);
}

int16_t project_getpathforcategory(ProjectRecord *x, int category) {
    if (!has_path(x) || category < 0 || category >= kCategoryCount)
        return 0;
    const char *name = categories()[size_t(category)].name->name;
    int16_t folder = 0;
    if (path_getpath(x->folder, name, &folder) == QERR_NONE)
        return folder;
    // The project folder's own watcher would hear the new folder and
    // organise for nothing.
    project_filewatchers_stop(x);
    const qerr err = path_createfolder(x->folder, name, &folder);
    // Restarted whether or not the folder could be made.
    project_filewatchers_start(x);
    return err == QERR_NONE ? folder : 0;
}

// Returns the patcher, or null when the file was not found, failed to load or went to the text
// editor. An item already open is brought to the front, even when vis is false.
object *project_open_dataspec_vis(ProjectRecord *x, DataSpec *d, bool vis) {
    if (d->patcher) {
        object_method(d->patcher, gensym("front"));
        return d->patcher;
    }
    // From here there is a single way out, so that eventcontext_end below always matches this
    // call.
    eventcontext_begin(EVENTCONTEXT_UNKNOWN, 0, nullptr, x);
    object *p = nullptr;
    char name[PATH_CHARS_MAX];
    int16_t path = 0;
    qlong local = 0;
    uint32_t type = 0;
    if (d->devicepatcher) {
        p = d->devicepatcher;
    } else if (project_locate_dataspec(x, d, name, &path, &local) == QERR_NONE) {
        fileformat_filetype(name, path, &type, nullptr, 0, 1);
        if (!opens_as_document(type)) {
            if (auto open = loading_hooks().texteditor_openfile)
                open(name, path);
        } else {
            p = primload_type(name, path, type);
            if (p)
                recent_add(name, path, type, 0);
        }
    }
    if (p && patcher_record(p)) {
        if (jpatcher_filetype(p) != kDeviceType)
            object_attr_setobj(p, gensym("project"), &x->ob);
        if (vis)
            object_method(p, gensym("vis"));
        // The device's patcher was counted when its item was made. Others are attached here so
        // that notify hears them freed and can clear d->patcher.
        if (p != d->devicepatcher) {
            object_attach_byptr_register(x, p, gensym("nobox"));
            d->patcher = p;
            x->openpatchers++;
        }
    }
    eventcontext_end();
    return p;
}

} // namespace qor::project
