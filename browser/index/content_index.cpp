/*
** browser/index/content_index.cpp
** Keeping the content index: opening or remaking the file, the built-in
** classes' rows, and the queue of folders that one background task reads
** at a time on its own connection. The main thread's connection sees the
** scan's batches as they commit (WAL), so it waits at most for one.
*/
#include "browser/index/content_index.h"
#include "browser/index/index_scan.h"
#include "browser/index/index_schema.h"

#include "browser/browser_entries.h"
#include "browser/db/db_api.h"

#include "core/classes/class_record.h"

#include "qor/backgroundtask.h"
#include "qor/class.h"
#include "qor/defer.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/qorcache.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <sqlite3.h>

#include <atomic>
#include <cstdio>
#include <deque>
#include <mutex>

namespace qor::index {
namespace {

// Opens one database file behind two connections held in a single shared keeper, and feeds folder
// jobs to one background task. Opening checks or remakes the file before the connections exist,
// then refreshes the class rows. Adding a folder needs that open state: it queues the job under
// the lock and starts the task when none is running, and the task takes jobs until the queue is
// empty. Committed batches come back as deferred calls that notify the listener. Closing joins the
// task first, then closes the connections and, if asked, deletes the files.
struct t_listener {
    object ob;
};

// What stands above the lock is not guarded by it: file is set before a task can start, and
// notifications is atomic because the scan's callback reads it from the task. A non-null db is
// what counts as open.
struct Keeper {
    std::string file;
    object *db = nullptr;     // the main thread's connection
    object *reader = nullptr; // read-only, for outside text
    object *listener = nullptr;
    bool drop_on_quit = false;
    std::atomic<bool> notifications{true};

    std::mutex lock; // guards what follows
    std::deque<FolderJob> queue;
    bool running = false;
    long queued = 0, done = 0;
};

Keeper s_keeper;
char s_owner; // what the scan tasks run as
qorclass *s_listener_class = nullptr;

void *listener_new() {
    return s_listener_class ? object_alloc(s_listener_class) : nullptr;
}

// The class is made once per run, however often a listener is asked for; if that failed,
// listener_new answers null and so does this.
object *make_listener() {
    static std::once_flag once;
    std::call_once(once, [] {
        s_listener_class = class_new("qordb_listener", as_method(listener_new), nullptr,
                                     sizeof(t_listener), nullptr, 0);
        if (s_listener_class)
            class_register(gensym("nobox"), s_listener_class);
    });
    object *x = static_cast<object *>(listener_new());
    // Registered, so that windows can attach to it; registering may hand
    // back another object standing for it.
    return x ? static_cast<object *>(object_register(gensym("nobox"), symbol_unique(), x)) : nullptr;
}

// Runs deferred, after the batch was committed. The flag is tested again here, so switching
// notifications off also silences calls that were already waiting.
void notify_update(void *, symbol *, short, atom *) {
    if (s_keeper.listener && s_keeper.notifications)
        object_notify(s_keeper.listener, gensym("update"), nullptr);
}

std::string cache_file() {
    const int16_t folder = qorcache_getpath();
    char full[PATH_CHARS_MAX] = "";
    if (!folder || path_toabsolutesystempath(folder, "contentindex.db", full) != QERR_NONE)
        return {};
    return full;
}

// SQLite keeps a WAL database in up to three files, for example "contentindex.db",
// "contentindex.db-wal" and "contentindex.db-shm". Ones that don't exist are passed over, as the
// result of the removal is not looked at.
void remove_file_set(const std::string &file) {
    for (const char *tail : {"", "-wal", "-shm"})
        std::remove((file + tail).c_str());
}

// A sound file, or a new one in its place; the broken one is kept beside
// it for whoever wants to look.
bool prepare_file(const std::string &file) {
    // The first round tries the file as it is; if that fails it is moved aside and the second
    // round starts from nothing. A second failure means that no index can be made there.
    for (int attempt = 0; attempt < 2; attempt++) {
        sqlite3 *db = nullptr;
        const bool opened = sqlite3_open_v2(file.c_str(), &db,
                                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                            nullptr) == SQLITE_OK;
        bool sound = false;
        if (opened) {
            sqlite3_busy_timeout(db, 5000);
            sqlite3_stmt *s = nullptr;
            // SQLite opens lazily, so this query is the first real read of the file. A count of 0
            // means a new file, which gets its schema; a failed query leaves empty false, and
            // schema_sound then decides.
            const bool empty =
                sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master", -1, &s, nullptr) ==
                    SQLITE_OK &&
                sqlite3_step(s) == SQLITE_ROW && sqlite3_column_int(s, 0) == 0;
            // Finalized before the journal mode changes, which can't happen under an open read,
            // and before the close, which an unfinished statement would hold up.
            sqlite3_finalize(s);
            std::string error;
            sound = empty ? sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr,
                                         nullptr) == SQLITE_OK &&
                                create_schema(db, error)
                          : schema_sound(db);
        }
        // A failed open can leave a handle too, so the close is not tied to opened; closing null
        // does nothing.
        sqlite3_close(db);
        if (sound)
            return true;
        if (attempt == 0) {
            cpost("content index: %s is damaged or of another version and is made again\n",
                  file.c_str());
            // The set of an earlier failure goes first, so at most one broken copy is kept. The
            // "-wal" and "-shm" files are tied to the database by name and would otherwise be
            // taken for the new file's.
            remove_file_set(file + ".broken");
            std::rename(file.c_str(), (file + ".broken").c_str());
            std::remove((file + "-wal").c_str());
            std::remove((file + "-shm").c_str());
        }
    }
    return false;
}

// One row per built-in box class.
void add_classes() {
    qlong count = 0;
    symbol **names = nullptr;
    if (class_namespace_getclassnames(gensym("box"), &count, &names) != QERR_NONE || !names)
        return;
    db::BoundValues none;
    // Only the built-in rows, marked by the path './', are replaced. Rows from scanned folders
    // stay.
    db::execbound(s_keeper.db, "DELETE FROM _things WHERE _kind = 'object' AND _path = './'",
                  none, nullptr);
    // One transaction around all inserts, so that they cost one commit instead of one for each
    // class.
    db_transaction_start(s_keeper.db);
    const std::string now = date_text(time(nullptr));
    for (qlong i = 0; i < count; i++) {
        if (!names[i] || !names[i]->name[0])
            continue;
        db::execbound(s_keeper.db,
                      // Built in, so added with the build: "lastadded:" lists
                      // what came after it.
                      "INSERT INTO _things (_filename, _path, _kind, _type, _typedesc, _status,"
                      " _name, _added, _created, _modified)"
                      " VALUES (?1, './', 'object', NULL, 'Object', '', ?1,"
                      " (SELECT _value FROM _environment WHERE _key = 'builddate'), ?2, ?2)",
                      {db::BoundValue::of(std::string(names[i]->name)), db::BoundValue::of(now)},
                      nullptr);
    }
    db_transaction_end(s_keeper.db);
    sysmem_freeptr(names);
}

// Takes jobs one after another until the queue is empty. Without a connection it drops the whole
// queue, so that progress goes back to idle.
void scan_task(void *, void *, backgroundtask *) {
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(s_keeper.file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        db = nullptr;
    } else {
        sqlite3_busy_timeout(db, 10000);
        // WAL without a sync at every batch: the index is a cache, made
        // again when a crash leaves it damaged.
        sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    }
    for (;;) {
        FolderJob job;
        {
            std::lock_guard<std::mutex> hold(s_keeper.lock);
            // The test for an empty queue and the clearing of running share one hold of the lock.
            // A folder added at that moment is either seen here or finds running false and starts
            // a new task.
            if (s_keeper.queue.empty() || !db) {
                s_keeper.queue.clear();
                s_keeper.running = false;
                s_keeper.queued = s_keeper.done = 0;
                break;
            }
            job = std::move(s_keeper.queue.front());
            s_keeper.queue.pop_front();
        }
        // The lock is free while a folder is read, so folders can be added and progress asked for
        // meanwhile.
        scan_folder(db, job, [] {
            if (s_keeper.notifications)
                defer_low(nullptr, notify_update, nullptr, 0, nullptr);
        });
        std::lock_guard<std::mutex> hold(s_keeper.lock);
        s_keeper.done++;
    }
    sqlite3_close(db);
}

} // namespace

// A second call while open answers true and ignores its argument. The file is prepared on a
// connection of its own, closed again before these two open, since it may be renamed on the way.
bool open(const std::string &file) {
    if (s_keeper.db)
        return true;
    db_init();
    const std::string where = file.empty() ? cache_file() : file;
    if (where.empty() || !prepare_file(where))
        return false;
    s_keeper.file = where;
    if (db_open(gensym("contentindex"), where.c_str(), &s_keeper.db) != QERR_NONE ||
        db_open_ext(gensym("contentindex_reader"), where.c_str(), &s_keeper.reader,
                    DB_OPEN_FLAGS_READONLY) != QERR_NONE) {
        db_close(&s_keeper.db);
        db_close(&s_keeper.reader);
        return false;
    }
    if (!s_keeper.listener)
        s_keeper.listener = make_listener();
    s_keeper.drop_on_quit = false;
    add_classes();
    return true;
}

// The join comes first because the task may still be writing through its own connection; the files
// are deleted only when all three connections are done with them.
void close() {
    backgroundtask_join_object(&s_owner);
    db_close(&s_keeper.reader);
    db_close(&s_keeper.db);
    if (s_keeper.drop_on_quit && !s_keeper.file.empty())
        remove_file_set(s_keeper.file);
    s_keeper.drop_on_quit = false;
}

bool is_open() { return s_keeper.db != nullptr; }
void *scan_owner() { return &s_owner; }
object *main_db() { return s_keeper.db; }
object *reader_db() { return s_keeper.reader; }
object *listener() { return s_keeper.listener; }
void set_notifications(bool on) { s_keeper.notifications = on; }
// To be called after open, which clears the flag again.
void set_drop_on_quit() { s_keeper.drop_on_quit = true; }
const std::string &path() { return s_keeper.file; }

bool add_folder(const std::string &folder, const std::string &index_path,
                const std::string &package, const std::string &only) {
    if (!s_keeper.db)
        return false;
    std::lock_guard<std::mutex> hold(s_keeper.lock);
    // A waiting job for the whole folder covers any single file of it, but a waiting single file
    // doesn't cover the folder. The job being read has already left the queue, so adding its
    // folder again queues a second reading.
    for (const FolderJob &job : s_keeper.queue)
        if (job.folder == folder && (job.only.empty() || job.only == only))
            return true; // read once, with what is there then
    s_keeper.queue.push_back({folder, index_path, package, only});
    s_keeper.queued++;
    if (!s_keeper.running) {
        s_keeper.running = true;
        // Started with the lock held, so the task's first look at the queue waits until this call
        // returns.
        if (backgroundtask_execute(&s_owner, nullptr, scan_task, nullptr, nullptr, nullptr) !=
            QERR_NONE) {
            s_keeper.running = false;
            s_keeper.queue.clear();
            s_keeper.queued = s_keeper.done = 0;
            return false;
        }
    }
    return true;
}

// Whole percent, rounded down: 1 of 3 gives 33. A folder added during the run raises queued, so
// the figure can fall, as from 50 (1 of 2) to 33.
long progress() {
    std::lock_guard<std::mutex> hold(s_keeper.lock);
    if (!s_keeper.running || s_keeper.queued == 0)
        return -1;
    return s_keeper.done * 100 / s_keeper.queued;
}

} // namespace qor::index
