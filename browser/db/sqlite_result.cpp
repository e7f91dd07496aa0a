/*
** browser/db/sqlite_result.cpp
** The result class "sqlite_result": the rows of a query as texts, read by
** record (an array of field texts, null for a null field) or by index.
*/
#include "browser/db/sqlite_internal.h"

#include "core/classes/class_record.h"

#include "qor/class.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <mutex>
#include <new>

namespace qor::db {
namespace {

// Hands a finished query's rows to callers without copying a field. result_new moves the rows into
// a fresh object, then builds one pointer a field into their shared text buffer; the methods give
// out those pointers by cursor or by index. What they return belongs to the object and holds until
// it is cleared or freed.
struct Held {
    Rows rows;
    std::vector<char *> cells; // one pointer a field, row after row
    size_t cursor = 0;

    void point() {
        cells.assign(rows.starts.size(), nullptr);
        for (size_t i = 0; i < rows.starts.size(); i++)
            cells[i] = rows.null[i] ? nullptr : rows.text(i);
        cursor = 0;
    }
};

struct t_sqlite_result {
    object ob;
    Held *held;
};

qorclass *s_class = nullptr;

void *answer(qlong n) { return reinterpret_cast<void *>(intptr_t(n)); }

void *result_new_plain() {
    auto *x = static_cast<t_sqlite_result *>(s_class ? object_alloc(s_class) : nullptr);
    if (x)
        x->held = new (std::nothrow) Held;
    return x;
}

void result_free(t_sqlite_result *x) {
    delete x->held;
    x->held = nullptr;
}

void *result_nextrecord(t_sqlite_result *x) {
    Held *h = x->held;
    if (!h || h->cursor >= h->rows.count())
        return nullptr;
    // The cursor moves on after the address is taken: with 3 fields and the cursor at 1, the
    // caller gets cells + 3, the second record, and the cursor becomes 2.
    return h->cells.data() + h->rows.fields() * h->cursor++;
}

void *result_reset(t_sqlite_result *x) {
    if (x->held)
        x->held->cursor = 0;
    return nullptr;
}

void *result_clear(t_sqlite_result *x) {
    if (x->held) {
        x->held->rows = Rows();
        // The old cells point into the buffer just dropped, so they are rebuilt, here to none.
        x->held->point();
    }
    return nullptr;
}

void *result_numrecords(t_sqlite_result *x) {
    return answer(x->held ? qlong(x->held->rows.count()) : 0);
}

void *result_numfields(t_sqlite_result *x) {
    return answer(x->held ? qlong(x->held->rows.fields()) : 0);
}

void *result_fieldnamebyindex(t_sqlite_result *x, qlong field) {
    Held *h = x->held;
    if (!h || field < 0 || size_t(field) >= h->rows.fields())
        return nullptr;
    return h->rows.names[size_t(field)].data();
}

// Indexes count from 0. Null means an index out of range or an SQL NULL, while an empty text is a
// pointer to its NUL. With 3 fields, record 2 and field 1 lie at cell 2 * 3 + 1 = 7.
void *result_valuebyindex(t_sqlite_result *x, qlong record, qlong field) {
    Held *h = x->held;
    if (!h || record < 0 || field < 0 || size_t(record) >= h->rows.count() ||
        size_t(field) >= h->rows.fields())
        return nullptr;
    return h->cells[size_t(record) * h->rows.fields() + size_t(field)];
}

} // namespace

object *result_new(Rows &&rows) {
    sqlite_result_initclass();
    auto *x = static_cast<t_sqlite_result *>(result_new_plain());
    if (!x)
        return nullptr;
    if (!x->held) {
        object_free(x);
        return nullptr;
    }
    x->held->rows = std::move(rows);
    // Must follow the move: a short std::string keeps its characters inside itself, so pointers
    // taken earlier would not lead into the held rows.
    x->held->point();
    return &x->ob;
}

void sqlite_result_initclass() {
    static std::once_flag once;
    std::call_once(once, [] {
        qorclass *c = class_new("sqlite_result", as_method(result_new_plain), as_method(result_free),
                                sizeof(t_sqlite_result), nullptr, 0);
        if (!c)
            return;
        class_addmethod(c, as_method(result_nextrecord), "nextrecord", ATOM_CANT, 0);
        class_addmethod(c, as_method(result_reset), "reset", ATOM_CANT, 0);
        class_addmethod(c, as_method(result_clear), "clear", ATOM_CANT, 0);
        class_addmethod(c, as_method(result_numrecords), "numrecords", ATOM_CANT, 0);
        class_addmethod(c, as_method(result_numfields), "numfields", ATOM_CANT, 0);
        class_addmethod(c, as_method(result_fieldnamebyindex), "fieldnamebyindex", ATOM_CANT, 0);
        class_addmethod(c, as_method(result_valuebyindex), "valuebyindex", ATOM_CANT, 0);
        class_register(gensym("nobox"), c);
        // If class_new failed, the once flag is spent all the same: s_class stays null and
        // result_new answers null for the rest of the run.
        s_class = c;
    });
}

} // namespace qor::db
