/*
** files/paths/path_relative.cpp
** A full path name made relative to a folder, with "../" steps, as the
** documents that keep folders beside them store them. Both names are
** compared in the root form, so a name given with the boot volume's name
** and one given from "/" agree.
*/
#include "files/paths/path_internal.h"

#include <cstring>
#include <string>

namespace qor {
namespace {

// The root form of a name, else its absolute form; empty when neither.
std::string comparable(const char *name) {
    char conformed[PATH_CHARS_MAX] = "";
    if (path_nameconform(name, conformed, PATH_STYLE_PROGRAM, PATH_TYPE_ROOT) != QERR_NONE &&
        path_nameconform(name, conformed, PATH_STYLE_PROGRAM, PATH_TYPE_ABSOLUTE) != QERR_NONE)
        return std::string();
    return conformed;
}

// The volume a name begins with, "" for a name from the root.
std::string volume_of(const std::string &name) {
    if (name.empty() || name[0] == '/')
        return std::string();
    return name.substr(0, name.find('/'));
}

// An existing folder is written with its final "/", so that its own name
// counts as a leading folder name.
void mark_folder(std::string &name) {
    if (name.empty() || name.back() == '/')
        return;
    int16_t folder = 0;
    char file[PATH_FILENAME_MAX] = "";
    if (path_frompotentialpathname(name.c_str(), &folder, file) == QERR_NONE && !file[0])
        name += '/';
}

// The length of the longest run of whole leading folder names, each with
// its "/", that both names share.
size_t common_folders(const std::string &a, const std::string &b) {
    size_t common = 0;
    for (size_t i = 0; i < a.size() && i < b.size() && a[i] == b[i]; i++)
        if (a[i] == '/')
            common = i + 1;
    return common;
}

bool copy_out(const std::string &text, char *out) {
    if (text.size() >= PATH_CHARS_MAX)
        return false;
    std::memcpy(out, text.c_str(), text.size() + 1);
    return true;
}

} // namespace

qerr path_torelativepath(int16_t base, const char *fullpath, char *out) {
    if (!out)
        return QERR_GENERIC;
    out[0] = 0;
    char basename[PATH_CHARS_MAX] = "";
    if (!fullpath || path_topathname(base, "", basename) != QERR_NONE)
        return QERR_GENERIC;
    std::string from = comparable(basename);
    std::string to = comparable(fullpath);
    if (from.empty() || to.empty())
        return QERR_GENERIC;
    // Another volume cannot be reached by steps: the caller keeps the
    // full name.
    if (volume_of(from) != volume_of(to)) {
        copy_out(fullpath, out);
        return QERR_GENERIC;
    }
    from.erase(0, volume_of(from).size());
    to.erase(0, volume_of(to).size());
    mark_folder(from);
    mark_folder(to);
    const size_t common = common_folders(from, to);
    const std::string base_rest = from.substr(common);
    const std::string target_rest = to.substr(common);
    std::string relative;
    size_t steps = 0;
    for (char c : base_rest)
        steps += c == '/';
    if (steps == 0)
        relative = "./";
    for (size_t i = 0; i < steps; i++)
        relative += "../";
    relative += target_rest;
    if (relative.size() > 1 && relative.back() == '/')
        relative.pop_back();
    if (!copy_out(relative, out)) {
        out[0] = 0;
        return QERR_GENERIC;
    }
    return QERR_NONE;
}

} // namespace qor
