/*
** projects/project/project_searchpath.cpp
** A project's search path: its slots (the own folder first, then the
** folders a user or a document added), the path cache built from them,
** the "pathslot_" messages the file preferences window edits them by,
** and the folders the project contributes to searches.
*/
#include "projects/project/project_internal.h"
#include "projects/project/project_record.h"

#include "browser/index/qordb.h"

#include "qor/object.h"
#include "qor/dictionary.h"
#include "qor/dictionaryfile.h"
#include "qor/eventcontext.h"
#include "qor/linklist.h"
#include "qor/locatefile.h"
#include "qor/path.h"
#include "qor/pathlist.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <unordered_set>

namespace qor::project {
namespace {

// The path a slot carries when it names no folder.
symbol *none_symbol() { return gensym("<none>"); }

// Null, empty text and the placeholder all count as no path. The last test compares addresses,
// which relies on gensym giving one symbol for one text.
bool is_none(symbol *s) { return !s || !s->name[0] || s == none_symbol(); }

// The folder a path names when the global search finds it as a folder.
int16_t validate(symbol *path) {
    // Throughout this method 0 stands for no usable folder.
    if (is_none(path))
        return 0;
    int16_t id = 0;
    char file[PATH_FILENAME_MAX] = "";
    // A file name left over means the path leads to a file, not a folder, so it is refused without
    // a search.
    if (path_frompathname(path->name, &id, file) == QERR_NONE)
        return file[0] ? 0 : id;
    char name[PATH_CHARS_MAX];
    // The length is tested before the copy so that the text and its closing zero fit the buffer.
    // The search gets this copy because it takes a writable name.
    if (std::strlen(path->name) >= sizeof name)
        return 0;
    std::strcpy(name, path->name);
    int16_t where = 0;
    uint32_t type = 0;
    if (locatefile_extended_flags_internal(name, &where, &type, nullptr, 0,
                                           LOCATEFILE_SKIP_DEFAULT) != QERR_NONE)
        return 0;
    int16_t folder = 0;
    // A hit counts only if it can be turned into a folder id.
    return path_getpath(where, name, &folder) == QERR_NONE ? folder : 0;
}

// Frees the slot and its saved entry but does not take it out of the slot list; the caller has to
// erase it there.
void slot_free(SearchSlot *s) {
    if (s->saved)
        object_free(s->saved);
    delete s;
}

void register_folder(ProjectRecord *x, int16_t folder, bool add) {
    // The return stands before eventcontext_begin, so that each begin is matched by its end.
    if (x->nodatabase)
        return;
    eventcontext_begin(EVENTCONTEXT_UNKNOWN, 0, nullptr, x);
    if (add)
        qordb_addfolder(folder);
    else
        qordb_removefolder(folder);
    eventcontext_end();
}

} // namespace

// Decides whether a folder entry is kept out of sorting and searching. The name is judged first,
// then the folder that holds it, and only with deep the folder it leads to. An empty name passes
// the first test and lets a caller ask about the folder itself.
bool folder_filtered(int16_t folder, const char *name, bool deep, ProjectRecord *x) {
    if (!name)
        return true;
    // The last two tests compare only the start, 9 and 10 characters, so that names with a stamp
    // behind them match too.
    if (name[0] == '.' || std::strcmp(name, "CVS") == 0 || std::strcmp(name, "_DeletedItems") == 0 ||
        std::strncmp(name, "discarded", 9) == 0 || std::strncmp(name, "duplicates", 10) == 0)
        return true;
    // Both markers are looked for beside the name, not inside the folder it names: one of them in
    // a folder shuts out all its subfolders.
    if (path_exists(folder, ".qorignore") || path_exists(folder, "node_modules"))
        return true;
    if (!deep)
        return false;
    int16_t sub = 0;
    // A name that does not lead to a folder has nothing further to test and is let through.
    if (path_getpath(folder, name, &sub) != QERR_NONE)
        return false;
    if (path_exists(sub, "package.json")) {
        dictionary *d = nullptr;
        if (dictionary_read("package.json", sub, &d) == QERR_NONE && d) {
            // A package.json alone is not enough; it must carry both a name and a version to mark
            // the folder as a package.
            const bool package =
                dictionary_hasentry(d, gensym("name")) && dictionary_hasentry(d, gensym("version"));
            object_free(d);
            if (package)
                return true;
        }
    }
    // Folders that belong to the project's other slots are left alone. The own slot is passed
    // over, or the project would shut out its own folder.
    if (x && x->slots)
        for (SearchSlot *s : *x->slots)
            if (!s->self && s->folder && (s->folder == sub || path_inpath(s->folder, sub)))
                return true;
    return false;
}

// The filter by the name outside callers use: 1 when left out.
extern "C" qlong project_folder_filtered_impl(object *project, int16_t folder, const char *name,
                                              qlong deep) {
    // Without a project the test against its slots falls away.
    return folder_filtered(folder, name, deep != 0, project ? record(project) : nullptr) ? 1 : 0;
}

// Subfolders are found by the entries' kinds alone: the files among them
// are never opened or typed.
void each_subfolder(int16_t folder, const std::function<void(int16_t)> &fn, int depth) {
    // A directory link counts as a directory here, so one that leads back up would recurse without
    // end but for this limit.
    if (depth > 64)
        return;
    char native[PATH_CHARS_MAX];
    if (path_toabsolutesystempath(folder, "", native) != QERR_NONE)
        return;
    std::vector<std::string> names;
    // The error code keeps the iterator from throwing. A folder that cannot be read gives no
    // subfolders, and an error on the way ends the listing with what was found so far.
    std::error_code error;
    for (std::filesystem::directory_iterator it(native, error), end; !error && it != end;
         it.increment(error)) {
        // A separate code for each entry, so that one unreadable entry is skipped without ending
        // the loop.
        std::error_code kind;
        if (!it->is_directory(kind))
            continue;
        const std::string name = it->path().filename().string();
        if (!folder_filtered(folder, name.c_str(), false, nullptr))
            names.push_back(name);
    }
    // The iterator promises no order; sorting gives the same sequence on every run.
    std::sort(names.begin(), names.end());
    for (const std::string &name : names) {
        int16_t sub = 0;
        if (path_getpath(folder, name.c_str(), &sub) != QERR_NONE || !sub)
            continue;
        // A folder is handed over before its subfolders. The directory iterator is already gone by
        // now, so fn may take its time and no listing stays open during the descent.
        fn(sub);
        each_subfolder(sub, fn, depth + 1);
    }
}

// Adds a slot at a position counted from 0, or moves the existing one when its folder is already
// in the list, so that a folder does not get two. Returns null when the path leads nowhere and
// there is no saved entry to fall back on.
SearchSlot *searchpath_doadd(ProjectRecord *x, symbol *path, char recursive, qlong index,
                             char enabled, char include, symbol *label, dictionary *entry) {
    int16_t folder = 0;
    SearchSlot *slot = nullptr;
    if (is_none(path)) {
        path = none_symbol();
    } else {
        folder = validate(path);
        if (folder) {
            auto &slots = *x->slots;
            auto it = std::find_if(slots.begin(), slots.end(),
                                   [&](SearchSlot *s) { return s->folder == folder; });
            if (it != slots.end()) {
                slot = *it;
                // The slot leaves the list before the position is applied. With A, B, C and B
                // asked for at 2, two slots remain, 2 is past their end, and the order becomes A,
                // C, B.
                slots.erase(it);
            }
        } else if (!entry) {
            return nullptr;
        }
    }
    if (!slot) {
        slot = new (std::nothrow) SearchSlot{};
        if (!slot)
            return nullptr;
    }
    slot->owner = x;
    slot->path = path;
    slot->folder = folder;
    slot->recursive = recursive;
    slot->enabled = enabled;
    slot->includeincollective = include;
    slot->self = 0;
    slot->label = label ? label : gensym("");
    // The project's own folder overrides what the caller asked for: first in the list, enabled and
    // recursive.
    if (folder && folder == x->folder) {
        slot->self = 1;
        slot->recursive = 1;
        slot->enabled = 1;
        slot->includeincollective = 0;
        index = 0;
    }
    // A copy of the entry is kept for a folder that is not there yet; pathcache_rebuild tries it
    // again later.
    if (!folder && entry && !slot->saved)
        slot->saved = dictionary_clone(entry);
    auto &slots = *x->slots;
    if (index < 0 || size_t(index) >= slots.size())
        slots.push_back(slot);
    else
        slots.insert(slots.begin() + index, slot);
    return slot;
}

void searchpath_addself(ProjectRecord *x) {
    if (!has_path(x))
        return;
    char full[PATH_CHARS_MAX];
    if (path_topathname(x->folder, "", full) != QERR_NONE)
        return;
    auto &slots = *x->slots;
    // Runs from the back, so that an erase does not shift slots still to be looked at.
    for (size_t i = slots.size(); i-- > 0;)
        if (slots[i]->self) {
            slot_free(slots[i]);
            slots.erase(slots.begin() + qlong(i));
        }
    // The 0 for enabled has no effect here, as searchpath_doadd turns the own slot on.
    searchpath_doadd(x, gensym(full), 1, 0, 1, 0, gensym(""), nullptr);
}

// Empties the list but keeps the vector itself, so slots can be added again.
void slots_free(ProjectRecord *x) {
    if (!x->slots)
        return;
    for (SearchSlot *s : *x->slots)
        slot_free(s);
    x->slots->clear();
}

// Takes the folders out of the file database again and then frees the cache. The order matters,
// since the list of folders comes from the cache.
void pathcache_free(ProjectRecord *x) {
    if (!x->cache)
        return;
    // The folders the rebuild registered, each told once.
    linklist *folders = pathcache_fast_getpaths(x->cache);
    if (folders && !x->nodatabase)
        for (qlong i = 0; i < linklist_getsize(folders); i++)
            register_folder(x, int16_t(reinterpret_cast<intptr_t>(linklist_getindex(folders, i))),
                            false);
    if (folders)
        object_free(folders);
    pathcache_fast_free(x->cache);
    x->cache = nullptr;
}

// Builds the cache anew from the slots in their order. It ends with no cache if none can be made,
// so x->cache may be null afterwards.
void pathcache_rebuild(ProjectRecord *x) {
    pathcache_free(x);
    x->cache = pathcache_fast_new(0);
    if (!x->cache)
        return;
    const bool own = has_path(x);
    auto add = [&](int16_t folder) {
        // Only a folder the cache took is registered, so that pathcache_free, which goes by the
        // cache's list, undoes the same ones.
        if (pathcache_fast_addfolder(x->cache, folder) != QERR_NONE)
            return false;
        register_folder(x, folder, true);
        return true;
    };
    for (SearchSlot *s : *x->slots) {
        // A slot whose folder was not found earlier gets another try. Once it resolves, the saved
        // entry is dropped and the slot is like any other.
        if (!s->folder && s->saved) {
            if (symbol *found = slot_entry_folder(x, s->saved)) {
                if (int16_t folder = validate(found)) {
                    object_free(s->saved);
                    s->saved = nullptr;
                    s->path = found;
                    s->folder = folder;
                }
            }
        }
        if (!s->enabled || !s->folder)
            continue;
        // A slot inside the project folder adds nothing, as the own slot already walks down from
        // there.
        if (!s->self && own && path_inpath(s->folder, x->folder))
            continue;
        if (pathcache_fast_containsfolder(x->cache, s->folder))
            continue;
        if (!add(s->folder))
            continue;
        if (s->recursive)
            each_subfolder(s->folder, [&](int16_t f) { add(f); }, 0);
    }
}

// The folders of the project's items and slots, each once.
void project_getsearchpath(ProjectRecord *x, qlong *count, int16_t **paths) {
    *count = 0;
    *paths = nullptr;
    // The set answers whether a folder was seen, the list keeps the order in which they were first
    // met.
    std::unordered_set<int16_t> seen;
    std::vector<int16_t> list;
    list.reserve(128);
    auto take = [&](int16_t f) {
        if (f && seen.insert(f).second)
            list.push_back(f);
    };
    project_iterate_specs(x, [&](DataSpec *d) {
        // Missing items and those with a device patcher contribute no folder.
        if (d->missing || d->devicepatcher)
            return 0;
        char name[PATH_CHARS_MAX];
        int16_t folder = 0;
        qlong local = 0;
        if (project_locate_dataspec(x, d, name, &folder, &local) == QERR_NONE)
            take(folder);
        return 0;
    });
    for (SearchSlot *s : *x->slots) {
        if (!s->enabled || !s->folder)
            continue;
        take(s->folder);
        if (s->recursive)
            each_subfolder(s->folder, take, 0);
    }
    if (list.empty())
        return;
    // The array goes to the caller. If it cannot be had, count and paths keep the 0 and null set
    // at the start.
    auto *array = static_cast<int16_t *>(sysmem_newptr(qlong(list.size() * sizeof(int16_t))));
    if (!array)
        return;
    std::copy(list.begin(), list.end(), array);
    *paths = array;
    *count = qlong(list.size());
}

// ---- the slot messages, rows numbered from 1 ----

namespace {

SearchSlot *row_slot(ProjectRecord *x, qlong row) {
    // Rows count from 1, so row 3 is slot 2; 0, negative rows and rows past the end give null.
    if (row < 1 || size_t(row) > x->slots->size())
        return nullptr;
    return (*x->slots)[size_t(row - 1)];
}

} // namespace

qlong pathslot_getprefsize(ProjectRecord *x) { return qlong(x->slots->size()); }

void pathslot_getname(ProjectRecord *x, qlong row, symbol **out) {
    if (!out)
        return;
    if (row == 1) {
        *out = gensym("project default");
        return;
    }
    SearchSlot *s = row_slot(x, row);
    if (s && s->label && s->label->name[0]) {
        *out = s->label;
        return;
    }
    // A slot without a label gets a name made from its row: row 3 becomes project_searchpath_2.
    char text[64];
    std::snprintf(text, sizeof text, "project_searchpath_%d", int(row - 1));
    *out = gensym(text);
}

void pathslot_setname(ProjectRecord *x, qlong row, symbol *name) {
    if (SearchSlot *s = row_slot(x, row)) {
        // An empty label brings back the generated name. The cache is not marked stale, as a label
        // changes no folder.
        s->label = name ? name : gensym("");
        changed(x);
    }
}

void pathslot_getpath(ProjectRecord *x, qlong row, symbol **out) {
    if (!out)
        return;
    SearchSlot *s = row_slot(x, row);
    *out = s ? s->path : gensym("");
}

// Replaces a slot rather than editing it, so that the new path passes through searchpath_doadd
// with its checks for known folders and the own folder. A row that does not exist appends a slot
// with the default settings.
void pathslot_setpath(ProjectRecord *x, qlong row, symbol *path) {
    SearchSlot *s = row_slot(x, row);
    char recursive = 0, enabled = 1, include = 0;
    symbol *label = gensym("");
    if (s) {
        // The settings are copied out because the slot is freed before the new one is made.
        recursive = s->recursive;
        enabled = s->enabled;
        include = s->includeincollective;
        label = s->label;
        x->slots->erase(x->slots->begin() + (row - 1));
        slot_free(s);
    }
    searchpath_doadd(x, path, recursive, s ? row - 1 : -1, enabled, include, label, nullptr);
    x->cachestale = 1;
    changed(x);
}

qlong pathslot_getflags(ProjectRecord *x, qlong row) {
    SearchSlot *s = row_slot(x, row);
    if (!s)
        return 0;
    // Bit 1 stands for recursive and 0x100 for includeincollective, so 0x101 is both. The first
    // row never reports the second one.
    qlong flags = s->recursive ? 1 : 0;
    if (row != 1 && s->includeincollective)
        flags |= 0x100;
    return flags;
}

void pathslot_setflags(ProjectRecord *x, qlong row, qlong flags) {
    SearchSlot *s = row_slot(x, row);
    if (!s)
        return;
    s->recursive = (flags & 1) ? 1 : 0;
    if (row != 1)
        s->includeincollective = (flags & 0x100) ? 1 : 0;
    // The edit only marks the cache as stale; it is not rebuilt here.
    x->cachestale = 1;
    changed(x);
}

qlong pathslot_isreadonly(ProjectRecord *, qlong row) { return row == 1 ? 1 : 0; }

void pathslot_addslot(ProjectRecord *x, qlong row, symbol *path, qlong flags, symbol *label) {
    // The row becomes a position from 0. Row 0 gives -1, which searchpath_doadd takes as the end
    // of the list.
    searchpath_doadd(x, path, (flags & 1) ? 1 : 0, row - 1, 1,
                     (row != 1 && (flags & 0x100)) ? 1 : 0, label, nullptr);
    x->cachestale = 1;
    changed(x);
}

void pathslot_removeslot(ProjectRecord *x, qlong row) {
    SearchSlot *s = row_slot(x, row);
    // The own slot cannot be removed.
    if (!s || s->self)
        return;
    x->slots->erase(x->slots->begin() + (row - 1));
    slot_free(s);
    x->cachestale = 1;
    changed(x);
}

// Gives the slot folders and, for recursive slots, their subfolders as text, one path to a line.
// Disabled slots are listed too, unlike in project_getsearchpath.
handle pathslot_listpaths(ProjectRecord *x) {
    std::string text;
    auto line = [&](int16_t folder) {
        char full[PATH_CHARS_MAX];
        if (path_topathname(folder, "", full) == QERR_NONE) {
            text += full;
            text += '\n';
        }
    };
    for (SearchSlot *s : *x->slots) {
        if (s->path == none_symbol() || !s->folder)
            continue;
        line(s->folder);
        if (s->recursive)
            each_subfolder(s->folder, line, 0);
    }
    // One byte more for the closing zero, so an empty list still gives a valid empty text.
    handle h = sysmem_newhandle(qlong(text.size() + 1));
    if (!h)
        return nullptr;
    std::memcpy(*h, text.c_str(), text.size() + 1);
    return h;
}

} // namespace qor::project
