/*
** projects/packages/package_queries.cpp
** What the rest of the system asks of the packages: the folders of a
** name in every enabled package (the one query every search of package
** folders goes through), the files of a suffix in them, which package a
** folder belongs to, and a copy of the table for system reports. The
** answers come from the table alone: no disk access per call.
*/
#include "projects/packages/package_table.h"
#include "projects/projects_entries.h"

#include "qor/atom.h"
#include "qor/dictionaryfile.h"
#include "qor/packages.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/pathlist.h"
#include "qor/post.h"
#include "qor/startup.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace qor::packages {
namespace {

// The installation's own folder of a name that a positive flag puts first.
int16_t installation_folder(const char *name) {
    // "." stands for the folder itself, here the support folder, just as it stands for the package
    // folders themselves in subpaths().
    if (!std::strcmp(name, "."))
        return path_getsupportpath();
    int16_t id = 0;
    return path_sysnameinpath(name, &id) == QERR_NONE ? id : 0;
}

} // namespace

// The folders in order, each once.
std::vector<int16_t> subpaths(const char *name, qlong flags) {
    std::vector<int16_t> out;
    if (!name || !*name || g_qor_safemode || !table_built())
        return out;
    // Each folder once: a stamp per path id, new for every call.
    static std::vector<uint32_t> seen(65536);
    static uint32_t stamp = 0;
    // Zero is the mark of an id never seen. When the counter wraps round to it, old marks could
    // match new stamps, so all are cleared and counting restarts at 1.
    if (++stamp == 0) {
        std::fill(seen.begin(), seen.end(), 0);
        stamp = 1;
    }
    out.reserve(table().size());
    auto add = [&out](int16_t id) {
        // Ids are signed, so the cast through uint16_t gives each its own slot: id -1 uses slot
        // 65535.
        uint32_t &mark = seen[size_t(uint16_t(id))];
        if (id && mark != stamp) {
            mark = stamp;
            out.push_back(id);
        }
    };
    // A negative flag is itself a path id, so -5 puts folder -5 first. A positive one puts the
    // installation's folder first, and 0 gives the packages' folders alone.
    if (flags < 0)
        add(int16_t(flags));
    else if (flags > 0)
        add(installation_folder(name));
    const bool themselves = !std::strcmp(name, ".");
    for (const Package &p : table()) {
        // A record can lack a folder: build() adds the base names before any root is scanned, and
        // one that no scan finds keeps folder 0.
        if (!p.folder || !enabled(p))
            continue;
        if (themselves) {
            add(p.folder);
            continue;
        }
        // The sub-folders were listed when the table was built, so one made since then is not
        // found until a rebuild. The name must match in case.
        for (const auto &[sub, id] : p.subfolders)
            if (sub == name)
                add(id);
    }
    return out;
}

} // namespace qor::packages

using namespace qor::packages;

namespace {

// With 8-byte pointers this is 16 bytes, 2 for the path id and 6 of padding. The base is the file
// name without its suffix and serves as the key in the contents dictionary.
struct SubpathEntry { // 24 bytes, handed out opaque
    symbol *file;
    symbol *base;
    int16_t path;
};

std::string folder_name(int16_t folder) {
    char name[PATH_FILENAME_MAX] = "";
    int16_t parent = 0;
    return path_getname(folder, name, &parent) == QERR_NONE ? name : "";
}

} // namespace

extern "C" {

// Null comes back only for an empty or null name; when nothing is found the list is empty. Each
// item is a folder id stored in the pointer value itself, to be cast back and never followed.
linklist *packages_createsubpathlist(const char *name, qlong flags) {
    if (!name || !*name)
        return nullptr;
    linklist *list = linklist_new();
    linklist_flags(list, LINKLIST_DATA);
    for (int16_t id : subpaths(name, flags))
        linklist_append(list, reinterpret_cast<void *>(intptr_t(id)));
    return list;
}

// On a return of 0 the array pointer is null. Otherwise the caller owns the array and frees it
// with sysmem_freeptr.
qlong packages_createsubpatharray(const char *name, qlong flags, int16_t **paths) {
    if (paths)
        *paths = nullptr;
    if (!paths)
        return 0;
    const std::vector<int16_t> found = subpaths(name, flags);
    if (found.empty())
        return 0;
    *paths = static_cast<int16_t *>(sysmem_newptr(qlong(found.size() * sizeof(int16_t))));
    if (!*paths)
        return 0;
    std::copy(found.begin(), found.end(), *paths);
    return qlong(found.size());
}

qlong packages_getsubfolders(const char *name, qlong *count, short **paths) {
    const qlong n = packages_createsubpatharray(name, 0, paths);
    if (count)
        *count = n;
    return n;
}

// The contents are gathered only when a suffix is given as well. If not, the contents pointer
// stays null while the paths are still filled in.
qerr packages_getsubpathcontents(const char *name, const char *suffix, qlong flags,
                                 linklist **paths, dictionary **contents) {
    if (paths)
        *paths = nullptr;
    if (contents)
        *contents = nullptr;
    const std::vector<int16_t> folders = subpaths(name, flags);
    if (contents && suffix) {
        std::vector<SubpathEntry> found;
        for (int16_t folder : folders) {
            t_folder_iterator *it = path_openfolder(folder);
            uint32_t type = 0;
            char file[PATH_FILENAME_MAX];
            while (it && path_foldernextfile(it, &type, file, 0)) {
                const char *dot = std::strrchr(file, '.');
                // The comparison starts at the last dot, so the suffix must include it: ".json"
                // matches "a.b.json", whose base is then "a.b".
                if (!dot || std::strcmp(dot, suffix))
                    continue;
                symbol *base = gensym(std::string(file, size_t(dot - file)).c_str());
                // Equal names share one symbol, so comparing pointers is enough. The folders come
                // in subpaths() order, which means that a folder put first by the flags wins over
                // the packages.
                if (std::any_of(found.begin(), found.end(), [base](auto &e) { return e.base == base; })) {
                    warn("multiple %s files named '%s', only the first one will be used", name, base->name);
                    continue;
                }
                found.push_back({gensym(file), base, folder});
            }
            if (it)
                path_closefolder(it);
        }
        // Only the first letter counts, ignoring case, and equal ones keep the order they were
        // found in: "beta", "apple", "Alpha" becomes "apple", "Alpha", "beta". Duplicates are
        // already gone, so sorting cannot change which file wins.
        std::stable_sort(found.begin(), found.end(), [](auto &a, auto &b) {
            return std::tolower(static_cast<unsigned char>(a.file->name[0])) <
                   std::tolower(static_cast<unsigned char>(b.file->name[0]));
        });
        *contents = dictionary_new();
        for (const SubpathEntry &e : found) {
            // Each entry is copied to a block of its own, because the vector ends with this call.
            // The block is plain memory and no object, which is what the flag tells the
            // dictionary. An entry whose block can't be had is left out.
            auto *block = static_cast<SubpathEntry *>(sysmem_newptr(sizeof(SubpathEntry)));
            if (!block)
                continue;
            *block = e;
            dictionary_appendobject_flags(*contents, e.base, reinterpret_cast<object *>(block),
                                          LINKLIST_RAWMEMORY);
        }
    }
    if (paths) {
        *paths = linklist_new();
        linklist_flags(*paths, LINKLIST_DATA);
        for (int16_t id : folders)
            linklist_append(*paths, reinterpret_cast<void *>(intptr_t(id)));
    }
    return QERR_NONE;
}

// Gives 0 both for an unknown name and for a package whose record has no folder. A disabled
// package still has its path.
int16_t packages_getpackagepath(const char *name) {
    if (!name || g_qor_safemode)
        return 0;
    Package *p = find(gensym(name));
    return p ? p->folder : 0;
}

int16_t packages_getpackagepath_caseinsensitive(const char *name) {
    if (!name || g_qor_safemode)
        return 0;
    if (Package *p = find_ignoring_case(name))
        return p->folder;
    cpost("packages: unknown package root found: '%s'\n", name);
    return 0;
}

// Expects a folder directly inside a package, such as its "patchers", and takes the parent as the
// package. A failure gives the empty symbol rather than null.
symbol *packages_getpackagename_frompath(int16_t path) {
    symbol *none = gensym("");
    char own[PATH_FILENAME_MAX] = "";
    int16_t package = 0;
    if (!path || g_qor_safemode || path_getname(path, own, &package) != QERR_NONE || !package)
        return none;
    // The name in the information file goes before the folder's name, as it does when the table is
    // built. It is copied into a string because the record holding the text is freed before the
    // lookup.
    dictionary *info = read_info(package);
    const char *named = nullptr;
    std::string name;
    if (info && dictionary_getstring(info, gensym("name"), &named) == QERR_NONE && named && *named)
        name = named;
    else
        name = folder_name(package);
    if (info)
        object_free(info);
    if (Package *p = find_ignoring_case(name.c_str()))
        return p->name;
    cpost("packages: unknown package root found: '%s'\n", name.c_str());
    return none;
}

qlong packages_containslesson(int16_t package) {
    int16_t lessons = 0;
    if (!package || g_qor_safemode || path_getpath(package, "lessons", &lessons) != QERR_NONE)
        return 0;
    t_folder_iterator *it = path_openfolder(lessons);
    uint32_t type = 0;
    char file[PATH_FILENAME_MAX];
    bool found = false;
    // Stops at the first file of the lesson type, so a large folder is listed to its end only when
    // it holds none.
    while (!found && it && path_foldernextfile(it, &type, file, PATH_ITER_SNIFF))
        found = type == FOURCC('q', 'L', 's', 'n');
    if (it)
        path_closefolder(it);
    return found;
}

// The caller gets a new dictionary in every case, empty in safe mode. Disabled packages are
// included.
dictionary *packages_cloneinfo(qlong versions_only) {
    if (g_qor_safemode)
        return dictionary_new();
    dictionary *out = dictionary_new();
    for (const Package &p : table()) {
        if (!versions_only) {
            dictionary_appenddictionary(out, p.name, reinterpret_cast<object *>(dictionary_clone(p.info)));
            continue;
        }
        const char *version = nullptr;
        atom a;
        // The version may be held as a symbol or as a string, so the string lookup runs only when
        // the first gave nothing.
        if (dictionary_getatom(p.info, gensym("version"), &a) == QERR_NONE)
            version = atom_gettype(&a) == ATOM_SYM ? atom_getsym(&a)->name : nullptr;
        if (!version)
            dictionary_getstring(p.info, gensym("version"), &version);
        qlong shipped = 0, removable = 0;
        dictionary_getdeflong(p.info, gensym("q52install"), &shipped, 0);
        dictionary_getdeflong(p.info, gensym("removable"), &removable, 0);
        const bool has_version = version && *version;
        // Leaves out packages that came with the system and carry no version, such as a base name
        // without an information file. Others without a version are listed with an empty one.
        if (shipped == 1 && removable == 0 && !has_version)
            continue;
        dictionary_appendsym(out, p.name, gensym(has_version ? version : ""));
    }
    return out;
}

struct _dictionary *packages_getserverpackages() { return nullptr; }
qlong packages_hasupdates() { return 0; }

} // extern "C"
