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

#include "files/paths/path_folder_stamp.h"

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
#include <dirent.h>
#include <sys/stat.h>
#include <strings.h>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <string>

namespace qor::packages {
namespace {

constexpr const char *kInfoFile = "package-info.json";
constexpr size_t kNameMax = 511;
constexpr const char *kBaseNames[] = {"Qor", "Zdp", "Plivet", "Qor for Rira", "Yez"};

// The record keys a build reads and sets for every package, looked up
// once.
struct Keys {
    symbol *name = gensym("name"), *path = gensym("path"), *vol = gensym("vol"),
           *domain = gensym("domain"), *domains = gensym("domains"), *q52install = gensym("q52install"),
           *removable = gensym("removable"), *enable = gensym("enable"), *type = gensym("type"),
           *package = gensym("package"), *extends = gensym("extends"), *extensible = gensym("extensible"),
           *os = gensym("os");
};
const Keys &keys() {
    static const Keys k;
    return k;
}

const char *text_at(dictionary *d, symbol *key) {
    atom a;
    if (!d || dictionary_getatom(d, key, &a) != QERR_NONE)
        return nullptr;
    if (atom_gettype(&a) == ATOM_SYM)
        return atom_getsym(&a)->name;
    const char *s = nullptr;
    return dictionary_getstring(d, key, &s) == QERR_NONE ? s : nullptr;
}

qlong long_at(dictionary *d, symbol *key, qlong def) {
    qlong v = def;
    if (d)
        dictionary_getdeflong(d, key, &v, def);
    return v;
}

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
// holds its information file. Each folder is listed once per build, and
// not again by a later build while its stamp says it is unchanged, so
// that a rebuild costs one look per package folder (and one at its
// information file, whose edit in place leaves the folder as it was).
struct Listing {
    bool has_info = false;
    std::vector<std::pair<std::string, int16_t>> subfolders;
    FolderStamp stamp;
    bool keep = false;     // the stamp may vouch for it in later builds
    unsigned build = 0;    // the build that listed or vouched for it last
};
std::unordered_map<int16_t, Listing> s_listed;
unsigned s_build = 0;

// Whether a listed entry is a folder, or a link to one: the entry's own
// kind says so without a look at the item, except for a link or a file
// system that leaves kinds out.
bool listed_folder(const std::string &folder, const dirent *entry) {
    if (entry->d_type == DT_DIR)
        return true;
    if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN)
        return false;
    struct stat st;
    return ::stat((folder + "/" + entry->d_name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Names and kinds come from the folder's own entries (no information
// read per entry: a folder, or a link to one, is all that counts here), in
// the path layer's listing order: ignoring case, then exact.
const Listing &listing_of(int16_t folder) {
    FolderStamp stamp;
    const bool known = folder && path_folderstamp(folder, stamp);
    if (auto it = s_listed.find(folder); it != s_listed.end()) {
        Listing &l = it->second;
        if (l.build == s_build || (known && l.keep && path_stamp_same(l.stamp, stamp))) {
            l.build = s_build;
            return l;
        }
    }
    Listing &l = s_listed[folder] = Listing{};
    l.build = s_build;
    char native[PATH_CHARS_MAX] = "";
    if (!known || path_toabsolutesystempath(folder, "", native) != QERR_NONE)
        return l;
    const timespec began = path_listing_began();
    DIR *dir = ::opendir(native);
    if (!dir)
        return l;
    bool linked = false;
    std::vector<std::string> folders;
    while (const dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        if (!std::strcmp(name, ".") || !std::strcmp(name, ".."))
            continue;
        linked |= entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN;
        if (listed_folder(native, entry))
            folders.emplace_back(name);
        else if (!strcasecmp(name, kInfoFile))
            l.has_info = true;
    }
    ::closedir(dir);
    // A link's target can change while its folder stays as it was.
    l.stamp = stamp;
    l.keep = !linked && path_stamp_settled(stamp, began);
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

// A package folder's information record, kept from the build that read it
// for as long as the information file's stamp vouches for it, so that a
// rebuild neither reads nor frees the records of unchanged packages. The
// keys a build adds ("domain", "enable", "domains" ...) are set again by
// every build, so the steps that depend on other packages or on the
// preferences (which copy wins, the enable state) run over kept records
// as over read ones. A record whose file changed within the clock's
// resolution of its read is read again next time: a second write in the
// same tick could leave the stamp as it was.
struct KeptRecord {
    dictionary *record = nullptr; // owned here, lent to the table
    FolderStamp stamp;
    bool keep = false;
    bool admitted = false; // passed the platform checks, which read only it
    unsigned build = 0;    // the build that used it last
};
std::unordered_map<int16_t, KeptRecord> s_kept;
std::unordered_set<dictionary *> s_kept_records;
// Kept records replaced during a build, which the previous table may
// still hold: they stay in the kept set, so that freeing that table
// leaves them, until they are freed after it.
std::vector<dictionary *> s_retired;

// Frees a record unless it is kept for later builds.
void release(dictionary *d) {
    if (d && !s_kept_records.count(d))
        object_free(d);
}

void retire(KeptRecord &k) {
    if (k.record)
        s_retired.push_back(k.record);
    k.record = nullptr;
}

// After the previous table is freed: the records replaced in this build,
// and those of folders this build did not reach.
void free_unused_records() {
    for (auto it = s_kept.begin(); it != s_kept.end();) {
        if (it->second.build == s_build) {
            ++it;
            continue;
        }
        retire(it->second);
        it = s_kept.erase(it);
    }
    for (dictionary *d : s_retired) {
        s_kept_records.erase(d);
        object_free(d);
    }
    s_retired.clear();
}

void forget_records() {
    for (auto &[folder, k] : s_kept)
        retire(k);
    s_kept.clear();
    free_unused_records();
}

// The kept record of a folder whose information file is as it was; the
// file's stamp (none: no file) for a read when there is none.
dictionary *kept_info(int16_t folder, bool &has_info, FolderStamp &stamp, timespec &began) {
    began = path_listing_began();
    has_info = listing_of(folder).has_info && path_filestamp(folder, kInfoFile, stamp);
    const auto it = has_info ? s_kept.find(folder) : s_kept.end();
    if (it == s_kept.end() || !it->second.record || !it->second.keep || !path_stamp_same(it->second.stamp, stamp))
        return nullptr;
    it->second.build = s_build;
    return it->second.record;
}

bool verify_versions(const char *name, dictionary *record);

// Whether the record passes the platform checks; a kept record that
// passed once is not checked again (a refused one is, to warn again).
bool admitted(int16_t folder, dictionary *record, const char *name) {
    const auto it = s_kept.find(folder);
    const bool kept = it != s_kept.end() && it->second.record == record;
    if (kept && it->second.admitted)
        return true;
    const bool ok = verify_versions(name, record);
    if (kept)
        it->second.admitted = ok;
    return ok;
}

// The information file of a listed folder, read only when it is there
// and not kept from an earlier build. The file is looked at before it is
// read, so a change during the read shows as a new stamp next time. The
// record is lent: the caller releases it.
dictionary *listed_info(int16_t folder, const char *full, const FolderStamp &stamp, const timespec &began) {
    KeptRecord &k = s_kept[folder];
    k.build = s_build;
    retire(k);
    dictionary *d = nullptr;
    if (dictionary_read(kInfoFile, folder, &d) != QERR_NONE) {
        if (d)
            object_free(d);
        return nullptr;
    }
    dictionary_appendstring(d, keys().path, full);
    dictionary_appendlong(d, keys().vol, folder);
    k.record = d;
    k.stamp = stamp;
    k.keep = path_stamp_settled(stamp, began);
    s_kept_records.insert(d);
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
    if (!dictionary_hasentry(record, keys().os))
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
    const Keys &k = keys();
    const qlong d = domain_of(name->name, place);
    dictionary_appendlong(record, k.domain, d);
    dictionary_appendlong(record, k.q52install, d == kDomainBase || d == kDomainRoot);
    dictionary_appendlong(record, k.removable, d == kDomainInstalled);
    dictionary_appendlong(record, k.enable, preference_enable(name));
    dictionary_appendsym(record, k.type, k.package);
}

// Adds the record (taking it) under the name, or keeps the copy already
// there when the rules prefer it.
void append(std::vector<Package> &list, symbol *name, dictionary *record, Place place) {
    validate(name, record, place);
    const Keys &k = keys();
    const qlong d = long_at(record, k.domain, 0), a = preference_domain(name);
    const int16_t vol = int16_t(long_at(record, k.vol, 0));
    Package *old = find_in(list, name);
    if (!old) {
        dictionary_appendlong(record, k.domains, d);
        s_building_index[name] = list.size();
        s_folded.emplace(lower(name->name), name);
        list.push_back({name, record, vol, true, {}});
        return;
    }
    const qlong D = long_at(old->info, k.domains, 0), e = long_at(old->info, k.domain, 0);
    const bool keep = (d != kDomainBase && d != kDomainRoot && copy_is_newer(name->name, record, kDomainRoot)) ||
                      (a != d && e < d);
    if (keep) {
        dictionary_appendlong(old->info, k.domains, D | d);
        release(record);
        return;
    }
    dictionary_appendlong(record, k.domains, D | d);
    release(old->info);
    old->info = record;
    old->folder = vol;
}

// The root is listed as a package folder is, so that each package costs
// one look at its folder for its id and none for its full name, which
// its id's record already holds.
void scan_root(std::vector<Package> &list, int16_t root, Place place) {
    if (!root)
        return;
    char full[PATH_CHARS_MAX];
    for (const auto &[entry_name, folder] : listing_of(root).subfolders) {
        const char *entry = entry_name.c_str();
        // A hidden folder is no package (an install's staging folder).
        if (entry[0] == '.')
            continue;
        bool has_info = false;
        FolderStamp stamp;
        timespec began;
        // A kept record already holds the full name.
        dictionary *record = kept_info(folder, has_info, stamp, began);
        if (!record) {
            if (path_topotentialname(folder, nullptr, full, 0) != QERR_NONE)
                continue;
            if (has_info)
                record = listed_info(folder, full, stamp, began);
        }
        symbol *name = gensym(entry);
        if (const char *own = text_at(record, keys().name); own && *own && lower(own) != lower(entry)) {
            cpost("packages: package name (%s) is different from folder name (%s)\n", own, entry);
            symbol *renamed = gensym(std::string(own, strnlen(own, kNameMax)).c_str());
            if (Package *there = find_in(list, renamed);
                there && long_of(there->info, "domain", -1) == domain_of(renamed->name, place))
                cpost("packages: package of the same name (%s) is already installed\n", renamed->name);
            name = renamed;
        }
        name = fold_name(list, name);
        if (dictionary *translated = translation_record(name)) {
            release(record);
            record = dictionary_clone(translated);
        } else if (!record) {
            record = named_record(name->name);
            dictionary_appendstring(record, keys().path, full);
            dictionary_appendlong(record, keys().vol, folder);
        }
        if (admitted(folder, record, name->name))
            append(list, name, record, place);
        else
            release(record);
    }
}

void read_subfolders(Package &p) {
    p.subfolders = p.folder ? listing_of(p.folder).subfolders : std::vector<std::pair<std::string, int16_t>>{};
}

// Sorted by "name" ignoring case, records without one first; each name
// looked up once.
void sort_by_name(std::vector<Package> &list) {
    std::vector<std::pair<const char *, size_t>> order(list.size());
    for (size_t i = 0; i < list.size(); i++)
        order[i] = {text_at(list[i].info, keys().name), i};
    std::stable_sort(order.begin(), order.end(), [](const auto &a, const auto &b) {
        if (!a.first || !b.first)
            return !a.first && b.first;
        return strcasecmp(a.first, b.first) < 0;
    });
    std::vector<Package> sorted;
    sorted.reserve(list.size());
    for (const auto &[name, i] : order)
        sorted.push_back(std::move(list[i]));
    list = std::move(sorted);
}

// The enabled packages' search sub-folders on the search path, each with
// its sub-folders; what the previous build added and this one does not
// comes off.
void build_search_path() {
    std::vector<const Package *> searched;
    for (Package &p : s_table) {
        if (!p.folder || !enabled(p))
            continue;
        symbol *logical = logical_name(p.name);
        Package *base = logical == p.name ? &p : find(logical);
        if (base && enabled(*base))
            searched.push_back(&p);
    }
    std::vector<int16_t> added;
    for (const char *sub : search_folder_names())
        for (const Package *p : searched)
            for (auto &[name, id] : p->subfolders)
                if (name == sub) {
                    path_build(path_searchlist(), id, 1);
                    added.push_back(id);
                }
    for (int16_t id : s_on_search_path)
        if (std::find(added.begin(), added.end(), id) == added.end())
            path_removefromlist(path_searchlist(), id);
    s_on_search_path = std::move(added);
}

void free_table(std::vector<Package> &list) {
    for (Package &p : list)
        release(p.info);
    list.clear();
    if (&list == &s_table)
        s_index.clear();
}

} // namespace

// A string or symbol entry's text, or null.
const char *text_of(dictionary *d, const char *key) { return text_at(d, gensym(key)); }

qlong long_of(dictionary *d, const char *key, qlong def) { return long_at(d, gensym(key), def); }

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
    const char *extends = p ? text_at(p->info, keys().extends) : nullptr;
    if (extends && *extends) {
        Package *base = find(gensym(extends));
        if (base && long_at(base->info, keys().extensible, 0)) {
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
    release(it->info);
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
    if (product && path_createfolder(product, "Packages", &s_roots.installation) == QERR_NONE)
        watcher_add(s_roots.installation);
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
    s_build++;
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
            release(p.info);
    next.erase(std::remove_if(next.begin(), next.end(), removed), next.end());
    for (Package &p : next) {
        read_subfolders(p);
        p.enabled = long_at(p.info, keys().enable, 1) != 0;
    }
    // Sorted before it replaces the old one, so that every list made from
    // the table, the search path first, follows the name order.
    sort_by_name(next);
    std::swap(next, s_table);
    free_table(next);
    free_unused_records();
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
    s_listed.clear();
    forget_records();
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
