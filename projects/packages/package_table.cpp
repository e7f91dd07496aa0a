/*
** projects/packages/package_table.cpp
** The package table: the package roots scanned into one record per
** package name, which copy of a name wins, the platform checks that keep
** a package out, and the package part of the search path.
**
** A package folder may hold "package-info.json", a JSON object whose keys
** read here are "name" (string), "version" (semantic version), "os"
** (object; when present it must hold "macintosh", whose "platform" array,
** when present, must hold "x64" on x86-64), "extends" (a package name) and
** "extensible" (number). The table adds "path", "vol", "domain",
** "domains", "q52install", "removable", "enable" and "type".
*/
#include "projects/packages/package_table.h"
#include "projects/projects_entries.h"

#include "qor/atom.h"
#include "qor/dictionaryfile.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/pathlist.h"
#include "qor/post.h"
#include "qor/startup.h"
#include "qor/symbol.h"
#include "qor/utils.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <strings.h>
#include <map>
#include <unordered_map>
#include <string>

namespace qor::packages {
namespace {

constexpr const char *kInfoFile = "package-info.json";
constexpr size_t kNameMax = 511;
constexpr const char *kBaseNames[] = {"Qor", "Zdp", "Plivet", "Qor for Rira", "Yez"};

struct Roots {
    bool set = false;
    int16_t primary = 0, second = 0, installation = 0;
};

Roots s_roots;
std::vector<Package> s_table;
bool s_built = false;
std::vector<symbol *> s_removed;
std::map<symbol *, symbol *> s_logical; // valid during one build
bool s_in_build = false;
// Translation records by folder name, owned; collected once.
std::vector<std::pair<symbol *, dictionary *>> s_translation;
bool s_translation_read = false;
// Folders this build put on the search path, taken off by the next one
// when their package is gone.
std::vector<int16_t> s_on_search_path;

// What one listing of a package folder tells: its folders, and whether it
// holds its information file. Each folder is listed once per build.
struct Listing {
    bool has_info = false;
    std::vector<std::pair<std::string, int16_t>> subfolders;
};
std::unordered_map<int16_t, Listing> s_listed; // valid during one build

// Names and kinds come from the folder's own entries (no information
// read per entry: a folder, or a link to one, is all that counts here), in
// the path layer's listing order: ignoring case, then exact.
const Listing &listing_of(int16_t folder) {
    if (auto it = s_listed.find(folder); it != s_listed.end())
        return it->second;
    Listing &l = s_listed[folder];
    char native[PATH_CHARS_MAX] = "";
    if (!folder || path_toabsolutesystempath(folder, "", native) != QERR_NONE)
        return l;
    std::vector<std::string> folders;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(native, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code kind;
        if (it->is_directory(kind))
            folders.push_back(name);
        else if (!strcasecmp(name.c_str(), kInfoFile))
            l.has_info = true;
    }
    std::sort(folders.begin(), folders.end(), [](const std::string &a, const std::string &b) {
        const int c = strcasecmp(a.c_str(), b.c_str());
        return c ? c < 0 : a < b;
    });
    for (const std::string &name : folders) {
        int16_t id = 0;
        if (path_getpath(folder, name.c_str(), &id) == QERR_NONE)
            l.subfolders.emplace_back(name, id);
    }
    return l;
}

// The information file of a listed folder, read only when it is there.
dictionary *listed_info(int16_t folder) {
    dictionary *d = nullptr;
    if (!listing_of(folder).has_info || dictionary_read(kInfoFile, folder, &d) != QERR_NONE) {
        if (d)
            object_free(d);
        return nullptr;
    }
    return d;
}

std::string lower(const char *text, size_t limit = kNameMax) {
    std::string out(text, strnlen(text, limit));
    for (char &c : out)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

dictionary *dictionary_of(dictionary *d, const char *key) {
    object *o = nullptr;
    if (!d || !dictionary_entryisdictionary(d, gensym(key)) ||
        dictionary_getdictionary(d, gensym(key), &o) != QERR_NONE)
        return nullptr;
    return reinterpret_cast<dictionary *>(o);
}

dictionary *named_record(const char *name) {
    dictionary *d = dictionary_new();
    dictionary_appendstring(d, gensym("name"), name);
    return d;
}

// Where each name stands in the table being built and in the table.
std::unordered_map<symbol *, size_t> s_building_index, s_index;

Package *find_in(std::vector<Package> &list, symbol *name) {
    const auto &index = &list == &s_table ? s_index : s_building_index;
    const auto it = index.find(name);
    return it != index.end() && it->second < list.size() && list[it->second].name == name ? &list[it->second]
                                                                                         : nullptr;
}

dictionary *translation_record(symbol *name) {
    for (auto &[key, record] : s_translation)
        if (key == name)
            return record;
    return nullptr;
}

// The keys of the table being built, lower-cased, each to its first key.
std::unordered_map<std::string, symbol *> s_folded;

// The first key that differs from the name only in case takes it, so two
// folders whose names differ only in case make one package.
symbol *fold_name(std::vector<Package> &list, symbol *name) {
    if (find_in(list, name))
        return name;
    const auto it = s_folded.find(lower(name->name));
    return it == s_folded.end() ? name : it->second;
}

// The "os" requirements, the first failure warned.
bool verify_versions(const char *name, dictionary *record) {
    if (!dictionary_hasentry(record, gensym("os")))
        return true;
    dictionary *os = dictionary_of(record, "os");
    dictionary *mine = os ? dictionary_of(os, "macintosh") : nullptr;
    if (!mine) {
        warn("Could not load package '%s', unsupported platform '%s'.", name, "macintosh");
        return false;
    }
    // "min_version" names releases of another system: not checked here.
#if defined(__x86_64__)
    qlong count = 0;
    atom *items = nullptr;
    if (dictionary_hasentry(mine, gensym("platform")) &&
        dictionary_getatoms(mine, gensym("platform"), &count, &items) == QERR_NONE) {
        bool found = false;
        for (qlong i = 0; i < count && !found; i++)
            found = atom_gettype(items + i) == ATOM_SYM && !std::strcmp(atom_getsym(items + i)->name, "x64");
        if (!found) {
            warn("Could not load package '%s', %s architecture unsupported.", name, "64-bit");
            return false;
        }
    }
#endif
    return true;
}

int16_t folder_of_domain(qlong domain) {
    if (domain == kDomainBase || domain == kDomainRoot)
        return s_roots.primary;
    if (domain == kDomainInstalled || domain == kDomainLikeInstalled)
        return s_roots.installation;
    return 0;
}

// Whether the package's copy in the domain's folder is newer than the
// record.
bool copy_is_newer(const char *name, dictionary *record, qlong domain) {
    int16_t root = folder_of_domain(domain), folder = 0;
    if (!root || path_getpath(root, name, &folder) != QERR_NONE)
        return false;
    dictionary *file = read_info(folder);
    if (!file)
        return false;
    const char *r = text_of(record, "version"), *f = text_of(file, "version");
    const bool newer = (!r && f) || (r && f && versioncmp(r, f) == 1);
    object_free(file);
    return newer;
}

void validate(symbol *name, dictionary *record, Place place) {
    const qlong d = domain_of(name->name, place);
    dictionary_appendlong(record, gensym("domain"), d);
    dictionary_appendlong(record, gensym("q52install"), d == kDomainBase || d == kDomainRoot);
    dictionary_appendlong(record, gensym("removable"), d == kDomainInstalled);
    dictionary_appendlong(record, gensym("enable"), preference_enable(name));
    dictionary_appendsym(record, gensym("type"), gensym("package"));
}

// Adds the record (taking it) under the name, or keeps the copy already
// there when the rules prefer it.
void append(std::vector<Package> &list, symbol *name, dictionary *record, Place place) {
    validate(name, record, place);
    const qlong d = long_of(record, "domain", 0), a = preference_domain(name);
    const int16_t vol = int16_t(long_of(record, "vol", 0));
    Package *old = find_in(list, name);
    if (!old) {
        dictionary_appendlong(record, gensym("domains"), d);
        s_building_index[name] = list.size();
        s_folded.emplace(lower(name->name), name);
        list.push_back({name, record, vol, true, {}});
        return;
    }
    const qlong D = long_of(old->info, "domains", 0), e = long_of(old->info, "domain", 0);
    const bool keep = (d != kDomainBase && d != kDomainRoot && copy_is_newer(name->name, record, kDomainRoot)) ||
                      (a != d && e < d);
    if (keep) {
        dictionary_appendlong(old->info, gensym("domains"), D | d);
        object_free(record);
        return;
    }
    dictionary_appendlong(record, gensym("domains"), D | d);
    object_free(old->info);
    old->info = record;
    old->folder = vol;
}

void scan_root(std::vector<Package> &list, int16_t root, Place place) {
    t_folder_iterator *it = root ? path_openfolder(root) : nullptr;
    if (!it)
        return;
    uint32_t type = 0;
    char entry[PATH_FILENAME_MAX], full[PATH_CHARS_MAX];
    while (path_foldernextfile(it, &type, entry, PATH_ITER_PACKAGES_AS_FOLDERS)) {
        int16_t folder = 0;
        // A hidden folder is no package (an install's staging folder).
        if (type != FOURCC('f', 'o', 'l', 'd') || entry[0] == '.' || path_getpath(root, entry, &folder) != QERR_NONE ||
            path_topathname(folder, nullptr, full) != QERR_NONE)
            continue;
        dictionary *record = listed_info(folder);
        symbol *name = gensym(entry);
        if (const char *own = text_of(record, "name"); own && *own && lower(own) != lower(entry)) {
            cpost("packages: package name (%s) is different from folder name (%s)\n", own, entry);
            symbol *renamed = gensym(std::string(own, strnlen(own, kNameMax)).c_str());
            if (Package *there = find_in(list, renamed);
                there && long_of(there->info, "domain", -1) == domain_of(renamed->name, place))
                cpost("packages: package of the same name (%s) is already installed\n", renamed->name);
            name = renamed;
        }
        name = fold_name(list, name);
        if (dictionary *translated = translation_record(name)) {
            if (record)
                object_free(record);
            record = dictionary_clone(translated);
        } else {
            if (!record)
                record = named_record(name->name);
            dictionary_appendstring(record, gensym("path"), full);
            dictionary_appendlong(record, gensym("vol"), folder);
        }
        if (verify_versions(name->name, record))
            append(list, name, record, place);
        else
            object_free(record);
    }
    path_closefolder(it);
}

void read_subfolders(Package &p) {
    p.subfolders = p.folder ? listing_of(p.folder).subfolders : std::vector<std::pair<std::string, int16_t>>{};
}

bool before(const Package &a, const Package &b) {
    const char *an = text_of(a.info, "name"), *bn = text_of(b.info, "name");
    if (!an || !bn)
        return !an && bn;
    return strcasecmp(an, bn) < 0;
}

// The enabled packages' search sub-folders on the search path, each with
// its sub-folders; what the previous build added and this one does not
// comes off.
void build_search_path() {
    std::vector<int16_t> added;
    for (const char *sub : search_folder_names())
        for (Package &p : s_table) {
            if (!p.folder || !enabled(p))
                continue;
            symbol *logical = logical_name(p.name);
            Package *base = logical == p.name ? &p : find(logical);
            if (!base || !enabled(*base))
                continue;
            for (auto &[name, id] : p.subfolders)
                if (name == sub) {
                    path_build(path_searchlist(), id, 1);
                    added.push_back(id);
                }
        }
    for (int16_t id : s_on_search_path)
        if (std::find(added.begin(), added.end(), id) == added.end())
            path_removefromlist(path_searchlist(), id);
    s_on_search_path = std::move(added);
}

void free_table(std::vector<Package> &list) {
    for (Package &p : list)
        if (p.info)
            object_free(p.info);
    list.clear();
    if (&list == &s_table)
        s_index.clear();
}

} // namespace

// A string or symbol entry's text, or null.
const char *text_of(dictionary *d, const char *key) {
    atom a;
    if (!d || dictionary_getatom(d, gensym(key), &a) != QERR_NONE)
        return nullptr;
    if (atom_gettype(&a) == ATOM_SYM)
        return atom_getsym(&a)->name;
    const char *s = nullptr;
    return dictionary_getstring(d, gensym(key), &s) == QERR_NONE ? s : nullptr;
}

qlong long_of(dictionary *d, const char *key, qlong def) {
    qlong v = def;
    if (d)
        dictionary_getdeflong(d, gensym(key), &v, def);
    return v;
}

std::vector<Package> &table() { return s_table; }
bool table_built() { return s_built; }
Package *find(symbol *name) { return name ? find_in(s_table, name) : nullptr; }

Package *find_ignoring_case(const char *name) {
    if (!name)
        return nullptr;
    const std::string folded = lower(name, std::strlen(name));
    for (Package &p : s_table)
        if (lower(p.name->name, std::strlen(p.name->name)) == folded)
            return &p;
    return nullptr;
}

bool is_base_name(const char *name) {
    for (const char *base : kBaseNames)
        if (name && !std::strcmp(base, name))
            return true;
    return false;
}

qlong domain_of(const char *name, Place place) {
    switch (place) {
    case Place::primary:
    case Place::second:
        return is_base_name(name) ? kDomainBase : kDomainRoot;
    case Place::installation:
        return kDomainInstalled;
    case Place::none:
        break;
    }
    return kDomainNone;
}

bool enabled(const Package &p) { return p.enabled; }

symbol *logical_name(symbol *name) {
    if (auto cached = s_logical.find(name); cached != s_logical.end())
        return cached->second;
    Package *p = find(name);
    const char *extends = p ? text_of(p->info, "extends") : nullptr;
    if (extends && *extends) {
        Package *base = find(gensym(extends));
        if (base && long_of(base->info, "extensible", 0)) {
            if (s_in_build)
                s_logical[name] = base->name;
            return base->name;
        }
    }
    return name;
}

void forget_removed(symbol *name) {
    s_removed.erase(std::remove(s_removed.begin(), s_removed.end(), name), s_removed.end());
}

void drop(symbol *name) {
    const auto it = std::find_if(s_table.begin(), s_table.end(), [&](const Package &p) { return p.name == name; });
    if (it == s_table.end())
        return;
    if (it->info)
        object_free(it->info);
    s_table.erase(it);
    s_index.clear();
    for (size_t i = 0; i < s_table.size(); i++)
        s_index[s_table[i].name] = i;
}

void remember_removed(symbol *name) {
    if (name && std::find(s_removed.begin(), s_removed.end(), name) == s_removed.end())
        s_removed.push_back(name);
}

const std::vector<const char *> &search_folder_names() {
    static const std::vector<const char *> names = {
        "devices", "examples", "extensions", "externals", "patchers", "help", "interfaces",
        "java-classes", "jsextensions", "jsui", "media", "misc", "docs", "lessons",
        "clippings", "javascript", "code", "extras", "tours", "object-icons"};
    return names;
}

dictionary *read_info(int16_t folder) {
    uint64_t size = 0;
    if (!folder || path_getfilesize(kInfoFile, folder, &size) != QERR_NONE)
        return nullptr;
    dictionary *d = nullptr;
    if (dictionary_read(kInfoFile, folder, &d) != QERR_NONE) {
        if (d)
            object_free(d);
        return nullptr;
    }
    return d;
}

int16_t primary_root() { return s_roots.primary; }
int16_t second_root() { return s_roots.second; }

// The first install makes the folders on the way that a fresh account
// lacks: Documents, the product folder in it, and "Packages".
int16_t installation_root(bool create) {
    if (s_roots.installation || !create)
        return s_roots.installation;
    int16_t product = path_userqorfolder(), documents = path_userdocfolder();
    if (!product && !documents && path_userfolder())
        path_createfolder(path_userfolder(), "Documents", &documents);
    if (!product && documents)
        path_createfolder(documents, path_userqorfoldername(), &product);
    if (product)
        path_createfolder(product, "Packages", &s_roots.installation);
    return s_roots.installation;
}

std::vector<int16_t> roots() {
    std::vector<int16_t> out;
    for (int16_t id : {s_roots.primary, s_roots.second, s_roots.installation})
        if (id && std::find(out.begin(), out.end(), id) == out.end())
            out.push_back(id);
    return out;
}

void use_roots(int16_t primary, int16_t second, int16_t installation) {
    s_roots = {true, primary, second, installation};
}

void initpaths() {
    if (s_roots.set || g_qor_safemode)
        return;
    s_roots.set = true;
    if (const int16_t support = path_getsupportpath())
        path_getpath(support, "packages", &s_roots.primary);
    if (const int16_t app = path_getapppath())
        path_getpath(app, "packages", &s_roots.second);
    if (const int16_t product = path_userqorfolder())
        path_getpath(product, "Packages", &s_roots.installation);
    object_register();
    watcher_start();
}

void build() {
    if (g_qor_safemode)
        return;
    initpaths();
    std::vector<Package> next;
    s_listed.clear();
    s_building_index.clear();
    s_folded.clear();
    for (const char *base : kBaseNames)
        append(next, gensym(base), named_record(base), Place::primary);
    scan_root(next, s_roots.primary, Place::primary);
    if (s_roots.second != s_roots.primary)
        scan_root(next, s_roots.second, Place::second);
    scan_root(next, s_roots.installation, Place::installation);
    for (auto &[name, record] : s_translation)
        if (!find_in(next, name))
            append(next, name, dictionary_clone(record), Place::none);
    const auto removed = [](const Package &p) {
        return std::find(s_removed.begin(), s_removed.end(), p.name) != s_removed.end();
    };
    for (Package &p : next)
        if (removed(p))
            object_free(p.info);
    next.erase(std::remove_if(next.begin(), next.end(), removed), next.end());
    for (Package &p : next) {
        read_subfolders(p);
        p.enabled = long_of(p.info, "enable", 1) != 0;
    }
    // Sorted before it replaces the old one, so that every list made from
    // the table, the search path first, follows the name order.
    std::stable_sort(next.begin(), next.end(), before);
    s_listed.clear();
    std::swap(next, s_table);
    free_table(next);
    s_building_index.clear();
    s_folded.clear();
    s_index.clear();
    for (size_t i = 0; i < s_table.size(); i++)
        s_index[s_table[i].name] = i;
    s_built = true;
    s_logical.clear();
    s_in_build = true;
    build_search_path();
    s_in_build = false;
    s_logical.clear();
}

void settranslation(const char *, int16_t folder) {
    if (s_translation_read || g_qor_safemode)
        return;
    s_translation_read = true;
    int16_t packages = 0;
    if (!folder || path_getpath(folder, "packages", &packages) != QERR_NONE)
        return;
    char full[PATH_CHARS_MAX];
    if (path_topathname(folder, nullptr, full) != QERR_NONE)
        return;
    t_folder_iterator *it = path_openfolder(packages);
    uint32_t type = 0;
    char entry[PATH_FILENAME_MAX];
    while (it && path_foldernextfile(it, &type, entry, PATH_ITER_PACKAGES_AS_FOLDERS)) {
        int16_t id = 0;
        if (type != FOURCC('f', 'o', 'l', 'd') || path_getpath(packages, entry, &id) != QERR_NONE)
            continue;
        dictionary *record = read_info(id);
        if (!record)
            record = named_record(entry);
        dictionary_appendstring(record, gensym("path"), full);
        dictionary_appendlong(record, gensym("vol"), folder);
        s_translation.emplace_back(gensym(entry), record);
    }
    if (it)
        path_closefolder(it);
}

void reset_table() {
    for (int16_t id : s_on_search_path)
        path_removefromlist(path_searchlist(), id);
    s_on_search_path.clear();
    free_table(s_table);
    s_built = false;
    s_removed.clear();
    for (auto &[name, record] : s_translation)
        object_free(record);
    s_translation.clear();
    s_translation_read = false;
    s_roots = {};
}

} // namespace qor::packages

extern "C" {

void packages_path_build() { qor::packages::build(); }

void packages_settranslation(const char *name, int16_t folder) {
    qor::packages::settranslation(name, folder);
}

const char **packages_getsearchpaths() {
    static const char *names[32];
    static bool made = false;
    if (!made) {
        size_t i = 0;
        for (const char *n : qor::packages::search_folder_names())
            names[i++] = n;
        names[i] = nullptr;
        made = true;
    }
    return names;
}

} // extern "C"
