/*
** files/paths/path_temp_files.cpp
** Temporary files: fresh names in the application's temporary folder,
** copies of files made there, and the list of files deleted at quit.
**
** A file is listed when it is made (or when its maker asks) and deleted by
** the shut-down entry. A crash deletes nothing: the next instance empties
** the temporary folder on its first use.
*/
#include "core/utilities/c_edge.h"
#include "files/files_entries.h"
#include "files/paths/path_internal.h"
#include "platform/files/file_calls.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/utils.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <mutex>
#include <string>
#include <vector>

namespace qor {
namespace {

// A registered name is one item of its folder, as every name with a folder
// id is; longer names are not temporary files of ours.
constexpr size_t kTempNameMax = 255;

// A fresh name is one no file in the folder has yet; symbol_unique may
// hand back a name it reused, so a few are tried.
constexpr int kNameTries = 16;

struct TempFile {
    std::string name;
    int16_t path;
};

std::mutex g_temp_lock;
std::vector<TempFile> *g_temp_files = nullptr; // made on first use

// The suffix without its leading dots.
const char *bare_suffix(const char *suffix) {
    if (!suffix)
        return "";
    while (*suffix == '.')
        ++suffix;
    return suffix;
}

// The suffix of a name: the text after its last '.', or empty.
std::string suffix_of(const char *name) {
    const char *dot = std::strrchr(name, '.');
    return dot && dot != name ? std::string(dot + 1) : std::string();
}

// Copies the data of a file (a link's target) into a new file of the
// temporary folder, listed for deletion at quit; nothing is left when the
// copy fails.
qerr copy_to(int16_t path, const char *name, int16_t temppath, const char *tempname) {
    std::string source, target;
    if (!path_resolve(path, name, source) || !path_resolve(temppath, tempname, target))
        return QERR_GENERIC;
    char data[PATH_MAX];
    struct stat st;
    if (!::realpath(source.c_str(), data) || file_calls().stat(data, &st) != 0 ||
        !S_ISREG(st.st_mode))
        return QERR_GENERIC;
    struct stat taken;
    if (file_calls().lstat(target.c_str(), &taken) == 0)
        return QERR_GENERIC; // someone else's since the name was chosen
    if (!path_copydata(data, target, 0600)) {
        file_calls().unlink(target.c_str());
        return QERR_GENERIC;
    }
    if (path_appendtempfile(temppath, tempname) != QERR_NONE) {
        file_calls().unlink(target.c_str());
        return QERR_GENERIC;
    }
    t_fileinfo info;
    if (path_fileinfo(name, path, &info) == QERR_NONE && info.type) {
        const t_fileinfo copied = {info.type, info.creator, 0, 0};
        path_setfileinfo(tempname, temppath, &copied); // where the file system keeps types
    }
    return QERR_NONE;
}

} // namespace
} // namespace qor

using namespace qor;

extern "C" {

qerr path_tempfilename(const char *suffix, char *name, int16_t *path) {
    if (name)
        name[0] = 0;
    if (path)
        *path = 0;
    if (!name || !path)
        return QERR_GENERIC;
    const int16_t folder = path_tempfolder();
    *path = folder;
    if (!folder)
        return QERR_GENERIC;
    const char *bare = bare_suffix(suffix);
    if (std::strlen(bare) + 12 >= kTempNameMax)
        return QERR_GENERIC;
    for (int i = 0; i < kNameTries; ++i) {
        symbol *unique = symbol_unique();
        if (!unique)
            return QERR_GENERIC;
        snprintf_zero(name, PATH_FILENAME_MAX, "%s.%s", unique->name, bare);
        if (!path_exists(folder, name))
            return QERR_NONE;
    }
    name[0] = 0;
    return QERR_GENERIC;
}

qerr path_appendtempfile(int16_t path, const char *name) {
    if (!name || !name[0] || std::strlen(name) > kTempNameMax)
        return QERR_GENERIC;
    return edge(QERR_GENERIC, [&] {
        std::lock_guard<std::mutex> guard(g_temp_lock);
        if (!g_temp_files)
            g_temp_files = new std::vector<TempFile>;
        g_temp_files->push_back(TempFile{name, path});
        return QERR_NONE;
    });
}

qerr path_copytotempfile(int16_t path, const char *name, int16_t *temppath, char *tempname) {
    if (temppath)
        *temppath = 0;
    if (tempname)
        tempname[0] = 0;
    if (!name || !name[0] || !temppath || !tempname)
        return QERR_GENERIC;
    const std::string suffix = edge(std::string(), [&] { return suffix_of(name); });
    if (path_tempfilename(suffix.c_str(), tempname, temppath) != QERR_NONE)
        return QERR_GENERIC;
    const qerr err = edge(QERR_GENERIC, [&] { return copy_to(path, name, *temppath, tempname); });
    if (err != QERR_NONE)
        tempname[0] = 0;
    return err;
}

void path_deletetempfiles() {
    std::vector<TempFile> *files;
    {
        std::lock_guard<std::mutex> guard(g_temp_lock);
        files = g_temp_files;
        g_temp_files = nullptr;
    }
    if (!files)
        return;
    for (const TempFile &file : *files)
        path_deletefile(file.name.c_str(), file.path);
    delete files;
}

} // extern "C"
