/*
** browser/model/browser_model.cpp
** The model's clock collapses a burst of queries; its tick hands the
** evaluation to the main queue's low-priority end, never evaluating in
** the clock's own call. A freed model frees its clock, and the deferred
** call it owns is withdrawn with it.
*/
#include "browser/model/browser_model.h"

#include "browser/index/qordb.h"
#include "browser/owners/category_owner.h"
#include "browser/owners/category_registry.h"

#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/class.h"
#include "qor/clock.h"
#include "qor/db.h"
#include "qor/defer.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/registry.h"
#include "qor/symbol.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

// Holds a query, and turns it into a dictionary of results that listeners are told about.
// model_query() stores a copy and sets the clock, tick() defers evaluate(), and evaluate() asks
// the category's owner for either a statement or rows of its own, passes each row through the
// owner's filter and announces what is left. The results being replaced move to `retired` and are
// freed by a later deferred call, so they outlive the notice. model_basequery() is separate: it
// feeds an owner its base rows at once and touches none of the model's fields.
struct BrowserModel {
    // Must stay the first member, since a pointer to the model is also used as a pointer to its
    // object.
    object ob;
    dictionary *query;
    dictionary *results;
    qorclock *clock;
    dictionary *retired; // the results before the last, freed after the notice
};

constexpr double kCollapseMs = 10;
// Bounds the record array on evaluate()'s stack; fields past it are not passed to the filter.
constexpr qlong kMaxFields = 100;
constexpr qlong kResultSlots = 1;

// Set once the class is registered. Until then model_make() has nothing to allocate from and gives
// null.
qorclass *s_class = nullptr;

using query_fn = void (*)(object *, symbol *, dictionary *, const categoryowner_statement **);
using results_fn = void (*)(object *, qlong *, qlong *);
using nthresult_fn = void (*)(object *, qlong, char ***);
using filter_fn = void (*)(object *, qlong, qlong, char **, dictionary *, const char **, char *,
                           dictionary **, symbol **);
using basequery_fn = void (*)(object *, qlong, const categoryowner_statement **);
using baseresult_fn = void (*)(object *, qlong, qlong, qlong, char **);
using finalize_fn = void (*)(object *);

// Null when the owner has no such method, which callers test for. The cast is unchecked, so the
// function types above must agree with what owners register under these names.
template <typename F> F owner_method(object *owner, const char *name) {
    return reinterpret_cast<F>(object_getmethod(owner, gensym(name)));
}

// Never null: a missing dictionary or key gives the empty symbol, so callers can pass the answer
// straight on.
symbol *sym_of(dictionary *d, const char *key) {
    symbol *s = nullptr;
    if (!d || dictionary_getsym(d, gensym(key), &s) != QERR_NONE || !s)
        return gensym("");
    return s;
}

// The caller frees the result. Null means the statement failed, and whatever it left behind is
// released here.
object *run(const categoryowner_statement *sql) {
    object *result = nullptr;
    if (qor::index::query_bound(&result, sql->text.c_str(), sql->values) != QERR_NONE) {
        if (result)
            object_free(result);
        return nullptr;
    }
    return result;
}

dictionary *result_dictionary(const char *filename, symbol *kind, const char *displayname,
                              dictionary *metadata) {
    // A result holds four entries at most: a small table is most of what
    // making and freeing thousands of them costs.
    dictionary *r = dictionary_new_hashsize(kResultSlots);
    atom name;
    atom_setsym(&name, gensym(filename ? filename : ""));
    dictionary_appendatom(r, gensym("filename"), &name);
    dictionary_appendsym(r, gensym("kind"), kind ? kind : gensym(""));
    dictionary_appendsym(r, gensym("displayname"), gensym(displayname ? displayname : ""));
    // Added only when the filter made one, so readers must allow for its absence. The other three
    // entries are present in each result, empty when unknown.
    if (metadata)
        dictionary_appenddictionary(r, gensym("metadata"), reinterpret_cast<object *>(metadata));
    return r;
}

void announce(BrowserModel *x) { object_notify(x, gensym("results"), x->results); }

// Has a deferred call's signature, but model_free() calls it directly as well. Clearing the field
// makes a further call harmless when nothing is waiting.
void release_retired(BrowserModel *x, symbol *, short, atom *) {
    if (x->retired)
        object_free(x->retired);
    x->retired = nullptr;
}

// Thousands of result dictionaries cost as much to free as to make: the
// old ones go after the new ones were announced, from the main queue, so
// a person sees the new results that much sooner. Freeing the model frees
// them too, since its queued call is withdrawn with it.
void retire(BrowserModel *x, dictionary *old) {
    if (!old)
        return;
    // Only one old set is kept. If A still waits when C replaces B, A is freed here and B takes
    // its place.
    if (x->retired)
        object_free(x->retired);
    x->retired = old;
    defer_low(x, reinterpret_cast<deferfn>(release_retired), nullptr, 0, nullptr);
}

void evaluate(BrowserModel *x, symbol *, short, atom *) {
    dictionary *q = x->query;
    symbol *text = sym_of(q, "text");
    dictionary *extra = nullptr;
    object *held = nullptr;
    if (q && dictionary_getdictionary(q, gensym("extra"), &held) == QERR_NONE)
        extra = reinterpret_cast<dictionary *>(held);
    object *owner = q ? categoryowner_lookup(sym_of(q, "category"), sym_of(q, "classnamespace")) : nullptr;
    auto ask = owner ? owner_method<query_fn>(owner, "query") : nullptr;
    auto filter = owner ? owner_method<filter_fn>(owner, "filter") : nullptr;
    if (!ask || !filter) {
        // Without a usable owner the earlier results are kept and announced again, so listeners
        // still get an answer. They may be null if nothing was evaluated before.
        announce(x);
        return;
    }
    // Left null by an owner that holds its rows itself; the branch below then takes them from
    // "results" and "nthresult".
    const categoryowner_statement *sql = nullptr;
    ask(owner, text, extra, &sql);
    object *result = sql ? run(sql) : nullptr;
    qlong rows = 0, fields = 0;
    nthresult_fn nth = nullptr;
    if (sql) {
        rows = db_result_numrecords(result);
        fields = db_result_numfields(result);
    } else if (auto count = owner_method<results_fn>(owner, "results")) {
        count(owner, &rows, &fields);
        nth = owner_method<nthresult_fn>(owner, "nthresult");
        // A count is of no use without a way to fetch the rows, and the loop would call a null
        // pointer.
        if (!nth)
            rows = 0;
    }
    // One atom a row, put into the array once: its storage always fits its
    // count, so row-by-row appends would copy it again at every row.
    std::vector<atom> kept;
    kept.reserve(size_t(std::max<qlong>(rows, 0)));
    char *record[kMaxFields];
    // 120 fields give 100, and a negative count gives 0.
    const qlong used = std::clamp<qlong>(fields, 0, kMaxFields);
    for (qlong i = 0; i < rows; i++) {
        char **source = nullptr;
        if (result)
            source = db_result_nextrecord(result);
        else
            nth(owner, i, &source);
        if (!source)
            break;
        // The filter gets a copy of the row's pointers, so replacing one doesn't alter the source
        // row. record[0] is read after the filter ran, so a name it puts there becomes the
        // result's filename.
        std::copy(source, source + used, record);
        const char *displayname = nullptr;
        char skip = 0;
        dictionary *metadata = nullptr;
        symbol *kind = nullptr;
        filter(owner, i, used, record, extra, &displayname, &skip, &metadata, &kind);
        // A skipped row has no result dictionary to take over its metadata, so that is freed here.
        if (skip) {
            if (metadata)
                object_free(metadata);
            continue;
        }
        kept.emplace_back();
        atom_setobj(&kept.back(), result_dictionary(used > 0 ? record[0] : "", kind, displayname, metadata));
    }
    // Freed only after the loop, since the records' texts are read until then. The results keep
    // symbols and not pointers into the records.
    if (result)
        object_free(result);
    atomarray *array = atomarray_new(qlong(kept.size()), kept.data());
    atomarray_flags(array, ATOMARRAY_OWNS_OBJECTS);
    dictionary *answer = dictionary_new();
    dictionary_appendatomarray(answer, gensym("results"), reinterpret_cast<object *>(array));
    // Must come before the assignment, which would otherwise lose the only pointer to the old
    // results.
    retire(x, x->results);
    x->results = answer;
    announce(x);
}

void tick(BrowserModel *x) { defer_low(x, reinterpret_cast<deferfn>(evaluate), nullptr, 0, nullptr); }

void *model_make() {
    auto *x = static_cast<BrowserModel *>(s_class ? object_alloc(s_class) : nullptr);
    if (!x)
        return nullptr;
    // model_free() and evaluate() test these pointers, so they start as null.
    x->query = nullptr;
    x->results = nullptr;
    x->retired = nullptr;
    x->clock = clock_new(x, reinterpret_cast<clockfn>(tick));
    object_register_unique(gensym("nobox"), symbol_unique(), x);
    return x;
}

void model_free(BrowserModel *x) {
    // The clock goes first, so that no tick can queue an evaluation while the dictionaries are
    // being freed.
    if (x->clock)
        clock_free(x->clock);
    x->clock = nullptr;
    object_unregister(x);
    if (x->query)
        object_free(x->query);
    if (x->results)
        object_free(x->results);
    release_retired(x, nullptr, 0, nullptr);
}

// Keeps its own clone, so the caller's dictionary stays the caller's. Each call replaces the
// stored query, and the evaluation after a burst sees only the last. With null the evaluation
// finds no owner and announces the results it already has.
void model_query(BrowserModel *x, dictionary *query) {
    if (x->query)
        object_free(x->query);
    x->query = query ? dictionary_clone(query) : nullptr;
    clock_fdelay(x->clock, kCollapseMs);
}

void model_basequery(BrowserModel *, symbol *category, symbol *name_space) {
    object *owner = categoryowner_lookup(category, name_space);
    auto next = owner ? owner_method<basequery_fn>(owner, "basequery") : nullptr;
    if (!next)
        return;
    auto row = owner_method<baseresult_fn>(owner, "baseresult");
    // Asks for statements 0, 1, 2 and so on until the owner leaves `sql` null, so an owner has to
    // end the series itself. Two statements mean three calls.
    for (qlong index = 0;; index++) {
        const categoryowner_statement *sql = nullptr;
        next(owner, index, &sql);
        if (!sql)
            break;
        object *result = run(sql);
        db_result_reset(result);
        const qlong fields = db_result_numfields(result);
        // Row numbers start again at 0 for each statement; `index` tells the owner which one a row
        // came from.
        qlong j = 0;
        while (char **record = db_result_nextrecord(result))
            if (row)
                row(owner, index, j++, fields, record);
        if (result)
            object_free(result);
    }
    // Called once after the last statement, even when the owner gave none.
    if (auto done = owner_method<finalize_fn>(owner, "finalize"))
        done(owner);
}

} // namespace

extern "C" {

void browsermodel_initclass(void) {
    static std::once_flag once;
    std::call_once(once, [] {
        qorclass *c = class_new("browsermodel", qor::as_method(model_make), qor::as_method(model_free),
                                sizeof(BrowserModel), nullptr, 0);
        if (!c)
            return;
        class_addmethod(c, qor::as_method(model_query), "query", ATOM_CANT, 0);
        class_addmethod(c, qor::as_method(model_basequery), "basequery", ATOM_CANT, 0);
        // The same namespace that browsermodel_new() creates from; the two must agree.
        class_register(gensym("nobox"), c);
        s_class = c;
    });
}

object *browsermodel_new(void) {
    // Registers the class on first use, so no earlier call to browsermodel_initclass() is needed.
    browsermodel_initclass();
    return static_cast<object *>(object_new(gensym("nobox"), gensym("browsermodel")));
}

// Evaluates within the call, without the clock or the queue, so the results are there on return.
// An evaluation already pending is not withdrawn and will announce again.
void browsermodel_evaluate(object *model) {
    if (model)
        evaluate(reinterpret_cast<BrowserModel *>(model), nullptr, 0, nullptr);
}

// The model keeps ownership, so callers must not free the answer. It is null before the first
// completed evaluation, and a later one retires and then frees it.
dictionary *browsermodel_results(object *model) {
    return model ? reinterpret_cast<BrowserModel *>(model)->results : nullptr;
}

} // extern "C"
