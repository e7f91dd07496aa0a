/*
** projects/packages/package_install.cpp
** Installing a package from its archive: the archive's one package folder
** unpacked into a staging folder of the installation folder and moved into
** place only when whole, or the install put off until the next start when
** the package holds code that cannot be unloaded.
**
** A package archive (".qorpack") is a zip archive of one package folder
** (any top folder name: it is renamed to the package's name) or of a
** package folder's contents; its "package-info.json", at most 1 MiB, sits
** at the top of the package and names the package in "name"; a nonzero
** "package_extra" → "forcerestart" puts the install off until the next
** start.
*/
#include "projects/archive/qorzlib.h"
#include "projects/packages/package_install.h"
#include "projects/packages/package_table.h"
#include "projects/projects_entries.h"
#include "projects/projects_hooks.h"

#include "qor/atom.h"
#include "qor/dictionary.h"
#include "qor/dictionaryfile.h"
#include "qor/json.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/startup.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace qor::packages {
namespace {

constexpr const char *kInfoFile = "package-info.json";
constexpr uint64_t kInfoLimit = 1 << 20;
constexpr size_t kNameLimit = 255;

// External objects and class archives stay loaded until the program quits.
bool holds_unloadable(int16_t folder, int depth) {
    if (depth > 32)
        return false;
    t_folder_iterator *it = path_openfolder(folder);
    uint32_t type = 0;
    char name[PATH_FILENAME_MAX];
    bool found = false;
    while (!found && it && path_foldernextfile(it, &type, name, 0)) {
        int16_t inner = 0;
        if (type == FOURCC('f', 'o', 'l', 'd')) {
            if (name[0] != '.' && path_getpath(folder, name, &inner) == QERR_NONE)
                found = holds_unloadable(inner, depth + 1);
        } else {
            found = type == FOURCC('i', 'L', 'a', 'X') || type == FOURCC('j', 'a', 'r', ' ');
        }
    }
    if (it)
        path_closefolder(it);
    return found;
}

// What the archive says of its package, read before anything is written.
struct Archive {
    std::string file;          // native
    std::string top;           // the one top folder, or "" for a folder's contents
    std::string name;
    bool forcerestart = false;
};

// An entry stored below a link entry was meant to be written through the
// link: the archive is refused rather than unpacked without the link.
std::string first_behind_link(const std::vector<archive::Entry> &entries) {
    for (const archive::Entry &link : entries)
        if (link.link)
            for (const archive::Entry &e : entries)
                if (e.name.size() > link.name.size() && e.name.compare(0, link.name.size(), link.name) == 0 &&
                    e.name[link.name.size()] == '/')
                    return e.name;
    return {};
}

bool find_info_entry(const std::vector<archive::Entry> &entries, const std::string &top, const archive::Entry *&info) {
    const std::string wanted = top.empty() ? kInfoFile : top + "/" + kInfoFile;
    for (const archive::Entry &e : entries)
        if (e.name == wanted && !e.link) {
            info = &e;
            return true;
        }
    return false;
}

bool read_package_info(Archive &a, const archive::Entry &entry) {
    if (entry.size > kInfoLimit) {
        error("package installer: %s of '%s' is larger than 1 MiB", kInfoFile, a.file.c_str());
        return false;
    }
    char *bytes = nullptr;
    qlong size = 0;
    std::string why;
    if (archive::data(a.file, entry.name, &bytes, &size, why) != QERR_NONE) {
        error("package installer: can't read %s of '%s': %s", kInfoFile, a.file.c_str(), why.c_str());
        return false;
    }
    object *reader = jsonreader_new();
    atom value {};
    const bool parsed = reader && jsonreader_parse_len(reader, bytes, size, &value) == QERR_NONE;
    sysmem_freeptr(bytes);
    if (reader)
        object_free(reader);
    if (!parsed || atom_gettype(&value) != ATOM_OBJ) {
        error("package installer: %s of '%s' is not a JSON object", kInfoFile, a.file.c_str());
        return false;
    }
    object *o = static_cast<object *>(atom_getobj(&value));
    if (!object_classname_compare(o, gensym("dictionary"))) {
        object_free(o);
        error("package installer: %s of '%s' is not a JSON object", kInfoFile, a.file.c_str());
        return false;
    }
    dictionary *info = reinterpret_cast<dictionary *>(o);
    if (const char *name = text_of(info, "name"))
        a.name = name;
    object *extra = nullptr;
    if (dictionary_entryisdictionary(info, gensym("package_extra")) &&
        dictionary_getdictionary(info, gensym("package_extra"), &extra) == QERR_NONE)
        a.forcerestart = long_of(reinterpret_cast<dictionary *>(extra), "forcerestart", 0) != 0;
    object_free(o);
    return true;
}

// The entry list checked whole: names that stay inside the folder, one
// package folder, and its information with a name that can be a folder.
bool inspect(Archive &a) {
    std::vector<archive::Entry> entries;
    std::string why;
    if (archive::list(a.file, entries, why) != QERR_NONE) {
        error("package installer: can't read '%s': %s", a.file.c_str(), why.c_str());
        return false;
    }
    if (const std::string bad = archive::first_unsafe(entries); !bad.empty()) {
        error("package installer: '%s' holds the entry '%s' that would be written outside the package, "
              "nothing installed",
              a.file.c_str(), bad.c_str());
        return false;
    }
    if (const std::string bad = first_behind_link(entries); !bad.empty()) {
        error("package installer: '%s' holds the entry '%s' behind a link, nothing installed", a.file.c_str(),
              bad.c_str());
        return false;
    }
    if (!archive::single_top(entries, a.top)) {
        error("package installer: '%s' holds more than one top folder, nothing installed", a.file.c_str());
        return false;
    }
    const archive::Entry *info = nullptr;
    if (!find_info_entry(entries, a.top, info)) {
        error("package installer: '%s' holds no %s", a.file.c_str(), kInfoFile);
        return false;
    }
    if (!read_package_info(a, *info))
        return false;
    if (a.name.empty()) {
        cpost("package installer: package-info.json is missing package name. Can't extract.\n");
        return false;
    }
    if (!valid_package_name(a.name)) {
        cpost("package installer: invalid package name '%s'\n", a.name.c_str());
        return false;
    }
    return true;
}

qlong schedule(const Archive &a, const char *file, int16_t from) {
    const int16_t folder = pending_folder(true);
    if (!folder) {
        error("package installer: can't make the pending operations folder for '%s'", a.name.c_str());
        return -1;
    }
    Pending pending = pending_read(folder);
    if (std::find(pending.install.begin(), pending.install.end(), file) == pending.install.end())
        pending.install.push_back(file);
    if (from != folder) {
        path_deletefile(file, folder);
        if (path_copyfile(from, file, folder, file) != QERR_NONE) {
            error("package installer: can't keep '%s' for the next start", file);
            return -1;
        }
    }
    if (pending_write(folder, pending) != QERR_NONE) {
        error("package installer: can't write the pending operations for '%s'", a.name.c_str());
        return -1;
    }
    cpost("package installer: scheduling '%s' for installation on restart\n", a.name.c_str());
    return 1;
}

std::string make_staging(const std::string &installation) {
    static std::atomic<unsigned> counter {0};
    std::error_code ec;
    for (int tries = 0; tries < 100; tries++) {
        const fs::path staging = fs::path(installation) /
                                 (".qorinstall-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
        if (fs::create_directory(staging, ec) && !ec)
            return staging.string();
    }
    return {};
}

// Marks the package as this installer's, with the time of the install.
void mark_installed(const std::string &package) {
    int16_t folder = 0;
    dictionary *info = nullptr;
    if (path_frompathname((package + "/").c_str(), &folder, nullptr) != QERR_NONE ||
        dictionary_read(kInfoFile, folder, &info) != QERR_NONE || !info) {
        if (info)
            object_free(info);
        error("package installer: can't mark '%s' as installed", package.c_str());
        return;
    }
    dictionary_appendlong(info, gensym("q52install"), 1);
    dictionary_appendlong(info, gensym("installdate"), qlong(seconds_since_1904()));
    if (dictionary_write(info, kInfoFile, folder) != QERR_NONE)
        error("package installer: can't mark '%s' as installed", package.c_str());
    object_free(info);
}

// Unpacks into a fresh staging folder, then puts the package in place of
// what was there; a failure leaves the installed package as it was and
// takes the staging folder away.
bool install_now(const Archive &a, const std::string &installation) {
    const std::string staging = make_staging(installation);
    if (staging.empty()) {
        error("package installer: can't make a folder in '%s'", installation.c_str());
        return false;
    }
    std::error_code ec;
    std::string why;
    std::vector<std::string> links;
    const bool unpacked = archive::extract(a.file, staging, why, &links) == QERR_NONE;
    for (const std::string &link : links)
        warn("package installer: link '%s' in '%s' left out", link.c_str(), a.file.c_str());
    const fs::path unpacked_package = a.top.empty() ? fs::path(staging) : fs::path(staging) / a.top;
    const fs::path target = fs::path(installation) / a.name;
    bool placed = false;
    if (!unpacked)
        error("package installer: can't unpack '%s': %s", a.file.c_str(), why.c_str());
    else if (!set_aside(installation, a.name))
        error("package installer: can't take the installed '%s' out of the way", a.name.c_str());
    else if (fs::rename(unpacked_package, target, ec), ec)
        error("package installer: can't put '%s' in place: %s", a.name.c_str(), ec.message().c_str());
    else
        placed = true;
    fs::remove_all(staging, ec);
    return placed;
}

} // namespace

bool valid_package_name(const std::string &name) {
    return !name.empty() && name.size() <= kNameLimit && name != "." && name != ".." &&
           name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

bool plain_file_name(const std::string &name) { return valid_package_name(name); }

std::string native_folder(int16_t folder) {
    char full[PATH_CHARS_MAX] = "";
    if (!folder || path_toabsolutesystempath(folder, "", full) != QERR_NONE)
        return {};
    std::string out = full;
    while (out.size() > 1 && out.back() == '/')
        out.pop_back();
    return out;
}

uint64_t seconds_since_1904() { return uint64_t(std::time(nullptr)) + 2082844800ull; }

} // namespace qor::packages

using namespace qor::packages;

extern "C" {

qlong packages_needsrestart(int16_t folder) {
    if (!folder)
        return 0;
    for (const char *sub : search_folder_names()) {
        int16_t id = 0;
        if (path_getpath(folder, sub, &id) == QERR_NONE && holds_unloadable(id, 0))
            return 1;
    }
    return 0;
}

qlong packages_unpack(const char *name, int16_t path, qlong replace, qlong mark) {
    if (!name || !*name || g_qor_safemode)
        return -1;
    Archive a;
    a.file = native_folder(path);
    if (a.file.empty() || !plain_file_name(name)) {
        error("package installer: no archive '%s'", name);
        return -1;
    }
    a.file += std::string("/") + name;
    if (!inspect(a))
        return -1;
    if (!table_built())
        packages_path_build();
    symbol *package = gensym(a.name.c_str());
    int16_t installed = 0;
    if (Package *p = find(package)) {
        installed = p->folder;
        packages_enablepackage_internal(package->name, 0, 1);
        if (!replace && installed) {
            error("package installer: '%s' is installed already", package->name);
            return -1;
        }
    }
    if (!packages_startup_running() && (a.forcerestart || packages_needsrestart(installed)))
        return schedule(a, name, path);
    const std::string installation = native_folder(installation_root(true));
    if (installation.empty()) {
        error("package installer: no installation folder for '%s'", package->name);
        return -1;
    }
    watcher_stop();
    const bool placed = install_now(a, installation);
    if (placed && mark)
        mark_installed(installation + "/" + a.name);
    watcher_start();
    if (!placed)
        return -1;
    forget_removed(package);
    if (packages_setactivedomain(package->name, kDomainInstalled) != 0)
        packages_enablepackage_internal(package->name, 1, 1);
    notify_manager();
    return 0;
}

void packages_harvestlessons() {
    if (auto harvest = qor::projects_hooks().lessonbrowser_harvestlessons)
        harvest();
}

} // extern "C"
