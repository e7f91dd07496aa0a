/*
** files/paths/path_file_info.cpp
** What a file or folder is: its type and creator, its flags (alias,
** folder, package), its dates and size.
**
** Type and creator live in the extended attributes user.qor.type and
** user.qor.creator where the file system takes them. Dates are whole
** seconds since 1904-01-01 00:00 UTC; the creation date is the birth time
** where the file system records one, else the modification time.
*/
#include "files/formats/fileformat_internal.h"
#include "files/paths/fileref_record.h"
#include "files/paths/path_internal.h"
#include "files/paths/paths_hooks.h"
#include "qor/fileformat.h"
#include "platform/files/file_calls.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <utime.h>

namespace qor {
namespace {

// Seconds from 1904-01-01 to 1970-01-01.
constexpr uint64_t kEpochOffset = 2082844800ULL;

// path_existing_file.cpp spells out the same two names when it carries a type over to a fresh
// file, so a change here has to be made there too.
constexpr const char *kTypeAttribute = "user.qor.type";
constexpr const char *kCreatorAttribute = "user.qor.creator";

// Zero stands for no code: a missing attribute, a failed read and a value that is not exactly four
// bytes long all give it.
uint32_t code_attribute(const std::string &name, const char *attribute) {
    unsigned char bytes[4];
    if (::getxattr(name.c_str(), attribute, bytes, sizeof bytes) != 4)
        return 0;
    // The first byte is the highest, whatever the machine's own byte order: 54 45 58 54 in hex
    // reads as 0x54455854. set_code_attribute writes in the same order.
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
}

bool set_code_attribute(const std::string &name, const char *attribute, uint32_t code) {
    // A zero code is stored as no attribute at all, which code_attribute reads back as 0. Removing
    // one that was not there counts as success.
    if (!code) {
        return ::removexattr(name.c_str(), attribute) == 0 || errno == ENODATA;
    }
    const unsigned char bytes[4] = {uint8_t(code >> 24), uint8_t(code >> 16), uint8_t(code >> 8),
                                    uint8_t(code)};
    return ::setxattr(name.c_str(), attribute, bytes, sizeof bytes, 0) == 0;
}

// For a link, name stays the link's own name while st describes its target.
struct Item {
    std::string name;
    struct stat st;
    bool alias = false;
};

// The item in the folder, an alias (symbolic link) resolved to its target.
bool item_of(int16_t path, const char *name, Item &item) {
    if (!path_resolve(path, name, item.name))
        return false;
    // Only lstat can tell a link, and only stat gives the target's data, so both are needed. A
    // link whose target is gone fails at the stat.
    struct stat link;
    if (file_calls().lstat(item.name.c_str(), &link) != 0)
        return false;
    item.alias = S_ISLNK(link.st_mode);
    return file_calls().stat(item.name.c_str(), &item.st) == 0;
}

} // namespace

// The comparison is signed, so a time before 1904 gives 0 instead of wrapping to a huge date. The
// Unix time 0 becomes 2082844800.
uint64_t path_date(int64_t seconds) {
    return seconds < -int64_t(kEpochOffset) ? 0 : uint64_t(seconds + int64_t(kEpochOffset));
}

// With follow false a link is asked for its own birth time. statx can succeed without filling that
// field in, so the returned mask is tested before it is used; otherwise the caller's modification
// time serves.
uint64_t path_creationdate(const std::string &native, bool follow, int64_t modified) {
    struct statx sx;
    if (::statx(AT_FDCWD, native.c_str(), follow ? 0 : AT_SYMLINK_NOFOLLOW, STATX_BTIME, &sx) ==
            0 &&
        (sx.stx_mask & STATX_BTIME))
        return path_date(sx.stx_btime.tv_sec);
    return path_date(modified);
}

uint32_t path_typeattribute(const std::string &native) {
    return code_attribute(native, kTypeAttribute);
}

uint32_t path_creatorattribute(const std::string &native) {
    return code_attribute(native, kCreatorAttribute);
}

bool path_ispackagename(const char *name) {
    // Once the format table is built it alone says which suffixes make a
    // folder a package; before then, the bundle suffixes known to the path
    // layer stand in.
    if (fileformat_table()) {
        // The table is asked about the last component alone; a null name is passed on as null.
        const char *slash = name ? std::strrchr(name, '/') : nullptr;
        return fileformat_isbundlename(slash ? slash + 1 : name);
    }
    static const char *const suffixes[] = {".wqo", ".component", ".app"};
    const size_t length = name ? std::strlen(name) : 0;
    for (const char *suffix : suffixes) {
        // Something must stand before the suffix: "Foo.APP" has 7 characters against 4 and matches
        // from offset 3, ignoring case, while ".app" by itself does not match.
        const size_t n = std::strlen(suffix);
        if (length > n && ::strcasecmp(name + length - n, suffix) == 0)
            return true;
    }
    return false;
}

bool listed(uint32_t type, const uint32_t *types, int16_t count) {
    for (int16_t i = 0; i < count; ++i)
        if (types[i] == type)
            return true;
    return false;
}

// The type stored with a file comes first, and names and contents are consulted only when that
// gives nothing usable. The info is cleared before the lookup, so a failure leaves zeros.
qerr pathobject_getfileinfo(const PathObject &folder, const char *name, t_fileinfo *info,
                            const uint32_t *types, int16_t count, qlong sniff) {
    if (!info)
        return QERR_GENERIC;
    std::memset(info, 0, sizeof *info);
    FileRef ref;
    if (pathobject_getfileref_name_doit(folder, &ref, name, true) != QERR_NONE)
        return QERR_GENERIC;
    const bool is_folder = (ref.flags & FILEREF_FOLDER) != 0;
    if (!is_folder) {
        info->type = ref.type;
        info->creator = ref.creator;
        // A stored type the caller did not ask for is dropped to zero, which sends the file on to
        // the search among the wanted types below. Its creator is kept.
        if (count > 0 && types && !listed(info->type, types, count))
            info->type = 0;
    }
    if (!info->type) {
        // A copy is used so that the caller's folder stays as it was given.
        PathObject holder = folder;
        const int16_t id = pathobject_genpath_dir(holder);
        uint32_t type = 0;
        // With a list, a file that no listed format claims keeps type 0 and the call still
        // succeeds; only a folder falls back to the type of its file reference.
        if (count > 0 && types) {
            if (id && name && name[0] && fileformat_filetype(name, id, &type, types, count, sniff))
                info->type = type;
            else if (is_folder)
                info->type = fileref_getfiletype(&ref, sniff != 0);
        } else {
            info->type = fileref_getfiletype(&ref, sniff != 0);
        }
    }
    // A folder with a bundle suffix stands for the platform's bundle bit.
    if (is_folder)
        info->flags = PATH_FILEINFO_FOLDER |
                      (path_ispackagename(ref.ref.native.c_str()) ? PATH_FILEINFO_PACKAGE : 0);
    return QERR_NONE;
}

} // namespace qor

using namespace qor;

extern "C" {

// Reports only what is stored: a file without a type attribute gives type 0 and success, where
// path_extendedfileinfo would go on to look for one.
qerr path_fileinfo(const char *name, int16_t path, t_fileinfo *info) {
    if (info)
        std::memset(info, 0, sizeof *info);
    Item item;
    if (!info || !item_of(path, name, item))
        return QERR_GENERIC;
    if (S_ISDIR(item.st.st_mode)) {
        info->type = FOURCC('f', 'o', 'l', 'd');
        info->flags = PATH_FILEINFO_FOLDER;
        if (path_ispackagename(item.name.c_str()))
            info->flags |= PATH_FILEINFO_PACKAGE;
    } else {
        info->type = code_attribute(item.name, kTypeAttribute);
        info->creator = code_attribute(item.name, kCreatorAttribute);
    }
    return QERR_NONE;
}

qerr path_extendedfileinfo(const char *name, int16_t path, t_fileinfo *info, const uint32_t *types,
                           int16_t count, qlong sniff) {
    if (!info)
        return QERR_GENERIC;
    std::memset(info, 0, sizeof *info);
    // A positive id is a collective volume, whose directory knows its
    // files' types.
    if (path > 0) {
        // The wanted types and the sniff flag play no part here, and without the hook the call
        // fails.
        auto gettype = paths_hooks().collective_gettype;
        return name && gettype ? gettype(name, path, &info->type) : qerr(QERR_GENERIC);
    }
    PathObject folder;
    if (!path_lookupcopy(path, folder))
        return QERR_GENERIC;
    return pathobject_getfileinfo(folder, name, info, types, count, sniff);
}

// The type is written even when the call fails. That relies on path_extendedfileinfo clearing info
// before any of its failure returns.
qerr path_getqorfiletype(const char *name, int16_t path, uint32_t *type) {
    static const uint32_t kDocumentTypes[] = {
        FOURCC('q', 'o', 'r', 'b'), FOURCC('T', 'E', 'X', 'T'), FOURCC('Y', 'e', 'z', 'X')};
    t_fileinfo info;
    const qerr err = path_extendedfileinfo(name, path, &info, kDocumentTypes, 3, 1);
    if (type)
        *type = info.type;
    return err;
}

// Folders are refused. A zero type or creator removes that attribute, and the creator is written
// only once the type has been.
qerr path_setfileinfo(const char *name, int16_t path, const t_fileinfo *info) {
    Item item;
    if (!info || !item_of(path, name, item) || S_ISDIR(item.st.st_mode))
        return QERR_GENERIC;
    return set_code_attribute(item.name, kTypeAttribute, info->type) &&
                   set_code_attribute(item.name, kCreatorAttribute, info->creator)
               ? QERR_NONE
               : QERR_GENERIC;
}

qerr path_getfiledatesandsize(const char *name, int16_t path, uint64_t *creation,
                              uint64_t *modification, uint64_t *access, uint64_t *size) {
    // Each output may be null. Those given are zeroed before the lookup, so a failure never leaves
    // an old value in them.
    for (uint64_t *out : {creation, modification, access, size})
        if (out)
            *out = 0;
    Item item;
    if (!item_of(path, name, item))
        return QERR_GENERIC;
    // Links are followed here because item_of's times also come from the target.
    if (creation)
        *creation = path_creationdate(item.name, true, item.st.st_mtime);
    if (modification)
        *modification = path_date(item.st.st_mtime);
    if (access)
        *access = path_date(item.st.st_atime);
    // A folder reports 0, not the size of its directory entry.
    if (size)
        *size = S_ISDIR(item.st.st_mode) ? 0 : uint64_t(item.st.st_size);
    return QERR_NONE;
}

qerr path_getfilemoddate(const char *name, int16_t path, uint64_t *date) {
    return path_getfiledatesandsize(name, path, nullptr, date, nullptr, nullptr);
}

qerr path_getfilecreationdate(const char *name, int16_t path, uint64_t *date) {
    return path_getfiledatesandsize(name, path, date, nullptr, nullptr, nullptr);
}

qerr path_getfilesize(const char *name, int16_t path, uint64_t *size) {
    return path_getfiledatesandsize(name, path, nullptr, nullptr, nullptr, size);
}

qerr path_getmoddate(int16_t path, uint64_t *date) {
    return path_getfiledatesandsize("", path, nullptr, date, nullptr, nullptr);
}

qerr path_setfilemoddate(const char *name, int16_t path, uint64_t date) {
    Item item;
    // A date before 1970 is refused, since the unsigned subtraction below would wrap.
    if (!item_of(path, name, item) || date < kEpochOffset)
        return QERR_GENERIC;
    // The access time is left alone. A date of 2082844860 becomes 60 seconds after 1970, and for a
    // link it is the target that is changed.
    const struct timespec times[2] = {{0, UTIME_OMIT}, {time_t(date - kEpochOffset), 0}};
    return ::utimensat(AT_FDCWD, item.name.c_str(), times, 0) == 0 ? QERR_NONE : QERR_GENERIC;
}

// A link to a folder counts as a folder, but whether it is a package is judged by the link's own
// name, not its target's. A missing item gives 0, like a plain file.
qlong path_namesfolder(int16_t path, const char *name, qlong exclude_packages) {
    Item item;
    if (!item_of(path, name, item) || !S_ISDIR(item.st.st_mode))
        return 0;
    return exclude_packages && path_ispackagename(item.name.c_str()) ? 0 : 1;
}

} // extern "C"
