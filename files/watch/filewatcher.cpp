/*
** files/watch/filewatcher.cpp
** The file watcher (class "filewatcher"): a change to a watched file or
** folder, told by the platform's folder notifications on their own
** thread, only delays the watcher's main-thread clock by one second; when
** the clock fires the owner is told "filechanged", for a file only when
** its modification date moved. The started watchers of one folder share
** one subscription to it, each a filter on what the folder reports.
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

#include <atomic>
#include <cassert>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unordered_map>
#include <unordered_set>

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
    // The dates were read when the watcher was made and serve its first
    // start, which would read them again at once.
    char primed;
};

// The started watchers of one folder (by path id) and the one
// subscription they share. Members join and leave on the main thread;
// the notification thread walks them, so both hold `lock`. A group is
// deleted only after its subscription ended, when no walk can run.
// While nothing happened in the folder since it was last looked at it is
// still the folder subscribed to (its removal would have been told), so
// a watcher joins without looking again; after any change the next one
// to join looks.
struct FolderGroup {
    uint64_t subscription = 0;
    std::atomic<bool> changed{false};
    std::mutex lock;
    std::unordered_set<FileWatcher *> members;
};

std::unordered_map<int16_t, FolderGroup *> &folder_groups() {
    static auto *groups = new std::unordered_map<int16_t, FolderGroup *>;
    return *groups;
}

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

void take_dates(FileWatcher *w, const struct stat &st) {
    w->moddate = qlong(path_date(st.st_mtim.tv_sec));
    w->stamp_ns = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// One look at the file gives both the date and the stamp.
bool read_dates(FileWatcher *w) {
    std::string native;
    struct stat st;
    if (!path_resolve(w->path, w->name, native) || file_calls().stat(native.c_str(), &st) != 0)
        return false;
    take_dates(w, st);
    return true;
}

// On the notification thread: every member hears of every change in the
// folder and decides for itself, when its clock fires, whether its file
// moved.
void notified(void *context) {
    auto *group = static_cast<FolderGroup *>(context);
    group->changed.store(true, std::memory_order_release);
    std::lock_guard<std::mutex> hold(group->lock);
    for (FileWatcher *w : group->members)
        filewatcher_callback_fsevents(&w->ob);
}

// The folder as it is now, checked to be one; false when it is gone.
bool folder_identity(int16_t path, std::string &native, struct stat &st) {
    return path_resolve(path, "", native) && file_calls().stat(native.c_str(), &st) == 0 &&
           S_ISDIR(st.st_mode);
}

void add_member(FolderGroup *group, FileWatcher *w) {
    std::lock_guard<std::mutex> hold(group->lock);
    group->members.insert(w);
    w->subscription = group->subscription;
}

// Subscribes the group to the folder as it is now, the new subscription
// made before the old ends: the same folder keeps its one watch, and a
// folder that went away and came back (whose old watch hears nothing
// more) gets a live one. False when the folder is not there; the old
// subscription stays when no new one can be had.
bool subscribe_again(FolderGroup *group, int16_t path) {
    std::string native;
    struct stat st;
    if (!folder_identity(path, native, st))
        return false;
    group->changed.store(false, std::memory_order_release);
    if (const uint64_t subscription = folder_notify_subscribe(native, notified, group)) {
        folder_notify_unsubscribe(group->subscription);
        std::lock_guard<std::mutex> hold(group->lock);
        group->subscription = subscription;
        for (FileWatcher *member : group->members)
            member->subscription = subscription;
    }
    return true;
}

// Adds the watcher to its folder's group. A new group subscribes, and so
// does one after a change in its folder. A folder removed and made again a
// moment ago may still have its removal on the way: a watcher joining the
// old watch then hears that removal, and its group looks again.
bool join_group(FileWatcher *w) {
    auto &groups = folder_groups();
    auto found = groups.find(w->path);
    FolderGroup *group = found == groups.end() ? nullptr : found->second;
    if (group && group->subscription && !group->changed.load(std::memory_order_acquire)) {
        add_member(group, w);
        return true;
    }
    const bool made = !group;
    if (made)
        group = new FolderGroup;
    if (!subscribe_again(group, w->path)) {
        if (made)
            delete group;
        return false;
    }
    if (made)
        groups[w->path] = group;
    add_member(group, w);
    return true;
}

// After a change the watcher's folder may be another one under the same
// name (removed or moved away and made again), whose changes the old
// watch never hears: its group looks again, so that the next change is
// heard too.
void watch_again(FileWatcher *w) {
    auto found = folder_groups().find(w->path);
    if (found != folder_groups().end() && found->second->changed.load(std::memory_order_acquire))
        subscribe_again(found->second, w->path);
}

void leave_group(FileWatcher *w) {
    auto &groups = folder_groups();
    auto it = groups.find(w->path);
    if (it == groups.end())
        return;
    FolderGroup *group = it->second;
    bool empty = false;
    {
        std::lock_guard<std::mutex> hold(group->lock);
        group->members.erase(w);
        empty = group->members.empty();
    }
    if (!empty)
        return;
    groups.erase(it);
    folder_notify_unsubscribe(group->subscription);
    delete group;
}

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
    w->primed = 0;
    if (name && name[0]) {
        std::string native;
        struct stat st;
        const bool seen =
            path_resolve(path, name, native) && file_calls().stat(native.c_str(), &st) == 0;
        if (seen && S_ISDIR(st.st_mode)) {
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
            if (seen) {
                take_dates(w, st);
                w->primed = 1;
            }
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
    const bool primed = w->primed;
    w->primed = 0;
    if (w->name[0] && !primed && !read_dates(w))
        return QERR_GENERIC;
    if (w->started)
        filewatcher_stop(watcher);
    if (!join_group(w)) {
        error("filewatcher: %s: can't reference file, error %d", w->name, int(QERR_GENERIC));
        return QERR_GENERIC;
    }
    if (!w->subscription)
        error("filewatcher: %s: can't subscribe to file, error %d", w->name, errno);
    w->started = 1;
    return QERR_NONE;
}

void filewatcher_stop(object *watcher) {
    FileWatcher *w = as_watcher(watcher);
    if (!w)
        return;
    if (w->started)
        leave_group(w);
    w->subscription = 0;
    w->started = 0;
    w->primed = 0;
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
    if (w->started)
        watch_again(w);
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
