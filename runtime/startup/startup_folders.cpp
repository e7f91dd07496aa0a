/*
** runtime/startup/startup_folders.cpp
** The start-up folders "init" and "extensions": every file is run as a
** start-up file or loaded as an external object; subfolders are walked
** unless named "disabled", which is how a user switches a group off.
*/
#include "core/utilities/c_edge.h"
#include "runtime/startup/startup_hooks.h"
#include "runtime/startup/startup_internal.h"
#include "qor/path.h"
#include "qor/startup.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

// Finds start-up folders, lists their files and hands each to a loader chosen by its type code.
// startup_load looks in the installation and walks subfolders, while startup_load_from_packages
// takes the top level of each package's folder; both go through load_folder and load_file to
// startup_load_one. Installed loaders and start-up hooks do the actual work, and each is tested
// before it is called. Folder walks run inside edge, so that a failure is contained there.
constexpr uint32_t four(const char (&c)[5]) {
    return static_cast<uint32_t>(c[0]) << 24 | static_cast<uint32_t>(c[1]) << 16 |
           static_cast<uint32_t>(c[2]) << 8 | static_cast<uint32_t>(c[3]);
}

// The first character lands in the highest byte, so "TEXT" is 0x54455854. Codes from the file_type
// hook must be packed the same way to match.
constexpr uint32_t kTypeJson = four("JSON");
constexpr uint32_t kTypeText = four("TEXT");
constexpr uint32_t kTypeBinbuf = four("qorb");
constexpr uint32_t kTypeExternal = four("iLaX");

// Longer lines are cut to fit the buffer. The fallback passes the finished line through "%s", so
// that a percent sign in a file name is not read as a format.
void report(const char *format, const char *name) {
    char line[1024];
    std::snprintf(line, sizeof line, format, name);
    auto hook = qor::startup_loaders().report;
    if (hook)
        hook(line);
    else if (auto about = qor::startup_hooks().sysabout_post)
        about("%s", line);
}

// The folder's entries in name order, so that loading does not depend on
// how the file system happens to list them.
std::vector<std::filesystem::directory_entry> entries_of(const std::string &folder) {
    std::vector<std::filesystem::directory_entry> list;
    std::error_code ec;
    // With the error code, a folder that cannot be opened gives an empty list; an error while
    // advancing still throws and is left to the callers' edge. The list is complete before
    // anything loads, so files that change the folder do not disturb the walk.
    for (const auto &entry : std::filesystem::directory_iterator(folder, ec))
        list.push_back(entry);
    std::sort(list.begin(), list.end(), [](const auto &a, const auto &b) {
        return a.path().filename() < b.path().filename();
    });
    return list;
}

void load_file(const std::filesystem::path &file) {
    int16_t path = 0;
    char name[PATH_FILENAME_MAX];
    // A file whose name the path layer cannot convert is passed over without a report.
    if (path_frompathname(file.string().c_str(), &path, name) != QERR_NONE)
        return;
    startup_load_one(qor::startup_filetype(name, path), name, path);
}

// A subfolder is loaded at its own place in the name order: with a.txt, b and c.txt, everything in
// b loads before c.txt. Without recurse, subfolders are ignored whatever their name.
void load_folder(const std::string &folder, bool recurse) {
    for (const auto &entry : entries_of(folder)) {
        std::error_code ec;
        // An entry whose kind cannot be determined counts as not a directory and goes to
        // load_file.
        if (entry.is_directory(ec)) {
            if (recurse && entry.path().filename() != "disabled")
                load_folder(entry.path().string(), true);
        } else {
            load_file(entry.path());
        }
    }
}

// Where the installation keeps a start-up folder: the path layer decides
// once it is there, the folder beside the application otherwise.
std::string installation_folder(const char *name) {
    // Once the path layer's hook is set its answer is final: a failure gives an empty string and
    // the folders beside the application are not tried.
    if (auto find = qor::startup_hooks().path_sysnameinpath) {
        short path = 0;
        char full[PATH_CHARS_MAX], native[PATH_CHARS_MAX];
        if (find(name, &path) == QERR_NONE && path_topathname(path, "", full) == QERR_NONE &&
            path_nameconform(full, native, PATH_STYLE_NATIVE, PATH_TYPE_NATIVE) == QERR_NONE)
            return native;
        return {};
    }
    const std::filesystem::path app = qor::application_folder();
    // The application's own folder wins over its "support" folder when both hold the name.
    for (const std::filesystem::path &base : {app, app / "support"}) {
        std::error_code ec;
        if (std::filesystem::is_directory(base / name, ec))
            return (base / name).string();
    }
    return {};
}
} // namespace

namespace qor {

// One table shared by the whole program, made on first use and returned by reference so that
// others can install their loaders in it.
StartupLoaders &startup_loaders() {
    static StartupLoaders loaders{};
    return loaders;
}

uint32_t startup_filetype(const char *name, int16_t path) {
    auto type = startup_hooks().file_type;
    // Without the hook the type is 0, which matches none of the known codes, so startup_load_one
    // reports the file as unknown.
    return type ? type(name, path) : 0;
}

// A folder that cannot be listed loads nothing.
void startup_doload_folder(const std::string &folder) {
    edge([&] { load_folder(folder, true); });
}

} // namespace qor

extern "C" {

void startup_load(const char *foldername) {
    if (!foldername)
        return;
    // The search for the folder is inside the edge too, because its file system calls can throw.
    qor::edge([&] {
        const std::string folder = installation_folder(foldername);
        if (!folder.empty())
            qor::startup_doload_folder(folder);
    });
}

void startup_load_from_packages(const char *foldername) {
    qlong count = 0;
    int16_t *paths = nullptr;
    if (auto subfolders = qor::startup_hooks().packages_getsubfolders)
        subfolders(foldername, &count, &paths);
    // Each package has its own edge, so that a failure in one does not keep the following packages
    // from loading.
    for (qlong i = 0; i < count; ++i) {
        char full[PATH_CHARS_MAX], native[PATH_CHARS_MAX];
        if (path_topathname(paths[i], "", full) == QERR_NONE &&
            path_nameconform(full, native, PATH_STYLE_NATIVE, PATH_TYPE_NATIVE) == QERR_NONE)
            qor::edge([&] { load_folder(native, false); });
    }
    // The hook hands over the array of path ids, which is released here after the last use.
    if (paths)
        sysmem_freeptr(paths);
}

// The same walk for a folder known by path id; an id that does not convert loads nothing.
void startup_doload(int16_t path) {
    char full[PATH_CHARS_MAX], native[PATH_CHARS_MAX];
    if (path_topathname(path, "", full) == QERR_NONE &&
        path_nameconform(full, native, PATH_STYLE_NATIVE, PATH_TYPE_NATIVE) == QERR_NONE)
        qor::startup_doload_folder(native);
}

void startup_load_one(uint32_t type, const char *name, int16_t path) {
    if (!name)
        return;
    const qor::StartupLoaders &loaders = qor::startup_loaders();
    if (type == kTypeJson || type == kTypeText || type == kTypeBinbuf) {
        // An installed run_file replaces the startupfile hook; the two are not both run.
        auto run = loaders.run_file ? loaders.run_file : qor::startup_hooks().startupfile;
        if (run)
            run(name, path, type);
        report("Patcher: %s", name);
    } else if (type == kTypeExternal) {
        // Externals have no fallback hook: without load_external the result is 0 and the file is
        // reported as an error.
        const qlong loaded = loaders.load_external ? loaders.load_external(name, path) : 0;
        report(loaded ? "External: %s" : "Error loading external %s", name);
    } else {
        report("Unknown startup file: %s", name);
    }
}

} // extern "C"
