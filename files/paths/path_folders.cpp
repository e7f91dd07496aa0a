/*
** files/paths/path_folders.cpp
** The well-known folders: the application folder, the support folder, the
** bundle's resources, the user's home, desktop and documents, the user
** and shared product folders, the maker's folder in Application Support
** and the application's temporary folder; the boot volume's name. Where
** each lives on this platform is written in platform/README.md.
*/
#include "core/utilities/c_edge.h"
#include "files/paths/path_internal.h"
#include "files/paths/path_object.h"
#include "files/paths/paths_hooks.h"
#include "platform/system/os_facts.h"
#include "platform/files/user_folders.h"
#include "qor/post.h"
#include "qor/preferences.h"

#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <unistd.h>

namespace qor {
namespace {

constexpr const char *kBootVolume = "Qor HD";
constexpr const char *kBundleIdentifier = "org.vantrell.qor";
constexpr const char *kMaker = "Vantrell";
constexpr const char *kAppName = "qor";

// Guards the ids and names kept here; the folder table has its own lock.
std::mutex g_known_lock;
int16_t g_apppath = 0;
int16_t g_supportpath = 0;
std::string *const g_supportname = new std::string("resources");
std::string *const g_bootvolume = new std::string(kBootVolume);
PlatformRef *const g_appfile = new PlatformRef;
int16_t g_systemqorpath = 0;

int16_t id_of(const std::string &native) { return native.empty() ? 0 : path_idofnative(native); }

std::string native_of(int16_t path) {
    PathObject p;
    return path && path_lookupcopy(path, p) ? p.ref.native : std::string();
}

std::string parent_of(const std::string &native) {
    const size_t slash = native.rfind('/');
    return slash == std::string::npos ? "" : (slash == 0 ? "/" : native.substr(0, slash));
}

// Needs g_known_lock held.
void read_appfile_locked() {
    if (g_appfile->native.empty())
        platformref_make(platform::executable_path(), *g_appfile);
}

// Needs g_known_lock held.
int16_t apppath_locked() {
    if (!g_apppath) {
        read_appfile_locked();
        g_apppath = id_of(parent_of(g_appfile->native));
    }
    return g_apppath;
}

// The bundle's resources stand at <prefix>/share/qor beside the folder of
// the executable.
std::string resources_native(const std::string &app) {
    return app.empty() ? "" : parent_of(app) + "/share/qor";
}

// The record of the first candidate support folder that exists, below
// the application folder's native name.
qerr plugpaths_of(const std::string &app, PathObject &out) {
    out = PathObject();
    if (app.empty())
        return QERR_GENERIC;
    const std::string resources = resources_native(app);
    for (const std::string &candidate :
         {resources + "/Q52", resources + "/resources", app + "/resources", app}) {
        if (pathobject_fromnative(&out, candidate) == QERR_NONE)
            return QERR_NONE;
    }
    out = PathObject();
    return QERR_GENERIC;
}

// Needs g_known_lock held.
int16_t supportpath_locked() {
    if (g_supportpath)
        return g_supportpath;
    PathObject support;
    if (plugpaths_of(native_of(apppath_locked()), support) != QERR_NONE)
        return 0;
    if (const int16_t id = pathobject_genpath_dir(support)) {
        g_supportpath = id;
        const std::string folder = native_of(id);
        const std::string name = folder.substr(folder.rfind('/') + 1);
        *g_supportname = name.empty() ? "resources" : name;
    }
    return g_supportpath;
}

// The record of a folder by native name; -1 when it is missing.
qerr record_of(const std::string &native, PathObject &out) {
    out = PathObject();
    return native.empty() ? qerr(QERR_GENERIC) : pathobject_fromnative(&out, native);
}

int16_t id_of_record(qerr (*find)(PathObject &)) {
    PathObject p;
    return find(p) == QERR_NONE ? pathobject_genpath_dir(p) : int16_t(0);
}

std::mutex g_temp_lock;
bool g_temp_first = true;
int g_temp_lock_fd = -1;

// Another instance may be using the folder: each holds a shared lock for
// its life, and the folder is emptied only by one that can take the lock
// alone.
bool may_empty(const std::string &folder) {
    g_temp_lock_fd = ::open((folder + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (g_temp_lock_fd < 0)
        return false;
    return ::flock(g_temp_lock_fd, LOCK_EX | LOCK_NB) == 0;
}

qerr delete_folder(int16_t path, const char *name) {
    auto remove = paths_hooks().deletefolder;
    return remove ? remove(path, name) : path_deletefolder(path, name);
}

} // namespace

std::string path_bootvolume() {
    std::lock_guard<std::mutex> guard(g_known_lock);
    return *g_bootvolume;
}

std::string path_bundleidentifier() { return kBundleIdentifier; }

std::string path_tempfoldername(const char *identifier) {
    std::string part = identifier ? identifier : "";
    if (part.empty())
        return "temp64-Tumbrelix";
    const size_t dot = part.rfind('.');
    if (dot != std::string::npos)
        part = part.substr(dot + 1);
    if (part.size() > 20)
        part.resize(19);
    return "temp64-" + part;
}

std::string path_supportname() {
    std::lock_guard<std::mutex> guard(g_known_lock);
    supportpath_locked();
    return *g_supportname;
}

void path_getboot() {
    // "/" is the boot volume on this platform, under a fixed name; a name
    // never holds a separator.
    std::string name = kBootVolume;
    name = name.substr(0, name.find_first_of("/:\\"));
    std::lock_guard<std::mutex> guard(g_known_lock);
    *g_bootvolume = name;
}

void path_readappfile() {
    std::lock_guard<std::mutex> guard(g_known_lock);
    g_appfile->native.clear();
    read_appfile_locked();
}

void path_initknownfolders() {
    std::lock_guard<std::mutex> guard(g_known_lock);
    g_supportpath = 0;
    g_apppath = 0;
    apppath_locked();
}

void path_findsupport() {
    std::lock_guard<std::mutex> guard(g_known_lock);
    g_supportpath = 0;
    supportpath_locked();
}

qerr pathobject_userfolder(PathObject &out) {
    return edge(QERR_GENERIC, [&] { return record_of(platform::home_folder(), out); });
}

qerr pathobject_desktopfolder(PathObject &out) {
    return edge(QERR_GENERIC,
                [&] { return record_of(platform::user_dir("XDG_DESKTOP_DIR", "Desktop"), out); });
}

qerr path_getresourcespathobject(PathObject &out) {
    return edge(QERR_GENERIC,
                [&] { return record_of(resources_native(native_of(path_getapppath())), out); });
}

qerr path_getplugpaths(PathObject &out) {
    return edge(QERR_GENERIC, [&] { return plugpaths_of(native_of(path_getapppath()), out); });
}

// The first call in the process makes the folder anew; later calls take
// it as it is, making it when missing.
qerr pathobject_tempfolder(PathObject &out) {
    out = PathObject();
    int16_t prefs = 0;
    if (preferences_path(nullptr, 1, &prefs) != QERR_NONE || !prefs)
        return QERR_GENERIC;
    return edge(QERR_GENERIC, [&]() -> qerr {
        const std::string name = path_tempfoldername(kBundleIdentifier);
        std::lock_guard<std::mutex> guard(g_temp_lock);
        if (g_temp_first) {
            g_temp_first = false;
            const std::string folder = native_of(prefs) + "/" + name;
            if (may_empty(folder) && path_exists(prefs, name.c_str()))
                delete_folder(prefs, name.c_str());
            if (g_temp_lock_fd >= 0)
                ::flock(g_temp_lock_fd, LOCK_SH);
        }
        int16_t id = 0;
        if (path_createfolder(prefs, name.c_str(), &id) != QERR_NONE || !path_lookupcopy(id, out))
            return QERR_GENERIC;
        return QERR_NONE;
    });
}

bool path_knownfolder(KnownFolder which, std::string &out) {
    int16_t id = 0;
    switch (which) {
    case KnownFolder::App:
        id = path_getapppath();
        break;
    case KnownFolder::Support:
        id = path_getsupportpath();
        break;
    case KnownFolder::Home:
        id = path_userfolder();
        break;
    case KnownFolder::Desktop:
        id = path_desktopfolder();
        break;
    case KnownFolder::Documents:
        id = path_userdocfolder();
        break;
    case KnownFolder::UserProduct:
        id = path_userqorfolder();
        break;
    case KnownFolder::Preferences:
        if (preferences_path(nullptr, 1, &id) != QERR_NONE)
            id = 0;
        break;
    case KnownFolder::Temporary:
        id = path_tempfolder();
        break;
    }
    out = native_of(id);
    return !out.empty();
}

} // namespace qor

using namespace qor;

extern "C" {

int16_t path_getapppath(void) {
    std::lock_guard<std::mutex> guard(g_known_lock);
    return apppath_locked();
}

int16_t path_getsupportpath(void) {
    std::lock_guard<std::mutex> guard(g_known_lock);
    return supportpath_locked();
}

int16_t path_resourcespath(void) { return id_of_record(path_getresourcespathobject); }

int16_t path_userfolder(void) { return id_of_record(pathobject_userfolder); }

int16_t path_desktopfolder(void) { return id_of_record(pathobject_desktopfolder); }

int16_t path_userdocfolder(void) {
    return edge(int16_t(0),
                [] { return id_of(platform::user_dir("XDG_DOCUMENTS_DIR", "Documents")); });
}

const char *path_userqorfoldername(void) { return kAppName; }

int16_t path_doqorfolder(int16_t path) {
    int16_t id = 0;
    if (path == 0 || path_getpath(path, path_userqorfoldername(), &id) != QERR_NONE)
        return 0;
    return id;
}

int16_t path_userqorfolder(void) { return path_doqorfolder(path_userdocfolder()); }

int16_t path_systemqorfolder(void) {
    {
        std::lock_guard<std::mutex> guard(g_known_lock);
        if (g_systemqorpath)
            return g_systemqorpath;
    }
    int16_t shared = 0;
    if (auto find = paths_hooks().usersharedfolderpath)
        find(&shared);
    if (!shared) {
        object_error(nullptr, "could not locate shared folder");
        return 0;
    }
    const int16_t id = path_doqorfolder(shared);
    std::lock_guard<std::mutex> guard(g_known_lock);
    if (id)
        g_systemqorpath = id;
    return id;
}

int16_t path_appsupport_q52folder(void) {
    int16_t support = 0, id = 0;
    auto find = paths_hooks().appsupportfolderpath;
    if (!find || find(&support) != QERR_NONE || !support ||
        path_getpath(support, kMaker, &id) != QERR_NONE)
        return 0;
    return id;
}

int16_t path_tempfolder(void) {
    PathObject p;
    return pathobject_tempfolder(p) == QERR_NONE ? p.id : int16_t(0);
}

int16_t path_examplesfolder(void) { return 0; }

void path_copyexamples(void) {}

} // extern "C"
