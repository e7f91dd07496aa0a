/*
** files/paths/path_copy_folder.cpp
** Copying the contents of a folder into a folder of a given name: anew,
** replacing a folder of that name, or merged into it, with or without
** the subfolders.
**
** Links are copied as links, never followed. A copy is made beside its
** target and put in place only once it is whole, so a failure leaves an
** existing folder as it was; a merge that fails removes what it added
** and nothing that was there before. Names on an exclusion list are left
** out at every level.
*/
#include "core/utilities/c_edge.h"
#include "files/handles/sysfile_internal.h"
#include "files/paths/path_internal.h"
#include "platform/files/file_calls.h"
#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/stringobj.h"
#include "qor/symbol.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qor {
namespace {

using Exclusions = std::vector<std::string>;

// The names of the string objects of the list; anything else in it names
// nothing.
Exclusions exclusions_of(atomarray *list) {
    Exclusions names;
    qlong count = 0;
    atom *atoms = nullptr;
    if (!list || atomarray_getatoms(list, &count, &atoms) != QERR_NONE || !atoms)
        return names;
    for (qlong i = 0; i < count; ++i) {
        auto *text = static_cast<stringobj *>(atom_getobjclass(&atoms[i], gensym("string")));
        if (const char *name = text ? string_getptr(text) : nullptr)
            names.emplace_back(name);
    }
    return names;
}

bool excluded(const Exclusions &names, const std::string &entry) {
    for (const std::string &name : names)
        if (name == entry)
            return true;
    return false;
}

std::atomic<unsigned> g_aside_serial{0};

bool lstat_of(const std::string &name, struct stat &st) {
    return file_calls().lstat(name.c_str(), &st) == 0;
}

std::string parent_of(const std::string &name) {
    const size_t slash = name.rfind('/');
    return slash == 0 ? "/" : name.substr(0, slash);
}

bool within(const std::string &inner, const std::string &outer) {
    return inner == outer ||
           (inner.size() > outer.size() && inner.compare(0, outer.size(), outer) == 0 &&
            (outer.back() == '/' || inner[outer.size()] == '/'));
}

bool real_name(std::string &name) {
    char real[PATH_MAX];
    if (!::realpath(name.c_str(), real))
        return false;
    name = real;
    return true;
}

// The item's name with its folder's real name; the item itself is not
// followed.
bool real_parent(std::string &name) {
    std::string folder = parent_of(name);
    if (!real_name(folder))
        return false;
    name = (folder == "/" ? "" : folder) + name.substr(name.rfind('/'));
    return true;
}

// A name beside the target that nothing uses yet, for building a copy
// out of sight.
bool aside_name(const std::string &target, std::string &out) {
    const std::string folder = parent_of(target);
    for (int i = 0; i < 64; ++i) {
        out = folder + "/.qorcopy-" + std::to_string(::getpid()) + "-" +
              std::to_string(g_aside_serial++);
        struct stat st;
        if (!lstat_of(out, st))
            return true;
    }
    return false;
}

// Copies the entries of one folder into another that already exists:
// files and links always, folders when asked. In a merge an item already
// in the target is kept as it is, and what is made is listed so that a
// failure can take it away again.
bool copy_entries(const std::string &from, const std::string &to, bool subfolders,
                  std::vector<std::string> &made, const Exclusions &skip);

// A folder made anew at `to` with what `from` holds, less the excluded
// names; the whole tree at once when nothing is excluded.
bool copy_folder_tree(const std::string &from, const std::string &to, const Exclusions &skip) {
    if (skip.empty())
        return path_copytree(from, to);
    struct stat st;
    std::vector<std::string> made;
    return lstat_of(from, st) && file_calls().mkdir(to.c_str(), 0700) == 0 &&
           copy_entries(from, to, true, made, skip) &&
           file_calls().chmod(to.c_str(), st.st_mode & 07777) == 0;
}

bool copy_entries(const std::string &from, const std::string &to, bool subfolders,
                  std::vector<std::string> &made, const Exclusions &skip) {
    std::vector<std::string> entries;
    if (!path_folderentries(from, entries))
        return false;
    for (const std::string &entry : entries) {
        if (entry == ".DS_Store" || excluded(skip, entry))
            continue;
        const std::string source = from + "/" + entry, target = to + "/" + entry;
        struct stat st, there;
        if (!lstat_of(source, st))
            return false;
        if (S_ISDIR(st.st_mode) && !subfolders)
            continue;
        if (lstat_of(target, there)) {
            // Kept: a file stays, and a folder only takes what it lacks.
            if (S_ISDIR(st.st_mode) && S_ISDIR(there.st_mode) &&
                !copy_entries(source, target, subfolders, made, skip))
                return false;
            continue;
        }
        made.push_back(target);
        if (S_ISDIR(st.st_mode) ? !copy_folder_tree(source, target, skip)
                                : !path_copytree(source, target))
            return false;
    }
    return true;
}

// The code of the last failure, or -1 when the system gave none.
qerr failure() { return errno ? file_error_from_errno(errno) : qerr(QERR_GENERIC); }

qerr merge_into(const std::string &from, const std::string &to, bool exists, bool subfolders,
                const Exclusions &skip) {
    std::vector<std::string> made;
    if (!exists && file_calls().mkdir(to.c_str(), 0777) != 0)
        return failure();
    errno = 0;
    if (copy_entries(from, to, subfolders, made, skip))
        return QERR_NONE;
    const qerr err = failure();
    for (auto it = made.rbegin(); it != made.rend(); ++it)
        path_deletetree(*it);
    if (!exists)
        path_deletetree(to);
    return err;
}

// Builds the copy beside the target, then puts it in the target's place.
qerr copy_into(const std::string &from, const std::string &to, bool exists, bool subfolders,
               const Exclusions &skip) {
    std::string aside;
    if (!aside_name(to, aside))
        return QERR_GENERIC;
    errno = 0;
    bool ok;
    if (subfolders) {
        ok = copy_folder_tree(from, aside, skip);
    } else {
        struct stat st;
        std::vector<std::string> made;
        ok = lstat_of(from, st) && file_calls().mkdir(aside.c_str(), 0700) == 0 &&
             copy_entries(from, aside, false, made, skip) &&
             file_calls().chmod(aside.c_str(), st.st_mode & 07777) == 0;
    }
    if (!ok) {
        const qerr err = failure();
        path_deletetree(aside);
        return err;
    }
    if (!exists) {
        if (file_calls().rename_noreplace(aside.c_str(), to.c_str()) == 0)
            return QERR_NONE;
        const qerr err = failure();
        path_deletetree(aside);
        return err;
    }
    std::string old;
    if (!aside_name(to, old) || file_calls().rename_noreplace(to.c_str(), old.c_str()) != 0) {
        const qerr err = failure();
        path_deletetree(aside);
        return err;
    }
    if (file_calls().rename_noreplace(aside.c_str(), to.c_str()) != 0) {
        const qerr err = failure();
        file_calls().rename_noreplace(old.c_str(), to.c_str());
        path_deletetree(aside);
        return err;
    }
    path_deletetree(old);
    return QERR_NONE;
}

} // namespace

qerr path_do_copyfolder(int16_t srcpath, int16_t dstpath, const char *name, bool subfolders,
                        int16_t *newpath, bool merge, atomarray *exclusions) {
    if (newpath)
        *newpath = 0;
    std::string from, to;
    if (!name || !name[0] || srcpath > 0 || dstpath > 0 || !path_resolve(srcpath, "", from) ||
        !path_resolve(dstpath, name, to))
        return QERR_GENERIC;
    // Compared by their real names: a target inside the source would copy
    // without end, one holding it would lose it.
    if (!real_name(from) || !real_parent(to))
        return QERR_GENERIC;
    struct stat st;
    if (!lstat_of(from, st) || !S_ISDIR(st.st_mode) || within(to, from) || within(from, to))
        return QERR_GENERIC;
    const bool exists = lstat_of(to, st);
    if (exists && !S_ISDIR(st.st_mode))
        return SYSFILE_ERR_EXISTS; // a file or a link of that name stays
    const Exclusions skip = exclusions_of(exclusions);
    const qerr err = merge ? merge_into(from, to, exists, subfolders, skip)
                           : copy_into(from, to, exists, subfolders, skip);
    if (err != QERR_NONE)
        return err;
    const int16_t id = path_idofnative(to);
    if (newpath)
        *newpath = id;
    return id ? QERR_NONE : QERR_GENERIC;
}

} // namespace qor

using namespace qor;

extern "C" {

qerr path_copyfolder(int16_t srcpath, int16_t dstpath, const char *name, qlong subfolders,
                     int16_t *newpath) {
    return edge(QERR_GENERIC, [&] {
        return path_do_copyfolder(srcpath, dstpath, name, subfolders != 0, newpath, false,
                                  nullptr);
    });
}

qerr path_mergefolder(int16_t srcpath, int16_t dstpath, const char *name, qlong subfolders,
                      int16_t *newpath) {
    return edge(QERR_GENERIC, [&] {
        return path_do_copyfolder(srcpath, dstpath, name, subfolders != 0, newpath, true,
                                  nullptr);
    });
}

} // extern "C"
