/*
** files/watch/qorcache.cpp
** The cache folder "Cache" in the preferences folder and its index
** "cacheinfo.json": for each cache file, when it was last used and which
** source file (full name and modification date) it was made from. Any
** thread may record a use; the index changes under one lock and only the
** main-thread queue element writes the file, through a temporary file put
** in place in one step.
*/
#include "core/classes/class_record.h"
#include "files/handles/sysfile_atomic.h"
#include "files/json/json_file.h"
#include "files/watch/watch_internal.h"

#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/json.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/preferences.h"
#include "qor/qelem.h"
#include "qor/qorcache.h"
#include "qor/symbol.h"
#include "qor/sysfile.h"
#include "qor/sysmem.h"
#include "qor/systime.h"

#include <cstring>
#include <mutex>

namespace qor {
namespace {

constexpr const char *kIndexName = "cacheinfo.json";
constexpr uint32_t kJsonType = FOURCC('J', 'S', 'O', 'N');

struct QorCache {
    object ob;
    qelem *writer; // writes the index on the main thread
};

// Guards everything below; never held while the file is written.
std::mutex s_lock;
bool s_ready;
dictionary *s_index;
int16_t s_folder;
QorCache *s_instance;
qorclass *s_class;

symbol *sym_last() { return gensym("last_accessed"); }
symbol *sym_path() { return gensym("path"); }
symbol *sym_modified() { return gensym("modified"); }

// Under the lock.
void init_locked() {
    if (s_ready)
        return;
    s_ready = true;
    qorcache_initclass();
    if (!s_instance)
        s_instance = reinterpret_cast<QorCache *>(qorcache_new());
    s_index = nullptr;
    int16_t prefs = 0;
    if (preferences_path(nullptr, 1, &prefs) != QERR_NONE)
        return;
    int16_t folder = 0;
    if (path_getpath(prefs, "Cache", &folder) != QERR_NONE &&
        path_createfolder(prefs, "Cache", &folder) != QERR_NONE)
        return;
    s_folder = folder;
    s_index = json_readdictionary_file(kIndexName, folder);
    if (!s_index)
        s_index = dictionary_new();
}

// The text of the index, or null; under the lock.
handle index_text_locked() { return json_dictionarytext(s_index); }

// The entry of a cache file, made (and added) when missing; under the lock.
dictionary *entry_locked(symbol *key) {
    object *found = nullptr;
    if (dictionary_getdictionary(s_index, key, &found) == QERR_NONE && found)
        return reinterpret_cast<dictionary *>(found);
    dictionary *entry = dictionary_new();
    if (entry && dictionary_appenddictionary(s_index, key, &entry->d_ob) != QERR_NONE) {
        object_free(entry);
        return nullptr;
    }
    return entry;
}

} // namespace

dictionary *qorcache_copyindex() {
    std::lock_guard<std::mutex> hold(s_lock);
    return s_index ? dictionary_clone(s_index) : nullptr;
}

qerr qorcache_writeindex() {
    handle text;
    int16_t folder;
    {
        std::lock_guard<std::mutex> hold(s_lock);
        text = index_text_locked();
        folder = s_folder;
    }
    if (!text || !folder) {
        if (text)
            sysmem_freehandle(text);
        return QERR_GENERIC;
    }
    qerr err = sysfile_writetext_atomic(kIndexName, folder, kJsonType, text, SYSFILE_TEXT_NATIVE);
    sysmem_freehandle(text);
    return err;
}

void qorcache_reset() {
    std::lock_guard<std::mutex> hold(s_lock);
    if (s_instance && s_instance->writer)
        qelem_unset(s_instance->writer);
    if (s_index)
        object_free(s_index);
    s_index = nullptr;
    s_folder = 0;
    s_ready = false;
}

} // namespace qor

using namespace qor;

extern "C" {

void qorcache_qfn(object *) { qorcache_writeindex(); }

void qorcache_free(object *x) {
    auto *cache = reinterpret_cast<QorCache *>(x);
    if (cache->writer)
        qelem_free(cache->writer);
    cache->writer = nullptr;
}

void qorcache_initclass() {
    if (s_class)
        return;
    qorclass *c =
        class_new("qorcache", nullptr, as_method(qorcache_free), sizeof(QorCache), nullptr, 0);
    if (!c)
        return;
    class_register(gensym("nobox"), c);
    s_class = c;
}

object *qorcache_new() {
    qorcache_initclass();
    auto *x = s_class ? static_cast<QorCache *>(object_alloc(s_class)) : nullptr;
    if (x)
        x->writer = qelem_new(x, [](void *owner) { qorcache_qfn(static_cast<object *>(owner)); });
    return x ? &x->ob : nullptr;
}

void qorcache_init() {
    std::lock_guard<std::mutex> hold(s_lock);
    init_locked();
}

int16_t qorcache_getpath() {
    std::lock_guard<std::mutex> hold(s_lock);
    init_locked();
    return s_folder;
}

qlong qorcache_checkfile(const char *cachename, int16_t path, const char *sourcename) {
    if (!cachename || !cachename[0])
        return 0;
    uint64_t date = 0;
    char full[PATH_CHARS_MAX];
    bool have_source = path && sourcename &&
                       path_getfilemoddate(sourcename, path, &date) == QERR_NONE &&
                       path_topathname(path, sourcename, full) == QERR_NONE;
    std::lock_guard<std::mutex> hold(s_lock);
    init_locked();
    object *found = nullptr;
    if (!s_index || dictionary_getdictionary(s_index, gensym(cachename), &found) != QERR_NONE ||
        !found)
        return 0;
    if (!path)
        return 1;
    auto *entry = reinterpret_cast<dictionary *>(found);
    qlong modified = 0;
    symbol *recorded = nullptr;
    if (!have_source || dictionary_getlong(entry, sym_modified(), &modified) != QERR_NONE ||
        dictionary_getsym(entry, sym_path(), &recorded) != QERR_NONE || !recorded)
        return 0;
    return qlong(date) == modified && std::strcmp(recorded->name, full) == 0 ? 1 : 0;
}

void qorcache_usefile(const char *cachename, int16_t path, const char *sourcename) {
    if (!cachename || !cachename[0])
        return;
    char full[PATH_CHARS_MAX];
    bool have_name = false, have_date = false;
    uint64_t date = 0;
    if (path && sourcename) {
        have_name = path_topathname(path, sourcename, full) == QERR_NONE;
        have_date = path_getfilemoddate(sourcename, path, &date) == QERR_NONE;
    }
    qelem *writer = nullptr;
    {
        std::lock_guard<std::mutex> hold(s_lock);
        // Taken under the lock, the times of the entries follow the order
        // of the uses.
        const uint64_t now = systime_seconds();
        init_locked();
        if (!s_index)
            return;
        dictionary *entry = entry_locked(gensym(cachename));
        if (!entry)
            return;
        dictionary_appendlong(entry, sym_last(), qlong(now));
        if (have_name)
            dictionary_appendsym(entry, sym_path(), gensym(full));
        if (have_date)
            dictionary_appendlong(entry, sym_modified(), qlong(date));
        writer = s_instance ? s_instance->writer : nullptr;
    }
    if (writer)
        qelem_set(writer);
}

} // extern "C"
