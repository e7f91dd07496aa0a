/*
** files/loading/external_properties.cpp
** classfilename_getproperty: the class properties an external declares in
** its information dictionary, read once per file; and the version check
** of the maker's own (factory) externals.
*/
#include "files/loading/loading_internal.h"

#include "core/classes/class_record.h"
#include "qor/fileformat.h"
#include "qor/legacy.h"
#include "qor/loader.h"
#include "qor/locatefile.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/utils.h"

#include <cstdio>
#include <string>
#include <unordered_map>

namespace {

constexpr size_t kKeyMax = 255;
constexpr size_t kValueMax = 511;

// An empty table is kept for a file whose properties could not be read,
// so that a missing file is not searched for again.
std::unordered_map<symbol *, std::unordered_map<symbol *, symbol *>> g_properties;

const qor::Version3 *g_version_override = nullptr;

std::string cut(const std::string &s, size_t n) { return s.size() > n ? s.substr(0, n) : s; }

// The file found as an external along the search path when no folder is
// given; empty when it is not found.
std::string locate_external(const char *filename, int16_t path) {
    char name[PATH_FILENAME_MAX];
    strncpy_zero(name, filename, sizeof name);
    if (path == 0) {
        uint32_t types[TYPELIST_MAX];
        int16_t count = 0;
        uint32_t type = 0;
        typelist_make(types, TYPELIST_EXTERNALS, &count);
        if (locatefile_extended(name, &path, &type, types, count) != QERR_NONE)
            return {};
    }
    return qor::loading_nativepath(name, path);
}

bool read_info(const char *filename, int16_t path, qor::ExternalInfo &info) {
    const std::string native = locate_external(filename, path);
    return !native.empty() && qor::external_readinfo(native, info);
}

} // namespace

namespace qor {

qerr classfilename_readproperties(const char *filename, int16_t path,
                                  std::unordered_map<symbol *, symbol *> &table) {
    ExternalInfo info;
    if (!filename || !read_info(filename, path, info))
        return QERR_GENERIC;
    for (const auto &[key, value] : info.properties)
        table[gensym(cut(key, kKeyMax).c_str())] = gensym(cut(value, kValueMax).c_str());
    return QERR_NONE;
}

Version3 application_version() {
    if (g_version_override)
        return *g_version_override;
    // The packed form holds four bits a part; the program's own parts fit.
    const int16_t v = qorversion();
    if (v == 0)
        return {8, 1, 2};
    return {(v >> 8) & 0xf, (v >> 4) & 0xf, v & 0xf};
}

void external_setapplicationversion(const Version3 *version) {
    static Version3 held{};
    if (version) {
        held = *version;
        g_version_override = &held;
    } else {
        g_version_override = nullptr;
    }
}

int version_compare(const Version3 &a, const Version3 &b) {
    // Part by part: packing the parts into one number would misorder any
    // part of 16 or more.
    if (a.major != b.major)
        return a.major < b.major ? -1 : 1;
    if (a.minor != b.minor)
        return a.minor < b.minor ? -1 : 1;
    if (a.bugfix != b.bugfix)
        return a.bugfix < b.bugfix ? -1 : 1;
    return 0;
}

Version3 version_parse(const char *text) {
    Version3 v{0, 0, 0};
    if (text)
        std::sscanf(text, "%ld.%ld.%ld", &v.major, &v.minor, &v.bugfix);
    return v;
}

} // namespace qor

extern "C" {

symbol *classfilename_getproperty_forfile(symbol *filename, int16_t path, symbol *key) {
    if (!filename || !key)
        return nullptr;
    auto found = g_properties.find(filename);
    if (found == g_properties.end()) {
        found = g_properties.emplace(filename, std::unordered_map<symbol *, symbol *>{}).first;
        qor::classfilename_readproperties(filename->name, path, found->second);
    }
    auto value = found->second.find(key);
    return value == found->second.end() ? nullptr : value->second;
}

symbol *classfilename_getproperty(symbol *filename, symbol *key) {
    return classfilename_getproperty_forfile(filename, 0, key);
}

symbol *class_getproperty(qorclass *c, symbol *key) {
    return c ? classfilename_getproperty_forfile(c->c_filename, 0, key) : nullptr;
}

qlong classfilename_verify_version(const char *filename, int16_t path, const char *classname,
                                   qlong warn) {
    if (!filename || path == 0)
        return 0;
    symbol *factory =
        classfilename_getproperty_forfile(gensym(filename), path, gensym("q52factoryexternal"));
    if (!factory || std::string(factory->name) != "yes")
        return 0;
    qor::ExternalInfo info;
    if (!read_info(filename, path, info))
        return 0;
    auto v = info.keys.find("CFBundleVersion");
    const qor::Version3 ext = qor::version_parse(v == info.keys.end() ? "" : v->second.c_str());
    const qor::Version3 app = qor::application_version();
    const int order = qor::version_compare(ext, app);
    if (order == 0)
        return 0;
    if (warn) {
        bug("You are using %s version of '%s' (%ld.%ld.%ld) than was shipped with Qor "
            "%ld.%ld.%ld.",
            order > 0 ? "a newer" : "an older", classname ? classname : filename, ext.major,
            ext.minor, ext.bugfix, app.major, app.minor, app.bugfix);
        bug("Please verify your installation and your search paths.");
    }
    return order > 0 ? 1 : -1;
}

} // extern "C"
