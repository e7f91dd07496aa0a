/*
** projects/packages/package_pending.cpp
** The operations put off until the next start, and the start-up pass that
** carries them out before any package code is loaded.
**
** The folder "packages_install" of the preference folder holds the file
** "packages_install.json", a JSON object of two optional arrays of
** strings: "install", file names of archives in the same folder, and
** "remove", names of packages to delete. Both are read as outside input:
** an archive name must be a plain file name inside the folder, and a
** package name one that names a single folder.
*/
#include "projects/packages/package_install.h"
#include "projects/packages/package_table.h"
#include "projects/projects_entries.h"

#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/dictionary.h"
#include "qor/dictionaryfile.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/preferences.h"
#include "qor/startup.h"
#include "qor/symbol.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace qor::packages {
namespace {

constexpr const char *kPendingFolder = "packages_install";
constexpr const char *kPendingFile = "packages_install.json";

bool s_startup_running = false;

std::vector<std::string> strings_of(dictionary *d, const char *key) {
    std::vector<std::string> out;
    qlong count = 0;
    atom *items = nullptr;
    if (!dictionary_hasentry(d, gensym(key)) || dictionary_getatoms(d, gensym(key), &count, &items) != QERR_NONE)
        return out;
    for (qlong i = 0; i < count; i++)
        if (atom_gettype(items + i) == ATOM_SYM)
            out.emplace_back(atom_getsym(items + i)->name);
    return out;
}

void append_strings(dictionary *d, const char *key, const std::vector<std::string> &names) {
    if (names.empty())
        return;
    std::vector<atom> items(names.size());
    for (size_t i = 0; i < names.size(); i++)
        atom_setsym(&items[i], gensym(names[i].c_str()));
    // An array even for one name, as the file's readers expect.
    dictionary_appendatomarray(d, gensym(key), reinterpret_cast<object *>(atomarray_new(qlong(items.size()), items.data())));
}

void carry_out(int16_t folder) {
    const Pending pending = pending_read(folder);
    for (const std::string &name : pending.remove) {
        if (!valid_package_name(name)) {
            error("package installer: invalid package name '%s'", name.c_str());
            continue;
        }
        packages_removepackage(gensym(name.c_str()));
    }
    for (const std::string &file : pending.install) {
        if (!plain_file_name(file)) {
            error("package installer: '%s' is not a file in %s", file.c_str(), kPendingFolder);
            continue;
        }
        if (path_exists(folder, file.c_str()))
            packages_unpack(file.c_str(), folder, 1, 1);
    }
    path_deletefile(kPendingFile, folder);
}

// A staging folder left by an install that never finished holds nothing
// anyone needs.
void remove_leftover_staging() {
    const std::string installation = native_folder(installation_root(false));
    std::error_code ec;
    if (installation.empty())
        return;
    for (fs::directory_iterator it(installation, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().rfind(".qorinstall-", 0) == 0)
            fs::remove_all(it->path(), ec);
}

} // namespace

int16_t pending_folder(bool create) {
    int16_t prefs = 0, folder = 0;
    if (preferences_path(nullptr, 1, &prefs) != QERR_NONE || !prefs)
        return 0;
    if (path_getpath(prefs, kPendingFolder, &folder) == QERR_NONE)
        return folder;
    if (create && path_createfolder(prefs, kPendingFolder, &folder) == QERR_NONE)
        return folder;
    return 0;
}

Pending pending_read(int16_t folder) {
    Pending out;
    dictionary *d = nullptr;
    if (!folder || !path_exists(folder, kPendingFile))
        return out;
    if (dictionary_read(kPendingFile, folder, &d) == QERR_NONE && d) {
        out.install = strings_of(d, "install");
        out.remove = strings_of(d, "remove");
    } else {
        error("package installer: %s can't be read, its operations are dropped", kPendingFile);
    }
    if (d)
        object_free(d);
    return out;
}

qerr pending_write(int16_t folder, const Pending &pending) {
    dictionary *d = folder ? dictionary_new() : nullptr;
    if (!d)
        return QERR_GENERIC;
    append_strings(d, "install", pending.install);
    append_strings(d, "remove", pending.remove);
    const qerr err = dictionary_write(d, kPendingFile, folder);
    object_free(d);
    return err;
}

} // namespace qor::packages

using namespace qor::packages;

extern "C" {

void packages_startup() {
    if (g_qor_safemode)
        return;
    initpaths();
    s_startup_running = true;
    remove_leftover_staging();
    if (const int16_t folder = pending_folder(false)) {
        if (!table_built())
            packages_path_build();
        carry_out(folder);
        const std::string native = native_folder(folder);
        std::error_code ec;
        if (!native.empty())
            fs::remove_all(native, ec);
    }
    s_startup_running = false;
}

qlong packages_startup_running() { return s_startup_running; }

} // extern "C"
