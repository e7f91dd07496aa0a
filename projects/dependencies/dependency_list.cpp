/*
** projects/dependencies/dependency_list.cpp
** The dependency list of a patcher. Walking a patcher adds its declared
** dependencies (explicit for the list's own patcher), the external
** object of each box's class, and each embedded patcher file, then walks
** the embedded patchers with their file as the source. A record found on
** the search path keeps its folder, disk date and size; one that is not
** found stays with folder 0. Patcher files are not loaded to be walked,
** and objects are not asked for the files they use. Building a
** collective stores the patcher's document as its main entry.
*/
#include "projects/dependencies/dependency_list.h"

#include "core/classes/class_record.h"
#include "files/formats/filekind_internal.h"
#include "patcher/dependencies/dependencies_hooks.h"
#include "patcher/dependencies/patcher_dependencies.h"
#include "patcher/document/patcher_document.h"
#include "projects/collectives/collective_writer.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/binbuf.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/fileformat.h"
#include "qor/loader.h"
#include "qor/snapshot.h"
#include "qor/json.h"
#include "qor/jbox.h"
#include "qor/locatefile.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/path.h"
#include "qor/pathlist.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/systime.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

// Equal text gives the same symbol, which is why names in this code are compared by pointer.
symbol *sym(const char *text) { return gensym(text); }

// Packs four characters with the first in the highest byte, so "TEXT" becomes 0x54455854. The
// array of 5 is four characters and the terminator, and a literal of another length does not
// compile. The uint8_t casts keep a negative char from spreading its sign over the other bytes.
constexpr uint32_t fourcc(const char (&c)[5]) {
    return uint32_t(uint8_t(c[0])) << 24 | uint32_t(uint8_t(c[1])) << 16 |
           uint32_t(uint8_t(c[2])) << 8 | uint32_t(uint8_t(c[3]));
}

// One file, folder or package. path is the folder the item lies in, for a folder record its
// parent, and 0 while unresolved. sources holds each name that led here once. It is a pointer
// because object_alloc runs no C++ constructor, so dependency_new makes the vector and
// dependency_free deletes it.
struct dependency {
    object ob;
    symbol *name;
    qlong type;
    qlong flags;
    qlong path;
    qlong diskfilemodtime;
    qlong diskfilesize;
    std::vector<symbol *> *sources;
};

// Owns its records, in the order they were first met. Most of the work is a recursion: walk calls
// add for what a patcher names, add calls investigate for a new record, and investigate goes back
// to walk for a patcher file. source, foldermode and previous are the state of a walk in progress,
// so code that changes one for a nested step has to put it back.
struct dependencylist {
    object ob;
    object *patcher;
    std::vector<dependency *> *records;
    symbol *source; /* what reports made now are led from */
    qlong foldermode; /* 1 while a folder's members are added */
    std::vector<dependency *> *previous; /* the records before a refresh, while it runs */
};

// Bits of a record's flags beyond the two the header names.
enum : qlong {
    REPORTED_BIT0 = 0x0004,
    REPORTED_PACKAGE = 0x0010,
    REPORTED_FOLDER = 0x0020,
    REPORTED_BIT2 = 0x0040,
    REPORTED_FOLDERFLAG = 0x1000,
    INSIDE_FOLDER = 0x8000,
};

// What objects report in their "fileusage" buffers, evaluated with "#CX"
// bound to the list.
void report_file(struct dependencylist *x, qlong flags, symbol *name, qlong path);
void report_filename(struct dependencylist *x, qlong flags, symbol *name);
void report_folder(struct dependencylist *x, qlong path, qlong flag);
void report_package(struct dependencylist *x, symbol *package, symbol *parts);
// Registered for "copyfolder" and "makefolder", so that a report holding them is evaluated without
// adding a record.
void report_ignored(struct dependencylist *, symbol *, qlong, atom *) {}

qorclass *g_dependency = nullptr;
qorclass *g_list = nullptr;
std::once_flag g_once;

// A record without its sources vector is never handed out, so the other functions use x->sources
// without testing it.
void *dependency_new() {
    auto *x = static_cast<dependency *>(object_alloc(g_dependency));
    if (x)
        x->sources = new (std::nothrow) std::vector<symbol *>;
    if (x && !x->sources) {
        object_free(x);
        return nullptr;
    }
    return x;
}

void dependency_free(dependency *x) { delete x->sources; }

// Getter of the "sources" attribute. The count is taken before atom_alloc_array, which is asked
// for that many atoms, and it is written back to argc at the end.
qerr get_sources(dependency *x, object *, qlong *argc, atom **argv) {
    char alloc = 0;
    const qlong n = qlong(x->sources->size());
    if (!argc || !argv || atom_alloc_array(n, argc, argv, &alloc) != QERR_NONE)
        return QERR_GENERIC;
    for (qlong i = 0; i < n; i++)
        atom_setsym(*argv + i, (*x->sources)[size_t(i)]);
    *argc = n;
    return QERR_NONE;
}

// Frees the records themselves and then empties the vector, so pointers given out earlier by
// dependencylist_getindex or dependencylist_getnamed end here.
void clear(dependencylist *x) {
    for (dependency *d : *x->records)
        object_free(d);
    x->records->clear();
}

void list_free(dependencylist *x) {
    clear(x);
    delete x->records;
}

void *refresh_msg(dependencylist *x) {
    dependencylist_refresh(&x->ob);
    return nullptr;
}

void make_classes() {
    g_dependency =
        class_new("dependency", qor::as_method(dependency_new),
                  qor::as_method(dependency_free), sizeof(dependency), nullptr, 0);
    class_addattr(g_dependency, attr_offset_new(sym("name"), sym("symbol"), 0, nullptr, nullptr,
                                                offsetof(dependency, name)));
    // Each of these is read as a "long" at its offset, so the fields have to stay qlong.
    for (auto [name, offset] : {std::pair{"type", offsetof(dependency, type)},
                                std::pair{"flags", offsetof(dependency, flags)},
                                std::pair{"path", offsetof(dependency, path)},
                                std::pair{"diskfilemodtime", offsetof(dependency, diskfilemodtime)},
                                std::pair{"diskfilesize", offsetof(dependency, diskfilesize)}})
        class_addattr(g_dependency,
                      attr_offset_new(sym(name), sym("long"), 0, nullptr, nullptr, offset));
    class_addattr(g_dependency, attribute_new(sym("sources"), sym("symbol"), 514,
                                              qor::as_method(get_sources), nullptr));
    class_register(sym("nobox"), g_dependency);
    // The class has no constructor of its own; dependencylist_new allocates a list and fills in
    // its fields.
    g_list = class_new("dependencylist", nullptr, qor::as_method(list_free),
                       sizeof(dependencylist), nullptr, 0);
    // A file reported by its kind is a file to the list all the same.
    for (const char *name : {"addfile", "addfiletype"})
        class_addmethod(g_list, qor::as_method(report_file), name, ATOM_LONG, ATOM_SYM,
                        ATOM_LONG, 0);
    for (const char *name : {"addfilename", "addpathname"})
        class_addmethod(g_list, qor::as_method(report_filename), name, ATOM_LONG,
                        ATOM_SYM, 0);
    class_addmethod(g_list, qor::as_method(report_folder), "addfolder", ATOM_LONG,
                    ATOM_LONG, 0);
    class_addmethod(g_list, qor::as_method(report_package), "addpackage", ATOM_SYM,
                    ATOM_SYM, 0);
    for (const char *name : {"copyfolder", "makefolder"})
        class_addmethod(g_list, qor::as_method(report_ignored), name, ATOM_GIMME, 0);
    // For direct calls by name.
    class_addmethod(g_list, qor::as_method(refresh_msg), "refresh", ATOM_CANT, 0);
    class_addmethod(g_list, qor::as_method(dependencylist_getsize), "getsize", ATOM_CANT, 0);
    class_addmethod(g_list, qor::as_method(dependencylist_getfilteredsize), "getfilteredsize",
                    ATOM_CANT, 0);
    class_addmethod(g_list, qor::as_method(dependencylist_getindex), "getindex", ATOM_CANT, 0);
    class_addmethod(g_list, qor::as_method(dependencylist_getnamed), "getnamed", ATOM_CANT, 0);
    class_addmethod(g_list, qor::as_method(dependencylist_funall), "funall", ATOM_CANT, 0);
    class_addmethod(g_list, qor::as_method(dependencylist_buildcollective), "buildcollective",
                    ATOM_CANT, 0);
    class_addmethod(g_list, qor::as_method(dependencylist_buildtofile), "buildtofile", ATOM_CANT,
                    0);
    class_register(sym("nobox"), g_list);
}

constexpr uint32_t kJson = fourcc("JSON"), kText = fourcc("TEXT"), kBinary = fourcc("qorb");
constexpr uint32_t kFolder = fourcc("fold");
constexpr uint32_t kExternalTypes[] = {fourcc("iLaX"), fourcc("iLaF")};

// What a record's file is sought as when reported: documents, external
// objects, devices and code-generator patchers.
std::vector<uint32_t> reported_types() {
    uint32_t list[TYPELIST_MAX] = {};
    int16_t count = 0;
    typelist_make(list, 1 | 2 | 8 | 0x20, &count);
    return std::vector<uint32_t>(list, list + std::max<int16_t>(count, 0));
}

bool listed(const std::vector<uint32_t> &types, uint32_t type) {
    return std::find(types.begin(), types.end(), type) != types.end();
}

// The first record of that name, or of that name with a suffix the file
// formats give one of the types.
dependency *find_in(const std::vector<dependency *> &records, symbol *name,
                    const std::vector<uint32_t> &types) {
    // An exact name wins over a suffixed one, whatever its type, so the whole list is searched for
    // it first. Folders are not compared: two files of the same name in different folders share
    // one record.
    for (dependency *d : records)
        if (d->name == name)
            return d;
    for (uint32_t type : types) {
        symbol *suffixes[FILEFORMAT_TYPE_SUFFIXES_MAX] = {};
        qlong count = 0;
        fileformat_typetosuffix(type, suffixes, &count);
        for (qlong i = 0; i < count; i++) {
            // The suffix is appended to the name as it stands. If a type's suffix were ".json",
            // "foo" would also find a record called "foo.json".
            symbol *with = sym((std::string(name->name) + suffixes[i]->name).c_str());
            for (dependency *d : records)
                if (d->name == with)
                    return d;
        }
    }
    return nullptr;
}

// With no types there are no suffixes to try, so only the exact name matches.
dependency *find(dependencylist *x, symbol *name) { return find_in(*x->records, name, {}); }

// The folder a record names: a folder record's own folder inside its
// path, a file's folder; 0 when unresolved.
int16_t record_folder(const dependency *d) {
    if (!d->path)
        return 0;
    if (d->type != qlong(kFolder))
        return int16_t(d->path);
    char full[PATH_CHARS_MAX] = "";
    int16_t folder = 0;
    // The ending slash makes the path name the folder itself, so path_frompathname gives that
    // folder and not its parent.
    if (path_topathname(int16_t(d->path), d->name->name, full) != QERR_NONE ||
        path_frompathname((std::string(full) + "/").c_str(), &folder, nullptr) != QERR_NONE)
        return 0;
    return folder;
}

// A date or size that cannot be read becomes 0. reuse and walk_file take a date of 0 as unknown
// and do not treat such a file as unchanged.
void read_disk(dependency *d) {
    uint64_t date = 0, size = 0;
    d->diskfilemodtime = path_getfilemoddate(d->name->name, int16_t(d->path), &date) == QERR_NONE
                             ? qlong(date)
                             : 0;
    d->diskfilesize =
        path_getfilesize(d->name->name, int16_t(d->path), &size) == QERR_NONE ? qlong(size) : 0;
}

void investigate(dependencylist *x, dependency *d, int depth);

// Finds or makes the record for a name, then merges flags and source into it. A record already
// there keeps its path and type and is not looked into again, which is what ends a cycle of
// patchers that lead to each other. Null means an unusable name or no memory.
dependency *add(dependencylist *x, symbol *name, int16_t path, const std::vector<uint32_t> &types,
                qlong flags, symbol *source, bool look, int depth) {
    // The length limit also protects the strcpy below, whose buffer holds PATH_FILENAME_MAX
    // characters with the terminator.
    if (!name || !name->name[0] || std::strlen(name->name) >= PATH_FILENAME_MAX)
        return nullptr;
    dependency *d = find_in(*x->records, name, types);
    if (!d) {
        d = static_cast<dependency *>(dependency_new());
        if (!d)
            return nullptr;
        d->name = name;
        d->path = path;
        // A folder is taken at its word: its type is set without looking at the disk, and a path
        // of 0 is left for walk_folder to resolve.
        if (listed(types, kFolder)) {
            d->type = kFolder;
        } else if (path) {
            t_fileinfo info = {};
            if (path_extendedfileinfo(name->name, path, &info, nullptr, 0, 1) == QERR_NONE)
                d->type = info.type;
        } else {
            char found[PATH_FILENAME_MAX];
            std::strcpy(found, name->name);
            int16_t where = 0;
            uint32_t type = 0;
            // The search may change the name, for example by adding a suffix, so the record takes
            // the name found. Without types any kind of file is accepted.
            if (locatefile_extended(found, &where, &type, types.empty() ? nullptr : types.data(),
                                    int16_t(types.size())) == QERR_NONE) {
                d->path = where;
                d->type = type;
                d->name = sym(found);
            } else if (types.size() == 1) {
                d->type = types[0];
            }
        }
        if (d->path && d->type != qlong(kFolder))
            read_disk(d);
        if (x->foldermode)
            d->flags = DEPENDENCY_FLAG_FROMONLYFOLDER;
        // The record goes into the list before it is looked into, so that a file leading back to
        // this one finds it. The list may grow during that step, but d stays valid because the
        // vector holds pointers.
        x->records->push_back(d);
        if (look)
            investigate(x, d, depth + 1);
    }
    d->flags |= flags;
    // The flag survives only while each report of the file came from a folder's members. One
    // report from elsewhere clears it, and later folder reports do not set it again.
    if (!x->foldermode)
        d->flags &= ~qlong(DEPENDENCY_FLAG_FROMONLYFOLDER);
    if (source && std::find(d->sources->begin(), d->sources->end(), source) == d->sources->end())
        d->sources->push_back(source);
    return d;
}

// Moves two bits of a report's flags to their places in a record: 1 gives 0x0004 and 4 gives
// 0x0040, so 5 gives 0x0044. Other bits are dropped.
qlong reported(qlong flags) {
    return (flags & 1 ? qlong(REPORTED_BIT0) : 0) | (flags & 4 ? qlong(REPORTED_BIT2) : 0);
}

// Reached from evaluate, where no depth is at hand, so the count starts again at 0. A name already
// in the list is not looked into again, which keeps this from going round in circles.
void report_file(dependencylist *x, qlong flags, symbol *name, qlong path) {
    add(x, name, int16_t(path), reported_types(), reported(flags), x->source, true, 0);
}

// No folder is known here, so the path of 0 makes add search for the file.
void report_filename(dependencylist *x, qlong flags, symbol *name) {
    add(x, name, 0, reported_types(), reported(flags), x->source, true, 0);
}

// A folder is known by its name in its parent folder.
void report_folder(dependencylist *x, qlong path, qlong flag) {
    char name[PATH_FILENAME_MAX] = "";
    int16_t parent = 0;
    if (path_getname(int16_t(path), name, &parent) != QERR_NONE || !name[0])
        return;
    // The folder is recorded as a unit and its members are not listed, unlike a folder a patcher
    // declares, which add has investigated.
    add(x, sym(name), parent, {kFolder},
        REPORTED_FOLDER | (flag ? qlong(REPORTED_FOLDERFLAG) : 0), x->source, false, 0);
}

void report_package(dependencylist *x, symbol *package, symbol *) {
    // The type is set again because add leaves the type alone on a record that already had this
    // name.
    if (dependency *d = add(x, package, 0, {fourcc("pkg@")}, REPORTED_PACKAGE, x->source, false, 0))
        d->type = fourcc("pkg@");
}

// Files and folders reported from inside a reported folder travel with
// the folder, however deep they lie in it.
void consolidate(dependencylist *x) {
    // Records are only marked in this pass. A folder that is itself marked still serves as a
    // container for what lies in it, which removing it at once would prevent.
    for (dependency *folder : *x->records) {
        if (folder->type != qlong(kFolder))
            continue;
        const int16_t inside = record_folder(folder);
        if (!inside)
            continue;
        for (dependency *d : *x->records) {
            if (d == folder || !(d->flags & (REPORTED_FOLDER | REPORTED_BIT2)) ||
                (d->flags & INSIDE_FOLDER))
                continue;
            // A folder is judged by its parent, a file by the folder it lies in. An unresolved
            // record gives 0 and is kept.
            const int16_t where = d->type == qlong(kFolder) ? int16_t(d->path) : record_folder(d);
            if (where && (where == inside || path_inpath(where, inside)))
                d->flags |= INSIDE_FOLDER;
        }
    }
    // Goes from the back so that an erase does not shift the records still to be checked. The
    // removed records are freed, so pointers to them must not be kept across this call.
    for (size_t i = x->records->size(); i-- > 0;)
        if ((*x->records)[i]->flags & INSIDE_FOLDER) {
            object_free((*x->records)[i]);
            x->records->erase(x->records->begin() + std::ptrdiff_t(i));
        }
}

// A message buffer evaluated with "#CX" bound to the list.
void evaluate(dependencylist *x, binbuf *b) {
    // Evaluations can nest: a reported patcher file may be loaded and walked before the outer
    // buffer is finished. Each one puts back the binding it found, so the outer one goes on with
    // its own.
    symbol *cx = sym("#CX");
    object *bound = cx->thing;
    cx->thing = &x->ob;
    binbuf_eval(b, 0, nullptr, nullptr);
    cx->thing = bound;
}

// The object's report, with the external's record (or the class) as the
// source.
void gather_report(dependencylist *x, object *o) {
    static symbol *const fileusage = sym("fileusage");
    if (!my_object_getmethod(o, fileusage))
        return;
    binbuf *b = binbuf_new();
    if (!b)
        return;
    object_method(o, fileusage, b);
    qorclass *c = object_class(o);
    symbol *previous = x->source;
    dependency *external = c && c->c_filename ? find(x, c->c_filename) : nullptr;
    // The report functions read x->source, so it is changed just for this evaluation and then
    // restored.
    x->source = external ? external->name : object_classname(o);
    evaluate(x, b);
    x->source = previous;
    freeobject(b);
}

void walk(dependencylist *x, object *patcher, symbol *source, qlong flags, int depth);

// A patcher file's records copied from before a refresh, when neither it
// nor what it led to changed on disk.
void reuse(dependencylist *x, const dependency *file, int depth) {
    if (depth > 64)
        return;
    // Copies the old records that name this file as a source. An unchanged one is added without
    // being looked into, and a changed one is investigated afresh. Folder records have no date, so
    // they always count as changed and their members are read again.
    for (dependency *p : *x->previous) {
        if (std::find(p->sources->begin(), p->sources->end(), file->name) == p->sources->end())
            continue;
        uint64_t now = 0;
        const bool unchanged =
            p->path && p->diskfilemodtime &&
            path_getfilemoddate(p->name->name, int16_t(p->path), &now) == QERR_NONE &&
            qlong(now) == p->diskfilemodtime;
        const std::vector<uint32_t> type = {uint32_t(p->type)};
        // Asked before the add, which would make the answer true each time. Following only names
        // that are new here keeps two files that lead to each other from recursing up to the depth
        // limit.
        const bool known = find_in(*x->records, p->name, {}) != nullptr;
        dependency *d = add(x, p->name, int16_t(p->path), type, 0, file->name, !unchanged, depth);
        if (d && !known && unchanged && p->type == qlong(kJson))
            reuse(x, p, depth + 1);
    }
}

void walk_file(dependencylist *x, dependency *d, int depth) {
    // previous is set only during a refresh. If the file has the same non-zero date as before, its
    // old records are reused and it is not loaded; otherwise it is loaded, walked and freed again.
    if (x->previous) {
        const dependency *before = find_in(*x->previous, d->name, {uint32_t(d->type)});
        if (before && before->diskfilemodtime && before->diskfilemodtime == d->diskfilemodtime) {
            reuse(x, before, depth);
            return;
        }
    }
    object *loaded = primload_type(d->name->name, int16_t(d->path), uint32_t(d->type));
    if (!loaded)
        return;
    walk(x, loaded, d->name, 0, depth + 1);
    object_free(loaded);
}

// Adds the members of a folder with the folder as their source. Only files directly inside are
// taken; subfolders, applications and names beginning with a dot are left out.
void walk_folder(dependencylist *x, dependency *d, int depth) {
    int16_t folder = record_folder(d);
    if (!d->path) {
        // By name: in the default folder first, then along the search path.
        char full[PATH_CHARS_MAX] = "";
        const int16_t here = path_getdefault();
        if (!(here && path_namesfolder(here, d->name->name, 0) &&
              path_topathname(here, d->name->name, full) == QERR_NONE &&
              path_frompathname((std::string(full) + "/").c_str(), &folder, nullptr) == QERR_NONE) &&
            nameinpath(d->name->name, &folder) != QERR_NONE)
            folder = 0;
    }
    // A folder still unresolved at this point adds no members; its own record stays in the list.
    t_folder_iterator *it = folder ? path_openfolder(folder) : nullptr;
    if (!it)
        return;
    std::vector<std::pair<std::string, uint32_t>> members;
    char name[PATH_FILENAME_MAX];
    uint32_t type = 0;
    while (path_foldernextfile(it, &type, name, 0))
        if (type != fourcc("APPL") && type != kFolder && name[0] != '.')
            members.emplace_back(name, type);
    // The names are collected and the folder closed before anything is added, because adding a
    // member can load a patcher and open other folders.
    path_closefolder(it);
    // The old mode is saved because this can run inside another folder's members. What those
    // members lead to is added in folder mode too.
    const qlong mode = x->foldermode;
    x->foldermode = 1;
    for (const auto &[member, kind] : members)
        add(x, sym(member.c_str()), folder, {kind}, 0, d->name, true, depth);
    x->foldermode = mode;
}

// Decides what lies behind a new record. JSON, text and binary files can hold other things than
// patchers, so the kind of the file has to be "patcher" before it is loaded. Beyond depth 64
// nothing more is opened, though the record itself stays.
void investigate(dependencylist *x, dependency *d, int depth) {
    if (depth > 64)
        return;
    const uint32_t type = uint32_t(d->type);
    if (type == kFolder) {
        walk_folder(x, d, depth);
        return;
    }
    symbol *kind = nullptr;
    if ((type == kJson || type == kText || type == kBinary) && d->path &&
        filekind_getname_fromfilename(d->name->name, type, &kind) == QERR_NONE && kind &&
        kind == sym("patcher"))
        walk_file(x, d, depth);
}

// Adds what one patcher names, then goes into the patchers it embeds. It changes x->source and the
// default folder on the way and restores both at the end, so an early return added in the middle
// would have to do the same.
void walk(dependencylist *x, object *patcher, symbol *source, qlong flags, int depth) {
    if (!patcher || depth > 64 || object_attr_getsym(patcher, sym("classnamespace")) != sym("box"))
        return;
    symbol *const outer = x->source;
    const int16_t folder = int16_t(object_attr_getlong(patcher, sym("vol")));
    const int16_t saved_default = path_getdefault();
    x->source = source;
    if (folder) {
        // A patcher from a file is the source of what it leads to, and
        // its folder is searched first while it is walked.
        symbol *file = object_attr_getsym(patcher, sym("filename"));
        if (file && file->name[0])
            x->source = file;
        else if (!source || !source->name[0])
            x->source = outer;
        path_setdefault(folder, 0);
    }
    symbol *const current = x->source;
    // Only the list's own patcher declares explicit dependencies; the same declaration in an
    // embedded or loaded patcher gets the flags passed in, which are 0 in the calls made here.
    const qlong explicit_flags = patcher == x->patcher ? qlong(DEPENDENCY_FLAG_EXPLICIT) : flags;
    for (qlong i = 0; i < jpatcher_getnumdependencies(patcher); i++) {
        symbol *name = nullptr;
        uint32_t type = 0;
        if (jpatcher_getdependencyat(patcher, i, &name, &type) != QERR_NONE || !name)
            continue;
        // A declaration without a type takes one from the name's suffix. If that gives none
        // either, the empty list lets add accept any kind of file.
        if (!type)
            fileformat_type(name->name, &type);
        add(x, name, 0, type ? std::vector<uint32_t>{type} : std::vector<uint32_t>{},
            explicit_flags, current, true, depth);
    }
    static symbol *const snapshots = sym("getsnapshotlist");
    // The method is looked up first, so the message goes only to a patcher that answers it. The
    // snapshots' files come as the same kind of buffer as an object's report and are evaluated
    // with this patcher as the source.
    if (zgetfn(patcher, snapshots))
        if (object *list = static_cast<object *>(object_method(patcher, snapshots))) {
            binbuf *b = binbuf_new();
            if (b) {
                snapshotlist_fileusage(list, b);
                evaluate(x, b);
                freeobject(b);
            }
        }
    for (object *box = jpatcher_get_firstobject(patcher); box; box = jbox_get_nextobject(box)) {
        object *o = jbox_get_object(box);
        qorclass *c = o ? object_class(o) : nullptr;
        // A class with a path of 0 has no file of its own and adds nothing. For the others the
        // file name is the class's name with the suffix, so "foo" is recorded as "foo.wqo".
        if (c && class_getpath(c) != 0) {
            symbol *file = c->c_filename ? c->c_filename : c->c_sym;
            add(x, sym((std::string(file->name) + ".wqo").c_str()), class_getpath(c),
                {std::begin(kExternalTypes), std::end(kExternalTypes)}, 0, current, true, depth);
        }
        if (o && o != box)
            gather_report(x, o);
        if (!o || !jpatcher_is_patcher(o))
            continue;
        symbol *file = object_attr_getsym(o, sym("filename"));
        // Both a name and a folder are needed; a patcher without them adds no record and keeps the
        // outer patcher as its source.
        const bool embedded_file = file && file->name[0] && object_attr_getlong(o, sym("vol"));
        // Added without being looked into, because the patcher is already loaded and is walked
        // directly below.
        if (embedded_file)
            add(x, file, int16_t(object_attr_getlong(o, sym("vol"))), {kJson, kText, kBinary}, 0,
                current, false, depth);
        walk(x, o, embedded_file ? file : current, 0, depth + 1);
    }
    x->source = outer;
    if (folder)
        path_setdefault(saved_default, 0);
}

// An external the collective leaves out: a factory one when asked, or
// one whose class says so.
bool excluded(const dependency *d, qlong flags) {
    // Anything that is not an external stays in, so the class properties are read for externals
    // only.
    if (!listed({std::begin(kExternalTypes), std::end(kExternalTypes)}, uint32_t(d->type)))
        return false;
    auto says = [&](const char *key) {
        symbol *v = classfilename_getproperty_forfile(d->name, int16_t(d->path), sym(key));
        return v && v == sym("yes");
    };
    // With flags 0 only the second property counts; with bit 1 set, a "yes" to either one leaves
    // the external out.
    return ((flags & 1) && says("q52factoryexternal")) || says("q52excludefromcollectives");
}

// The patcher's document as JSON text, or empty.
std::string document_text(object *patcher) {
    std::string text;
    dictionary *document = dictionary_new();
    object *writer = document ? jsonwriter_new() : nullptr;
    handle out = nullptr;
    // Each step runs only if the one before it worked. A failure anywhere leaves the text empty,
    // which dependencylist_buildcollective turns into an error.
    if (writer && jpatcher_appendtodictionary(patcher, document) == QERR_NONE &&
        jsonwriter_writedictionary(writer, document) == QERR_NONE &&
        jsonwriter_getoutput(writer, &out) == QERR_NONE && out && *out)
        text = *out;
    if (writer)
        object_free(writer);
    if (document)
        object_free(document);
    return text;
}

// The name the patcher is stored under: its file name, else its name,
// else its title.
std::string stored_name(object *patcher) {
    // An attribute that is missing or empty passes the choice on to the next one.
    for (const char *attribute : {"filename", "name", "title"})
        if (symbol *s = object_attr_getsym(patcher, sym(attribute)); s && s->name[0])
            return s->name;
    return "Untitled";
}

// The DependenciesHooks shapes.
qlong getsize(object *list) { return dependencylist_getsize(list); }
object *getindex(object *list, qlong i) { return dependencylist_getindex(list, i); }

} // namespace

extern "C" {

// The list keeps the patcher's pointer without taking a reference, so the patcher has to be there
// for each later refresh and build. The caller owns the returned list.
object *dependencylist_new(object *patcher) {
    std::call_once(g_once, make_classes);
    if (!patcher)
        return nullptr;
    auto *x = static_cast<dependencylist *>(object_alloc(g_list));
    if (!x)
        return nullptr;
    // The empty vector is needed before the first refresh, which takes the current records as the
    // previous ones and frees them.
    x->records = new (std::nothrow) std::vector<dependency *>;
    if (!x->records) {
        object_free(x);
        return nullptr;
    }
    x->patcher = patcher;
    x->previous = nullptr;
    x->foldermode = 0;
    dependencylist_refresh(&x->ob);
    return &x->ob;
}

// Builds the records anew and frees the old ones, so record pointers a caller still holds are no
// longer valid afterwards. If the new vector cannot be made, the old records stay in place.
void dependencylist_refresh(object *list) {
    auto *x = reinterpret_cast<dependencylist *>(list);
    if (!x)
        return;
    // The records before keep the walk from loading files that did not
    // change since.
    std::vector<dependency *> *previous = x->records;
    x->records = new (std::nothrow) std::vector<dependency *>;
    if (!x->records) {
        x->records = previous;
        return;
    }
    x->previous = previous;
    x->source = sym("");
    walk(x, x->patcher, sym(""), 0, 0);
    // Cleared before the old records are freed, so that walk_file and reuse cannot reach them
    // outside a refresh.
    x->previous = nullptr;
    for (dependency *d : *previous)
        object_free(d);
    delete previous;
    // Left to the end because a folder can be reported after the files inside it.
    consolidate(x);
}

// Counts the records without the excluded externals and the resolved folders; a folder with path 0
// is still counted. The result can be smaller than dependencylist_getsize, so it is not a bound
// for dependencylist_getindex.
qlong dependencylist_getfilteredsize(object *list, qlong flags) {
    auto *x = reinterpret_cast<dependencylist *>(list);
    if (!x)
        return 0;
    qlong n = 0;
    for (const dependency *d : *x->records)
        if (!excluded(d, flags) && !(d->type == qlong(kFolder) && d->path))
            n++;
    return n;
}

// Without types only the exact name matches; with them a name lacking its suffix can match too.
object *dependencylist_getnamed(object *list, symbol *name, const uint32_t *types, qlong count) {
    auto *x = reinterpret_cast<dependencylist *>(list);
    if (!x || !name)
        return nullptr;
    dependency *d = find_in(*x->records, name,
                            types && count > 0 ? std::vector<uint32_t>(types, types + count)
                                               : std::vector<uint32_t>{});
    return d ? &d->ob : nullptr;
}

// Runs over the live records, so fn must not refresh the list or add to it while this runs.
void dependencylist_funall(object *list, method fn, void *arg) {
    auto *x = reinterpret_cast<dependencylist *>(list);
    if (!x || !fn)
        return;
    for (dependency *d : *x->records)
        reinterpret_cast<void (*)(object *, void *)>(fn)(&d->ob, arg);
}

qerr dependencylist_buildtofile(object *, symbol *, int16_t) { return QERR_GENERIC; }

qlong dependencylist_getsize(object *list) {
    auto *x = reinterpret_cast<dependencylist *>(list);
    return x ? qlong(x->records->size()) : 0;
}

// The index counts from 0, and one that is negative or past the end gives null. A refresh can
// change which record an index stands for.
object *dependencylist_getindex(object *list, qlong index) {
    auto *x = reinterpret_cast<dependencylist *>(list);
    if (!x || index < 0 || index >= qlong(x->records->size()))
        return nullptr;
    return &(*x->records)[size_t(index)]->ob;
}

// The patcher is the collective's main document, opened with it; its
// records add nothing of their own to the collective.
qerr dependencylist_buildcollective(object *list, object *writer, qlong) {
    auto *x = reinterpret_cast<dependencylist *>(list);
    if (!x || !writer)
        return QERR_GENERIC;
    consolidate(x);
    const std::string text = document_text(x->patcher);
    if (text.empty())
        return QERR_GENERIC;
    // The size is that of the text alone, so no terminating zero goes into the entry.
    handle bytes = sysmem_newhandle(qlong(text.size()));
    if (!bytes)
        return QERR_GENERIC;
    std::memcpy(*bytes, text.data(), text.size());
    const xpcentry *added = xpcoll_addhandle(writer, bytes, stored_name(x->patcher).c_str(),
                                             fourcc("JSON"), 0, 0, 0x11, systime_seconds());
    // Freed whether or not the entry was added, so both outcomes leave through the same return.
    sysmem_freehandle(bytes);
    return added ? QERR_NONE : QERR_GENERIC;
}

} // extern "C"

namespace qor {

// Puts the list and the collective writer behind the hooks table, which lets callers use them
// without naming these functions.
void dependency_list_install_hooks() {
    DependenciesHooks &h = dependencies_hooks();
    h.list_new = dependencylist_new;
    h.list_refresh = dependencylist_refresh;
    h.list_getsize = getsize;
    h.list_getindex = getindex;
    h.list_buildcollective = dependencylist_buildcollective;
    // A writer that could not be started is passed on as null, so the caller tests the pointer and
    // not an error code.
    h.collective_beginwrite = [](const char *name, int16_t path) -> object * {
        object *writer = nullptr;
        return xpcoll_beginwrite(name, path, &writer) == QERR_NONE ? writer : nullptr;
    };
    // Ends the writing and then frees the writer, so the caller must not use it after this hook.
    h.collective_endwrite = [](object *writer) {
        xpcoll_endwrite(writer);
        object_free(writer);
    };
}

} // namespace qor
