/*
** files/search/path_cache.cpp
** The search-path cache's life: its classes, making and freeing caches,
** reading a folder into the tables (and watching it), single files, and
** taking folders and files out again. Lookups are path_cache_locate.cpp.
*/
#include "core/classes/class_record.h"
#include "core/utilities/c_edge.h"
#include "files/paths/path_internal.h"
#include "files/search/path_cache_record.h"
#include "platform/files/file_calls.h"
#include "qor/fileformat.h"
#include "qor/filewatcher.h"
#include "qor/pathlist.h"
#include "qor/locatefile.h"
#include "qor/qelem.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace qor;

namespace {

constexpr qlong kDefaultSlots = 101;
constexpr uint64_t kEpochOffset = 2082844800ULL; // seconds from 1904 to 1970

qorclass *g_cache_class = nullptr;
qorclass *g_folder_class = nullptr;
std::once_flag g_classes_once;

uint64_t seconds_1904(const struct timespec &t) {
    return t.tv_sec < -int64_t(kEpochOffset) ? 0 : uint64_t(t.tv_sec + int64_t(kEpochOffset));
}

int64_t nanoseconds(const struct timespec &t) { return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; }

bool filtered_name(const char *name) { return name[0] == '.' || std::strcmp(name, "node_modules") == 0; }

// The watcher that reports a change must not be freed under its own feet
// by the re-read its report causes: the callback runs from the queue.
void pending_run(void *owner) {
    auto *cache = static_cast<t_pathcache_fast *>(owner);
    std::vector<int16_t> folders;
    folders.swap(cache->tables->changed);
    for (int16_t folder : folders)
        if (cache->changed)
            cache->changed(cache->changed_data, folder);
}

// "filechanged" from the folder's watcher, on the main thread.
void folder_entry_filechanged(t_folder_entry *x, const char *, qlong) {
    t_pathcache_fast *cache = x->cache;
    std::vector<int16_t> &changed = cache->tables->changed;
    if (std::find(changed.begin(), changed.end(), x->folder) != changed.end())
        return;
    if (!cache->pending)
        cache->pending = qelem_new(cache, pending_run);
    if (cache->pending && edge(false, [&] {
            changed.push_back(x->folder);
            return true;
        }))
        qelem_set(cache->pending);
}

void folder_entry_free(t_folder_entry *x) {
    if (x->watcher) {
        filewatcher_stop(x->watcher);
        object_free(x->watcher);
        x->watcher = nullptr;
    }
    if (x->files) {
        std::vector<CacheFile *> files;
        files.swap(*x->files);
        for (CacheFile *f : files)
            pathcache_file_release(x->cache, f);
        delete x->files;
        x->files = nullptr;
    }
}

linklist *cache_getpaths(t_pathcache_fast *x) { return pathcache_fast_getpaths(x); }

void cache_free(t_pathcache_fast *x) {
    if (!x->tables)
        return;
    if (x->pending) {
        qelem_free(x->pending);
        x->pending = nullptr;
    }
    std::vector<int16_t> order = x->tables->order;
    for (int16_t folder : order)
        pathcache_fast_removefolder(x, folder);
    std::vector<CacheFile *> singles = x->tables->singles;
    for (CacheFile *f : singles)
        pathcache_file_release(x, f);
    for (auto &b : x->tables->bases)
        delete b.second;
    delete x->tables;
    x->tables = nullptr;
}

void make_classes() {
    qorclass *c = class_new("pathcache_fast", nullptr, as_method(cache_free),
                            sizeof(t_pathcache_fast), nullptr, 0);
    qorclass *f = class_new("folder_entry", nullptr, as_method(folder_entry_free),
                            sizeof(t_folder_entry), nullptr, 0);
    if (!c || !f)
        return;
    class_addmethod(c, as_method(cache_getpaths), "getpaths", ATOM_CANT, 0);
    class_addmethod(f, as_method(folder_entry_filechanged), "filechanged", ATOM_CANT, 0);
    class_register(gensym("nobox"), c);
    class_register(gensym("nobox"), f);
    g_cache_class = c;
    g_folder_class = f;
}

void unlist(std::vector<CacheFile *> &list, CacheFile *file) {
    auto at = std::find(list.begin(), list.end(), file);
    if (at != list.end())
        list.erase(at);
}

// The file's base key: the lower-cased name without the suffix of its
// type (the type given, else the one registered for its suffix).
symbol *base_key(const char *lower, symbol *fullkey, uint32_t type) {
    if (!type)
        return fullkey;
    char base[PATH_FILENAME_MAX];
    std::strcpy(base, lower);
    fileformat_stripsuffix(base, &type, 1);
    return std::strcmp(base, lower) == 0 ? fullkey : gensym(base);
}

// Reads a folder's entries with their states, in case-insensitive name
// order; false when it cannot be opened.
struct Listed {
    std::string name;
    struct stat st;
    bool readable;
    bool alias;
};

bool list_folder(const std::string &native, std::vector<Listed> &out) {
    DIR *dir = ::opendir(native.c_str());
    if (!dir)
        return false;
    const int fd = ::dirfd(dir);
    while (const dirent *e = ::readdir(dir)) {
        const char *n = e->d_name;
        if (filtered_name(n) || std::strcmp(n, ".DS_Store") == 0)
            continue;
        Listed item{n, {}, false, e->d_type == DT_LNK};
        item.readable = ::fstatat(fd, n, &item.st, 0) == 0;
        if (e->d_type == DT_UNKNOWN) {
            struct stat link;
            item.alias = ::fstatat(fd, n, &link, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(link.st_mode);
        }
        out.push_back(std::move(item));
    }
    ::closedir(dir);
    std::sort(out.begin(), out.end(), [](const Listed &a, const Listed &b) {
        const int c = ::strcasecmp(a.name.c_str(), b.name.c_str());
        return c ? c < 0 : a.name < b.name;
    });
    return true;
}

} // namespace

namespace qor {

void pathcache_lower(const char *text, char *dest, size_t size) {
    size_t i = 0;
    for (; text[i] && i + 1 < size; ++i) {
        const char c = text[i];
        dest[i] = (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c;
    }
    dest[i] = 0;
}

CacheFile *pathcache_fast_addfileinfolder(t_pathcache_fast *cache, t_folder_entry *folder,
                                          const char *name, int16_t path, uint32_t type,
                                          const struct stat *st, bool alias) {
    assert(cache && cache->tables && name);
    if (filtered_name(name))
        return nullptr;
    return edge(static_cast<CacheFile *>(nullptr), [&]() -> CacheFile * {
        char lower[PATH_FILENAME_MAX];
        pathcache_lower(name, lower, sizeof lower);
        auto *file = new CacheFile;
        file->name = gensym(name);
        file->fullkey = gensym(lower);
        uint32_t suffix_type = type;
        if (!suffix_type && !fileformat_type(name, &suffix_type))
            suffix_type = 0;
        file->type = suffix_type;
        file->basekey = base_key(lower, file->fullkey, suffix_type);
        file->folder = path;
        file->alias = alias;
        file->owner = folder;
        file->cache = cache;
        if (st) {
            file->moddate = seconds_1904(st->st_mtim);
            file->size = S_ISDIR(st->st_mode) ? 0 : uint64_t(st->st_size);
        } else {
            path_getfiledatesandsize(name, path, nullptr, &file->moddate, nullptr, &file->size);
        }
        CacheTables &t = *cache->tables;
        BaseEntry *&base = t.bases[file->basekey];
        if (!base) {
            try {
                base = new BaseEntry{file->basekey, {}};
            } catch (...) {
                t.bases.erase(file->basekey);
                delete file;
                throw;
            }
        }
        base->files.push_back(file);
        auto [answer, fresh] = t.names.emplace(file->fullkey, file);
        if (!fresh) {
            answer->second->flags |= CACHEFILE_DUPLICATE;
            if (cache->global)
                pathcache_fast_add_duplicate(file->name, path);
        }
        return file;
    });
}

void pathcache_file_release(t_pathcache_fast *cache, CacheFile *file) {
    CacheTables &t = *cache->tables;
    if (file->owner && file->owner->files)
        unlist(*file->owner->files, file);
    if (file->flags & CACHEFILE_SINGLE)
        unlist(t.singles, file);
    CacheFile *successor = nullptr;
    auto base = t.bases.find(file->basekey);
    if (base != t.bases.end()) {
        unlist(base->second->files, file);
        for (CacheFile *f : base->second->files)
            if (f->fullkey == file->fullkey) {
                if (!successor)
                    successor = f;
                else
                    successor->flags |= CACHEFILE_DUPLICATE;
            }
        if (base->second->files.empty()) {
            delete base->second;
            t.bases.erase(base);
        }
    }
    auto answer = t.names.find(file->fullkey);
    if (answer != t.names.end() && answer->second == file) {
        // The next file of that name answers now, as if the first had
        // never been added.
        if (successor)
            answer->second = successor;
        else
            t.names.erase(answer);
    }
    delete file;
}

bool pathcache_file_refresh(CacheFile *file) {
    std::string native;
    struct stat st;
    if (!path_resolve(file->folder, file->name->name, native) ||
        file_calls().stat(native.c_str(), &st) != 0)
        return false;
    const uint64_t moddate = seconds_1904(st.st_mtim);
    const uint64_t size = S_ISDIR(st.st_mode) ? 0 : uint64_t(st.st_size);
    const int64_t changed = nanoseconds(st.st_ctim);
    if (!file->typed || changed != file->changed || moddate != file->moddate || size != file->size) {
        // The stat just made says whether this is a folder; a plain file
        // can be neither a package nor a folder, so those tests (a stat
        // and an attribute read each) would only repeat what it told.
        uint32_t type = 0;
        if (!fileformat_filetype_foldertest(file->name->name, file->folder, &type, nullptr, 0, 1,
                                            S_ISDIR(st.st_mode) ? 1 : 0))
            type = 0;
        file->type = type;
        file->typed = true;
        file->changed = changed;
        file->moddate = moddate;
        file->size = size;
    }
    return true;
}

} // namespace qor

extern "C" {

void pathcache_fast_init() { std::call_once(g_classes_once, make_classes); }

t_pathcache_fast *pathcache_fast_new(qlong slots) {
    pathcache_fast_init();
    if (!g_cache_class)
        return nullptr;
    auto *x = static_cast<t_pathcache_fast *>(object_alloc(g_cache_class));
    if (!x)
        return nullptr;
    x->tables = edge(static_cast<CacheTables *>(nullptr), [&] {
        auto *t = new CacheTables;
        const size_t n = size_t(slots > 0 ? slots : kDefaultSlots);
        t->folders.reserve(n);
        t->bases.reserve(n);
        t->names.reserve(n);
        return t;
    });
    if (!x->tables) {
        object_free(x);
        return nullptr;
    }
    return x;
}

void pathcache_fast_free(t_pathcache_fast *cache) {
    if (cache)
        object_free(cache);
}

void pathcache_fast_setfolderchangedcallback(t_pathcache_fast *cache,
                                             pathcache_folderchanged_fn fn, void *data) {
    if (!cache)
        return;
    cache->changed = fn;
    cache->changed_data = data;
}

qerr pathcache_fast_addfolder(t_pathcache_fast *cache, int16_t path) {
    if (!cache || !cache->tables || path_folder_filtered(path))
        return QERR_GENERIC;
    std::string native;
    if (!path_resolve(path, "", native))
        return QERR_GENERIC;
    std::vector<Listed> listed;
    if (!edge(false, [&] { return list_folder(native, listed); }))
        return QERR_GENERIC;
    auto *entry = static_cast<t_folder_entry *>(object_alloc(g_folder_class));
    if (!entry)
        return QERR_NONE; // the folder stays uncached, as after any failed allocation
    entry->folder = path;
    entry->cache = cache;
    entry->files = edge(static_cast<std::vector<CacheFile *> *>(nullptr), [&] {
        auto *files = new std::vector<CacheFile *>;
        files->reserve(listed.size());
        return files;
    });
    if (!entry->files) {
        object_free(entry);
        return QERR_NONE;
    }
    // A folder read again replaces what was read before.
    if (cache->tables->folders.count(path))
        pathcache_fast_removefolder(cache, path);
    for (const Listed &item : listed) {
        CacheFile *file = pathcache_fast_addfileinfolder(cache, entry, item.name.c_str(), path, 0,
                                                         item.readable ? &item.st : nullptr,
                                                         item.alias);
        if (!file)
            continue;
        entry->files->push_back(file);
        entry->date = std::max(entry->date, file->moddate);
    }
    const bool stored = edge(false, [&] {
        cache->tables->order.push_back(path);
        cache->tables->folders[path] = entry;
        return true;
    });
    if (!stored) {
        std::vector<int16_t> &order = cache->tables->order;
        order.erase(std::remove(order.begin(), order.end(), path), order.end());
        object_free(entry);
        return QERR_NONE;
    }
    entry->watcher = filewatcher_new(&entry->ob, path, "");
    if (entry->watcher)
        filewatcher_start(entry->watcher);
    return QERR_NONE;
}

qerr pathcache_fast_addfile(t_pathcache_fast *cache, const char *name, int16_t path,
                            uint32_t type) {
    if (!cache || !cache->tables || !name || !name[0])
        return QERR_GENERIC;
    std::string native;
    struct stat st, link;
    if (!path_resolve(path, name, native) || file_calls().stat(native.c_str(), &st) != 0)
        return QERR_GENERIC;
    const bool alias = file_calls().lstat(native.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
    CacheFile *file = pathcache_fast_addfileinfolder(cache, nullptr, name, path, type, &st, alias);
    if (!file)
        return QERR_GENERIC;
    file->flags |= CACHEFILE_SINGLE;
    if (!edge(false, [&] {
            cache->tables->singles.push_back(file);
            return true;
        })) {
        pathcache_file_release(cache, file);
        return QERR_GENERIC;
    }
    return QERR_NONE;
}

void pathcache_fast_removefolder(t_pathcache_fast *cache, int16_t path) {
    if (!cache || !cache->tables)
        return;
    CacheTables &t = *cache->tables;
    auto found = t.folders.find(path);
    if (found == t.folders.end())
        return;
    t_folder_entry *entry = found->second;
    t.folders.erase(found);
    t.order.erase(std::remove(t.order.begin(), t.order.end(), path), t.order.end());
    object_free(entry);
}

qerr pathcache_fast_removefileinfolder(t_pathcache_fast *cache, const char *name, int16_t path) {
    if (!cache || !cache->tables || !name)
        return QERR_GENERIC;
    auto found = cache->tables->names.find(gensym(name));
    if (found == cache->tables->names.end())
        return QERR_GENERIC;
    CacheFile *file = found->second;
    bool here = file->folder == path;
    if (!here && file->alias) {
        char target[PATH_CHARS_MAX];
        int16_t folder = 0;
        std::strncpy(target, file->name->name, sizeof target - 1);
        target[sizeof target - 1] = 0;
        here = path_resolvefile(target, file->folder, &folder) == 0 && folder == path;
    }
    if (here)
        pathcache_file_release(cache, file);
    else
        file->flags &= ~CACHEFILE_DUPLICATE;
    return QERR_NONE;
}

qlong pathcache_fast_containsfolder(t_pathcache_fast *cache, int16_t path) {
    return cache && cache->tables && cache->tables->folders.count(path) ? 1 : 0;
}

linklist *pathcache_fast_getpaths(t_pathcache_fast *cache) {
    if (!cache || !cache->tables)
        return nullptr;
    linklist *list = linklist_new();
    if (!list)
        return nullptr;
    linklist_flags(list, LINKLIST_DATA);
    for (int16_t folder : cache->tables->order)
        linklist_append(list, reinterpret_cast<void *>(intptr_t(folder)));
    return list;
}

} // extern "C"
