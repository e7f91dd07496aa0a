/*
** browser/db/sqlite_database.cpp
** The database class "sqlite" over one SQLite connection, and its views
** ("sqlite_view"): a query whose result is made again when the database
** changed since it was last read. Made with "@db" (a name), "@filename"
** (a file, else an in-memory database), "@readonly" and "@rambased";
** "log" 1 posts every failing query as the object's error.
*/
#include "browser/db/sqlite_internal.h"

#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"

#include <sqlite3.h>

#include <algorithm>
#include <mutex>
#include <new>

namespace qor::db {
namespace {

struct t_sqlite_view;

// State shared by a database and its views. The list does not merely observe: db_free frees the
// views still in it, so a view must leave the list before it is freed in any other way.
struct Connection {
    sqlite3 *handle = nullptr;
    // Counts each statement that run_logged hands to SQLite, reads and failures included. Views
    // compare it with the value they saw last.
    uint64_t writes = 0;   // statements of ours that could have changed data
    qlong transactions = 0; // nesting of starttransaction
    std::vector<t_sqlite_view *> views;
};

struct t_sqlite {
    // Must stay the first member: the same pointer is used as an object and as a t_sqlite. The
    // attributes reach the fields below by their offsets.
    object ob;
    symbol *name;
    symbol *filename;
    qlong rambased;
    qlong readonly;
    qlong log;
    Connection *conn;
};

struct t_sqlite_view {
    object ob;
    symbol *query;
    // Not owned. It is set to null before the database frees the view, which tells view_free to
    // leave the database's list alone.
    t_sqlite *db;
    object *result;
    uint64_t seen_writes;
    int64_t seen_version;
    // False until the first read and after a change of query; the query then runs even if both
    // counters still match.
    bool fresh;
};

qorclass *s_db_class = nullptr;
qorclass *s_view_class = nullptr;

// Methods return a pointer-sized value, so integers travel inside the pointer. It is never
// dereferenced.
void *answer(qlong n) { return reinterpret_cast<void *>(intptr_t(n)); }

// What another connection wrote since: SQLite's counter of this file.
int64_t data_version(sqlite3 *handle) {
    sqlite3_stmt *stmt = nullptr;
    int64_t version = 0;
    // Prepared directly and not through run_logged, which would raise the write count and make the
    // view look out of date at every check. On failure the version is 0, and finalizing a null
    // statement does nothing.
    if (sqlite3_prepare_v2(handle, "PRAGMA data_version", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        version = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    return version;
}

// On failure *result is left as it was, so callers should set it to null beforehand. Rows are
// gathered only when a result is wanted. SQLITE_NOMEM can also mean that the statement ran and
// only its result object could not be made.
int run_logged(t_sqlite *x, const char *sql, const BoundValues *values, object **result) {
    if (!x->conn || !x->conn->handle)
        return SQLITE_MISUSE;
    Rows rows;
    std::string error;
    const int rc = run_sql(x->conn->handle, sql, values, result ? &rows : nullptr, error);
    // Any statement may have changed the schema or the data: views made
    // before it read again.
    x->conn->writes++;
    if (rc != SQLITE_OK) {
        if (x->log)
            object_error(&x->ob, "%s (%s)", error.c_str(), sql ? sql : "");
        return rc;
    }
    if (result) {
        object *r = result_new(std::move(rows));
        if (!r)
            return SQLITE_NOMEM;
        *result = r;
    }
    return SQLITE_OK;
}

// ---- the database ----

void *db_execstring(t_sqlite *x, const char *sql, object **result) {
    return answer(run_logged(x, sql, nullptr, result));
}

void *db_execbound(t_sqlite *x, const char *sql, const BoundValues *values, object **result) {
    static const BoundValues none;
    // The plain calls pass null values to run_sql. A bound call without values passes an empty set
    // instead, so the two remain distinguishable.
    return answer(run_logged(x, sql, values ? values : &none, result));
}

void *db_getlastinsertid(t_sqlite *x) {
    return answer(x->conn && x->conn->handle ? qlong(sqlite3_last_insert_rowid(x->conn->handle))
                                             : 0);
}

void *db_starttransaction(t_sqlite *x) {
    if (!x->conn)
        return answer(SQLITE_MISUSE);
    // Only the step from 0 to 1 sends BEGIN, as SQLite refuses a BEGIN inside a transaction. With
    // start, start, end, end the count goes 1, 2, 1, 0, and the COMMIT comes with the last end.
    if (x->conn->transactions++ > 0)
        return answer(SQLITE_OK);
    return answer(run_logged(x, "BEGIN", nullptr, nullptr));
}

void *db_endtransaction(t_sqlite *x) {
    // An end without a start is answered with success. This also covers callers whose transaction
    // db_flush has already committed: their later ends find the count at 0.
    if (!x->conn || x->conn->transactions <= 0)
        return answer(SQLITE_OK);
    if (--x->conn->transactions > 0)
        return answer(SQLITE_OK);
    return answer(run_logged(x, "COMMIT", nullptr, nullptr));
}

void *db_flush(t_sqlite *x) {
    if (!x->conn || !x->conn->handle)
        return answer(SQLITE_MISUSE);
    int rc = SQLITE_OK;
    // Autocommit is off while a transaction is open, so this also catches one begun by a plain
    // "BEGIN" through execstring, which the count knows nothing of. The commit happens at whatever
    // nesting depth the caller is.
    if (!sqlite3_get_autocommit(x->conn->handle))
        rc = run_logged(x, "COMMIT", nullptr, nullptr);
    x->conn->transactions = 0;
    // A passive checkpoint copies what it can from the write-ahead log into the database file
    // without waiting for readers or writers. Its outcome is not reported; on a database that does
    // not use such a log it does nothing.
    if (rc == SQLITE_OK && !x->readonly)
        sqlite3_wal_checkpoint_v2(x->conn->handle, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr,
                                  nullptr);
    return answer(rc);
}

void *db_createview(t_sqlite *x, symbol *query) {
    auto *v = static_cast<t_sqlite_view *>(s_view_class ? object_alloc(s_view_class) : nullptr);
    if (!v || !x->conn)
        return v;
    v->query = query ? query : gensym("");
    v->db = x;
    // From here on the database owns the view. The query is not run yet; the first "getresult"
    // does that.
    x->conn->views.push_back(v);
    return v;
}

void *db_removeview(t_sqlite *x, t_sqlite_view *v) {
    if (!x->conn || !v)
        return answer(SQLITE_MISUSE);
    auto &views = x->conn->views;
    const auto at = std::find(views.begin(), views.end(), v);
    if (at == views.end())
        return answer(SQLITE_MISUSE);
    // The view is taken off the list and detached before it is freed, so view_free does not search
    // the list again. A view of another database is not found above and is left untouched.
    views.erase(at);
    v->db = nullptr;
    object_free(v);
    return answer(SQLITE_OK);
}

bool open_connection(t_sqlite *x) {
    const bool file = x->filename && x->filename->name[0];
    const char *where = file ? x->filename->name : ":memory:";
    int flags = SQLITE_OPEN_FULLMUTEX;
    // Read-only never creates a file, so a missing one is an error. Otherwise a missing file is
    // created.
    flags |= x->readonly ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    sqlite3 *handle = nullptr;
    if (sqlite3_open_v2(where, &handle, flags, nullptr) != SQLITE_OK) {
        object_error(&x->ob, "can't open the database %s: %s", where,
                     handle ? sqlite3_errmsg(handle) : "out of memory");
        // SQLite usually hands out a handle even when opening fails, to carry the error message,
        // and it must be closed. The message is read before that, and closing null does nothing.
        sqlite3_close(handle);
        return false;
    }
    // Waits up to 5000 milliseconds for another connection's lock before a statement fails with
    // SQLITE_BUSY.
    sqlite3_busy_timeout(handle, 5000);
    // Keeps the result codes to the primary ones, so a failed constraint is SQLITE_CONSTRAINT (19)
    // whatever its kind.
    sqlite3_extended_result_codes(handle, 0);
    x->conn->handle = handle;
    return true;
}

void *db_new(symbol *, qlong argc, atom *argv) {
    auto *x = static_cast<t_sqlite *>(s_db_class ? object_alloc(s_db_class) : nullptr);
    if (!x)
        return nullptr;
    x->log = 1;
    x->name = gensym("");
    x->filename = gensym("");
    x->conn = new (std::nothrow) Connection;
    if (!x->conn) {
        object_free(x);
        return nullptr;
    }
    // The order matters: the defaults are set first so that the arguments can replace them, and
    // the connection is opened last because it reads filename and readonly.
    attr_args_process(x, argc, argv);
    if (!open_connection(x)) {
        object_free(x);
        return nullptr;
    }
    return x;
}

void db_free(t_sqlite *x) {
    if (!x->conn)
        return;
    // Views belong to their database and go with it.
    for (t_sqlite_view *v : std::vector<t_sqlite_view *>(x->conn->views)) {
        v->db = nullptr;
        object_free(v);
    }
    // The handle is null when opening failed, and closing null is harmless.
    sqlite3_close_v2(x->conn->handle);
    delete x->conn;
    x->conn = nullptr;
}

// ---- views ----

void *view_getresult(t_sqlite_view *v, symbol *) {
    t_sqlite *x = v->db;
    if (!x || !x->conn || !x->conn->handle)
        return v->result;
    // Read before the query runs: if another connection commits in between, the stored version is
    // already old and the next call reads again, instead of missing the change.
    const int64_t version = data_version(x->conn->handle);
    // Both counters are needed. SQLite's data version moves only for commits of other connections,
    // and the write count only for statements sent through this one.
    if (v->fresh && v->seen_writes == x->conn->writes && v->seen_version == version)
        return v->result;
    if (v->result) {
        object_free(v->result);
        v->result = nullptr;
    }
    // If the query fails, the result stays null and the view still counts as fresh, so it is not
    // tried again until a counter moves or the query is set.
    if (v->query && v->query->name[0])
        run_logged(x, v->query->name, nullptr, &v->result);
    // Taken after the run, because run_logged has just counted the view's own query; an earlier
    // value would make the view look stale at once.
    v->seen_writes = x->conn->writes;
    v->seen_version = version;
    v->fresh = true;
    return v->result;
}

qerr view_setquery(t_sqlite_view *v, void *, qlong argc, atom *argv) {
    // The old result is kept until the next "getresult" replaces it, so a result already handed
    // out survives this call.
    v->query = argc > 0 && argv ? atom_getsym(argv) : gensym("");
    v->fresh = false;
    return QERR_NONE;
}

void view_free(t_sqlite_view *v) {
    if (v->result)
        object_free(v->result);
    v->result = nullptr;
    if (v->db && v->db->conn) {
        auto &views = v->db->conn->views;
        views.erase(std::remove(views.begin(), views.end(), v), views.end());
    }
}

void *view_new() { return nullptr; } // made only by a database's "createview"

void add_attr(qorclass *c, const char *name, const char *type, size_t offset,
              method setter = nullptr) {
    class_addattr(c, attr_offset_new(gensym(name), gensym(type), 0, nullptr, setter, qlong(offset)));
}

} // namespace

// The pointer is taken for a "sqlite" object without a check. Errors other than a null database
// are SQLite result codes.
qerr execbound(object *db, const char *sql, const BoundValues &values, object **result) {
    if (!db)
        return QERR_GENERIC;
    return qerr(intptr_t(db_execbound(reinterpret_cast<t_sqlite *>(db), sql, &values, result)));
}

void sqlite_initclasses() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Registered first, since a query that returns rows makes its result through that class.
        sqlite_result_initclass();
        qorclass *c = class_new("sqlite", as_method(db_new), as_method(db_free), sizeof(t_sqlite),
                                nullptr, ATOM_GIMME, 0);
        if (c) {
            add_attr(c, "db", "symbol", offsetof(t_sqlite, name));
            add_attr(c, "filename", "symbol", offsetof(t_sqlite, filename));
            add_attr(c, "rambased", "long", offsetof(t_sqlite, rambased));
            add_attr(c, "readonly", "long", offsetof(t_sqlite, readonly));
            add_attr(c, "log", "long", offsetof(t_sqlite, log));
            // These methods take typed C arguments, and db_api.cpp calls them through casts. A
            // changed parameter list must be changed there too, as the compiler can't notice the
            // difference.
            class_addmethod(c, as_method(db_execstring), "execstring", ATOM_CANT, 0);
            class_addmethod(c, as_method(db_execbound), "execbound", ATOM_CANT, 0);
            class_addmethod(c, as_method(db_getlastinsertid), "getlastinsertid", ATOM_CANT, 0);
            class_addmethod(c, as_method(db_starttransaction), "starttransaction", ATOM_CANT, 0);
            class_addmethod(c, as_method(db_endtransaction), "endtransaction", ATOM_CANT, 0);
            class_addmethod(c, as_method(db_flush), "flush", ATOM_CANT, 0);
            class_addmethod(c, as_method(db_createview), "createview", ATOM_CANT, 0);
            class_addmethod(c, as_method(db_removeview), "removeview", ATOM_CANT, 0);
            class_register(gensym("nobox"), c);
            // Stays null if the class could not be made; db_new then answers null, and so does
            // "createview" for the view class below.
            s_db_class = c;
        }
        qorclass *v = class_new("sqlite_view", as_method(view_new), as_method(view_free),
                                sizeof(t_sqlite_view), nullptr, 0);
        if (v) {
            add_attr(v, "query", "symbol", offsetof(t_sqlite_view, query),
                     as_method(view_setquery));
            class_addmethod(v, as_method(view_getresult), "getresult", ATOM_CANT, 0);
            class_register(gensym("nobox"), v);
            s_view_class = v;
        }
    });
}

} // namespace qor::db
