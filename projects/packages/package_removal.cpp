/*
** projects/packages/package_removal.cpp
** Taking installed packages away: removing one now or at the next start,
** and making room for a new copy without losing a folder the user
** changed or that another program put there.
*/
#include "projects/archive/qorzlib.h"
#include "projects/packages/package_install.h"
#include "projects/packages/package_table.h"
#include "projects/projects_entries.h"

#include "qor/dictionary.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/startup.h"
#include "qor/symbol.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace qor::packages {
namespace {

constexpr uint64_t kUnixTo1904 = 2082844800;
constexpr uint64_t kInstallSlack = 5;

// The file's own modification date, a link's not its target's.
uint64_t modified_at(const fs::path &item) {
    struct stat st {};
    return ::lstat(item.c_str(), &st) == 0 ? uint64_t(st.st_mtime) + kUnixTo1904 : 0;
}

// Depth first, each folder's contents before the folder itself.
bool find_modified(const fs::path &folder, uint64_t limit, int depth) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const bool is_folder = it->is_directory(ec) && !it->is_symlink(ec);
        if (is_folder && depth < 64 && find_modified(it->path(), limit, depth + 1))
            return true;
        if (const uint64_t at = modified_at(it->path()); at > limit) {
            cpost("Modified %s %s found (mod: %llu, install: %llu\n", is_folder ? "folder" : "file",
                  it->path().c_str(), static_cast<unsigned long long>(at), static_cast<unsigned long long>(limit));
            return true;
        }
    }
    return false;
}

// The current local date and time as the system shows it, every space
// and punctuation character made "_", so that it can end a file name.
std::string date_for_name() {
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    char text[128] = "";
    std::strftime(text, sizeof text, "%x %X", &local);
    std::string out = text;
    for (char &c : out)
        if (std::isspace(static_cast<unsigned char>(c)) || std::ispunct(static_cast<unsigned char>(c)))
            c = '_';
    return out;
}

// Whether this installer put the folder there and nobody changed it since:
// the folder's own information says so, not the table's record, whose
// "q52install" tells the place the copy was found in.
bool unchanged_own_install(const fs::path &folder) {
    int16_t id = 0;
    if (path_frompathname((folder.string() + "/").c_str(), &id, nullptr) != QERR_NONE)
        return false;
    dictionary *info = read_info(id);
    if (!info)
        return false;
    const bool ours = long_of(info, "q52install", 0) == 1 && dictionary_hasentry(info, gensym("installdate"));
    const uint64_t installed = uint64_t(long_of(info, "installdate", 0));
    object_free(info);
    return ours && !folder_modified(folder.string(), installed);
}

fs::path backup_folder(const fs::path &installation) {
    std::error_code ec;
    const fs::path removed = installation.parent_path() / "Packages (removed)";
    if (fs::create_directories(removed, ec), fs::is_directory(fs::symlink_status(removed, ec)))
        return removed;
    return native_folder(path_desktopfolder());
}

bool back_up(const fs::path &folder, const std::string &name) {
    std::error_code ec;
    const std::string stamp = name + "_" + date_for_name();
    std::string backup = stamp;
    const fs::path into = backup_folder(folder.parent_path());
    // A second backup within the same second keeps the first.
    for (int n = 2; !into.empty() && fs::exists(fs::symlink_status(into / (backup + ".qorpack"), ec)) && n < 1000; n++)
        backup = stamp + "_" + std::to_string(n);
    std::string why;
    if (!into.empty() && archive::build(folder.string(), (into / (backup + ".qorpack")).string(), why) == QERR_NONE)
        return fs::remove_all(folder, ec), !ec;
    error("package installer: can't archive '%s' (%s), moving it to the desktop", name.c_str(), why.c_str());
    const std::string desktop = native_folder(path_desktopfolder());
    if (desktop.empty())
        return false;
    fs::rename(folder, fs::path(desktop) / backup, ec);
    return !ec;
}

} // namespace

bool folder_modified(const std::string &folder, uint64_t installdate) {
    return find_modified(folder, installdate + kInstallSlack, 0);
}

bool set_aside(const std::string &installation, const std::string &name) {
    const fs::path there = fs::path(installation) / name;
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(there, ec);
    if (!fs::exists(status))
        return true;
    if (!fs::is_directory(status))
        return fs::remove(there, ec), !ec;
    if (unchanged_own_install(there))
        return fs::remove_all(there, ec), !ec;
    return back_up(there, name);
}

void remove_from_table(symbol *name) {
    packages_enablepackage_internal(name->name, -1, 0);
    remember_removed(name);
    drop(name);
}

} // namespace qor::packages

using namespace qor::packages;

extern "C" {

qlong packages_ismodified(const char *name) {
    Package *p = name && !g_qor_safemode ? find(gensym(name)) : nullptr;
    if (!p || !p->folder || !dictionary_hasentry(p->info, gensym("installdate")))
        return 0;
    return folder_modified(native_folder(p->folder), uint64_t(long_of(p->info, "installdate", 0)));
}

qlong packages_removepackage(symbol *name) {
    if (!name || g_qor_safemode)
        return -1;
    Package *p = find(name);
    if (!p || !long_of(p->info, "removable", 0) || !long_of(p->info, "vol", 0))
        return -1;
    const int16_t folder = int16_t(long_of(p->info, "vol", 0));
    const std::string native = native_folder(folder);
    // Only a folder directly inside the installation folder is deleted.
    if (native.empty() || fs::path(native).parent_path() != fs::path(native_folder(installation_root(false))))
        return -1;
    if (!packages_startup_running()) {
        packages_enablepackage_internal(name->name, 0, 1);
        if (packages_needsrestart(folder)) {
            const int16_t pending_at = pending_folder(true);
            Pending pending = pending_read(pending_at);
            if (std::find(pending.remove.begin(), pending.remove.end(), name->name) == pending.remove.end())
                pending.remove.push_back(name->name);
            if (pending_write(pending_at, pending) != QERR_NONE)
                error("package installer: can't write the pending operations for '%s'", name->name);
            cpost("package installer: scheduling for deletion on restart\n");
            remove_from_table(name);
            notify_manager();
            return 1;
        }
    }
    watcher_stop();
    std::error_code ec;
    fs::remove_all(native, ec);
    watcher_start();
    remove_from_table(name);
    notify_manager();
    return ec ? -1 : 0;
}

} // extern "C"
