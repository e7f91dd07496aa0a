/*
** files/paths/path_relative.cpp
** Names relative to a folder, both ways: a full path name made relative
** with "../" steps, as the documents that keep folders beside them store
** them, and such a name resolved against a folder again. Both names are
** compared in the root form, so a name given with the boot volume's name
** and one given from "/" agree.
*/
#include "files/paths/path_internal.h"

#include <algorithm>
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

// The folder `steps` levels above `base`; 0 when it has none.
int16_t climb(int16_t base, int steps) {
    for (int i = 0; i < steps && base; i++) {
        char name[PATH_FILENAME_MAX] = "";
        int16_t parent = 0;
        if (path_getname(base, name, &parent) != QERR_NONE || !parent || parent == base)
            return 0;
        base = parent;
    }
    return base;
}

// Makes each "/"-separated name of `rest` as a folder below `folder`: a
// caller that asks for folders names a folder, never a file.
void make_folders(int16_t folder, const std::string &rest) {
    size_t start = 0;
    while (folder && start < rest.size()) {
        size_t end = rest.find('/', start);
        if (end == std::string::npos)
            end = rest.size();
        const std::string name = rest.substr(start, end - start);
        start = end + 1;
        if (name.empty() || name == ".")
            continue;
        int16_t made = 0;
        if (path_getpath(folder, name.c_str(), &made) != QERR_NONE &&
            path_createfolder(folder, name.c_str(), &made) != QERR_NONE)
            return;
        folder = made;
    }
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

qerr path_fromrelativepath(int16_t base, const char *relative, char *filename, int16_t *path,
                           qlong makefolders) {
    if (filename)
        filename[0] = 0;
    if (!relative || !relative[0] || !filename || !path)
        return QERR_GENERIC;
    std::string text = relative;
    const char separator = path_getseparator(relative);
    if (separator == '\\')
        std::replace(text.begin(), text.end(), '\\', '/');
    else if (separator && separator != '/')
        return QERR_GENERIC;
    int16_t folder = base;
    std::string rest;
    if (text == "..") {
        folder = climb(base, 1);
    } else if (text != ".") {
        size_t at = 0;
        if (text.compare(0, 2, "./") == 0)
            at = 2;
        int steps = 0;
        while (text.compare(at, 3, "../") == 0) {
            steps++;
            at += 3;
        }
        folder = climb(base, steps);
        rest = text.substr(at);
    }
    char folder_name[PATH_CHARS_MAX] = "";
    if (!folder || path_topathname(folder, "", folder_name) != QERR_NONE)
        return QERR_GENERIC;
    std::string full = folder_name;
    if (!rest.empty()) {
        if (full.empty() || full.back() != '/')
            full += '/';
        full += rest;
    }
    if (full.size() >= PATH_CHARS_MAX)
        return QERR_GENERIC;
    qerr err = path_frompathname(full.c_str(), path, filename);
    if (err != QERR_NONE && makefolders && !rest.empty()) {
        make_folders(folder, rest);
        err = path_frompathname(full.c_str(), path, filename);
    }
    return err;
}

qlong path_isrelativepath(const char *text) {
    if (!text || !text[0] || text[0] == '/' || text[0] == '\\')
        return 0;
    if (text[0] == '.')
        return 1;
    return std::strstr(text, ":/") || std::strstr(text, ":\\") ? 0 : 1;
}

} // namespace qor

extern "C" {

qerr path_torelativepath(int16_t base, const char *fullpath, char *out) {
    return qor::path_torelativepath(base, fullpath, out);
}

qerr path_fromrelativepath(int16_t base, const char *relative, char *filename, int16_t *path,
                           qlong makefolders) {
    return qor::path_fromrelativepath(base, relative, filename, path, makefolders);
}

qlong path_isrelativepath(const char *text) { return qor::path_isrelativepath(text); }

} // extern "C"
