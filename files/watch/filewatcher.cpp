/*
** files/watch/filewatcher.cpp
** The file watcher (class "filewatcher"): a change to a watched file or
** folder, told by the platform's folder notifications on their own
** thread, only delays the watcher's main-thread clock by one second; when
** the clock fires the owner is told "filechanged", for a file only when
** its modification date moved.
*/
#include "core/classes/class_record.h"
#include "files/paths/path_internal.h"
#include "files/watch/watch_internal.h"
#include "platform/files/file_calls.h"
#include "platform/files/folder_notify.h"

#include "qor/attr.h"
#include "qor/class.h"
#include "qor/clock.h"
#include "qor/filewatcher.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/symbol.h"

#include <cassert>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <string>

namespace qor {
namespace {

// Changes come in bursts (a save is a write, a close, a rename...): the
// owner hears once, this long after the last.
constexpr double kSettleMs = 1000.0;
constexpr size_t kNameMax = 2048;

struct FileWatcher {
    object ob;
    object *owner;
    int16_t path;
    char name[kNameMax]; // empty when a folder is watched
    qlong moddate;       // of the file, in seconds since 1904; 0 for folders
    qorclock *clock;
    uint64_t subscription;
    object *eventwatcher; // no outside event watcher exists here: always null
    char started;
    // The date in seconds cannot tell two saves within one second apart;
    // the file system's own stamp can.
    int64_t stamp_ns;
};

qorclass *s_watcher_class;
std::once_flag s_class_once;

// The file's modification stamp in nanoseconds; false when it cannot be
// read.
bool read_stamp(int16_t path, const char *name, int64_t &stamp) {
    std::string native;
    struct stat st;
    if (!path_resolve(path, name, native) || file_calls().stat(native.c_str(), &st) != 0)
        return false;
    stamp = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return true;
}

bool read_dates(FileWatcher *w) {
    uint64_t date = 0;
    int64_t stamp = 0;
    if (path_getfilemoddate(w->name, w->path, &date) != QERR_NONE ||
        !read_stamp(w->path, w->name, stamp))
        return false;
    w->moddate = qlong(date);
    w->stamp_ns = stamp;
    return true;
}

void notified(void *watcher) { filewatcher_callback_fsevents(static_cast<object *>(watcher)); }
void clock_task(void *watcher) { filewatcher_update(static_cast<object *>(watcher)); }

void add_attributes(qorclass *c) {
    constexpr qlong kReadOnly = ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET;
    if (object *a = attr_offset_new(gensym("path"), gensym("filepath"), kReadOnly, nullptr, nullptr,
                                    offsetof(FileWatcher, path)))
        class_addattr(c, a);
    if (object *a = attr_offset_new(gensym("moddate"), gensym("atom_long"), 0, nullptr, nullptr,
                                    offsetof(FileWatcher, moddate)))
        class_addattr(c, a);
    if (object *a = attr_offset_new(gensym("started"), gensym("char"), kReadOnly, nullptr, nullptr,
                                    offsetof(FileWatcher, started)))
        class_addattr(c, a);
}

void make_watcher_class() {
    qorclass *c = class_new("filewatcher", as_method(filewatcher_new), as_method(filewatcher_free),
                            sizeof(FileWatcher), nullptr, 0);
    if (!c)
        return;
    class_addmethod(c, as_method(filewatcher_start), "start", ATOM_CANT, 0);
    class_addmethod(c, as_method(filewatcher_stop), "stop", ATOM_CANT, 0);
    add_attributes(c);
    class_register(gensym("nobox"), c);
    s_watcher_class = c;
}

FileWatcher *as_watcher(object *x) {
    return x && s_watcher_class && object_class(x) == s_watcher_class
               ? reinterpret_cast<FileWatcher *>(x)
               : nullptr;
}

} // namespace
} // namespace qor

using namespace qor;

extern "C" {

void filewatcher_initclass() { std::call_once(s_class_once, make_watcher_class); }

void filewatcher_free(object *watcher) {
    auto *w = reinterpret_cast<FileWatcher *>(watcher);
    assert(w);
    if (w->started)
        filewatcher_stop(&w->ob);
    if (w->clock)
        clock_free(w->clock);
    w->clock = nullptr;
}

// No outside event watcher can be loaded here, so every watcher uses the
// folder notifications.
void filewatcher_init() {}

object *filewatcher_new(object *owner, int16_t path, const char *name) {
    filewatcher_initclass();
    if (!s_watcher_class)
        return nullptr;
    if (name && std::strlen(name) >= kNameMax)
        return nullptr;
    auto *w = static_cast<FileWatcher *>(object_alloc(s_watcher_class));
    if (!w)
        return nullptr;
    w->owner = owner;
    w->path = path;
    w->name[0] = 0;
    w->moddate = 0;
    w->subscription = 0;
    w->eventwatcher = nullptr;
    w->started = 0;
    w->stamp_ns = 0;
    if (name && name[0]) {
        if (path_namesfolder(path, name, 0)) {
            int16_t sub = 0;
            if (path_getpath(path, name, &sub) != QERR_NONE) {
                cpost("filewatcher_new: error in path_getpath(), fatal.\n");
                w->clock = nullptr;
                object_free(w);
                return nullptr;
            }
            w->path = sub;
        } else {
            std::strcpy(w->name, name);
        }
    }
    w->clock = clock_new(w, clock_task);
    if (!w->clock) {
        object_free(w);
        return nullptr;
    }
    clock_set_mainthread(w->clock, 1);
    return &w->ob;
}

qerr filewatcher_start(object *watcher) {
    FileWatcher *w = as_watcher(watcher);
    if (!w || w->path > 0)
        return QERR_GENERIC;
    if (w->name[0] && !read_dates(w))
        return QERR_GENERIC;
    if (w->started)
        filewatcher_stop(watcher);
    std::string folder;
    if (!path_resolve(w->path, "", folder) || !path_namesfolder(w->path, "", 0)) {
        error("filewatcher: %s: can't reference file, error %d", w->name, int(QERR_GENERIC));
        return QERR_GENERIC;
    }
    w->subscription = folder_notify_subscribe(folder, notified, w);
    if (!w->subscription)
        error("filewatcher: %s: can't subscribe to file, error %d", w->name, errno);
    w->started = 1;
    return QERR_NONE;
}

void filewatcher_stop(object *watcher) {
    FileWatcher *w = as_watcher(watcher);
    if (!w)
        return;
    folder_notify_unsubscribe(w->subscription);
    w->subscription = 0;
    w->started = 0;
    if (w->clock)
        clock_unset(w->clock);
}

void filewatcher_callback_fsevents(object *watcher) {
    auto *w = reinterpret_cast<FileWatcher *>(watcher);
    if (w && w->clock)
        clock_fdelay(w->clock, kSettleMs);
}

void filewatcher_update(object *watcher) {
    FileWatcher *w = as_watcher(watcher);
    if (!w || w->path > 0)
        return;
    if (w->name[0]) {
        int64_t stamp = 0;
        uint64_t date = 0;
        if (!read_stamp(w->path, w->name, stamp))
            stamp = 0;
        if (stamp == w->stamp_ns)
            return;
        w->stamp_ns = stamp;
        if (path_getfilemoddate(w->name, w->path, &date) != QERR_NONE)
            date = 0;
        w->moddate = qlong(date);
    } else {
        w->moddate = 0;
    }
    symbol *filechanged = gensym("filechanged");
    // A direct call to a missing method would pass in silence; the
    // checked look-up tells the owner's "doesn't understand".
    if (!zgetfn(w->owner, filechanged)) {
        getfn(w->owner, filechanged);
        return;
    }
    object_method_imp(w->owner, filechanged, w->name, reinterpret_cast<void *>(intptr_t(w->path)),
                      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}

} // extern "C"
