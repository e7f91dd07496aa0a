/*
** files/search/search_path_files.cpp
** Single files and folders a user adds to the search path, and the tests
** that refuse them: folders already searched, the product folders, and
** project folders, whose files are found through their projects.
*/
#include "core/utilities/c_edge.h"
#include "files/paths/paths_hooks.h"
#include "files/search/search_internal.h"
#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/path.h"
#include "qor/symbol.h"

#include <cctype>
#include <cstring>
#include <string>

namespace {

constexpr uint32_t kProjectType = 'q' << 24 | 'P' << 16 | 'r' << 8 | 'j';

// The shared product folder, asked of the windows layer directly: the
// path layer's own call posts an error where there is none, and a missing
// folder only means there is nothing to refuse here.
int16_t shared_product_folder() {
    int16_t shared = 0;
    if (auto find = qor::paths_hooks().usersharedfolderpath)
        find(&shared);
    return shared ? path_doqorfolder(shared) : int16_t(0);
}

int16_t parent_of(int16_t path) {
    char name[PATH_FILENAME_MAX];
    int16_t parent = 0;
    return path_getname(path, name, &parent) == QERR_NONE ? parent : int16_t(0);
}

std::string lowercase(const char *text) {
    std::string s(text);
    for (char &c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

symbol *symbol_at(atomarray *list, qlong i) {
    atom a;
    return atomarray_getindex(list, i, &a) == QERR_NONE && a.a_type == ATOM_SYM ? atom_getsym(&a) : nullptr;
}

} // namespace

using namespace qor;

extern "C" {

qlong path_isknownlocation(int16_t path) {
    if (!path)
        return 1;
    const int16_t known[] = {path_getapppath(),    path_getsupportpath(),       path_desktopfolder(),
                             path_tempfolder(),    path_userfolder(),           path_userdocfolder(),
                             path_appsupport_q52folder(), shared_product_folder()};
    for (const int16_t k : known)
        if (k && k == path)
            return 1;
    return 0;
}

qlong path_inprojectfolder_test(int16_t path) {
    if (!path || path_isknownlocation(path))
        return 0;
    t_folder_iterator *it = path_openfolder(path);
    if (!it)
        return 0;
    uint32_t type = 0;
    char name[PATH_FILENAME_MAX];
    qlong found = 0;
    while (!found && path_foldernextfile(it, &type, name, 0))
        found = type == kProjectType;
    path_closefolder(it);
    return found;
}

// A folder inside a default projects folder, or one holding a project file
// (or whose parent does), belongs to a project.
qlong path_inprojectfolder(int16_t path) {
    if (path_isknownlocation(path))
        return 0;
    if (auto vol = qor::paths_hooks().project_getdefaultpotentialvol)
        for (qlong device : {0, 1})
            if (const int16_t folder = vol(device))
                if (path == folder || path_inpath(path, folder))
                    return 1;
    return path_inprojectfolder_test(path) || path_inprojectfolder_test(parent_of(path));
}

qlong path_canaddpath(int16_t path) {
    if (path_insearchpath(path))
        return 0;
    for (const int16_t product : {path_userqorfolder(), shared_product_folder()})
        if (product && path_inpath(path, product))
            return 0;
    return path_inprojectfolder(path) ? 0 : 1;
}

qerr path_removefile(const char *pathname) {
    char absolute[PATH_CHARS_MAX], file[PATH_FILENAME_MAX] = "";
    if (!pathname || path_nameconform(pathname, absolute, PATH_STYLE_PROGRAM, PATH_TYPE_ABSOLUTE) != QERR_NONE)
        return QERR_GENERIC;
    // A file that has gone is still removed by name: only its folder must
    // be known.
    int16_t folder = 0;
    path_frompathname(absolute, &folder, file);
    t_pathcache_fast *cache = path_getcache();
    if (!folder || !file[0] || !cache || pathcache_fast_containsfolder(cache, folder))
        return QERR_GENERIC;
    return edge(QERR_GENERIC, [&] {
        const bool cached =
            pathcache_fast_removefileinfolder(cache, lowercase(file).c_str(), folder) == QERR_NONE;
        // The removal fails only when neither the cache nor the index had
        // the file.
        auto index = qor::paths_hooks().index_removefile;
        const bool indexed = index && index(absolute) == QERR_NONE;
        return cached || indexed ? QERR_NONE : QERR_GENERIC;
    });
}

qerr path_addfile(const char *pathname) {
    if (!pathname)
        return QERR_GENERIC;
    char file[PATH_FILENAME_MAX] = "";
    int16_t folder = 0;
    if (path_frompathname(pathname, &folder, file) != QERR_NONE || !file[0])
        return path_removefile(pathname);
    t_pathcache_fast *cache = path_getcache();
    if (!cache || !path_canaddpath(folder))
        return QERR_GENERIC;
    const qerr err = pathcache_fast_addfile(cache, file, folder, 0);
    if (auto index = qor::paths_hooks().index_addfile; index && err == QERR_NONE)
        index(pathname);
    return err;
}

qlong path_addfiles(atomarray *files) {
    qlong added = 0;
    const qlong count = files ? atomarray_getsize(files) : 0;
    // One transaction for the whole batch.
    auto batch = qor::paths_hooks().index_transaction;
    if (batch)
        batch(1);
    for (qlong i = 0; i < count; ++i)
        if (symbol *s = symbol_at(files, i); s && path_addfile(s->name) == QERR_NONE)
            ++added;
    if (batch)
        batch(0);
    return added;
}

qerr path_removefiles(atomarray *files) {
    const qlong count = files ? atomarray_getsize(files) : 0;
    for (qlong i = 0; i < count; ++i)
        if (symbol *s = symbol_at(files, i))
            path_removefile(s->name);
    return QERR_NONE;
}

qlong path_addfolders(atomarray *folders) {
    if (!folders || !path_getcache())
        return 0;
    qlong added = 0;
    const qlong count = atomarray_getsize(folders);
    for (qlong i = 0; i < count; ++i) {
        symbol *s = symbol_at(folders, i);
        int16_t folder = 0;
        if (!s || !path_namedfolder(s->name, &folder) || !path_canaddpath(folder))
            continue;
        atom args[2];
        atom_setsym(&args[0], s);
        qlong argc = 1;
        const char *slash = std::strrchr(s->name, '/');
        if (slash && slash[1])
            atom_setsym(&args[argc++], gensym(slash + 1));
        path_setsearchpath(nullptr, gensym("setsearchpath"), argc, args);
        ++added;
    }
    return added;
}

} // extern "C"
