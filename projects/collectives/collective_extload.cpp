/*
** projects/collectives/collective_extload.cpp
** Loading an external object stored in a collective: its bundle is
** rebuilt on disk in the collective's temporary folder and loaded from
** there, unless its version check finds it older than the copy of the
** same file on the search path, which then loads instead. The rebuilt
** files lose the write bits of group and others, as the loader refuses
** what others could change.
*/
#include "projects/collectives/collective.h"
#include "projects/collectives/collective_rebuild.h"
#include "projects/collectives/collective_record.h"

#include "qor/loader.h"
#include "qor/locatefile.h"
#include "qor/path.h"
#include "qor/symbol.h"

#include <cstring>
#include <filesystem>
#include <string>

namespace qor {
namespace {

constexpr uint32_t kExternal = FOURCC('i', 'L', 'a', 'X');

void strip_shared_write(int16_t folder, const char *name) {
    char full[PATH_CHARS_MAX], native[PATH_CHARS_MAX];
    if (path_topathname(folder, name, full) != QERR_NONE ||
        path_nameconform(full, native, PATH_STYLE_NATIVE, PATH_TYPE_NATIVE) != QERR_NONE)
        return;
    namespace fs = std::filesystem;
    const fs::perms shared = fs::perms::group_write | fs::perms::others_write;
    std::error_code ec;
    fs::permissions(native, shared, fs::perm_options::remove | fs::perm_options::nofollow, ec);
    if (!fs::is_directory(fs::symlink_status(native, ec)))
        return;
    for (fs::recursive_directory_iterator it(native, ec), end; !ec && it != end; it.increment(ec))
        if (!it->is_symlink(ec))
            fs::permissions(it->path(), shared, fs::perm_options::remove, ec);
}

} // namespace
} // namespace qor

using namespace qor;

extern "C" {

qerr xpcoll_extload(const char *filename, const char *classname, int16_t volume) {
    if (volume <= 0 || !filename || !classname || std::strlen(filename) > kCollectiveNameMax)
        return QERR_GENERIC;
    CollectiveRecord *c = collective_record(xpcoll_fromvolid(volume));
    if (!c)
        return QERR_GENERIC;
    auto *entry = const_cast<CollectiveEntry *>(collective_findentry(c, filename, kExternal));
    if (!entry || !collective_plainname(entry->filename) || !collective_maketempfolder(c))
        return QERR_GENERIC;
    const std::string lower = collective_fold(filename);
    if (qerr err = xpcoll_writemachoextern(&c->ob, entry, lower.c_str(), entry->filename.c_str(),
                                           c->tempfolder, 1);
        err != QERR_NONE)
        return err;
    strip_shared_write(c->tempfolder, entry->filename.c_str());
    if (classfilename_verify_version(entry->filename.c_str(), c->tempfolder, classname, 0) < 0) {
        // An older copy than the one installed: the installed one loads,
        // when it passes the check itself.
        char name[PATH_CHARS_MAX];
        std::strcpy(name, entry->filename.c_str());
        int16_t path = 0;
        uint32_t type = 0;
        if (locatefile_extended_flags(name, &path, &type, &kExternal, 1,
                                      LOCATEFILE_NO_COLLECTIVES) == QERR_NONE &&
            path <= 0 && classfilename_verify_version(name, path, classname, 0) >= 0)
            return external_load(name, path, gensym(classname));
    }
    return external_load(entry->filename.c_str(), c->tempfolder, gensym(classname));
}

} // extern "C"
