/*
** files/paths/fileref.cpp
** File references: making one for an item of a folder or a full name,
** and what it answers about the item (name, parent, type, package state,
** dates and size, the target of a link). What was read once is kept in
** the reference.
*/
#include "core/utilities/c_edge.h"
#include "files/formats/fileformat_internal.h"
#include "files/paths/fileref_record.h"
#include "files/paths/path_internal.h"
#include "platform/files/file_calls.h"
#include "qor/fileformat.h"
#include "qor/utils.h"

#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <cstring>
#include <strings.h>
#include <unistd.h>

namespace qor {
namespace {

// Links followed at most in a chain, as the platform's own path lookup does.
constexpr int kLinkChainMax = 40;

// "/a/b" gives "/a" and "/a" gives "/", since cutting at position 0 would leave nothing. Text
// without a separator gives an empty string, which platformref_makelink treats as a failure.
std::string parent_native(const std::string &native) {
    const size_t slash = native.rfind('/');
    if (slash == std::string::npos)
        return {};
    return slash == 0 ? "/" : native.substr(0, slash);
}

std::string last_component(const std::string &native) {
    if (native == "/")
        return path_bootvolume();
    return native.substr(native.rfind('/') + 1);
}

// The reference of the item itself, a link not followed: its folder's
// canonical name and its own name.
bool platformref_makelink(const std::string &native, PlatformRef &ref) {
    const std::string parent = parent_native(native);
    PlatformRef folder;
    if (parent.empty() || !platformref_make(parent, folder))
        return false;
    const std::string own = native.substr(native.rfind('/') + 1);
    const std::string full = folder.native == "/" ? "/" + own : folder.native + "/" + own;
    struct stat st;
    // A name ending in '/' leaves `own` empty and is refused here. lstat reads the link's own
    // record, where stat would describe its target.
    if (own.empty() || file_calls().lstat(full.c_str(), &st) != 0)
        return false;
    ref.native = full;
    ref.device = st.st_dev;
    ref.inode = st.st_ino;
    ref.folder = S_ISDIR(st.st_mode);
    return true;
}

bool make_ref(const std::string &native, bool resolve, PlatformRef &ref) {
    return resolve ? platformref_make(native, ref) : platformref_makelink(native, ref);
}

// Needs out->ref set beforehand, as type, creator and creation date are looked up by its path. It
// assigns flags outright and resets the package state, so extra flags have to be added after the
// call; name and parent stay as they were.
void fill_from_stat(FileRef *out, const struct stat &st) {
    const bool folder = S_ISDIR(st.st_mode);
    out->flags = folder ? uint64_t(FILEREF_FOLDER) : 0;
    out->type = folder ? uint32_t(FILETYPE_FOLDER) : path_typeattribute(out->ref.native);
    out->creator = folder ? 0 : path_creatorattribute(out->ref.native);
    out->package = folder ? FILEREF_PKG_UNKNOWN : FILEREF_PKG_NO;
    out->modification = path_date(st.st_mtim.tv_sec);
    out->access = path_date(st.st_atim.tv_sec);
    out->size = folder ? 0 : uint64_t(st.st_size);
    out->creation = path_creationdate(out->ref.native, false, st.st_mtim.tv_sec);
}

} // namespace

// The reference is built in a local and moved to *out as the last step, so a failure leaves the
// caller's record as it was. Name and parent may stay unset; fileref_getname and
// fileref_getparentpath work them out from the path on demand.
qerr fileref_fromfsref_catinfo_doit(FileRef *out, const PlatformRef *ref,
                                    const struct stat *catinfo, const char *name,
                                    const PathObject *folder, bool resolve) {
    if (!out || !ref || ref->native.empty())
        return QERR_GENERIC;
    return edge(QERR_GENERIC, [&]() -> qerr {
        FileRef made;
        made.ref = *ref;
        struct stat st;
        bool read = false;
        // A listing's record shows a link by its own kind; only a link is
        // worth the platform's time to resolve.
        if (resolve && (!catinfo || S_ISLNK(catinfo->st_mode))) {
            if (!platformref_make(ref->native, made.ref))
                return QERR_GENERIC;
            read = file_calls().stat(made.ref.native.c_str(), &st) == 0;
        } else if (catinfo) {
            st = *catinfo;
            read = true;
        } else {
            read = file_calls().lstat(made.ref.native.c_str(), &st) == 0;
        }
        if (!read)
            return QERR_GENERIC;
        fill_from_stat(&made, st);
        // This follows fill_from_stat because that call overwrites flags. The bit comes from the
        // listing's record, so it is set even when the reference has been resolved and now stands
        // for the target.
        if (catinfo && S_ISLNK(catinfo->st_mode))
            made.flags |= FILEREF_LINK;
        if (name && name[0])
            made.name = gensym(name);
        if (folder && folder->id)
            made.parent = folder->id;
        *out = std::move(made);
        return QERR_NONE;
    });
}

qerr pathobject_getfileref_name_doit(const PathObject &folder, FileRef *out, const char *name,
                                     bool resolve) {
    if (!out || folder.ref.native.empty())
        return QERR_GENERIC;
    const char *own = name ? name : "";
    // An item of the folder is one name: no separator, "." or "..".
    if (std::strchr(own, '/') || std::strcmp(own, ".") == 0 || std::strcmp(own, "..") == 0)
        return QERR_GENERIC;
    return edge(QERR_GENERIC, [&]() -> qerr {
        // The folder itself is an item of its own parent.
        if (!own[0])
            return fileref_fromfsref_catinfo_doit(out, &folder.ref, nullptr, nullptr, nullptr,
                                                  true);
        // path_composed appends the name straight to the folder text when it looks for existing
        // spellings, so the base must end in a separator: "/a" and "b" become "/a/b".
        std::string base = folder.ref.native;
        if (base.back() != '/')
            base += '/';
        const std::string full = base + path_composed(base, own);
        // make_ref has already dealt with a link, hence the false passed for `resolve` in the
        // fill: its lstat then finds the target of a resolved reference, or the link itself.
        PlatformRef ref;
        if (!make_ref(full, resolve, ref) ||
            fileref_fromfsref_catinfo_doit(out, &ref, nullptr, nullptr, nullptr, false) !=
                QERR_NONE)
            return QERR_GENERIC;
        // The name is kept as given, so a followed link goes by its own name and not the target's.
        // The parent is likewise the folder that was searched, even if the target lies elsewhere.
        out->name = gensym(own);
        PathObject holder = folder;
        out->parent = pathobject_genpath_dir(holder);
        return QERR_NONE;
    });
}

qerr fileref_fromstring_impl(FileRef *out, const char *fullname, bool resolve) {
    if (!out || !fullname || !fullname[0])
        return QERR_GENERIC;
    char native[PATH_CHARS_MAX];
    if (path_nameconform(fullname, native, PATH_STYLE_NATIVE, PATH_TYPE_NATIVE) != QERR_NONE)
        return QERR_GENERIC;
    return edge(QERR_GENERIC, [&]() -> qerr {
        std::string full = path_composed("", native);
        // Trailing separators would leave last_component with nothing: "/a/b//" becomes "/a/b".
        // The size test keeps "/" itself.
        while (full.size() > 1 && full.back() == '/')
            full.pop_back();
        PlatformRef ref;
        if (full.empty() || full[0] != '/' || !make_ref(full, resolve, ref))
            return QERR_GENERIC;
        if (fileref_fromfsref_catinfo_doit(out, &ref, nullptr, nullptr, nullptr, false))
            return QERR_GENERIC;
        out->name = gensym(last_component(full).c_str());
        return QERR_NONE;
    });
}

qerr fileref_frompath(FileRef *out, int16_t path, const char *name) {
    if (!out)
        return QERR_GENERIC;
    const char *own = name ? name : "";
    // With folder 0 the name is tried as a full path first; a failure there is not final, as
    // "notes" may be an item of the default folder. An empty name skips this and yields the folder
    // itself.
    if (path == 0 && own[0] && fileref_fromstring_impl(out, own, true) == QERR_NONE)
        return QERR_NONE;
    PathObject folder;
    if (path > 0 || !path_lookupcopy(path, folder))
        return QERR_GENERIC;
    return pathobject_getfileref_name_doit(folder, out, own, true);
}

qerr fileref_getname(FileRef *ref, char *name) {
    if (!ref || !name)
        return QERR_GENERIC;
    if (!ref->name) {
        if (ref->ref.native.empty())
            return QERR_GENERIC;
        ref->name = gensym(last_component(ref->ref.native).c_str());
    }
    strncpy_zero(name, ref->name->name, PATH_FILENAME_MAX);
    return QERR_NONE;
}

qerr fileref_getparent(FileRef *ref, PathObject &out) {
    if (!ref || ref->ref.native.empty() || ref->ref.native == "/")
        return QERR_GENERIC;
    // The stored id comes first: after a followed link it is the folder that held the link, while
    // the path would lead to the target's folder. An id that cannot be looked up falls back to the
    // path.
    if (ref->parent && path_lookupcopy(ref->parent, out))
        return QERR_NONE;
    return edge(QERR_GENERIC, [&]() -> qerr {
        return pathobject_fromnative(&out, parent_native(ref->ref.native));
    });
}

int16_t fileref_getparentpath(FileRef *ref) {
    if (!ref)
        return 0;
    // 0 means both not asked yet and failed, so a failure is not remembered and the next call
    // tries again.
    if (ref->parent)
        return ref->parent;
    PathObject parent;
    if (fileref_getparent(ref, parent) != QERR_NONE)
        return 0;
    ref->parent = pathobject_genpath_dir(parent);
    return ref->parent;
}

// A name is enough for the suffixes that always make a package; any
// other folder is a package when its suffix is registered for a bundle
// type, this platform having no bundle bit of its own.
qlong fileref_ispackage(FileRef *ref) {
    if (!ref)
        return 0;
    if (ref->flags & FILEREF_PACKAGE)
        return 1;
    // Plain files leave here, since fill_from_stat marks them as no package; folders go on until
    // an answer is stored.
    if (ref->package != FILEREF_PKG_UNKNOWN)
        return ref->package == FILEREF_PKG_YES ? 1 : 0;
    char name[PATH_FILENAME_MAX];
    if (ref->name) {
        const char *dot = std::strrchr(ref->name->name, '.');
        if (!dot)
            return 0;
        uint32_t type = 0;
        // The comparison ignores case, so ".WQO" counts too. The type is settled together with the
        // package state, and FILEREF_TYPEKNOWN spares fileref_getfiletype a second look.
        if (::strcasecmp(dot, ".wqo") == 0)
            type = FOURCC('i', 'L', 'a', 'X');
        else if (::strcasecmp(dot, ".component") == 0)
            type = FOURCC('A', 'U', 'p', 'i');
        if (type) {
            ref->package = FILEREF_PKG_YES;
            ref->flags |= FILEREF_PACKAGE | FILEREF_TYPEKNOWN;
            ref->type = type;
            return 1;
        }
    }
    if (!(ref->flags & FILEREF_FOLDER) || fileref_getname(ref, name) != QERR_NONE ||
        !path_ispackagename(name)) {
        ref->package = FILEREF_PKG_NO;
        return 0;
    }
    ref->package = FILEREF_PKG_YES;
    ref->flags |= FILEREF_PACKAGE;
    char suffix[FILEFORMAT_SUFFIX_MAX];
    fileformat_suffix(name, suffix);
    // A suffix without a registered type still makes a package, but FILEREF_TYPEKNOWN stays clear;
    // fileref_getfiletype then gives it the plain folder type.
    if (const uint32_t type = suffix[0] ? fileformat_suffixtotype(gensym(suffix)) : 0) {
        ref->type = type;
        ref->flags |= FILEREF_TYPEKNOWN;
    }
    return 1;
}

uint32_t fileref_getfiletype(FileRef *ref, bool sniff) {
    if (!ref)
        return 0;
    if (ref->flags & FILEREF_TYPEKNOWN)
        return ref->type;
    if (ref->flags & FILEREF_FOLDER) {
        // fileref_ispackage may set the type and FILEREF_TYPEKNOWN itself, so the flag is tested
        // again after the call; a typed package keeps that type.
        if (!fileref_ispackage(ref) || !(ref->flags & FILEREF_TYPEKNOWN))
            ref->type = FILETYPE_FOLDER;
    } else {
        char name[PATH_FILENAME_MAX];
        uint32_t type = 0;
        const int16_t parent = fileref_getparentpath(ref);
        if (parent && fileref_getname(ref, name) == QERR_NONE &&
            fileformat_filetype_foldertest(name, parent, &type, nullptr, 0, sniff ? 1 : 0, 0) &&
            type)
            ref->type = type;
        else
            ref->type = path_typeattribute(ref->ref.native);
    }
    // Set even when the type is 0, so the first answer stands: a later call with another `sniff`
    // value gets it without a new lookup.
    ref->flags |= FILEREF_TYPEKNOWN;
    return ref->type;
}

qerr fileref_getdatesandsize(FileRef *ref, uint64_t *modification, uint64_t *access,
                             uint64_t *creation, uint64_t *size) {
    for (uint64_t *o : {modification, access, creation, size})
        if (o)
            *o = 0;
    if (!ref)
        return QERR_NONE;
    // A creation date of 0 marks the dates and size as unread.
    if (!ref->creation) {
        struct stat st;
        if (ref->ref.native.empty() || file_calls().stat(ref->ref.native.c_str(), &st) != 0)
            return QERR_GENERIC;
        // Filled into a copy, because fill_from_stat would wipe the flags, type and package state
        // already learnt; the dates and size alone are copied back.
        FileRef fresh = *ref;
        fill_from_stat(&fresh, st);
        ref->creation = fresh.creation;
        ref->modification = fresh.modification;
        ref->access = fresh.access;
        ref->size = fresh.size;
    }
    if (modification)
        *modification = ref->modification;
    if (access)
        *access = ref->access;
    if (creation)
        *creation = ref->creation;
    if (size)
        *size = ref->size;
    return QERR_NONE;
}

qerr fileref_resolvealias(FileRef *ref, bool chains, bool *folder, bool *wasalias) {
    if (folder)
        *folder = false;
    if (wasalias)
        *wasalias = false;
    if (!ref || ref->ref.native.empty())
        return QERR_GENERIC;
    return edge(QERR_GENERIC, [&]() -> qerr {
        struct stat st;
        if (file_calls().lstat(ref->ref.native.c_str(), &st) != 0)
            return QERR_GENERIC;
        if (!S_ISLNK(st.st_mode)) {
            if (folder)
                *folder = S_ISDIR(st.st_mode) && !fileref_ispackage(ref);
            return QERR_NONE;
        }
        std::string target = ref->ref.native;
        for (int step = 0; step < (chains ? kLinkChainMax : 1); ++step) {
            char text[PATH_MAX];
            const ssize_t n = ::readlink(target.c_str(), text, sizeof text - 1);
            if (n < 0)
                break;
            // readlink writes no terminating zero; the read was limited to one less than the
            // buffer, so this index is in range.
            text[n] = 0;
            // A relative target counts from the link's own folder: "/a/l" pointing to "b/f" gives
            // "/a/b/f".
            target = text[0] == '/' ? std::string(text) : parent_native(target) + "/" + text;
            if (file_calls().lstat(target.c_str(), &st) != 0)
                return QERR_GENERIC;
            if (!S_ISLNK(st.st_mode))
                break;
        }
        PlatformRef resolved;
        // The target itself is not followed, since without `chains` it may be another link and the
        // reference must stop there. This step also gives the joined text a canonical folder.
        if (!platformref_makelink(target, resolved))
            return QERR_GENERIC;
        // The whole record is replaced, so the name, parent, type and package state learnt for the
        // link are dropped and found afresh for the target.
        FileRef made;
        if (fileref_fromfsref_catinfo_doit(&made, &resolved, nullptr, nullptr, nullptr, false))
            return QERR_GENERIC;
        *ref = std::move(made);
        if (folder)
            *folder = (ref->flags & FILEREF_FOLDER) && !fileref_ispackage(ref);
        if (wasalias)
            *wasalias = true;
        return QERR_NONE;
    });
}

} // namespace qor
