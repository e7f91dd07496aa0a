/*
** browser/db/db_api.cpp
** The exported db_ interface: it drives the classes "sqlite" and
** "sqlite_result" through methods looked up by name once at start-up and
** then called directly, and reads dates as "YYYY-MM-DD hh:mm:ss".
*/
#include "browser/browser_entries.h"
#include "browser/db/db_api.h"
#include "browser/db/sqlite_internal.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/systime.h"
#include "qor/utils.h"

#include <cassert>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// The cached methods; all null until db_init has found every one.
struct Methods {
    // These seven are looked up on a database object. createview also serves db_init itself, which
    // needs a real view before it can look up getresult.
    method execstring, getlastinsertid, starttransaction, endtransaction, flush, createview,
        removeview;
    method getresult;
    method nextrecord, reset, clear, numrecords, numfields, fieldnamebyindex, valuebyindex;
};

// Filled once by db_init, and only with a complete set. The wrappers test s_ready before they call
// through it, because call and call_ptr check a pointer with nothing more than an assert.
Methods s_methods{};
bool s_ready = false;

// The function type is built from the arguments as passed, so their types must match the method's
// real parameters: a plain int handed to a qlong parameter would compile and still be a wrong
// call. The method returns a pointer-sized value, and its integer is taken back out through
// intptr_t, mirroring answer() in sqlite_database.cpp.
template <typename R, typename... A> R call(method m, A... args) {
    assert(m);
    using F = void *(*)(A...);
    return R(intptr_t(reinterpret_cast<F>(reinterpret_cast<void (*)()>(m))(args...)));
}

// As call, for methods whose answer really is a pointer. The caller casts it to the type the
// method made.
template <typename... A> void *call_ptr(method m, A... args) {
    assert(m);
    using F = void *(*)(A...);
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(m))(args...);
}

// A null object counts as "not found", so db_init can pass on whatever a failed creation gave it
// and let the && chain stop there.
bool look_up(void *x, const char *name, method &slot) {
    slot = x ? object_getmethod(x, gensym(name)) : nullptr;
    return slot != nullptr;
}

qerr exec(object *db, object **result, const char *text) {
    if (!s_ready)
        return QERR_GENERIC;
    // The answer is the method's own code. A failed statement therefore comes back as a SQLite
    // result code, for instance SQLITE_MISUSE (21) when there is no connection, so callers should
    // compare with QERR_NONE and not with one error value.
    return call<qerr>(s_methods.execstring, db, text, result);
}

} // namespace

namespace qor::db {
bool methods_ready() { return s_ready; }
} // namespace qor::db

extern "C" {

void db_init() {
    static bool done = false;
    if (done)
        return;
    // Set before the work starts, so there is one attempt per run. If it fails, s_ready stays
    // false, and the wrappers that need a method answer an error, null or 0.
    done = true;
    qor::db::sqlite_initclasses();
    object *probe = nullptr;
    // Without a path the probe is an in-memory database, so the look-up touches no file. The
    // classes must be registered before this, as the object is made by class name.
    if (db_open_ext(gensym("template"), nullptr, &probe, 0) != QERR_NONE)
        return;
    Methods m{};
    bool found = look_up(probe, "execstring", m.execstring) &&
                 look_up(probe, "getlastinsertid", m.getlastinsertid) &&
                 look_up(probe, "starttransaction", m.starttransaction) &&
                 look_up(probe, "endtransaction", m.endtransaction) &&
                 look_up(probe, "flush", m.flush) && look_up(probe, "createview", m.createview) &&
                 look_up(probe, "removeview", m.removeview);
    // "createview" is called through the local table because s_methods is still empty here. A view
    // can't be made by class name, since its constructor answers null, so the probe database has
    // to supply one.
    void *view = found ? call_ptr(m.createview, probe, gensym("")) : nullptr;
    found = found && look_up(view, "getresult", m.getresult);
    if (view)
        call<qerr>(m.removeview, probe, view);
    // An empty result object is enough for finding methods; no query is run for it.
    object *result = static_cast<object *>(object_new_typed(gensym("nobox"),
                                                            gensym("sqlite_result"), 0, nullptr));
    found = found && look_up(result, "nextrecord", m.nextrecord) &&
            look_up(result, "reset", m.reset) && look_up(result, "clear", m.clear) &&
            look_up(result, "numrecords", m.numrecords) &&
            look_up(result, "numfields", m.numfields) &&
            look_up(result, "fieldnamebyindex", m.fieldnamebyindex) &&
            look_up(result, "valuebyindex", m.valuebyindex);
    if (result)
        object_free(result);
    object_free(probe);
    // Half a cache would call a missing method: all or nothing.
    if (found) {
        s_methods = m;
        s_ready = true;
    }
}

qerr db_open(symbol *dbname, const char *fullpath, object **db) {
    return db_open_ext(dbname, fullpath, db, 0);
}

qerr db_open_ext(symbol *dbname, const char *fullpath, object **db, qlong flags) {
    // The incoming *db is read and freed, so it must be null or a live database object; an
    // uninitialised pointer must not be passed. After any failure past this check *db is null.
    if (!db)
        return QERR_GENERIC;
    if (*db) {
        object_free(*db);
        *db = nullptr;
    }
    // Eight atoms are exactly the largest case: @rambased, @readonly, @filename and @db, each with
    // one value. Another attribute needs a larger array.
    atom argv[8];
    qlong argc = 0;
    symbol *name = dbname ? dbname : gensym("");
    // Without a path no "@filename" is passed and the class opens an in-memory database. The flags
    // are then ignored, the read-only one included.
    if (fullpath) {
        char conformed[PATH_CHARS_MAX];
        if (path_nameconform(fullpath, conformed, PATH_STYLE_SLASH, PATH_TYPE_ROOT) != QERR_NONE)
            return QERR_GENERIC;
        atom_setsym(argv + argc++, gensym("@rambased"));
        atom_setlong(argv + argc++, 0);
        if (flags & DB_OPEN_FLAGS_READONLY) {
            atom_setsym(argv + argc++, gensym("@readonly"));
            atom_setlong(argv + argc++, 1);
        }
        atom_setsym(argv + argc++, gensym("@filename"));
        atom_setsym(argv + argc++, gensym(conformed));
    }
    atom_setsym(argv + argc++, gensym("@db"));
    atom_setsym(argv + argc++, name);
    *db = static_cast<object *>(object_new_typed(gensym("nobox"), gensym("sqlite"), argc, argv));
    return *db ? QERR_NONE : QERR_GENERIC;
}

qerr db_close(object **db) {
    if (db && *db) {
        object_free(*db);
        *db = nullptr;
    }
    return QERR_NONE;
}

// A null database answers success and runs nothing, unlike db_query_direct and db_query_silent,
// which answer an error. As the text is a printf format, a literal percent sign, as in a LIKE
// pattern, must be doubled.
qerr db_query(object *db, object **result, const char *fmt, ...) {
    if (!db)
        return QERR_NONE;
    if (!fmt)
        return QERR_GENERIC;
    char text[DB_QUERY_CHARS_MAX + 1];
    va_list args;
    va_start(args, fmt);
    const int n = std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    // vsnprintf returns the length the whole text would have had, without its terminator. A text
    // of exactly DB_QUERY_CHARS_MAX characters still fits; one more is refused, so a cut-off
    // statement never reaches the database from here.
    if (n < 0 || n > DB_QUERY_CHARS_MAX) {
        cpost("DB: Query Overrun!\n");
        return QERR_GENERIC;
    }
    return exec(db, result, text);
}

// The text is run as it stands: percent signs need no doubling and DB_QUERY_CHARS_MAX does not
// apply.
qerr db_query_direct(object *db, object **result, const char *query) {
    if (!db || !query)
        return QERR_GENERIC;
    return exec(db, result, query);
}

qerr db_query_silent(object *db, object **result, const char *fmt, ...) {
    if (!db || !fmt)
        return QERR_GENERIC;
    char text[DB_QUERY_CHARS_MAX + 1];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    symbol *log = gensym("log");
    // The former value is put back afterwards instead of a fixed 1, so a database whose log was
    // already off stays silent. Only the posting is suppressed; the error code is still returned.
    const qlong saved = object_attr_getlong(db, log);
    object_attr_setlong(db, log, 0);
    const qerr err = exec(db, result, text);
    object_attr_setlong(db, log, saved);
    return err;
}

qerr db_query_getlastinsertid(object *db, qlong *id) {
    if (!db || !id || !s_ready)
        return QERR_GENERIC;
    *id = call<qlong>(s_methods.getlastinsertid, db);
    return QERR_NONE;
}

qerr db_query_table_new(object *db, const char *tablename) {
    if (!tablename)
        return QERR_GENERIC;
    // The key column is named after the table with one final "s" taken off: "files" gets
    // "file_id", "media" gets "media_id", and "classes" gets "classe_id". Code that joins on the
    // key must form the name in the same way.
    char single[256];
    strncpy_zero(single, tablename, sizeof single);
    const size_t n = std::strlen(single);
    if (n > 0 && single[n - 1] == 's')
        single[n - 1] = 0;
    return db_query(db, nullptr, "CREATE TABLE IF NOT EXISTS %s ( %s_id INTEGER PRIMARY KEY NOT NULL )",
                    tablename, single);
}

qerr db_query_table_addcolumn(object *db, const char *tablename, const char *columnname,
                              const char *columntype, const char *constraint) {
    if (!tablename || !columnname || !columntype)
        return QERR_GENERIC;
    // Adding a column that already exists is an error in SQLite. The silent query keeps it out of
    // the posts, so this can be called again on an existing table, but the caller still receives
    // the error code.
    if (constraint)
        return db_query_silent(db, nullptr, "ALTER TABLE %s ADD COLUMN %s %s %s", tablename,
                               columnname, columntype, constraint);
    return db_query_silent(db, nullptr, "ALTER TABLE %s ADD COLUMN %s %s", tablename, columnname,
                           columntype);
}

qerr db_transaction_start(object *db) {
    // The calls nest: the database counts them and sends BEGIN for the outermost start only. Each
    // start needs its own db_transaction_end, or the commit is not reached.
    return db && s_ready ? call<qerr>(s_methods.starttransaction, db) : qerr(QERR_GENERIC);
}

qerr db_transaction_end(object *db) {
    return db && s_ready ? call<qerr>(s_methods.endtransaction, db) : qerr(QERR_GENERIC);
}

qerr db_transaction_flush(object *db) {
    return db && s_ready ? call<qerr>(s_methods.flush, db) : qerr(QERR_GENERIC);
}

qerr db_view_create(object *db, const char *query, object **view) {
    if (!view)
        return QERR_GENERIC;
    *view = nullptr;
    if (!db || !s_ready)
        return QERR_GENERIC;
    // An empty query is passed as null, and "createview" turns that into the empty symbol. Such a
    // view has a null result until db_view_setquery gives it a query.
    symbol *q = query && query[0] ? gensym(query) : nullptr;
    *view = static_cast<object *>(call_ptr(s_methods.createview, db, q));
    return *view ? QERR_NONE : QERR_GENERIC;
}

qerr db_view_remove(object *db, object **view) {
    if (!view)
        return QERR_NONE;
    // Removing the view also frees it and the result it holds, so results obtained from it must
    // not be used afterwards.
    if (db && *view && s_ready)
        call<qerr>(s_methods.removeview, db, *view);
    *view = nullptr;
    return QERR_NONE;
}

// The result stays the view's property: the caller must not free it, nor keep it past the next
// call, which may replace it. Success with a null *result is possible, when the query is empty or
// has failed.
qerr db_view_getresult(object *view, object **result) {
    if (!result || !view || !s_ready)
        return QERR_GENERIC;
    *result = static_cast<object *>(call_ptr(s_methods.getresult, view, gensym("getresult")));
    return QERR_NONE;
}

qerr db_view_setquery(object *view, const char *query) {
    if (!view)
        return QERR_GENERIC;
    // Going through the attribute runs its setter, view_setquery, which marks the view as stale.
    // The new query is not run here but at the next db_view_getresult.
    return object_attr_setsym(view, gensym("query"), gensym(query ? query : ""));
}

char **db_result_nextrecord(object *result) {
    if (!result || !s_ready)
        return nullptr;
    return static_cast<char **>(call_ptr(s_methods.nextrecord, result));
}

void db_result_reset(object *result) {
    if (result && s_ready)
        call_ptr(s_methods.reset, result);
}

void db_result_clear(object *result) {
    if (result && s_ready)
        call_ptr(s_methods.clear, result);
}

qlong db_result_numrecords(object *result) {
    return result && s_ready ? call<qlong>(s_methods.numrecords, result) : 0;
}

qlong db_result_numfields(object *result) {
    return result && s_ready ? call<qlong>(s_methods.numfields, result) : 0;
}

char *db_result_fieldname(object *result, qlong fieldindex) {
    if (!result || !s_ready)
        return nullptr;
    return static_cast<char *>(call_ptr(s_methods.fieldnamebyindex, result, fieldindex));
}

char *db_result_string(object *result, qlong recordindex, qlong fieldindex) {
    if (!result || !s_ready)
        return nullptr;
    return static_cast<char *>(call_ptr(s_methods.valuebyindex, result, recordindex, fieldindex));
}

qlong db_result_long(object *result, qlong recordindex, qlong fieldindex) {
    const char *text = db_result_string(result, recordindex, fieldindex);
    long value = 0;
    // Only the leading number is read, so "12 files" gives 12. A null value, an empty text and one
    // that starts with no number all give 0, which can't be told from a stored 0.
    if (!text || std::sscanf(text, "%ld", &value) != 1)
        return 0;
    return qlong(value);
}

float db_result_float(object *result, qlong recordindex, qlong fieldindex) {
    const char *text = db_result_string(result, recordindex, fieldindex);
    float value = 0;
    if (!text || std::sscanf(text, "%f", &value) != 1)
        return 0;
    return value;
}

uint64_t db_result_datetimeinseconds(object *result, qlong recordindex, qlong fieldindex) {
    const char *text = db_result_string(result, recordindex, fieldindex);
    uint64_t seconds = 0;
    if (text && text[0])
        db_util_stringtodate(text, &seconds);
    return seconds;
}

void db_util_stringtodate(const char *string, uint64_t *date) {
    if (!date)
        return;
    datetime d{};
    // Three fields are enough: "2024-03-05" reads as midnight because d starts zeroed, while
    // "2024-03" fills two fields and gives 0. An empty text makes sscanf return EOF, which is
    // below 3 as well.
    if (!string || std::sscanf(string, "%4u-%2u-%2u %2u:%2u:%2u", &d.year, &d.month, &d.day,
                               &d.hour, &d.minute, &d.second) < 3) {
        *date = 0;
        return;
    }
    *date = systime_datetoseconds(&d);
}

// The buffer must hold 20 bytes: 19 characters such as "2024-03-05 14:07:09" and the terminator.
// The remainders below keep each field within its width, so the text can't outgrow that.
void db_util_datetostring(uint64_t date, char *string) {
    if (!string)
        return;
    datetime d{};
    systime_secondstodate(date, &d);
    std::snprintf(string, 20, "%4u-%02u-%02u %02u:%02u:%02u", d.year % 10000, d.month % 100,
                  d.day % 100, d.hour % 100, d.minute % 100, d.second % 100);
}

} // extern "C"
