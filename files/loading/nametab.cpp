/*
** files/loading/nametab.cpp
** nametab: the object-name table. Which file defines each object class
** name, its help name and tab; the names each file defines, in the order
** they were declared; help names back to files.
*/
#include "files/loading/loading_internal.h"

#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/class.h"
#include "qor/fileformat.h"
#include "qor/legacy.h"
#include "qor/linklist.h"
#include "qor/nametab.h"
#include "qor/path.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/utils.h"

#include <cstring>
#include <unordered_map>
#include <vector>

namespace {

// An entry is reachable from both objects and files but belongs to its file's list, so removing it
// from the list would leave a dangling pointer in objects.
struct NameTables {
    std::unordered_map<symbol *, nametab_entry *> objects; // latest entry wins
    std::vector<symbol *> order;                           // object names, first seen first
    std::unordered_map<symbol *, linklist *> files;        // each list owns its entries
    std::unordered_map<symbol *, symbol *> helpnames;
};

// Null until nametab_init runs; the lookups test for that and answer as for an unknown name.
NameTables *g_tables = nullptr;

// The class-file types whose suffixes belong to no object name.
constexpr uint32_t kClassFileTypes[] = {
    FOURCC('?', '?', '?', '?'), FOURCC('i', 'L', 'a', 'F'), FOURCC('q', 'o', 'r', 'b'),
    FOURCC('T', 'E', 'X', 'T'), FOURCC('i', 'L', 'a', 'X'), FOURCC('w', 'q', '6', '4')};

bool is_empty(symbol *s) { return !s || !s->name[0]; }

// Works on a copy cut to PATH_FILENAME_MAX. The result is interned, so it can be compared by
// pointer as a key of files.
symbol *stripped_name(const char *filename) {
    char name[PATH_FILENAME_MAX];
    strncpy_zero(name, filename, sizeof name);
    fileformat_stripsuffix(name, kClassFileTypes, int16_t(std::size(kClassFileTypes)));
    return gensym(name);
}

linklist *file_list(symbol *filename) {
    if (!g_tables)
        return nullptr;
    auto it = g_tables->files.find(filename);
    return it == g_tables->files.end() ? nullptr : it->second;
}

nametab_entry *object_entry(symbol *objname) {
    if (!g_tables || !objname)
        return nullptr;
    auto it = g_tables->objects.find(objname);
    return it == g_tables->objects.end() ? nullptr : it->second;
}

// Takes object name, file name, help name and help tab in that order. The first two are required,
// the others default to the empty symbol, and arguments past the fourth are ignored.
void objectfile(object *, symbol *, qlong argc, atom *argv) {
    symbol *args[4] = {};
    for (qlong i = 0; i < argc && i < 4; i++)
        args[i] = atom_getsym(argv + i);
    if (is_empty(args[0]) || is_empty(args[1]))
        return;
    nametab_add(args[0], args[1], args[2] ? args[2] : gensym(""), args[3] ? args[3] : gensym(""));
}

} // namespace

namespace qor {

void nametab_addappmessages(qorclass *c) {
    class_addmethod(c, as_method(objectfile), "objectfile", ATOM_GIMME, 0);
    class_addmethod(c, as_method(nametab_defineclassnamehelpcategory), "classnamehelpcategory",
                    ATOM_SYM, ATOM_SYM, 0);
    class_addmethod(c, as_method(nametab_definetexthelpcategory), "texthelpcategory", ATOM_SYM,
                    ATOM_SYM, 0);
    class_addmethod(c, as_method(nametab_definetaghelpcategory), "taghelpcategory", ATOM_SYM,
                    ATOM_SYM, 0);
    class_addmethod(c, as_method(nametab_definegeneralhelpcategory), "generalhelpcategory",
                    ATOM_SYM, ATOM_SYM, 0);
    class_addmethod(c, as_method(nametab_definehelpnameforcategory), "categoryhelp", ATOM_SYM,
                    ATOM_SYM, ATOM_SYM, 0);
}

} // namespace qor

extern "C" {

// Safe to repeat: an existing table is kept, which lets nametab_add call this each time.
void nametab_init(void) {
    if (!g_tables)
        g_tables = new NameTables;
}

// Adds a new entry on every call, even for a known object name. If "foo" is declared for file a
// and then for b, lookups by name give b, while the list of a still holds its own "foo" entry.
void nametab_add(symbol *objname, symbol *filename, symbol *helpname, symbol *helptab) {
    if (!objname || !filename)
        return;
    nametab_init();
    auto e = static_cast<nametab_entry *>(sysmem_newptrclear(sizeof(nametab_entry)));
    if (!e)
        return;
    // Without a help name the file name stands in for it in the entry, but only a name that was
    // given goes into helpnames.
    const bool named_help = !is_empty(helpname);
    *e = {objname, filename, named_help ? helpname : filename, helptab ? helptab : gensym("")};
    // The subscript creates a null slot for a file seen for the first time. It is erased again if
    // no list can be made, and e, which no list owns yet, is freed by hand.
    linklist *&list = g_tables->files[filename];
    if (!list) {
        list = linklist_new();
        if (!list) {
            g_tables->files.erase(filename);
            sysmem_freeptr(e);
            return;
        }
        // The entries are plain memory from sysmem_newptrclear, not objects, and the list must
        // know this to free them properly.
        linklist_flags(list, LINKLIST_RAWMEMORY);
    }
    linklist_append(list, e);
    // Must come before the assignment to objects below; after it the count would be 1 and a new
    // name would never enter order.
    if (!g_tables->objects.count(objname))
        g_tables->order.push_back(objname);
    g_tables->objects[objname] = e;
    if (named_help)
        g_tables->helpnames[helpname] = filename;
}

// The buffer must hold PATH_FILENAME_MAX characters. An unknown object gets its own name as file
// name, with 0 returned, so the caller still has a name to look for.
qlong nametab_filename(char *filename, symbol *objname) {
    if (!filename || !objname)
        return 0;
    nametab_entry *e = object_entry(objname);
    strncpy_zero(filename, e ? e->filename->name : objname->name, PATH_FILENAME_MAX);
    return e ? 1 : 0;
}

// The buffer must hold 256 characters. An unknown or null object name gives an empty string and 0.
qlong nametab_helpname(char *helpname, symbol *objname) {
    if (!helpname)
        return 0;
    nametab_entry *e = object_entry(objname);
    strncpy_zero(helpname, e ? e->helpname->name : "", 256);
    return e ? 1 : 0;
}

symbol *nametab_helptab(symbol *objname) {
    nametab_entry *e = object_entry(objname);
    return e ? e->helptab : nullptr;
}

symbol *nametab_filename_for_helpname(symbol *helpname) {
    if (!g_tables || !helpname)
        return nullptr;
    auto it = g_tables->helpnames.find(helpname);
    return it == g_tables->helpnames.end() ? nullptr : it->second;
}

// The suffix is stripped for the lookup, whereas nametab_add stores the file name as given, so
// files declared without a suffix are the ones matched. The list stays the table's; *stripped is
// set even when no list is found.
linklist *nametab_oblist(const char *filename, symbol **stripped) {
    if (!filename)
        return nullptr;
    symbol *name = stripped_name(filename);
    if (stripped)
        *stripped = name;
    return file_list(name);
}

// One more than the entries declared: a file with three gives 4, an unknown file 1.
qlong nametab_objectcount(const char *filename) {
    linklist *list = nametab_oblist(filename, nullptr);
    return list ? linklist_getsize(list) + 1 : 1;
}

// Answers the first object declared for the file. When there is none, *objname is the stripped
// file name and the result is 0.
qlong nametab_objectname(const char *filename, symbol **objname) {
    symbol *name = nullptr;
    linklist *list = filename ? nametab_oblist(filename, &name) : nullptr;
    auto first = list ? static_cast<nametab_entry *>(linklist_getindex(list, 0)) : nullptr;
    if (objname)
        *objname = first ? first->objname : name;
    return first ? 1 : 0;
}

// A class already loaded under this name, whatever its case, is left alone and gets no alias.
void nametab_makealias(nametab_entry *entry) {
    if (entry && !class_getifloaded_casefree(gensym("box"), entry->objname))
        alias(entry->objname->name);
}

// An unknown or null file name is no error: the loop simply runs zero times.
qerr nametab_makealiases(symbol *filename) {
    linklist *list = filename ? nametab_oblist(filename->name, nullptr) : nullptr;
    for (qlong i = 0, n = list ? linklist_getsize(list) : 0; i < n; i++)
        nametab_makealias(static_cast<nametab_entry *>(linklist_getindex(list, i)));
    return QERR_NONE;
}

void nametab_getmatches(const char *text, qlong *count, symbol ***names, qlong prefix) {
    // Cleared before the checks, so every early return, including a failed allocation, leaves a
    // count of 0 and a null array.
    if (count)
        *count = 0;
    if (names)
        *names = nullptr;
    // Text shorter than two characters finds nothing.
    if (!text || !count || !names || std::strlen(text) < 2 || !g_tables)
        return;
    const size_t n = std::strlen(text);
    std::vector<symbol *> kept;
    for (symbol *s : g_tables->order) {
        // With prefix set, "me" matches "metro" but not "time"; without it, both match. Case
        // counts, and matches keep the order of first declaration.
        const bool match = prefix ? std::strncmp(s->name, text, n) == 0
                                  : std::strstr(s->name, text) != nullptr;
        if (match)
            kept.push_back(s);
    }
    if (kept.empty())
        return;
    // The caller receives this copy and has to free it with sysmem_freeptr; the symbols in it are
    // shared.
    auto out = static_cast<symbol **>(sysmem_newptr(qlong(kept.size() * sizeof(symbol *))));
    if (!out)
        return;
    std::memcpy(out, kept.data(), kept.size() * sizeof(symbol *));
    *names = out;
    *count = qlong(kept.size());
}

} // extern "C"
