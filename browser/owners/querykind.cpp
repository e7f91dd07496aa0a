/*
** browser/owners/querykind.cpp
** The "querykind" class: four construction words kept as they are, rows
** turned into names and labels by "execute".
*/
#include "browser/owners/querykind.h"

#include "core/classes/class_record.h"

#include "qor/class.h"
#include "qor/db.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <mutex>

// Wraps a caller's query function in an object that can be asked for its rows as arrays of
// symbols. Creation registers the class on first use and stores the four words untouched; nothing
// here frees the extra word, so it stays the caller's. Execute runs the function, copies the first
// two fields of each row and frees the database result.
struct _querykind {
    object ob;
    symbol *name;
    symbol *label;
    querykind_executefn fn;
    void *extra;
};

namespace {

// Null until registration has finished; querykind_make answers null until then.
qorclass *s_class = nullptr;

void *querykind_make(symbol *name, symbol *label, querykind_executefn fn, void *extra) {
    auto *x = static_cast<querykind *>(s_class ? object_alloc(s_class) : nullptr);
    if (!x)
        return nullptr;
    x->name = name;
    x->label = label;
    x->fn = fn;
    x->extra = extra;
    return x;
}

symbol **symbols(qlong count) {
    return static_cast<symbol **>(sysmem_newptrclear(sizeof(symbol *) * size_t(count)));
}

// A missing or null field becomes the empty symbol, so the arrays handed out hold no null entries.
symbol *field(char **record, qlong fields, qlong i) {
    return gensym(i < fields && record[i] ? record[i] : "");
}

} // namespace

extern "C" {

void querykind_initclass(void) {
    static std::once_flag once;
    // A failed class_new still uses up the once flag, so registration is not tried again.
    std::call_once(once, [] {
        qorclass *c = class_new("querykind", qor::as_method(querykind_make), nullptr,
                                sizeof(querykind), nullptr, 0);
        if (!c)
            return;
        class_addmethod(c, qor::as_method(querykind_execute), "execute", ATOM_CANT, 0);
        class_addmethod(c, qor::as_method(querykind_getlabel), "getlabel", ATOM_CANT, 0);
        class_register(gensym("nobox"), c);
        s_class = c;
    });
}

querykind *querykind_new(symbol *name, symbol *label, querykind_executefn fn, void *extra) {
    querykind_initclass();
    return static_cast<querykind *>(
        object_new(gensym("nobox"), gensym("querykind"), name, label, fn, extra));
}

void querykind_execute(querykind *x, qlong *count, symbol ***names, symbol ***labels) {
    // Count and names are required, labels optional. The outs are cleared before the function
    // runs, so a failure leaves zero rows.
    if (!count || !names)
        return;
    *count = 0;
    *names = nullptr;
    if (labels)
        *labels = nullptr;
    object *result = nullptr;
    // A query kind without a function counts as failed.
    const qlong failed = x->fn ? x->fn(x, &result, names, labels) : 1;
    const qlong rows = failed ? 0 : db_result_numrecords(result);
    symbol **n = rows > 0 ? symbols(rows) : nullptr;
    symbol **l = rows > 0 && labels ? symbols(rows) : nullptr;
    // It is all or nothing: when labels are wanted and one of the two arrays cannot be had, the
    // other is freed and no rows are reported.
    if (rows > 0 && n && (l || !labels)) {
        const qlong fields = db_result_numfields(result);
        db_result_reset(result);
        for (qlong i = 0; i < rows; i++) {
            char **record = db_result_nextrecord(result);
            // An unreadable record still fills its place with empty symbols, so the count matches
            // the arrays.
            n[i] = record ? field(record, fields, 0) : gensym("");
            if (l)
                l[i] = record ? field(record, fields, 1) : gensym("");
        }
        *count = rows;
        *names = n;
        if (labels)
            *labels = l;
    } else {
        sysmem_freeptr(n);
        sysmem_freeptr(l);
    }
    // Freed on failure too, since the function may have made a result before failing.
    if (result)
        object_free(result);
}

void querykind_getlabel(querykind *x, symbol **label) {
    if (label)
        *label = x->label;
}

symbol *querykind_getname(querykind *x) { return x->name; }
void *querykind_getextra(querykind *x) { return x->extra; }

} // extern "C"
