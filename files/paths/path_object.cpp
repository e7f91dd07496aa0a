/*
** files/paths/path_object.cpp
** Folder records and platform references: making them from native names,
** telling whether two name the same folder, and walking to a parent or a
** subfolder; the id-level forms of those walks.
*/
#include "core/utilities/c_edge.h"
#include "files/paths/path_internal.h"
#include "files/paths/path_object.h"
#include "platform/files/file_calls.h"
#include "qor/utils.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace qor {

bool platformref_make(const std::string &native, PlatformRef &ref) {
    if (native.empty() || native.size() >= PATH_MAX)
        return false;
    char resolved[PATH_MAX];
    if (!::realpath(native.c_str(), resolved))
        return false;
    struct stat st;
    if (file_calls().stat(resolved, &st) != 0)
        return false;
    ref.native = resolved;
    ref.device = st.st_dev;
    ref.inode = st.st_ino;
    ref.folder = S_ISDIR(st.st_mode);
    return true;
}

// An item inside a folder whose name is already resolved: only a link
// needs resolving again, so a plain item costs one lstat instead of a
// readlink per component of its name.
bool platformref_make_inside(const std::string &native, PlatformRef &ref) {
    struct stat st;
    if (file_calls().lstat(native.c_str(), &st) != 0)
        return false;
    if (S_ISLNK(st.st_mode))
        return platformref_make(native, ref);
    ref.native = native;
    ref.device = st.st_dev;
    ref.inode = st.st_ino;
    ref.folder = S_ISDIR(st.st_mode);
    return true;
}

bool platformref_same(const PlatformRef &a, const PlatformRef &b) {
    return a.device == b.device && a.inode == b.inode;
}

symbol *pathobject_revlowerhash(const char *name) {
    std::string key(name ? name : "");
    std::reverse(key.begin(), key.end());
    for (char &c : key)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return gensym(key.c_str());
}

// The key says in one comparison whether two folders can be the same;
// only records with equal keys ask the references.
bool pathobject_equal(PathObject *a, PathObject *b) {
    if (!a || !b)
        return false;
    if (a->id && b->id)
        return a->id == b->id;
    return edge(false, [&] {
        for (PathObject *p : {a, b})
            if (!p->key) {
                if (p->name.empty())
                    p->name = p->ref.native;
                p->key = p->name.empty() ? nullptr : pathobject_revlowerhash(p->name.c_str());
            }
        if (!a->key || a->key != b->key)
            return false;
        return platformref_same(a->ref, b->ref);
    });
}

qerr pathobject_fromfsref(PathObject *p, const PlatformRef *ref) {
    if (!p || !ref)
        return QERR_GENERIC;
    PlatformRef again;
    if (!platformref_make(ref->native, again) || !again.folder)
        return QERR_GENERIC;
    return edge(QERR_GENERIC, [&] {
        *p = PathObject{};
        p->ref = again;
        return QERR_NONE;
    });
}

qerr pathobject_fromnative(PathObject *p, const std::string &native) {
    if (!p)
        return QERR_GENERIC;
    return edge(QERR_GENERIC, [&] {
        PlatformRef ref;
        if (!platformref_make(native, ref) || !ref.folder)
            return QERR_GENERIC;
        *p = PathObject{};
        p->ref = std::move(ref);
        return QERR_NONE;
    });
}

int16_t path_fromfsref(const PlatformRef *ref) {
    PathObject p;
    if (pathobject_fromfsref(&p, ref) != QERR_NONE)
        return 0;
    return pathobject_genpath_dir(p);
}

qerr path_tofsref(int16_t id, const char *name, PlatformRef *out) {
    if (!out)
        return QERR_GENERIC;
    PathObject p;
    if (!path_lookupcopy(id, p))
        return QERR_GENERIC;
    if (!name || !name[0]) {
        if (!platformref_make(p.ref.native, *out))
            return QERR_GENERIC;
        // A folder deleted or replaced since it was entered keeps its id,
        // which then no longer reaches anything.
        return platformref_same(*out, p.ref) ? QERR_NONE : QERR_GENERIC;
    }
    std::string full;
    if (!path_resolve(id, name, full))
        return QERR_GENERIC;
    return platformref_make(full, *out) ? QERR_NONE : QERR_GENERIC;
}

qerr pathobject_getname(PathObject &p, std::string &name) {
    return edge(QERR_GENERIC, [&] {
        if (p.name.empty())
            p.name = p.ref.native;
        if (p.name.empty())
            return QERR_GENERIC;
        if (p.name == "/") {
            name = path_bootvolume();
            return QERR_NONE;
        }
        name = p.name.substr(p.name.rfind('/') + 1);
        return QERR_NONE;
    });
}

qerr pathobject_getparent(const PathObject &p, PathObject &parent) {
    const std::string &native = p.ref.native;
    if (native.empty() || native == "/")
        return QERR_GENERIC;
    return edge(QERR_GENERIC, [&] {
        // The parent of a resolved name is resolved too.
        const size_t slash = native.rfind('/');
        PlatformRef ref;
        if (!platformref_make_inside(slash == 0 ? "/" : native.substr(0, slash), ref) || !ref.folder)
            return QERR_GENERIC;
        parent = PathObject{};
        parent.ref = std::move(ref);
        return QERR_NONE;
    });
}

// The root of a volume: the folder whose parent lies on another device,
// or "/" itself.
bool pathobject_isroot(const PathObject &p) {
    PathObject parent;
    if (pathobject_getparent(p, parent) != QERR_NONE)
        return true;
    return parent.ref.device != p.ref.device;
}

qerr pathobject_subfolder(const PathObject &parent, const char *name, PathObject &out) {
    if (!name || !name[0] || std::strchr(name, '/') || std::strcmp(name, ".") == 0 ||
        std::strcmp(name, "..") == 0 || parent.ref.native.empty())
        return QERR_GENERIC;
    return edge(QERR_GENERIC, [&] {
        std::string full = parent.ref.native;
        if (full.back() != '/')
            full += '/';
        full += name;
        PlatformRef ref;
        if (!platformref_make_inside(full, ref) || !ref.folder)
            return QERR_GENERIC;
        out = PathObject{};
        out.ref = std::move(ref);
        return QERR_NONE;
    });
}

} // namespace qor

using namespace qor;

extern "C" {

qerr path_getname(int16_t path, char *name, int16_t *parent) {
    if (name)
        name[0] = 0;
    if (parent)
        *parent = 0;
    PathObject p, up;
    std::string own;
    if (!path_lookupcopy(path, p) || pathobject_getname(p, own) != QERR_NONE ||
        pathobject_getparent(p, up) != QERR_NONE)
        return QERR_GENERIC;
    const int16_t up_id = pathobject_genpath_dir(up);
    if (!up_id)
        return QERR_GENERIC;
    if (name)
        strncpy_zero(name, own.c_str(), PATH_FILENAME_MAX);
    if (parent)
        *parent = up_id;
    return QERR_NONE;
}

qerr path_getpath(int16_t path, const char *name, int16_t *newpath) {
    if (newpath)
        *newpath = 0;
    PathObject p, sub;
    if (!path_lookupcopy(path, p) || pathobject_subfolder(p, name, sub) != QERR_NONE)
        return QERR_GENERIC;
    const int16_t id = pathobject_genpath_dir(sub);
    if (newpath)
        *newpath = id;
    return id ? QERR_NONE : QERR_GENERIC;
}

qlong path_isroot(int16_t path) {
    PathObject p;
    if (!path_lookupcopy(path, p))
        return 1;
    return pathobject_isroot(p) ? 1 : 0;
}

} // extern "C"
