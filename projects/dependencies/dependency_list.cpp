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
#include "patcher/dependencies/dependencies_hooks.h"
#include "patcher/dependencies/patcher_dependencies.h"
#include "patcher/document/patcher_document.h"
#include "projects/collectives/collective_writer.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/binbuf.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/json.h"
#include "qor/jbox.h"
#include "qor/locatefile.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/path.h"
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

symbol *sym(const char *text) { return gensym(text); }

constexpr uint32_t fourcc(const char (&c)[5]) {
    return uint32_t(uint8_t(c[0])) << 24 | uint32_t(uint8_t(c[1])) << 16 |
           uint32_t(uint8_t(c[2])) << 8 | uint32_t(uint8_t(c[3]));
}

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

struct dependencylist {
    object ob;
    object *patcher;
    std::vector<dependency *> *records;
    symbol *source; /* what reports made now are led from */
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
void report_ignored(struct dependencylist *, symbol *, qlong, atom *) {}

qorclass *g_dependency = nullptr;
qorclass *g_list = nullptr;
std::once_flag g_once;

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

void clear(dependencylist *x) {
    for (dependency *d : *x->records)
        object_free(d);
    x->records->clear();
}

void list_free(dependencylist *x) {
    clear(x);
    delete x->records;
}

void make_classes() {
    g_dependency =
        class_new("dependency", qor::as_method(dependency_new),
                  qor::as_method(dependency_free), sizeof(dependency), nullptr, 0);
    class_addattr(g_dependency, attr_offset_new(sym("name"), sym("symbol"), 0, nullptr, nullptr,
                                                offsetof(dependency, name)));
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
    g_list = class_new("dependencylist", nullptr, qor::as_method(list_free),
                       sizeof(dependencylist), nullptr, 0);
    class_addmethod(g_list, qor::as_method(report_file), "addfile", ATOM_LONG, ATOM_SYM,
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
    class_register(sym("nobox"), g_list);
}

dependency *find(dependencylist *x, symbol *name) {
    for (dependency *d : *x->records)
        if (d->name == name)
            return d;
    return nullptr;
}

// A record found on the search path (or in the folder given) keeps where
// it lies, and for a file its disk date and size.
void locate(dependency *d, int16_t path, uint32_t type) {
    char name[PATH_FILENAME_MAX] = "";
    std::strncpy(name, d->name->name, sizeof name - 1);
    uint32_t found = type;
    if (!path &&
        locatefile_extended(name, &path, &found, type ? &type : nullptr, type ? 1 : 0) != QERR_NONE)
        return;
    t_fileinfo info = {};
    if (!found && path_fileinfo(name, path, &info) == QERR_NONE)
        found = info.type;
    d->path = path;
    d->type = found;
    if (d->type == fourcc("fold"))
        return;
    uint64_t date = 0, size = 0;
    if (path_getfilemoddate(name, path, &date) == QERR_NONE)
        d->diskfilemodtime = qlong(date);
    if (path_getfilesize(name, path, &size) == QERR_NONE)
        d->diskfilesize = qlong(size);
}

void add(dependencylist *x, symbol *name, int16_t path, uint32_t type, qlong flags,
         symbol *source) {
    if (!name || !name->name[0])
        return;
    dependency *d = find(x, name);
    if (!d) {
        d = static_cast<dependency *>(dependency_new());
        if (!d)
            return;
        d->name = name;
        d->type = type;
        locate(d, path, type);
        x->records->push_back(d);
    }
    d->flags = (d->flags | flags) & ~qlong(DEPENDENCY_FLAG_FROMONLYFOLDER);
    if (source && std::find(d->sources->begin(), d->sources->end(), source) == d->sources->end())
        d->sources->push_back(source);
}

qlong reported(qlong flags) {
    return (flags & 1 ? qlong(REPORTED_BIT0) : 0) | (flags & 4 ? qlong(REPORTED_BIT2) : 0);
}

void report_file(dependencylist *x, qlong flags, symbol *name, qlong path) {
    add(x, name, int16_t(path), 0, reported(flags), x->source);
}

void report_filename(dependencylist *x, qlong flags, symbol *name) {
    add(x, name, 0, 0, reported(flags), x->source);
}

// A folder record names the folder and keeps the folder's own id, so the
// files reported inside it can be told apart.
void report_folder(dependencylist *x, qlong path, qlong flag) {
    char name[PATH_FILENAME_MAX] = "";
    int16_t parent = 0;
    if (path_getname(int16_t(path), name, &parent) != QERR_NONE || !name[0])
        return;
    add(x, sym(name), int16_t(path), fourcc("fold"),
        REPORTED_FOLDER | (flag ? qlong(REPORTED_FOLDERFLAG) : 0), x->source);
}

void report_package(dependencylist *x, symbol *package, symbol *) {
    add(x, package, 0, fourcc("pkg@"), REPORTED_PACKAGE, x->source);
}

// Files reported from inside a reported folder travel with the folder.
void consolidate(dependencylist *x) {
    for (dependency *folder : *x->records)
        if (folder->type == qlong(fourcc("fold")) && folder->path)
            for (dependency *d : *x->records)
                if (d != folder && (d->flags & (REPORTED_FOLDER | REPORTED_BIT2)) &&
                    !(d->flags & INSIDE_FOLDER) && d->path == folder->path &&
                    d->type != qlong(fourcc("fold")))
                    d->flags |= INSIDE_FOLDER;
    for (size_t i = x->records->size(); i-- > 0;)
        if ((*x->records)[i]->flags & INSIDE_FOLDER) {
            object_free((*x->records)[i]);
            x->records->erase(x->records->begin() + std::ptrdiff_t(i));
        }
}

// The object's report, evaluated with "#CX" bound to the list and the
// object's class as the source.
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
    x->source = c && c->c_filename ? c->c_filename : object_classname(o);
    symbol *cx = sym("#CX");
    object *bound = cx->thing;
    cx->thing = &x->ob;
    binbuf_eval(b, 0, nullptr, nullptr);
    cx->thing = bound;
    x->source = previous;
    freeobject(b);
}

void walk(dependencylist *x, object *patcher, symbol *source, int depth) {
    if (!patcher || depth > 64 || object_attr_getsym(patcher, sym("classnamespace")) != sym("box"))
        return;
    const qlong explicit_flags = patcher == x->patcher ? DEPENDENCY_FLAG_EXPLICIT : 0;
    for (qlong i = 0; i < jpatcher_getnumdependencies(patcher); i++) {
        symbol *name = nullptr;
        uint32_t type = 0;
        if (jpatcher_getdependencyat(patcher, i, &name, &type) == QERR_NONE)
            add(x, name, 0, type, explicit_flags, source);
    }
    for (object *box = jpatcher_get_firstobject(patcher); box; box = jbox_get_nextobject(box)) {
        object *o = jbox_get_object(box);
        qorclass *c = o ? object_class(o) : nullptr;
        if (c && class_getpath(c) != 0) {
            symbol *file = c->c_filename ? c->c_filename : c->c_sym;
            add(x, sym((std::string(file->name) + ".wqo").c_str()), class_getpath(c),
                fourcc("iLaX"), 0, source);
        }
        if (o && o != box)
            gather_report(x, o);
        if (!o || !jpatcher_is_patcher(o))
            continue;
        symbol *file = object_attr_getsym(o, sym("filename"));
        const bool embedded_file = file && file->name[0] && object_attr_getlong(o, sym("vol"));
        if (embedded_file)
            add(x, file, int16_t(object_attr_getlong(o, sym("vol"))), 0, 0, source);
        walk(x, o, embedded_file ? file : source, depth + 1);
    }
}

// The patcher's document as JSON text, or empty.
std::string document_text(object *patcher) {
    std::string text;
    dictionary *document = dictionary_new();
    object *writer = document ? jsonwriter_new() : nullptr;
    handle out = nullptr;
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

object *dependencylist_new(object *patcher) {
    std::call_once(g_once, make_classes);
    if (!patcher)
        return nullptr;
    auto *x = static_cast<dependencylist *>(object_alloc(g_list));
    if (!x)
        return nullptr;
    x->records = new (std::nothrow) std::vector<dependency *>;
    if (!x->records) {
        object_free(x);
        return nullptr;
    }
    x->patcher = patcher;
    dependencylist_refresh(&x->ob);
    return &x->ob;
}

void dependencylist_refresh(object *list) {
    auto *x = reinterpret_cast<dependencylist *>(list);
    if (!x)
        return;
    clear(x);
    x->source = sym("");
    walk(x, x->patcher, sym(""), 0);
    consolidate(x);
}

qlong dependencylist_getsize(object *list) {
    auto *x = reinterpret_cast<dependencylist *>(list);
    return x ? qlong(x->records->size()) : 0;
}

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
    const std::string text = document_text(x->patcher);
    if (text.empty())
        return QERR_GENERIC;
    handle bytes = sysmem_newhandle(qlong(text.size()));
    if (!bytes)
        return QERR_GENERIC;
    std::memcpy(*bytes, text.data(), text.size());
    const xpcentry *added = xpcoll_addhandle(writer, bytes, stored_name(x->patcher).c_str(),
                                             fourcc("JSON"), 0, 0, 0x11, systime_seconds());
    sysmem_freehandle(bytes);
    return added ? QERR_NONE : QERR_GENERIC;
}

} // extern "C"

namespace qor {

void dependency_list_install_hooks() {
    DependenciesHooks &h = dependencies_hooks();
    h.list_new = dependencylist_new;
    h.list_refresh = dependencylist_refresh;
    h.list_getsize = getsize;
    h.list_getindex = getindex;
    h.list_buildcollective = dependencylist_buildcollective;
    h.collective_beginwrite = [](const char *name, int16_t path) -> object * {
        object *writer = nullptr;
        return xpcoll_beginwrite(name, path, &writer) == QERR_NONE ? writer : nullptr;
    };
    h.collective_endwrite = [](object *writer) {
        xpcoll_endwrite(writer);
        object_free(writer);
    };
}

} // namespace qor
