/*
** projects/collectives/collective_merge.cpp
** Merging a device's collective into its project: every stored file is
** compared with the file of its name that the search finds on disk, each
** entry carries what the merge does with it (undecided, nothing, write
** the device's version, keep the disk's), and the merge applies that in
** entry order. Nothing the user had is lost: a disk file is replaced only
** once its backup is made, and the device's version is written beside it
** and put in its place only when whole. Entry names come from the
** device's bytes, so only plain names are ever made into files.
*/
#include "projects/collectives/collective_merge.h"
#include "projects/collectives/collective.h"
#include "projects/collectives/collective_rebuild.h"
#include "projects/collectives/collective_record.h"

#include "core/classes/class_record.h"
#include "patcher/patchers/patcher_object.h"

#include "qor/class.h"
#include "qor/locatefile.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/project.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/sysfile.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

namespace qor {
namespace {

constexpr uint32_t kFolderType = FOURCC('f', 'o', 'l', 'd');
constexpr uint32_t kBundleType = FOURCC('i', 'L', 'a', 'X');
constexpr uint32_t kPatcherType = FOURCC('J', 'S', 'O', 'N');
constexpr const char *kZipFolder = "/zipfolder";

// One merge run.
struct MergeContext {
    CollectiveRecord *c;
    object *device;
    qlong flags;
    int16_t base;
    std::string devicename;
    int16_t devicefolder = 0;
    int16_t discarded = 0;
    bool discardedtried = false;
};

object *current_project() { return static_cast<object *>(event_getproject(nullptr)); }

bool project_wantsglobal(object *project, const char *name) {
    return project &&
           object_method(project, gensym("filewantsglobal"), gensym(name)) != nullptr;
}

bool is_zipfolder(const CollectiveEntry &e) {
    const size_t n = std::strlen(kZipFolder);
    return e.lookup.size() > n && e.lookup.compare(e.lookup.size() - n, n, kZipFolder) == 0;
}

// The name the entry becomes on disk: the folder of a zipped folder,
// else the entry's own; empty when it is no plain name.
std::string disk_name(const CollectiveEntry &e) {
    const std::string name =
        is_zipfolder(e) ? e.filename.substr(0, e.filename.size() - std::strlen(kZipFolder))
                        : e.filename;
    return collective_plainname(name) && name.size() < PATH_FILENAME_MAX ? name : std::string();
}

// The native full name, also of a file not made yet.
std::string full_name(int16_t folder, const std::string &name) {
    char full[PATH_CHARS_MAX] = "";
    if (path_toabsolutesystempath(folder, "", full) != QERR_NONE)
        return name;
    std::string s = full;
    if (!name.empty()) {
        if (s.empty() || s.back() != '/')
            s += '/';
        s += name;
    }
    return s;
}

// Step 5 of a comparison: the found file's date and size, and the
// action unless the user's choice still holds for them.
void compare_found(CollectiveEntry &e, int16_t found, bool low, object *project) {
    uint64_t date = 0, size = 0;
    path_getfilemoddate(e.filename.c_str(), found, &date);
    path_getfilesize(e.filename.c_str(), found, &size);
    const int64_t preferred = low ? 1 : project_wantsglobal(project, e.filename.c_str()) ? 3 : 2;
    bool changed = false;
    if (date != e.diskmoddate) {
        e.diskmoddate = date;
        changed = true;
    }
    e.diskfolder = found;
    if (uint32_t(size) != e.disksize) {
        e.disksize = uint32_t(size);
        changed = true;
    }
    if (changed)
        e.mergeaction = preferred;
}

// Compares one entry; answers its low-priority bits for initmerge.
qlong compare_entry(CollectiveEntry &e, qlong flags, object *project) {
    if ((e.flags & COLLENTRY_MAIN) && !(flags & 1)) {
        e.mergeaction = 1;
        return 0;
    }
    const bool low = (e.flags & COLLENTRY_LOWPRIORITY) != 0;
    qlong marks = low ? 1 : 0;
    if (e.type == kFolderType) {
        e.mergeaction = 2;
        return marks;
    }
    char name[PATH_CHARS_MAX] = "";
    if (e.filename.size() >= sizeof name)
        return marks;
    std::strcpy(name, e.filename.c_str());
    int16_t found = 0;
    uint32_t type = 0;
    if (locatefile_extended_flags(name, &found, &type, &e.type, 1, LOCATEFILE_NO_COLLECTIVES) !=
        QERR_NONE) {
        e.diskmoddate = 0;
        e.diskfolder = 0;
        e.mergeaction = 2;
        return marks | (low ? 2 : 0);
    }
    compare_found(e, found, low, project);
    if (e.diskmoddate && e.diskmoddate == e.moddate &&
        (e.type == kBundleType || e.disksize == e.size))
        e.mergeaction = 1;
    if (!e.diskmoddate)
        e.mergeaction = 2;
    return marks;
}

void recount(CollectiveRecord *c) {
    if (!c->countsstale)
        return;
    qlong conflicts = 0, unresolved = 0;
    for (CollectiveEntry &e : *c->entries)
        if (xpcentry_isconflict(&e)) {
            conflicts++;
            if (e.mergeaction == 0)
                unresolved++;
        }
    c->conflicts = conflicts;
    c->unresolved = unresolved;
    c->countsstale = 0;
}

// The device files folder, made once per run (an existing one answers).
int16_t device_folder(MergeContext &m) {
    if (!m.devicefolder && !m.devicename.empty() && m.base)
        path_createfolder(m.base, m.devicename.c_str(), &m.devicefolder);
    return m.devicefolder;
}

// The dated folder inside "discarded", made once per run.
int16_t discarded_folder(MergeContext &m) {
    if (m.discardedtried)
        return m.discarded;
    m.discardedtried = true;
    int16_t outer = 0;
    if (!device_folder(m) || path_createfolder(m.devicefolder, "discarded", &outer) != QERR_NONE)
        return 0;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char name[64];
    std::snprintf(name, sizeof name, "discarded_%.4d-%.2d-%.2d_%.2d-%.2d-%.2d",
                  local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                  local.tm_min, local.tm_sec);
    if (path_createfolder(outer, name, &m.discarded) != QERR_NONE)
        m.discarded = 0;
    return m.discarded;
}

// Writes the entry's bytes as the named file of the folder: into a
// temporary file beside it first, put in place only once whole, so a
// failed write leaves whatever file was there as it was.
bool write_whole(CollectiveRecord *c, const CollectiveEntry &e, const std::string &name,
                 int16_t folder) {
    const std::string temp = "." + name + "." + symbol_unique()->name + ".partial";
    if (temp.size() >= PATH_FILENAME_MAX)
        return false;
    filehandle from = nullptr, to = nullptr;
    if (collective_openentry(c, e, &from) != QERR_NONE)
        return false;
    bool ok = path_createsysfile(temp.c_str(), folder, e.type, &to) == QERR_NONE &&
              collective_copybytes(from, to);
    if (to)
        ok = sysfile_close(to) == QERR_NONE && ok;
    sysfile_close(from);
    if (ok && e.moddate)
        ok = path_setfilemoddate(temp.c_str(), folder, e.moddate) == QERR_NONE;
    if (ok && path_exists(folder, name.c_str()))
        ok = path_overwritefile(temp.c_str(), folder, name.c_str(), e.type) == QERR_NONE;
    else if (ok)
        ok = path_renamefile(temp.c_str(), folder, name.c_str()) == QERR_NONE;
    if (!ok)
        path_deletefile(temp.c_str(), folder);
    return ok;
}

// Whether the folder lies in (or is) the device files folder, by whole
// folder names: "/a/proj2" is not inside "/a/proj".
bool inside_device_folder(MergeContext &m, int16_t folder) {
    if (!device_folder(m) || !folder)
        return false;
    std::string within = full_name(m.devicefolder, ""), where = full_name(folder, "");
    if (within.empty() || where.empty())
        return false;
    if (within.back() != '/')
        within += '/';
    if (where.back() != '/')
        where += '/';
    return where.compare(0, within.size(), within) == 0;
}

// Backs the disk version up; false (posted) when it could not be.
bool back_up_disk(MergeContext &m, CollectiveEntry &e, const std::string &name) {
    const int16_t to = discarded_folder(m);
    const std::string from = full_name(e.diskfolder, name);
    if (e.type == kBundleType || e.type == kFolderType) {
        if (to && xpcoll_copymachoextern(&e, to) == QERR_NONE)
            return true;
    } else if (to && path_copyfile(e.diskfolder, name.c_str(), to, name.c_str()) == QERR_NONE) {
        post("copied original disk file from %s to %s\n", from.c_str(),
             full_name(to, name).c_str());
        return true;
    }
    error("error copying original disk file from %s to %s\n", from.c_str(),
          to ? full_name(to, name).c_str() : "discarded folder");
    return false;
}

void use_device(MergeContext &m, CollectiveEntry &e, const std::string &name) {
    // The user's version stays untouched unless it is safe elsewhere.
    if (e.diskfolder < 0 && !back_up_disk(m, e, name))
        return;
    device_folder(m);
    int16_t to = m.devicefolder;
    if (e.diskfolder && (!(m.flags & 2) || inside_device_folder(m, e.diskfolder)))
        to = e.diskfolder;
    if (!to) {
        post("error writing file to %s\n", name.c_str());
        return;
    }
    const std::string where = full_name(to, name);
    if (e.type == kBundleType) {
        const bool ok = xpcoll_writemachoextern(&m.c->ob, &e, e.lookup.c_str(), e.filename.c_str(),
                                                to, 1) == QERR_NONE;
        post(ok ? "file written to %s\n" : "error writing file to %s\n", where.c_str());
    } else if (is_zipfolder(e)) {
        post(path_namesfolder(to, name.c_str(), 0) ? "folder written to %s\n"
                                                   : "error writing folder to %s\n",
             where.c_str());
    } else if (write_whole(m.c, e, name, to)) {
        post("file written to %s\n", where.c_str());
        if (e.type == kPatcherType)
            jpatcher_dopupdate(gensym(name.c_str()));
    } else {
        post("error writing file to %s\n", where.c_str());
        return;
    }
    if (object *project = current_project())
        object_method(project, gensym("setfilewantsglobal"), gensym(name.c_str()), nullptr);
}

void use_disk(MergeContext &m, CollectiveEntry &e, const std::string &name) {
    if (e.type == kPatcherType && m.device) {
        const qlong saved = m.c->flags;
        m.c->flags |= kCollectiveHidden;
        object_method(m.device, gensym("classupdate"), gensym(name.c_str()));
        m.c->flags = saved;
    }
    const int16_t to = discarded_folder(m);
    if (!to)
        return;
    const std::string where = full_name(to, name);
    post("backing up file: %s\n", where.c_str());
    const bool ok = e.type == kBundleType
                        ? xpcoll_writemachoextern(&m.c->ob, &e, e.lookup.c_str(),
                                                  e.filename.c_str(), to, 1) == QERR_NONE
                        : write_whole(m.c, e, name, to);
    if (!ok)
        error("unable to open file for writing: %s\n", where.c_str());
}

void merge_entry(MergeContext &m, size_t index) {
    CollectiveEntry &e = (*m.c->entries)[index];
    if ((e.flags & COLLENTRY_MAIN) && !(m.flags & 1))
        return;
    if (collective_intemp(m.c, e.filename.c_str(), nullptr, nullptr, nullptr)) {
        cpost("xpcentry_merge: %s will be skipped, already resolved in the device's project "
              "folder\n",
              e.filename.c_str());
        return;
    }
    if (xpcentry_ismachosubfile(&e))
        return;
    const std::string name = disk_name(e);
    filehandle probe = nullptr;
    if (name.empty() || collective_openentry(m.c, e, &probe) != QERR_NONE) {
        error("xpcentry_merge: can't open entry %s\n", e.filename.c_str());
        return;
    }
    sysfile_close(probe);
    switch (e.mergeaction) {
    case 2:
        use_device(m, e, name);
        break;
    case 3:
        use_disk(m, e, name);
        break;
    case 1:
        break;
    default:
        bug("xpcentry_merge: mergeaction is unknown\n");
        break;
    }
}

} // namespace

void collective_addmergemethods(qorclass *c) {
    class_addmethod(c, as_method(xpcoll_initmerge), "initmerge", ATOM_CANT, 0);
    class_addmethod(c, as_method(xpcoll_numconflicts), "numconflicts", ATOM_CANT, 0);
    class_addmethod(c, as_method(xpcoll_numunresolvedconflicts), "numunresolvedconflicts",
                    ATOM_CANT, 0);
    class_addmethod(c, as_method(xpcoll_nummergeaction), "nummergeaction", ATOM_CANT, 0);
    class_addmethod(c, as_method(xpcoll_nummergeactionusedisk), "nummergeactionusedisk",
                    ATOM_CANT, 0);
    class_addmethod(c, as_method(xpcoll_nummergeactionusecollective),
                    "nummergeactionusecollective", ATOM_CANT, 0);
    class_addmethod(c, as_method(xpcoll_haslowpriority), "haslowpriority", ATOM_CANT, 0);
    class_addmethod(c, as_method(xpcoll_merge), "merge", ATOM_CANT, 0);
}

} // namespace qor

using namespace qor;

extern "C" {

qlong xpcoll_initmerge(object *collective, qlong flags) {
    CollectiveRecord *c = collective_record(collective);
    if (!c || !c->entries)
        return 0;
    object *project = current_project();
    qlong marks = 0;
    for (CollectiveEntry &e : *c->entries)
        marks |= compare_entry(e, flags, project);
    c->countsstale = 1;
    return marks;
}

qlong xpcoll_numconflicts(object *collective) {
    CollectiveRecord *c = collective_record(collective);
    if (!c || !c->entries)
        return 0;
    recount(c);
    return c->conflicts;
}

qlong xpcoll_numunresolvedconflicts(object *collective) {
    CollectiveRecord *c = collective_record(collective);
    if (!c || !c->entries)
        return 0;
    recount(c);
    return c->unresolved;
}

xpcentry *xpcoll_getconflict(object *collective, qlong index) {
    CollectiveRecord *c = collective_record(collective);
    if (!c || !c->entries || index < 1)
        return nullptr;
    for (CollectiveEntry &e : *c->entries)
        if (xpcentry_isconflict(&e) && --index == 0)
            return &e;
    return nullptr;
}

qlong xpcoll_nummergeaction(object *collective, qlong action) {
    CollectiveRecord *c = collective_record(collective);
    if (!c || !c->entries)
        return 0;
    qlong n = 0;
    for (const CollectiveEntry &e : *c->entries)
        n += e.mergeaction == action;
    return n;
}

qlong xpcoll_nummergeactionusedisk(object *collective) {
    return xpcoll_nummergeaction(collective, 3);
}

qlong xpcoll_nummergeactionusecollective(object *collective) {
    return xpcoll_nummergeaction(collective, 2);
}

qlong xpcoll_haslowpriority(object *collective) {
    CollectiveRecord *c = collective_record(collective);
    if (!c || !c->entries)
        return 0;
    for (const CollectiveEntry &e : *c->entries)
        if (e.flags & COLLENTRY_LOWPRIORITY)
            return 1;
    return 0;
}

qlong xpcentry_isconflict(const xpcentry *e) {
    return e && e->diskmoddate &&
           (e->diskmoddate != e->moddate || (e->type != kBundleType && e->disksize != e->size));
}

void xpcentry_setmergeaction(xpcentry *entry, qlong action) {
    if (!entry || action < 0 || action > 3)
        return;
    entry->mergeaction = action;
    // An entry lives inside its collective's list: that one's counts go.
    for (CollectiveRecord *c : collective_registry())
        if (c->entries && !c->entries->empty() && entry >= c->entries->data() &&
            entry < c->entries->data() + c->entries->size())
            c->countsstale = 1;
}

void xpcoll_merge(object *collective, object *device, int16_t base, const char *devicename,
                  qlong flags) {
    CollectiveRecord *c = collective_record(collective);
    if (!c || !c->entries)
        return;
    MergeContext m{c, device, flags, base, devicename ? devicename : ""};
    // Reloading an abstraction may open other collectives: this one is
    // held, and entries are reached by position.
    xpcoll_reference(collective);
    for (size_t i = 0; i < c->entries->size(); i++)
        merge_entry(m, i);
    xpcoll_dereference(collective);
}

} // extern "C"
