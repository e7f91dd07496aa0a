/*
** patcher/prototypes/prototype_table.cpp
** The prototype table: every "object-prototypes" folder, in order, holds a
** folder per class (or, inside "qor" and "q4l", groups of them) whose
** document files, at any depth, are that class's prototypes. The first
** folder to supply a name keeps it. Built once at start-up.
*/
#include "patcher/prototypes/patcher_prototypes.h"

#include "core/classes/class_record.h"
#include "patcher/prototypes/prototypes_hooks.h"

#include "qor/binbuf.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/dictionaryfile.h"
#include "qor/fileformat.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/pathlist.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Builds an in-memory index of prototype files, keyed by class symbol and prototype name, and
// answers lookups from it. prototype_init5 fills the type list, then gather walks each root folder
// down to class folders, whose files scan_folder filters and add_file records. The exported
// getters go through lookup and read a file only when asked, since the index holds just names and
// folder ids. Everything shares the one Table, so lookups find nothing before it is built or after
// prototype_forget clears it.
constexpr const char *kProtoSuffix = ".qorproto";

// Records are held by pointer, so a protorec handed out by prototype_getnamed keeps its address
// while the vector grows. It stays valid until prototype_forget.
struct protoclassrec {
    symbol *classname;
    std::vector<std::unique_ptr<protorec>> prototypes;
    std::vector<int16_t> folders; // each once
};

struct Table {
    bool built = false;
    // In the order classes were first met: a lookup without a class name
    // takes the first class that has the name.
    std::vector<std::unique_ptr<protoclassrec>> classes;
    // Filled by typelist_make before the first scan; both the file filter in scan_folder and the
    // suffix stripping in add_file depend on it.
    uint32_t types[TYPELIST_MAX] = {};
    int16_t typecount = 0;
};

Table &table() {
    static Table t;
    return t;
}

qorclass *g_holder_class = nullptr;

// The holder bound to "#XXX" takes every message and does nothing.
void *holder_anything(object *x, symbol *, qlong, atom *) { return x; }

// The class is made once and kept across prototype_forget; only the bound object is made again.
void make_holder() {
    if (!g_holder_class) {
        g_holder_class = class_new("protoxxx", nullptr, nullptr, sizeof(object), nullptr, 0);
        if (!g_holder_class)
            return;
        class_addmethod(g_holder_class, qor::as_method(holder_anything), "anything",
                        ATOM_GIMME, 0);
        class_register(gensym("nobox"), g_holder_class);
    }
    symbol *s = gensym("#XXX");
    // An object already bound to the symbol is left in place.
    if (!s->thing)
        s->thing = static_cast<object *>(object_alloc(g_holder_class));
}

protoclassrec *find_class(symbol *classname) {
    for (auto &c : table().classes)
        if (c->classname == classname)
            return c.get();
    return nullptr;
}

protorec *find_in(protoclassrec *c, symbol *name) {
    for (auto &p : c->prototypes)
        if (p->name == name)
            return p.get();
    return nullptr;
}

// Joins parent and name into a full path and resolves that back to a folder id. An id of 0 counts
// as failure, even when both calls succeed.
bool subfolder(int16_t parent, const char *name, int16_t *id) {
    char full[PATH_CHARS_MAX];
    char ignored[PATH_FILENAME_MAX];
    return path_topathname(parent, name, full) == QERR_NONE &&
           path_frompathname(full, id, ignored) == QERR_NONE && *id;
}

// A file's type: its own mark, else what its suffix or contents tell.
uint32_t file_type(int16_t path, const char *name, uint32_t marked) {
    uint32_t type = marked;
    if (!type)
        fileformat_filetype(name, path, &type, nullptr, 0, 0);
    return type;
}

void add_file(protoclassrec *c, const char *filename, int16_t path) {
    // The name is cut in place, so it works on a copy; strncpy leaves no terminator when the
    // source fills the buffer.
    char name[PATH_FILENAME_MAX];
    std::strncpy(name, filename, sizeof name - 1);
    name[sizeof name - 1] = 0;
    // Prototype files are JSON by their suffix, which no file type claims.
    const size_t length = std::strlen(name);
    const size_t suffix = std::strlen(kProtoSuffix);
    // For "grid.qorproto", length is 13 and suffix 9, so the cut at index 4 leaves "grid". The
    // strict comparison keeps a file called just ".qorproto" from getting an empty name here.
    if (length > suffix && !std::strcmp(name + length - suffix, kProtoSuffix))
        name[length - suffix] = 0;
    else
        fileformat_stripsuffix(name, table().types, table().typecount);
    // Files of one class that differ only in a stripped suffix share a name, and the first one met
    // is kept.
    if (find_in(c, gensym(name)))
        return;
    c->prototypes.push_back(
        std::make_unique<protorec>(protorec{gensym(filename), gensym(name), path}));
}

// Each file is recorded with the folder that directly holds it, so a nested prototype can later be
// opened without its relative path.
void scan_folder(protoclassrec *c, int16_t path, int depth) {
    t_folder_iterator *it = path_openfolder(path);
    if (!it)
        return;
    uint32_t type = 0;
    char name[PATH_FILENAME_MAX];
    while (path_foldernextfile(it, &type, name, 0)) {
        int16_t inner = 0;
        if (type == FILETYPE_FOLDER) {
            // A folder reached again through a link ends the descent.
            if (depth < 32 && subfolder(path, name, &inner))
                scan_folder(c, inner, depth + 1);
        } else if (typelist_included(file_type(path, name, type), table().types, table().typecount) ||
                   std::strstr(name, kProtoSuffix)) {
            add_file(c, name, path);
        }
    }
    path_closefolder(it);
}

// A class met under several roots keeps one record, and the files of later folders are appended to
// it.
void update_class_folder(symbol *classname, int16_t path) {
    Table &t = table();
    protoclassrec *c = find_class(classname);
    if (!c) {
        t.classes.push_back(std::make_unique<protoclassrec>());
        c = t.classes.back().get();
        c->classname = classname;
    }
    // Scanning the same folder twice would add nothing, because its names are already taken.
    if (std::find(c->folders.begin(), c->folders.end(), path) != c->folders.end())
        return;
    c->folders.push_back(path);
    scan_folder(c, path, 0);
}

// Every subfolder of a folder, with its name.
template <class F> void each_subfolder(int16_t path, F &&fn) {
    t_folder_iterator *it = path_openfolder(path);
    if (!it)
        return;
    uint32_t type = 0;
    char name[PATH_FILENAME_MAX];
    // Subfolders are collected first, so this level's iterator is closed before fn opens further
    // folders.
    std::vector<std::pair<std::string, int16_t>> found;
    while (path_foldernextfile(it, &type, name, 0)) {
        int16_t inner = 0;
        if (type == FILETYPE_FOLDER && subfolder(path, name, &inner))
            found.emplace_back(name, inner);
    }
    path_closefolder(it);
    for (auto &[n, id] : found)
        fn(n.c_str(), id);
}

// A folder "button" directly under the root names class "button", and so does "qor/button".
// Grouping goes one level deep: a "qor" inside "qor" is taken as a class name.
void gather(int16_t folder) {
    each_subfolder(folder, [](const char *name, int16_t id) {
        if (!std::strcmp(name, "qor") || !std::strcmp(name, "q4l"))
            each_subfolder(id, [](const char *inner, int16_t class_id) {
                update_class_folder(gensym(inner), class_id);
            });
        else
            update_class_folder(gensym(name), id);
    });
}

// With a class name given, a miss is final: other classes are not tried.
protorec *lookup(symbol *classname, symbol *name) {
    if (!name)
        return nullptr;
    if (classname) {
        protoclassrec *c = find_class(classname);
        return c ? find_in(c, name) : nullptr;
    }
    for (auto &c : table().classes)
        if (protorec *p = find_in(c.get(), name))
            return p;
    return nullptr;
}

} // namespace

namespace qor {

void prototype_forget() {
    Table &t = table();
    t.classes.clear();
    t.built = false;
    symbol *s = gensym("#XXX");
    // The symbol may be bound to something else, so the object is freed only when it is of the
    // holder class.
    if (s->thing && g_holder_class && object_class(s->thing) == g_holder_class) {
        object_free(s->thing);
        s->thing = nullptr;
    }
}

} // namespace qor

extern "C" {

void prototype_init5(void) {
    Table &t = table();
    if (t.built)
        return;
    // Set before the work, so a run that finds no folders is not repeated either.
    t.built = true;
    auto list = qor::prototypes_hooks().createsubpathlist;
    int16_t *folders = nullptr;
    const qlong count = list ? list("object-prototypes", 1, &folders) : 0;
    if (count > 0 && folders) {
        make_holder();
        // Must come before gather, which filters files by this list.
        typelist_make(t.types, TYPELIST_DOCUMENTS, &t.typecount);
        for (qlong i = 0; i < count; i++) {
            gather(folders[i]);
            // The first folder is for the table alone, not for finding files.
            if (i == 0)
                path_remove(path_searchlist(), folders[0], 1);
        }
    }
    sysmem_freeptr(folders);
}

struct protorec *prototype_getnamed(symbol *classname, symbol *name) {
    return lookup(classname, name);
}

qerr prototype_getdictionary(symbol *classname, symbol *name, dictionary **d) {
    if (!d)
        return QERR_GENERIC;
    protorec *p = lookup(classname, name);
    if (!p)
        return QERR_GENERIC;
    if (!std::strstr(p->filename->name, kProtoSuffix)) {
        *d = nullptr;
        return QERR_GENERIC;
    }
    // The size is not used; the call checks that the file still exists, as the table may be older
    // than the disk.
    uint64_t size = 0;
    if (path_getfilesize(p->filename->name, p->path, &size) != QERR_NONE)
        return QERR_GENERIC;
    return dictionary_read(p->filename->name, p->path, d);
}

// There is no suffix test as in prototype_getdictionary: any indexed file is passed to the reader.
qerr prototype_getbinbuf(symbol *classname, symbol *name, binbuf **b) {
    if (!b)
        return QERR_GENERIC;
    protorec *p = lookup(classname, name);
    if (!p)
        return QERR_GENERIC;
    *b = binbuf_new();
    if (!*b)
        return QERR_OUTOFMEM;
    return binbuf_read(*b, p->filename->name, p->path, 0);
}

} // extern "C"
